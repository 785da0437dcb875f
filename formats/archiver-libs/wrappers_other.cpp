// The wrappers of the cabinet, RAR, BGA, GCA, BEL and YZ1 libraries.
#include <cstring>
#include <fstream>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

#define QUARNO_LIBRARY_MODULE(function, file)   \
  LibraryModule& function() {                   \
    static LibraryModule module(file);          \
    return module;                              \
  }
QUARNO_LIBRARY_MODULE(CabModule, "CAB32.DLL")
QUARNO_LIBRARY_MODULE(RarModule, "UNRAR32.DLL")
QUARNO_LIBRARY_MODULE(BgaModule, "BGA32.DLL")
QUARNO_LIBRARY_MODULE(GcaModule, "UNGCA32.DLL")
QUARNO_LIBRARY_MODULE(BelModule, "UNBEL32.DLL")
QUARNO_LIBRARY_MODULE(Yz1Module, "YZ1.DLL")
#undef QUARNO_LIBRARY_MODULE

const char* const kCabFailure = "CAB CAB32.DLL Exception";
const char* const kRarFailure = "UNRAR32.DLL";
const char* const kBgaFailure = "Bga BGA32.DLL Exception";
const char* const kGcaFailure = "UnGCA UNGCA32.DLL Exception";
const char* const kBelFailure = "Unbel UNBEL32.DLL Exception";
const char* const kYz1Failure = "Yz1 LoadDll Exception";

// Open with the probe mode and close again; any failure means no.
bool ProbeByOpen(LibraryModule& module, const std::string& prefix, const std::string& file_name,
                 bool must_exist) {
  try {
    if (must_exist && !FileExists(file_name)) return false;
    if (!module.TryLoad()) return false;
    auto open = reinterpret_cast<ArcOpenArchiveFunc>(module.Find((prefix + "OpenArchive").c_str()));
    auto close =
        reinterpret_cast<ArcCloseArchiveFunc>(module.Find((prefix + "CloseArchive").c_str()));
    if (!open || !close) return false;
    const ArcHandle handle = open(0, ExpandFileName(file_name).c_str(), kArcProbeOpenMode);
    if (handle == 0) return false;
    close(handle);
    return true;
  } catch (...) {
    return false;
  }
}

int RunEntry(LibraryModule& module, const char* entry, const char* failure, ArcWindow window,
             const std::string& command, std::string& output) {
  return RunCommandEntry(module.Get<ArcCommandFunc>(entry, failure), window, command, output);
}

int ExtractMem(LibraryModule& module, const char* entry, const char* failure, ArcWindow window,
               const std::string& command, void* buffer, std::uint32_t size,
               std::uint32_t& written) {
  return module.Get<ArcExtractMemFunc>(entry, failure)(
      window, command.c_str(), static_cast<unsigned char*>(buffer), size, nullptr, nullptr,
      &written);
}

}  // namespace

// The listing entries pass straight to the library.
#define QUARNO_LISTING_ENTRIES(Class, Module, Prefix, Failure)                                  \
  ArcHandle Class::OpenArchive(ArcWindow window, const std::string& archive,                   \
                               std::uint32_t mode) {                                           \
    return Module().Get<ArcOpenArchiveFunc>(Prefix "OpenArchive", Failure)(                    \
        window, ExpandFileName(archive).c_str(), mode);                                        \
  }                                                                                             \
  int Class::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) { \
    return Module().Get<ArcFindFirstFunc>(Prefix "FindFirst", Failure)(handle, wildcard.c_str(), \
                                                                      &record);                \
  }                                                                                             \
  int Class::FindNext(ArcHandle handle, ArcMemberRecord& record) {                             \
    return Module().Get<ArcFindNextFunc>(Prefix "FindNext", Failure)(handle, &record);         \
  }                                                                                             \
  int Class::CloseArchive(ArcHandle handle) {                                                   \
    return Module().Get<ArcCloseArchiveFunc>(Prefix "CloseArchive", Failure)(handle);          \
  }                                                                                             \
  int Class::CheckArchive(const std::string& archive, int mode, int) {                          \
    return Module().Get<ArcCheckArchiveFunc>(Prefix "CheckArchive", Failure)(archive.c_str(),  \
                                                                            mode);             \
  }

