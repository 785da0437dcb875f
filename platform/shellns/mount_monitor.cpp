/*
 * Compares the mounted volumes before and after each change the kernel signals on the mount
 * table's descriptor, and sends a shell notification for every path that appeared or vanished; the
 * constructor's first reading is the baseline.
 */
#include "platform/shellns/mount_monitor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/item_id_list.hpp"

namespace quarno {
namespace {

// The list sent is Computer and then the volume, the same form IDListFromPath builds.
void Tell(std::uint32_t event, const std::string& mount_path) {
  PidlPtr computer(MakeVirtualItem(VirtualFolder::kComputer));
  PidlPtr volume(MakeVolumeItem(mount_path));
  ShellChangeNotify(event, PidlPtr(ILCombine(computer.get(), volume.get())).get());
}

}  // namespace

MountMonitor::MountMonitor(QObject* parent) : QObject(parent), known_(MountedVolumes()) {
  fd_ = ::open(MountTableFile().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0) {
    // The mount table signals a change as an exceptional condition.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Rescan(); });
  }
}

MountMonitor::~MountMonitor() {
  // The notifier goes first, while its descriptor is still open; QObject would delete it only
  // after the close.
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void MountMonitor::Rescan() {
  std::vector<MountedVolume> now = MountedVolumes();
  // Only paths are compared, so another device mounted at the same path reports nothing.
  std::set<std::string> before, after;
  for (const auto& v : known_) before.insert(v.mount_path);
  for (const auto& v : now) after.insert(v.mount_path);
  known_ = now;
  for (const std::string& path : after) {
    if (!before.count(path)) Tell(SHCNE_DRIVEADD, path);
  }
  for (const std::string& path : before) {
    if (!after.count(path)) Tell(SHCNE_DRIVEREMOVED, path);
  }
}

void StartMountMonitor() {
  static bool started = false;
  if (started || !QCoreApplication::instance()) return;
  started = true;
  new MountMonitor(QCoreApplication::instance());
}

}  // namespace quarno
