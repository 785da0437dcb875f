// The zip wrapper over up to three zip libraries: each entry is taken from the first
// loaded library that has it, in a fixed order per entry.
#include <vector>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// Loaded state lives in these shared modules, not in TZip32. What LoadDLL loads is what the entry
// lookups see, and freeing a module takes it from every user of it.
LibraryModule& Unzip32() { return LibraryModule::Shared("UNZIP32.DLL"); }
LibraryModule& Zip32j() { return LibraryModule::Shared("ZIP32J.DLL"); }
LibraryModule& Lmzip32() { return LibraryModule::Shared("LMZIP32.DLL"); }

enum ZipLib { kUnzip32, kZip32j, kLmzip32 };

LibraryModule& Module(ZipLib lib) {
  switch (lib) {
    case kUnzip32: return Unzip32();
    case kZip32j: return Zip32j();
    default: return Lmzip32();
  }
}

// The entry from the first loaded library of the order that has it.
void* ZipEntry(const char* name, std::initializer_list<ZipLib> order) {
  // This loop loads nothing: a library that is not yet loaded is passed over, so a TryLoad must
  // have come first.
  for (ZipLib lib : order) {
    LibraryModule& module = Module(lib);
    if (!module.Loaded()) continue;
    std::string entry = name;
    // LMZIP32 is asked for the lower-case spelling: "UnZipFindFirst" becomes "UnzipFindFirst".
    // "Zip" has 'p' at that index and stays as it is, and the size test keeps the index in range.
    if (lib == kLmzip32 && entry.size() > 2 && entry[2] == 'Z') entry[2] = 'z';
    if (void* address = module.Find(entry.c_str())) return address;
  }
  // Reached when no library of the order is loaded, and also when the loaded ones lack the entry.
  throw EArchiver(std::string(name) + " Exception");
}

// The cast is unchecked, so F must match the signature of the named entry exactly.
template <typename F>
F Entry(const char* name, std::initializer_list<ZipLib> order) {
  return reinterpret_cast<F>(ZipEntry(name, order));
}

// OpenArchive, FindFirst, FindNext and CloseArchive must share this order, because a handle has
// meaning only to the library that issued it. Giving one of them another order could pass the
// handle to a different library.
const std::initializer_list<ZipLib> kListingOrder = {kLmzip32, kZip32j, kUnzip32};
// Used for calls that take the archive by name or command line. No handle passes between them, so
// this order is free to differ from the listing order.
const std::initializer_list<ZipLib> kCheckOrder = {kUnzip32, kLmzip32, kZip32j};

int RunZip(ArcWindow window, const std::string& command, std::string& output) {
  // Tested here so that the message names both libraries that could do the job; ZipEntry would
  // name only the entry.
  if (!Zip32j().Loaded() && !Lmzip32().Loaded()) {
    throw EArchiver("ZIP ZIP32J.DLL LMZIP32.DLL Exception");
  }
  // ZIP32J comes first here as it does in PackFiles, which picks the command syntax by the same
  // test. The two must agree, or a library would get switches written for the other.
  return RunCommandEntry(Entry<ArcCommandFunc>("Zip", {kZip32j, kLmzip32}), window, command,
                         output);
}

int RunUnzip(ArcWindow window, const std::string& command, std::string& output) {
  if (!Unzip32().Loaded() && !Lmzip32().Loaded()) {
    throw EArchiver(
        "ZIP \xE5\xBD\xA2\xE5\xBC\x8F\xE6\x9B\xB8\xE5\xBA\xAB\xE3\x81\xAE\xE8\xA7\xA3\xE5\x87\x8D"
        "\xE3\x81\xAB\xE3\x81\xAF UNZIP32.DLL \xE3\x81\xBE\xE3\x81\x9F\xE3\x81\xAF LMZIP32.DLL "
        "\xE3\x81\x8C\xE5\xBF\x85\xE8\xA6\x81\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82");
  }
  return RunCommandEntry(Entry<ArcCommandFunc>("UnZip", {kUnzip32, kLmzip32}), window, command,
                         output);
}

}  // namespace

// Makes Windows paths fit zip names and keeps '[' from opening a wildcard set: "dir\a[1].txt"
// becomes "dir/a[[]1].txt". A lone ']' needs no change.
std::string TZip32::ConvertName(const std::string& name) {
  std::string converted;
  for (char c : name) {
    if (c == '\\') {
      converted += '/';
    } else if (c == '[') {
      converted += "[[]";
    } else {
      converted += c;
    }
  }
  return converted;
}

TZip32::TZip32() { LoadDLL(); }

