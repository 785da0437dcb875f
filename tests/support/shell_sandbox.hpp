// A temp tree that the shell tests live in: HOME, the XDG folders and the
// mount table all point inside it, and everything is put back afterwards.
//   root/home/            HOME
//   root/home/Desktop/    the desktop folder
//   root/home/Documents/  the documents folder
//   root/home/.local/share/Trash  the trash
//   root/mounts           the mount table: "/" and root/vol as volumes
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/base/temp_folder.hpp"
#include "platform/shellns/mount_table.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing {

class ShellSandbox {
 public:
  ShellSandbox() {
    root_ = CreateUniqueTempFolder("shell-");
    root_.pop_back();
    home_ = root_ + "/home";
    for (const char* dir : {"/home", "/home/Desktop", "/home/Documents", "/home/.local",
                            "/home/.local/share", "/home/.config", "/vol"}) {
      ::mkdir((root_ + dir).c_str(), 0755);
    }
    Set("HOME", home_);
    Set("XDG_DATA_HOME", home_ + "/.local/share");
    Set("XDG_CONFIG_HOME", home_ + "/.config");
    Set("XDG_DESKTOP_DIR", home_ + "/Desktop");
    Set("XDG_DOCUMENTS_DIR", home_ + "/Documents");
    Write("/mounts", "overlay / overlay rw 0 0\nproc /proc proc rw 0 0\n/dev/sdb1 " + root_ +
                         "/vol ext4 rw 0 0\n");
    old_mounts_ = MountTableFile();
    SetMountTableFile(root_ + "/mounts");
  }
  ~ShellSandbox() {
    SetMountTableFile(old_mounts_);
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    RemoveFolderTree(root_, PrivateTempBase());
  }
  ShellSandbox(const ShellSandbox&) = delete;
  ShellSandbox& operator=(const ShellSandbox&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& Home() const { return home_; }
  std::string Desktop() const { return home_ + "/Desktop"; }

  // Writes a file below the root ("/a/b.txt"), making no folders.
  std::string Write(const std::string& relative, const std::string& contents) const {
    std::ofstream(root_ + relative, std::ios::binary) << contents;
    return root_ + relative;
  }
  std::string MakeDir(const std::string& relative) const {
    ::mkdir((root_ + relative).c_str(), 0755);
    return root_ + relative;
  }
  static std::string Read(const std::string& path) { return ReadFile(path); }

 private:
  void Set(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::string root_, home_, old_mounts_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quarno::testing
