// Whether caps lock, num lock and scroll lock are on, asked of the desktop
// through a small injectable source: the X server's keyboard indicators where a
// display exists, every key off elsewhere; tests install fixed states.
#pragma once

#include <memory>

namespace quarno {

// The platform's virtual key numbers of the three lock keys.
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

class LockKeySource {
 public:
  virtual ~LockKeySource() = default;
  // The toggle state of a lock key (false for any other key).
  virtual bool IsOn(int virtual_key) const = 0;
};

// Reads the indicator lights of the display named by $DISPLAY; all off when
// there is no display or no X library.
class X11LockKeys : public LockKeySource {
 public:
  X11LockKeys();
  ~X11LockKeys() override;
  bool IsOn(int virtual_key) const override;

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

class FixedLockKeys : public LockKeySource {
 public:
  bool IsOn(int virtual_key) const override;
  void Set(int virtual_key, bool on);

 private:
  bool caps_ = false, num_ = false, scroll_ = false;
};

const LockKeySource& LockKeys();
// Installs a source (nullptr: the desktop's again) and returns the one replaced.
std::shared_ptr<const LockKeySource> InstallLockKeySource(std::shared_ptr<const LockKeySource> source);

}  // namespace quarno