#define QUARNO_OWNER_ENTRIES(Class, Module, Prefix, Failure)                                 \
  bool Class::SetOwnerWindow(ArcWindow window, void* callback) {                             \
    TArchiver::SetOwnerWindow(window, callback);                                             \
    return Module().Get<ArcSetOwnerWindowFunc>(Prefix "SetOwnerWindowEx", Failure)(          \
               window, callback) != 0;                                                       \
  }                                                                                          \
  bool Class::KillOwnerWindow(ArcWindow window) {                                            \
    const bool ok =                                                                          \
        Module().Get<ArcKillOwnerWindowFunc>(Prefix "KillOwnerWindowEx", Failure)(window) != 0; \
    TArchiver::KillOwnerWindow(window);                                                      \
    return ok;                                                                               \
  }

// ---- TCab32 ---------------------------------------------------------------------------------

TCab32::TCab32() { LoadDLL(); }
void TCab32::LoadDLL() { CabModule().Load(kCabFailure); }
void TCab32::FreeDLL() { CabModule().Free(); }
QUARNO_LISTING_ENTRIES(TCab32, CabModule, "Cab", kCabFailure)
QUARNO_OWNER_ENTRIES(TCab32, CabModule, "Cab", kCabFailure)

int TCab32::Execute(ArcWindow window, const std::string& command_line, std::string& output) {
  LoadDLL();
  last_command_line_ = command_line;
  return RunEntry(CabModule(), "Cab", kCabFailure, window, command_line, output);
}

std::string TCab32::Build(const std::string& word, const TArchiverOptions& o,
                          const std::string& archive, const std::string& folder,
                          const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  if (o.C == 1) cmd.AddItem("-o");
  if (o.N > 0 || owner_window_ != 0) cmd.AddItem("-i");
  if (o.R > 0) cmd.AddItem("-r");
  if (o.X == 0) cmd.AddItem("-j");
  if (o.Ji > 0) cmd.AddItem("-q");
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TCab32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return Execute(window, Build("-x", o, ExpandFileName(archive), folder, files, res), output);
}
int TCab32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  return Execute(window, Build("-a", o, archive, folder, files, res), output);
}
int TCab32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  return Execute(window, Build("-f", o, archive, folder, {}, false), output);
}
int TCab32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  last_command_line_ = Build("", o, ExpandFileName(archive), "", {member}, false);
  return ExtractMem(CabModule(), "CabExtractMem", kCabFailure, window, last_command_line_, buffer,
                    size, written);
}
bool TCab32::Probe(const std::string& file_name) {
  return ProbeByOpen(CabModule(), "Cab", file_name, false);
}

// ---- TRar32 ---------------------------------------------------------------------------------

namespace {

std::string RarCommand(const std::string& word, const TArchiverOptions& o,
                       const std::string& archive, const std::string& folder,
                       const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  if (o.C < 1) cmd.AddItem("-u");
  if (o.M > 0) cmd.AddItem("-y");
  if (o.P > 0) cmd.AddItem("-s");
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

}  // namespace

TRar32::TRar32() { LoadDLL(); }
void TRar32::LoadDLL() { RarModule().Load(kRarFailure); }
void TRar32::FreeDLL() { RarModule().Free(); }
QUARNO_LISTING_ENTRIES(TRar32, RarModule, "Unrar", kRarFailure)
QUARNO_OWNER_ENTRIES(TRar32, RarModule, "Unrar", kRarFailure)

int TRar32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  last_command_line_ = RarCommand(o.X == 0 ? "-e" : "-x", o, archive, folder, files, res);
  return RunEntry(RarModule(), "Unrar", kRarFailure, window, last_command_line_, output);
}
int TRar32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  last_command_line_ = RarCommand("", o, archive, "", {member}, false);
  return ExtractMem(RarModule(), "UnrarExtractMem", kRarFailure, window, last_command_line_,
                    buffer, size, written);
}
bool TRar32::Probe(const std::string& file_name) {
  return ProbeByOpen(RarModule(), "Unrar", file_name, false);
}

