#include "app/job_progress.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/base/tick_count.hpp"

namespace quarno {

void TJobProgress::Report(const std::string& file) {
  const std::uint64_t now = GetTickCount64();
  if (shown_ && now - last_ < kInterval) return;
  shown_ = true;
  last_ = now;
  if (!file.empty() && show_) show_(file);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quarno
