/*
 * Loads the two zip libraries, fills their command records and calls their exec functions, with
 * Answer as the callback of the records filled here. Add turns its masks into lines for
 * AddPatterns, and Test is an Extract with the test flag set. Each record carries script_ as its
 * caller, so the replies a test queues beforehand and the calls it inspects afterwards both live
 * there. SetUp must have succeeded first: it resolves the exec pointers and makes temp_ the
 * current folder of the process. The records hold bare pointers into strings and vectors, which
 * must stay alive and unchanged until the exec call returns.
 */
#include "tests/platform/libs/zip_libs_fixture.hpp"
#include "tests/support/build_paths.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace quarno::ziplib_test {
namespace {

// Logs the call, runs the test's hook, checks for a stop and then writes the reply into the
// record. Logging comes first so that calls keeps what the library sent, not what was answered.
// The return value -1 asks the library to stop; 0 lets it go on.
int32_t Answer(ZipCallbackRecord* record) {
  auto* script = static_cast<CallbackScript*>(record->caller);
  CallbackCall call;
  call.action = record->actionCode;
  call.number = record->number;
  call.second = record->secondNumber;
  // The text is a fixed array, and strnlen stops at its end should the terminating zero be absent.
  call.text = std::string(record->text, strnlen(record->text, sizeof(record->text)));
  call.zip = record->isZipOperation != 0;
  script->calls.push_back(call);
  // The hook runs before a reply is chosen, so a test can still change the disk at this point, for
  // example remove a file about to be read.
  if (script->on_call) script->on_call(call);
  if (script->stop_at_action == record->actionCode) {
    // Cleared on the first match so that a later command on the same script runs through: the
    // delete test stops one Delete and then repeats it with success.
    script->stop_at_action = 0;
    return -1;
  }
  switch (record->actionCode) {
    case zcaPassword: {
      if (script->passwords.empty()) {
        record->number = 0;
        record->secondNumber = 0;
        break;
      }
      // Copied rather than referenced, because pop_front destroys the element.
      const auto answer = script->passwords.front();
      script->passwords.pop_front();
      if (answer.abort) return -1;
      if (answer.given) {
        std::snprintf(record->text, sizeof(record->text), "%s", answer.text.c_str());
        record->number = 1;
      } else {
        record->text[0] = '\0';
        record->number = 0;
        record->secondNumber = 0;
      }
      // Applied after the password reply and separate from it: the return value stays 0, and the
      // cleared action code alone carries the cancel.
      if (answer.cancel_all) record->actionCode = zcaNone;
      break;
    }
    case zcaOverwrite:
      // With nothing queued secondNumber is left as the library set it.
      if (!script->overwrite.empty()) {
        record->secondNumber = script->overwrite.front() ? 1 : 0;
        script->overwrite.pop_front();
      }
      break;
    case zcaCrcError:
      record->number = script->crc_answer;
      break;
    case zcaNewName:
      // Number 0 leaves the name alone and 1 says that text holds a new one. Names are compared
      // with the copy in call.text, so a reply already written does not disturb the loop; if a
      // name is listed twice, the last entry wins.
      record->number = 0;
      for (const auto& [from, to] : script->renames)
        if (from == call.text) {
          std::snprintf(record->text, sizeof(record->text), "%s", to.c_str());
          record->number = 1;
        }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

// Keeps the order in which the calls came. The log grows across commands until a test clears it,
// so the result can span several of them.
std::vector<CallbackCall> CallbackScript::Of(int action) const {
  std::vector<CallbackCall> out;
  for (const auto& call : calls)
    if (call.action == action) out.push_back(call);
  return out;
}

std::vector<std::string> CallbackScript::Messages() const {
  std::vector<std::string> out;
  for (const auto& call : Of(zcaMessage))
    out.push_back(std::to_string(call.number) + ": " + call.text);
  return out;
}

// Number is compared for messages and skips alone because other actions use that field
// differently: a password request, for one, carries flag bits in it.
bool CallbackScript::HasError(int32_t error) const {
  for (const auto& call : calls)
    if ((call.action == zcaMessage || call.action == zcaSkipped) && call.number == error)
      return true;
  return false;
}

void ZipLibrariesTest::SetUp() {
  // Has to come before the loads, which are given just the libraries' file names.
  SetLibraryFolder(QUARNO_BIN_DIR);
  zip_library_ = DynamicLibrary::Load(kZipDllFileName);
  unz_library_ = DynamicLibrary::Load(kUnzDllFileName);
  ASSERT_TRUE(zip_library_.IsLoaded()) << zip_library_.Error();
  ASSERT_TRUE(unz_library_.IsLoaded()) << unz_library_.Error();
  zip_exec_ = zip_library_.Function<ZipDllExecFn>(kZipDllExecName);
  unz_exec_ = unz_library_.Function<UnzDllExecFn>(kUnzDllExecName);
  zip_version_ = zip_library_.Function<GetZipDllVersionFn>(kGetZipDllVersionName);
  unz_version_ = unz_library_.Function<GetUnzDllVersionFn>(kGetUnzDllVersionName);
  // The tests call these pointers without a null check, so all four must resolve here.
  ASSERT_TRUE(zip_exec_ && unz_exec_ && zip_version_ && unz_version_);
  temp_ = scratch_.Bare();
  char cwd[4096];
  original_folder_ = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
  // Tests count on this: a pattern such as "src/sub" is looked up from temp_ when no root folder
  // is given.
  ASSERT_EQ(chdir(temp_.c_str()), 0);
}

void ZipLibrariesTest::TearDown() {
  // The name is empty if SetUp gave up before it asked for the current folder; then there is
  // nothing to return to.
  if (!original_folder_.empty() && chdir(original_folder_.c_str()) != 0) {
  }
}

std::string ZipLibrariesTest::Folder(const std::string& name) {
  const std::string path = temp_ + "/" + name;
  // With -p a nested name such as "src/empty" works in one step, and a folder that exists is no
  // error and keeps its contents.
  Run("mkdir -p " + Quote(path));
  return path;
}

bool ZipLibrariesTest::Exists(const std::string& path) {
  struct stat info {};
  // lstat looks at the name itself, so a link with a missing target still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

// Reads the output to its end before pclose, since closing early could end the command with a
// broken pipe and change its status. Gives -1 if the pipe cannot be opened or the shell does not
// exit normally. Output is replaced, not appended to, so one string can serve many runs.
int ZipLibrariesTest::Run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep all characters literal except the quote itself, which is written by closing,
// adding an escaped quote and reopening: a'b becomes 'a'\''b'.
std::string ZipLibrariesTest::Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Walks depth first with the names of each folder sorted, since readdir gives no fixed order; that
// is what makes two trees comparable with ==. A folder comes before its contents, as "sub/" and
// then "sub/c.txt". A root that cannot be opened gives an empty list.
std::vector<std::pair<std::string, std::string>> ZipLibrariesTest::Tree(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> out;
  std::function<void(const std::string&)> walk = [&](const std::string& relative) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    // Closed before the walk goes deeper, so one directory is open at a time whatever the depth.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string rel = relative.empty() ? name : relative + "/" + name;
      struct stat info {};
      // A link to a folder is not a folder to lstat, so the walk does not follow it and cannot run
      // in circles.
      lstat((root + "/" + rel).c_str(), &info);
      if (S_ISDIR(info.st_mode)) {
        out.emplace_back(rel + "/", "");
        walk(rel);
      } else {
        out.emplace_back(rel, ReadFile(root + "/" + rel));
      }
    }
  };
  walk("");
  return out;
}

int32_t ZipLibrariesTest::AddPatterns(const std::string& archive,
                                      const std::vector<Pattern>& patterns,
                                      const AddOptions& options) {
  std::vector<ZipFilePattern> records(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    records[i] = ZipFilePattern{};
    records[i].filePattern = patterns[i].pattern.c_str();
    records[i].recurse = patterns[i].recurse ? kZipTrue16 : 0;
    records[i].encrypt = patterns[i].encrypt ? kZipTrue : kZipFalse;
    // An empty password goes as null, meaning the line has none of its own; an encrypted line then
    // falls back on the record's password.
    records[i].password = patterns[i].password.empty() ? nullptr : patterns[i].password.c_str();
    records[i].rootDir = options.root.empty() ? nullptr : options.root.c_str();
  }
  std::vector<const char*> excludes;
  for (const auto& text : options.excludes) excludes.push_back(text.c_str());
  ZipCommandRecord command{};
  command.caller = &script_;
  command.version = kZipRecordVersion;
  command.callback = &Answer;
  command.password = options.password.empty() ? nullptr : options.password.c_str();
  command.storeSuffixes = options.store_suffixes;
  command.encrypt = options.encrypt ? kZipTrue : kZipFalse;
  command.systemFiles = options.hidden ? kZipTrue : kZipFalse;
  // The record states this the other way round from the option, as it does for junkDirNames below,
  // so the two values are swapped.
  command.noDirEntries = options.folder_entries ? kZipFalse : kZipTrue;
  command.quiet = kZipTrue;
  command.level = options.level;
  command.junkDirNames = options.folder_names ? kZipFalse : kZipTrue;
  command.recurse = options.recurse ? kZipTrue16 : 0;
  command.grow = kZipTrue;
  command.move = options.move ? kZipTrue : kZipFalse;
  command.update = options.update ? kZipTrue : kZipFalse;
  command.freshen = options.freshen ? kZipTrue : kZipFalse;
  command.latestTime = options.latest_time ? kZipTrue : kZipFalse;
  command.forceDos = options.force_dos ? kZipTrue : kZipFalse;
  command.argc = int32_t(records.size());
  command.zipFileName = archive.c_str();
  command.filePatterns = records.data();
  command.excludeCount = int32_t(excludes.size());
  command.excludePatterns = excludes.data();
  // The libraries compare this closing constant and refuse the record with zleBadRecord if it
  // differs.
  command.checkValue = kZipRecordCheck;
  return zip_exec_(&command);
}

// Gives each mask the same recurse and encrypt flags and no password of its own; tests that need
// lines to differ call AddPatterns.
int32_t ZipLibrariesTest::Add(const std::string& archive, const std::vector<std::string>& patterns,
                              const AddOptions& options) {
  std::vector<Pattern> lines;
  for (const auto& pattern : patterns)
    lines.push_back(Pattern{pattern, options.recurse, options.encrypt, ""});
  return AddPatterns(archive, lines, options);
}

// Deleting uses the same record and exec function as adding; deleteEntries makes the patterns
// select entries of the archive instead of files on disk.
int32_t ZipLibrariesTest::Delete(const std::string& archive,
                                 const std::vector<std::string>& names) {
  std::vector<ZipFilePattern> records(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    records[i] = ZipFilePattern{};
    records[i].filePattern = names[i].c_str();
  }
  ZipCommandRecord command{};
  command.caller = &script_;
  command.version = kZipRecordVersion;
  command.callback = &Answer;
  command.quiet = kZipTrue;
  command.level = 6;
  command.grow = kZipFalse;
  command.deleteEntries = kZipTrue;
  command.argc = int32_t(records.size());
  command.zipFileName = archive.c_str();
  command.filePatterns = records.data();
  command.checkValue = kZipRecordCheck;
  return zip_exec_(&command);
}

// Without names argc is 0 and the whole archive is taken. An empty target skips the folder
// changes, as Test needs. The result is the library's own, or -1 if a change of folder fails,
// which after the call hides the library's result.
int32_t ZipLibrariesTest::Extract(const std::string& archive, const std::string& target,
                                  const std::vector<std::string>& names,
                                  const ExtractOptions& options) {
  std::vector<UnzFilePattern> records(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    records[i] = UnzFilePattern{};
    records[i].filePattern = names[i].c_str();
  }
  char current[kUnzCurrentDirSize] = {};
  UnzCommandRecord command{};
  command.caller = &script_;
  command.version = kZipRecordVersion;
  command.callback = &Answer;
  command.password = options.password.c_str();
  command.testOnly = options.test ? kZipTrue : kZipFalse;
  command.quiet = kZipTrue;
  command.update = options.update ? kZipTrue : kZipFalse;
  command.freshen = options.freshen ? kZipTrue : kZipFalse;
  command.directories = options.folder_names ? kZipTrue : kZipFalse;
  command.overwrite = options.overwrite ? kZipTrue : kZipFalse;
  command.argc = int32_t(records.size());
  command.zipFileName = archive.c_str();
  command.filePatterns = records.data();
  command.passwordReqCount = options.password_requests;
  // Just the address is stored here, so it is enough that the buffer is filled further down,
  // before the call.
  command.currentDir = current;
  command.keptFiles = options.kept.empty() ? nullptr : options.kept.data();
  command.keptCount = int32_t(options.kept.size());
  command.checkedDirectory = options.checked;
  command.checkValue = kZipRecordCheck;
  const bool move = !target.empty();
  if (move && chdir(target.c_str()) != 0) return -1;
  std::snprintf(current, sizeof(current), "%s", target.c_str());
  const int32_t result = unz_exec_(&command);
  // Goes back to temp_, where SetUp put the test, so relative names in later commands still work.
  if (move && chdir(temp_.c_str()) != 0) return -1;
  return result;
}

int32_t ZipLibrariesTest::Test(const std::string& archive, const ExtractOptions& options) {
  ExtractOptions test = options;
  test.test = true;
  return Extract(archive, "", {}, test);
}

}  // namespace quarno::ziplib_test

namespace quarno::ziplib_test {
// The default options hold no password and allow one password request.
int32_t ZipLibrariesTest::Test(const std::string& archive) {
  return Test(archive, ExtractOptions());
}
}  // namespace quarno::ziplib_test