// Each library is tried in its own statement, so one success does not stop the others from
// loading. Only when all three fail does this throw, and through the constructor that means no
// object is made.
void TZip32::LoadDLL() {
  const bool unzip = Unzip32().TryLoad();
  const bool zip = Zip32j().TryLoad();
  const bool lmzip = Lmzip32().TryLoad();
  if (!unzip && !zip && !lmzip) throw EArchiver("ZIP UNZIP32.DLL ZIP32J.DLL Exception");
}

void TZip32::FreeDLL() {
  Unzip32().Free();
  Zip32j().Free();
  Lmzip32().Free();
}

// Tries all three again, in case some were not loaded before, but UNZIP32 alone does not satisfy
// it: packing needs one of the other two.
void TZip32::CheckPackDLL() {
  Zip32j().TryLoad();
  Lmzip32().TryLoad();
  Unzip32().TryLoad();
  if (!Zip32j().Loaded() && !Lmzip32().Loaded()) {
    throw EArchiver(
        "ZIP \xE5\xBD\xA2\xE5\xBC\x8F\xE6\x9B\xB8\xE5\xBA\xAB\xE3\x81\xAE\xE4\xBD\x9C\xE6\x88\x90"
        "\xE3\x81\xAB\xE3\x81\xAF ZIP32J.DLL \xE3\x81\xBE\xE3\x81\x9F\xE3\x81\xAF LMZIP32.DLL "
        "\xE3\x81\x8C\xE5\xBF\x85\xE8\xA6\x81\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82");
  }
}

// The word selects the action: empty for adding, "-d" for removing and "-f" for updating. The
// switches and file arguments are built alike for all three.
std::string TZip32::BuildCreate(const std::string& word, const TArchiverOptions& o,
                                const std::string& archive, const FileArguments& files,
                                bool use_response_file) {
  TCmdOpt cmd;
  // Set before any names are added, so that they pass through ConvertName.
  cmd.Converter = &TZip32::ConvertName;
  if (o.A > 0) cmd.AddItem("-S");
  // The two tests on A overlap: 0 sends only -D, 1 sends both -S and -D, and 2 sends only -S.
  if (o.A < 2) cmd.AddItem("-D");
  if (o.L > 0) cmd.AddItem("-v");
  if (o.N > 0) cmd.AddItem("-q");
  if (o.R > 0) cmd.AddItem("-r");
  if (o.N > 0) cmd.AddItem("-o");
  if (o.U > 0) cmd.AddItem("-u");
  if (o.X == 0) cmd.AddItem("-j");
  if (o.Jc > 0) cmd.AddItem("-FF");
  if (o.Ji > 0) cmd.AddItem("-k");
  cmd.AddNumParam("", o.Jm);
  if (o.Gd > 0) cmd.AddItem("-J");
  cmd.AddItem(o.UserOptions);
  // The folder is passed empty; the callers that receive one leave that parameter unnamed and
  // unused.
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), "");
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

std::string TZip32::BuildExtract(const std::string& word, const TArchiverOptions& o,
                                 const std::string& archive, const std::string& folder,
                                 const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.Converter = &TZip32::ConvertName;
  // Only the exact value 1 asks for this switch; other values of C add nothing.
  if (o.C == 1) cmd.AddItem("-o");
  // An owner window is enough to send this switch, even when N is 0.
  if (o.N > 0 || owner_window_ != 0) cmd.AddItem("--i");
  if (o.X == 0) cmd.AddItem("-j");
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TZip32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  // The command is stored before it runs, so last_command_line_ holds it even if the run fails or
  // throws.
  last_command_line_ = BuildExtract("-x", o, archive, folder, files, res);
  return RunUnzip(window, last_command_line_, output);
}

int TZip32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string&, const FileArguments& files, bool res,
                      std::string& output) {
  // The two libraries take different command lines, so the loaded one decides which is built.
  // ZIP32J is preferred when both are there.
  if (Zip32j().Loaded()) {
    last_command_line_ = BuildCreate("", o, archive, files, res);
  } else if (Lmzip32().Loaded()) {
    TCmdOpt cmd;
    // This form uses only C, X and the user's options; the remaining switches of BuildCreate are
    // not sent. ConvertName is not set either, so names do not go through it.
    if (o.C == 1) cmd.AddItem("-o");
    if (o.X == 0) cmd.AddItem("-j");
    cmd.AddItem(o.UserOptions);
    cmd.AddParam("", CommandArchiveName(archive));
    cmd.AddFiles(o, res, files);
    last_command_line_ = "-ru" + cmd.Text;
  } else {
    // Repeats the test in RunZip because the command has to be built for a known library before
    // RunZip is reached.
    throw EArchiver("ZIP ZIP32J.DLL LMZIP32.DLL Exception");
  }
  return RunZip(window, last_command_line_, output);
}

