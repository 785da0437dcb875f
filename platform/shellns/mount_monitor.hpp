// Tells the change bus when volumes come and go: the kernel flags the mount
// table when it changes, and each change is compared with the volumes known
// before. Runs on the thread that made it (the main thread).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "platform/shellns/mount_table.hpp"

class QSocketNotifier;

namespace quarno {

class MountMonitor : public QObject {
  Q_OBJECT

 public:
  explicit MountMonitor(QObject* parent = nullptr);
  ~MountMonitor() override;

  // Reads the table again and reports every volume added (drive added) and
  // removed (drive removed) since the last reading.
  void Rescan();

 private:
  std::vector<MountedVolume> known_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

// Starts the program's one monitor on first call (from the main thread,
// with an application object); later calls do nothing.
void StartMountMonitor();

}  // namespace quarno