// ---- TBGA32 ---------------------------------------------------------------------------------

TBGA32::TBGA32() { LoadDLL(); }
void TBGA32::LoadDLL() { BgaModule().Load(kBgaFailure); }
void TBGA32::FreeDLL() { BgaModule().Free(); }
QUARNO_LISTING_ENTRIES(TBGA32, BgaModule, "Bga", kBgaFailure)
QUARNO_OWNER_ENTRIES(TBGA32, BgaModule, "Bga", kBgaFailure)

std::string TBGA32::Build(const std::string& word, const TArchiverOptions& o,
                          const std::string& archive, const std::string& folder,
                          const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.AddSwitch("a", o.A > 0);
  cmd.AddItem(o.C > 0 ? "-o" : "-n");
  cmd.AddSwitch("i", o.N > 0 || owner_window_ != 0);
  cmd.AddSwitch("r", o.R > 0);
  cmd.AddSwitch("j", o.X < 1);
  cmd.AddNumParam("l", o.Jm);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TBGA32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  last_command_line_ = Build("x", o, archive, folder, files, res);
  return RunEntry(BgaModule(), "Bga", kBgaFailure, window, last_command_line_, output);
}
int TBGA32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  last_command_line_ = Build("a", o, archive, folder, files, res);
  return RunEntry(BgaModule(), "Bga", kBgaFailure, window, last_command_line_, output);
}
int TBGA32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  last_command_line_ = Build("d", o, archive, folder, files, res);
  return RunEntry(BgaModule(), "Bga", kBgaFailure, window, last_command_line_, output);
}
int TBGA32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  last_command_line_ = Build("s", o, archive, folder, {}, false);
  return RunEntry(BgaModule(), "Bga", kBgaFailure, window, last_command_line_, output);
}
bool TBGA32::Probe(const std::string& file_name) {
  return ProbeByOpen(BgaModule(), "Bga", file_name, true);
}

// ---- TGCA32 ---------------------------------------------------------------------------------

TGCA32::TGCA32() { LoadDLL(); }
void TGCA32::LoadDLL() { GcaModule().Load(kGcaFailure); }
void TGCA32::FreeDLL() { GcaModule().Free(); }
QUARNO_LISTING_ENTRIES(TGCA32, GcaModule, "UnGCA", kGcaFailure)

int TGCA32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  TCmdOpt cmd;
  cmd.AddNumParam("sx", o.N);
  cmd.AddNumParam("xx", o.X);
  cmd.AddNumParam("yx", o.Y);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  const int added = cmd.AddFiles(o, res, files);
  // Without files the library's word for "everything" is "e".
  last_command_line_ = (added == 0 ? "e" : "ex") + cmd.Text;
  return RunEntry(GcaModule(), "UnGCA", kGcaFailure, window, last_command_line_, output);
}

// ---- TBel32 ---------------------------------------------------------------------------------

TBel32::TBel32() { LoadDLL(); }
void TBel32::LoadDLL() { BelModule().Load(kBelFailure); }
void TBel32::FreeDLL() { BelModule().Free(); }

ArcHandle TBel32::OpenArchive(ArcWindow, const std::string& archive, std::uint32_t) {
  listing_path_ = ExpandFileName(archive);
  return 1;
}
int TBel32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string&) {
  std::memset(&record, 0, sizeof record);
  BelModule().Get<ArcBelFindFirstFunc>("UnbelFindFirst", kBelFailure)(
      handle, listing_path_.c_str(), &record);
  return 0;
}
int TBel32::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return BelModule().Get<ArcFindNextFunc>("UnbelFindNext", kBelFailure)(handle, &record);
}
int TBel32::CloseArchive(ArcHandle) {
  listing_path_.clear();
  return 0;
}
int TBel32::CheckArchive(const std::string& archive, int mode, int) {
  return BelModule().Get<ArcCheckArchiveFunc>("UnbelCheckArchive", kBelFailure)(archive.c_str(),
                                                                               mode);
}
int TBel32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments&, bool,
                        std::string& output) {
  TCmdOpt cmd;
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  last_command_line_ = "x" + cmd.Text;
  return RunEntry(BelModule(), "Unbel", kBelFailure, window, last_command_line_, output);
}

