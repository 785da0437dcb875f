// Shared by the zip library tests: loads the two libraries through the loader, fills
// command records, records every callback and answers them from a script.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/libs/zipdll/zip_lib_records.hpp"
#include "platform/base/dynamic_library.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::ziplib_test {

using testing::ReadFile;
using testing::WriteFile;

struct CallbackCall {
  int32_t action = 0;
  int32_t number = 0;
  int64_t second = 0;
  std::string text;
  bool zip = false;
};

// What the component side answers; each answer is used once, in order.
struct CallbackScript {
  struct Password {
    std::string text;  // empty with given=false: no password
    bool given = true;
    bool cancel_all = false;  // clears the action code (Cancel all)
    bool abort = false;       // returns -1 (Abort)
  };
  std::deque<Password> passwords;
  std::deque<bool> overwrite;  // answers to overwrite questions
  int crc_answer = 2;          // 1 keep, 0 do not, 2 no handler
  int stop_at_action = 0;      // return -1 the first time this action comes
  std::vector<std::pair<std::string, std::string>> renames;  // new names for files added
  std::function<void(const CallbackCall&)> on_call;          // run as each call comes
  std::vector<CallbackCall> calls;

  std::vector<CallbackCall> Of(int action) const;
  std::vector<std::string> Messages() const;  // "number: text"
  bool HasError(int32_t error) const;         // a message or skip with this number
};

class ZipLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder under the test's temp folder.
  std::string Folder(const std::string& name);
  static bool Exists(const std::string& path);
  // Runs a shell command; returns its exit code and puts stdout+stderr into output.
  static int Run(const std::string& command, std::string* output = nullptr);
  static std::string Quote(const std::string& text);
  // Every file and folder below root as "name" / "name/" with the file's bytes.
  static std::vector<std::pair<std::string, std::string>> Tree(const std::string& root);

  struct AddOptions {
    bool folder_names = true;
    bool recurse = true;
    bool folder_entries = true;
    bool hidden = true;
    bool encrypt = false;
    std::string password;
    bool update = false, freshen = false, move = false, latest_time = false;
    bool force_dos = false;
    int level = 6;
    std::string root;
    std::vector<std::string> excludes;
    const char* store_suffixes = nullptr;
  };
  // One pattern line as the component passes it.
  struct Pattern {
    std::string pattern;
    bool recurse = true;
    bool encrypt = false;
    std::string password;  // empty: none of its own
  };
  int32_t AddPatterns(const std::string& archive, const std::vector<Pattern>& patterns,
                      const AddOptions& options);
  int32_t Add(const std::string& archive, const std::vector<std::string>& patterns,
              const AddOptions& options);
  int32_t Delete(const std::string& archive, const std::vector<std::string>& names);

  struct ExtractOptions {
    bool folder_names = true;
    bool overwrite = false;
    bool update = false, freshen = false, test = false;
    std::string password;
    int password_requests = 1;
    std::vector<UnzKeptFile> kept;  // files no entry may replace
    const UnzCheckedDirectory* checked = nullptr;  // the caller's check of the directory
  };
  // Extracts into `target` (made the current folder for the call, as the component does).
  int32_t Extract(const std::string& archive, const std::string& target,
                  const std::vector<std::string>& names, const ExtractOptions& options);
  int32_t Test(const std::string& archive, const ExtractOptions& options);
  int32_t Test(const std::string& archive);

  DynamicLibrary zip_library_;
  DynamicLibrary unz_library_;
  ZipDllExecFn zip_exec_ = nullptr;
  UnzDllExecFn unz_exec_ = nullptr;
  GetZipDllVersionFn zip_version_ = nullptr;
  GetUnzDllVersionFn unz_version_ = nullptr;
  CallbackScript script_;
  testing::ScratchFolder scratch_{"ziplib-"};
  std::string temp_;
  std::string original_folder_;
};

}  // namespace quarno::ziplib_test
