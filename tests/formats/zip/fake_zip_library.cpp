// A stand-in for the zip and unzip libraries that the component tests load: it
// writes down the command record it is given and plays a script of callbacks,
// writing down each answer. Built twice, as "zipdll.so" (FAKE_ZIP) and "unzdll.so".
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/libs/zipdll/zip_lib_records.hpp"

using namespace quarno;

namespace {

// These live as long as the library is loaded and carry over from one call to the next:
// FakeSetScript fills the script and result, the Exec function adds to the log, FakeLog shows it.
std::string g_log;
std::string g_script;
int g_result = 0;

// Quotes keep an empty string ("") apart from a null pointer (null) in the log, so a test can tell
// which of the two the component passed.
std::string Text(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }

// Lines "action|number|second|text"; answers are logged one line per callback.
void PlayScript(ZipCallbackFn callback, void* caller, bool zip_operation) {
  std::istringstream lines(g_script);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    // A fresh zeroed record for each line, so nothing an earlier callback wrote into it shows up
    // in the next answer.
    ZipCallbackRecord r{};
    r.caller = caller;
    r.isZipOperation = zip_operation ? 1 : 0;
    std::istringstream fields(line);
    std::string action, number, second, text;
    std::getline(fields, action, '|');
    std::getline(fields, number, '|');
    std::getline(fields, second, '|');
    // The last field is read up to the line end, so the text may itself hold "|".
    std::getline(fields, text);
    // The number conversions throw on an empty field, so a script line has to give all three
    // numbers, with 0 where one has no use.
    r.actionCode = std::stoi(action);
    r.number = std::stoi(number);
    r.secondNumber = std::stoll(second);
    std::snprintf(r.text, sizeof r.text, "%s", text.c_str());
    if (r.actionCode == zcaComment)
      std::snprintf(r.text + kZipCallbackCommentOffset, 100, "%s", "old comment");
    // The callback answers through the record as well as by its return value, which is why the log
    // below prints the fields as they stand after the call.
    int32_t ret = callback(&r);
    if (r.actionCode == zcaMemoryRequest && r.number == 0 && r.secondNumber != 0) {
      // The memory must be writable over the whole size asked for.
      char* memory = reinterpret_cast<char*>(r.secondNumber);
      // The size comes from the script line again, because the callback has put the address of the
      // memory where the size was.
      std::memset(memory, 0x5A, static_cast<size_t>(std::stoll(second)));
      // The address differs from run to run; a fixed 1 keeps the log comparable.
      r.secondNumber = 1;
    }
    g_log += "cb " + std::to_string(r.actionCode) + " ret=" + std::to_string(ret) +
             " number=" + std::to_string(r.number) +
             " second=" + std::to_string(r.secondNumber) + " text=" + r.text + "\n";
    // The answer -1 ends the script; it is logged first, so the log shows which callback stopped
    // the run.
    if (ret == -1) break;
  }
}

}  // namespace

extern "C" {

// Call this before each run: it also clears the log. A null script counts as an empty one, which
// makes no callbacks, and the result is what the Exec function returns however the script went.
__attribute__((visibility("default"))) void FakeSetScript(const char* script, int result) {
  g_script = script ? script : "";
  g_result = result;
  g_log.clear();
}

// The pointer leads into g_log and holds only until the log next changes, so copy the text before
// another run or FakeSetScript.
__attribute__((visibility("default"))) const char* FakeLog() { return g_log.c_str(); }

#ifndef FAKE_NO_VERSION
#ifdef FAKE_ZIP
int32_t GetZipDllVersion() { return kZipDllVersion; }
#else
int32_t GetUnzDllVersion() { return kZipDllVersion; }
#endif
#endif

#ifdef FAKE_ZIP
// Logs the whole command before the first callback, so the record is seen as it was passed in and
// the "cb" lines follow it.
int32_t ZipDllExec(ZipCommandRecord* r) {
  std::ostringstream o;
  o << "zip version=" << r->version << " check=" << r->checkValue
    << " password=" << Text(r->password) << " suffixes=" << Text(r->storeSuffixes)
    << " encrypt=" << r->encrypt << " hidden=" << r->systemFiles
    << " nodirs=" << r->noDirEntries << " verbose=" << r->verbose << " quiet=" << r->quiet
    << " level=" << r->level << " junk=" << r->junkDirNames << " recurse=" << r->recurse
    << " grow=" << r->grow << " dos=" << r->forceDos << " move=" << r->move
    << " delete=" << r->deleteEntries << " update=" << r->update
    << " freshen=" << r->freshen << " latest=" << r->latestTime << " argc=" << r->argc
    << " zip=" << Text(r->zipFileName) << " temp=" << Text(r->tempDir)
    << " comment=" << Text(r->archiveComment) << " undo=" << r->allowUndo
    << " codepage=" << r->codePage << "\n";
  for (int i = 0; i < r->argc; ++i) {
    const ZipFilePattern& s = r->filePatterns[i];
    o << "pattern " << Text(s.filePattern) << " password=" << Text(s.password)
      << " encrypt=" << s.encrypt << " recurse=" << s.recurse << " root=" << Text(s.rootDir)
      << "\n";
  }
  for (int i = 0; i < r->excludeCount; ++i) o << "exclude " << Text(r->excludePatterns[i]) << "\n";
  g_log += o.str();
  PlayScript(r->callback, r->caller, true);
  return g_result;
}
#else
int32_t UnzDllExec(UnzCommandRecord* r) {
  // The folder the process is really in is logged beside the one named in the record. Should
  // getcwd fail it returns null, which Text prints as such.
  char cwd[4096] = {};
  std::ostringstream o;
  o << "unz version=" << r->version << " check=" << r->checkValue
    << " password=" << Text(r->password) << " test=" << r->testOnly << " quiet=" << r->quiet
    << " verbose=" << r->verbose << " update=" << r->update << " freshen=" << r->freshen
    << " dirs=" << r->directories << " overwrite=" << r->overwrite << " argc=" << r->argc
    << " zip=" << Text(r->zipFileName) << " reqcount=" << r->passwordReqCount
    << " currentdir=" << Text(r->currentDir)
    << " cwd=" << Text(getcwd(cwd, sizeof cwd)) << "\n";
  for (int i = 0; i < r->argc; ++i) o << "pattern " << Text(r->filePatterns[i].filePattern) << "\n";
  g_log += o.str();
  PlayScript(r->callback, r->caller, false);
  return g_result;
}
#endif

}  // extern "C"
