// A private registry store and INI folder for one test, and a window with the
// controls the settings tests store.
#pragma once

#include <cstdlib>
#include <string>

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "platform/base/registry.hpp"
#include "platform/gui/form.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno::testing {

class SettingsFolder {
 public:
  SettingsFolder() {
    const char* old = std::getenv("QUARNO_CONFIG_HOME");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    setenv("QUARNO_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~SettingsFolder() {
    if (had_old_) setenv("QUARNO_CONFIG_HOME", old_.c_str(), 1);
    else unsetenv("QUARNO_CONFIG_HOME");
  }
  const std::string& Folder() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

 private:
  ScratchFolder scratch_{"settings-"};
  std::string folder_ = scratch_.Bare();
  std::string old_;
  bool had_old_ = false;
};

// Opens a key of the test store for direct checks and damage.
inline TRegistry OpenStoredKey(const std::string& key) {
  TRegistry registry;
  EXPECT_TRUE(registry.OpenKey(key, true)) << key;
  return registry;
}

}  // namespace quarno::testing