// ---- TYZ1 -----------------------------------------------------------------------------------

TYZ1::TYZ1() { LoadDLL(); }
void TYZ1::LoadDLL() { Yz1Module().Load(kYz1Failure); }
void TYZ1::FreeDLL() { Yz1Module().Free(); }
QUARNO_LISTING_ENTRIES(TYZ1, Yz1Module, "Yz1", kYz1Failure)
QUARNO_OWNER_ENTRIES(TYZ1, Yz1Module, "Yz1", kYz1Failure)

std::string TYZ1::Build(const std::string& word, const TArchiverOptions& o,
                        const std::string& archive, const std::string& folder,
                        const FileArguments& files, bool use_response_file) {
  int c = o.C;
  int y = -1;
  if (o.M == 0 || o.M == 2) y = 2;
  else if (o.M == 1) y = 1;
  else if (o.M == 9) y = 0;
  if (y == 2) c = 2;
  TCmdOpt cmd;
  cmd.AddItem("-+");
  cmd.AddNumParam("c", c);
  cmd.AddNumParam("y", y);
  cmd.AddSwitch("i", o.N > 0 || owner_window_ != 0);
  cmd.AddNumParam("z", o.P);
  cmd.AddNumParam("x", o.X);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TYZ1::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  last_command_line_ = Build("x", o, archive, folder, files, res);
  return RunEntry(Yz1Module(), "Yz1", kYz1Failure, window, last_command_line_, output);
}
int TYZ1::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, const FileArguments& files, bool res,
                    std::string& output) {
  last_command_line_ = Build("c", o, archive, folder, files, res);
  return RunEntry(Yz1Module(), "Yz1", kYz1Failure, window, last_command_line_, output);
}
int TYZ1::MakeSfx(ArcWindow, const std::string& archive, const TArchiverOptions& o,
                  const std::string& folder, std::string&) {
  std::string stub;
  if (o.Gw > 0) {
    stub = FindSfxStub("yzw32cui.sfx");
    if (stub.empty()) stub = FindSfxStub("yzdec.exe");
    if (stub.empty()) throw EArchiver("Yz1 yzw32cui.sfx yzdec.exe Exception");
  } else {
    stub = FindSfxStub("yzdos16.sfx");
    if (stub.empty()) throw EArchiver("Yz1 yzdos16.sfx Exception");
  }
  const std::string sfx = SfxOutputName(archive, folder, ".exe");
  const std::int64_t length = FileSize(archive);
  if (length < 0 || length > 0xFFFFFFFFll) {
    throw EArchiver("The archive " + archive + " cannot be made into a self-extractor.");
  }
  std::ifstream stub_in(stub, std::ios::binary);
  std::ifstream archive_in(archive, std::ios::binary);
  std::ofstream out(sfx, std::ios::binary | std::ios::trunc);
  if (!stub_in || !archive_in || !out) {
    throw EArchiver("Cannot write the self-extractor " + sfx + ".");
  }
  out << stub_in.rdbuf() << archive_in.rdbuf();
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  const char tail[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                        static_cast<char>(n >> 8), static_cast<char>(n)};
  out.write(tail, 4);
  if (!out) throw EArchiver("Cannot write the self-extractor " + sfx + ".");
  return 0;
}
bool TYZ1::Probe(const std::string& file_name) {
  return ProbeByOpen(Yz1Module(), "Yz1", file_name, true);
}

}  // namespace quarno