int TZip32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string&, const FileArguments& files, bool res,
                        std::string& output) {
  last_command_line_ = BuildCreate("-d", o, archive, files, res);
  return RunZip(window, last_command_line_, output);
}

int TZip32::UpdateArchive(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& o, const std::string&,
                          const FileArguments& files, bool res, std::string& output) {
  last_command_line_ = BuildCreate("-f", o, archive, files, res);
  return RunZip(window, last_command_line_, output);
}

int TZip32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  // Loads ZIP32J if needed and insists on it; LMZIP32 does not stand in for this step.
  if (!Zip32j().TryLoad()) throw EArchiver("ZIP MakeSfx ZIP32J.DLL Exception");
  const char* stub_name = o.Gw > 0 ? "sfx32gui.dat" : "sfx16.dat";
  const std::string stub = FindSfxStub(stub_name);
  if (stub.empty()) throw EArchiver(std::string("ZIP ") + stub_name + " Exception");
  const std::string sfx = SfxOutputName(archive, folder, ".EXE");
  WriteSelfExtractor(stub, archive, sfx);
  // The output name goes in quotes: a path with blanks must stay one argument.
  TCmdOpt cmd;
  cmd.AddParam("", sfx);
  // The -A command works on the file just written, so joining stub and archive must come first. If
  // the command then fails, that file has already been made.
  last_command_line_ = "-A" + cmd.Text;
  return RunZip(window, last_command_line_, output);
}

int TZip32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  last_command_line_ = BuildExtract("", o, archive, "", {member}, false);
  // Takes the archive inside the command line, so no OpenArchive call is needed before it.
  auto entry = Entry<ArcExtractMemFunc>("UnZipExtractMem", kCheckOrder);
  return entry(window, last_command_line_.c_str(), static_cast<unsigned char*>(buffer), size,
               nullptr, nullptr, &written);
}

// The path is expanded to a full one before the library sees it. The returned handle goes to
// FindFirst and FindNext and must end in CloseArchive.
ArcHandle TZip32::OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) {
  return Entry<ArcOpenArchiveFunc>("UnZipOpenArchive", kListingOrder)(
      window, ExpandFileName(archive).c_str(), mode);
}
int TZip32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) {
  return Entry<ArcFindFirstFunc>("UnZipFindFirst", kListingOrder)(handle, wildcard.c_str(),
                                                                 &record);
}
int TZip32::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return Entry<ArcFindNextFunc>("UnZipFindNext", kListingOrder)(handle, &record);
}
int TZip32::CloseArchive(ArcHandle handle) {
  return Entry<ArcCloseArchiveFunc>("UnZipCloseArchive", kListingOrder)(handle);
}
// The last argument is ignored, and the archive name goes to the library as given, without
// expansion.
int TZip32::CheckArchive(const std::string& archive, int mode, int) {
  return Entry<ArcCheckArchiveFunc>("UnZipCheckArchive", kCheckOrder)(archive.c_str(), mode);
}
// The base class records the window first, then UNZIP32 is told. No other library is tried, so
// without UNZIP32 this throws after the base call has already taken effect.
bool TZip32::SetOwnerWindow(ArcWindow window, void* callback) {
  TArchiver::SetOwnerWindow(window, callback);
  return Entry<ArcSetOwnerWindowFunc>("UnZipSetOwnerWindowEx", {kUnzip32})(window, callback) != 0;
}
// Runs in the reverse order of SetOwnerWindow: the library lets go of the window before the base
// class does. If the entry is not found, the throw leaves the base state as it was.
bool TZip32::KillOwnerWindow(ArcWindow window) {
  const bool ok = Entry<ArcKillOwnerWindowFunc>("UnZipKillOwnerWindowEx", {kUnzip32})(window) != 0;
  TArchiver::KillOwnerWindow(window);
  return ok;
}

// Needs no earlier LoadDLL, since it tries the libraries itself. Every exception, including a
// missing entry, becomes false.
bool TZip32::Probe(const std::string& file_name) {
  try {
    // The cheap test comes first, so a missing file costs no library loading.
    if (!FileExists(file_name)) return false;
    Unzip32().TryLoad();
    Zip32j().TryLoad();
    Lmzip32().TryLoad();
    auto open = Entry<ArcOpenArchiveFunc>("UnZipOpenArchive", kListingOrder);
    // Looked up in the same order as the open entry, so the probe's handle can go back to the
    // library that made it.
    auto close = Entry<ArcCloseArchiveFunc>("UnZipCloseArchive", kListingOrder);
    return OpensForProbe(open, close, file_name);
  } catch (...) {
    return false;
  }
}

}  // namespace quarno
