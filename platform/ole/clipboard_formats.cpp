/*
 * Hands out format numbers by position in one process-wide list of names, guarded by a lock. Names
 * are only ever appended, so a number keeps its meaning until the process ends.
 */
#include "platform/ole/clipboard_formats.hpp"

#include <mutex>
#include <vector>

#include "platform/base/strings.hpp"

namespace quarno::ole {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::string> names;  // index + 0xC000 is the number
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::uint16_t RegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (size_t i = 0; i < r.names.size(); ++i) {
    if (SameText(r.names[i], name)) return static_cast<std::uint16_t>(0xC000 + i);
  }
  // 0x4000 names fill 0xC000 to 0xFFFF; one more would come to 0x10000, which is 0 in 16 bits.
  if (r.names.size() >= 0x4000) return 0;  // the range is full
  r.names.push_back(name);
  return static_cast<std::uint16_t>(0xC000 + r.names.size() - 1);
}

std::string GetClipboardFormatName(std::uint16_t format) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (format < 0xC000 || format - 0xC000u >= r.names.size()) return {};
  return r.names[format - 0xC000u];
}

}  // namespace quarno::ole
