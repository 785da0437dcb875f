// The tar library's wrappers: plain tar, gzip and compress kinds, and bzip2.
#include <fstream>
#include <sstream>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

const char* const kTarFailure = "tar/tgz/taz/bz2 tar32.dll";

LibraryModule& TarModule() {
  static LibraryModule module("tar32.dll");
  return module;
}

bool CopyStubAndArchive(const std::string& stub, const std::string& archive,
                        const std::string& output) {
  std::ifstream stub_in(stub, std::ios::binary);
  std::ifstream archive_in(archive, std::ios::binary);
  if (!stub_in || !archive_in) return false;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << stub_in.rdbuf() << archive_in.rdbuf();
  return static_cast<bool>(out);
}

}  // namespace

TTar32::TTar32() { LoadDLL(); }
void TTar32::LoadDLL() { TarModule().Load(kTarFailure); }
void TTar32::FreeDLL() { TarModule().Free(); }

std::string TTar32::CompressionSwitches(const TArchiverOptions&) const { return {}; }

std::string TTgz32::CompressionSwitches(const TArchiverOptions& o) const {
  return o.Jm < 1 ? " -z" : " -z" + std::to_string(o.Jm);
}

std::string TBZ232::CompressionSwitches(const TArchiverOptions& o) const {
  return o.Jm < 1 ? " -B" : " -B" + std::to_string(o.Jm);
}

std::string TTar32::Build(const std::string& word, const TArchiverOptions& o,
                          const std::string& archive, const std::string& folder,
                          const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.SeparateValues = true;
  if (o.A > 0) cmd.AddItem("-AH");
  if (o.A == 0) cmd.AddItem("-I");
  if (owner_window_ == 0 && o.N > 0) cmd.AddItem("--display-dialog=0");
  if (o.O > 0) cmd.AddItem("-g");
  cmd.AddNumParam("-check-all-path=", o.P);
  cmd.AddNumParam("-use-directory=", o.X);
  cmd.Text += CompressionSwitches(o);
  cmd.AddItem(o.UserOptions);
  if (!archive.empty()) cmd.AddParam("f", archive);
  cmd.AddDirParam("o", folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TTar32::Run(ArcWindow window, const std::string& command, std::string& output) {
  last_command_line_ = command;
  auto entry = TarModule().Get<ArcCommandFunc>("Tar", kTarFailure);
  return RunCommandEntry(entry, window, command, output);
}

ArcHandle TTar32::OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) {
  return TarModule().Get<ArcOpenArchiveFunc>("TarOpenArchive", kTarFailure)(
      window, ExpandFileName(archive).c_str(), mode);
}
int TTar32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) {
  return TarModule().Get<ArcFindFirstFunc>("TarFindFirst", kTarFailure)(handle, wildcard.c_str(),
                                                                        &record);
}
int TTar32::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return TarModule().Get<ArcFindNextFunc>("TarFindNext", kTarFailure)(handle, &record);
}
int TTar32::CloseArchive(ArcHandle handle) {
  return TarModule().Get<ArcCloseArchiveFunc>("TarCloseArchive", kTarFailure)(handle);
}

int TTar32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return Run(window, Build("x", o, CommandArchiveName(archive), folder, files, res), output);
}
int TTar32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  return Run(window, Build("c", o, CommandArchiveName(archive), folder, files, res), output);
}
int TTar32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return Run(window, Build("d", o, CommandArchiveName(archive), folder, files, res), output);
}

int TTar32::MakeSfx(ArcWindow, const std::string& archive, const TArchiverOptions&,
                    const std::string& folder, std::string&) {
  const std::string stub = FindSfxStub("kmtarsef.exe");
  if (stub.empty()) throw EArchiver("tar/tgz kmtarsef.exe Exception");
  const std::string output = SfxOutputName(archive, folder, ".EXE");
  if (!CopyStubAndArchive(stub, archive, output)) {
    throw EArchiver("Cannot write the self-extractor " + output + ".");
  }
  return 0;
}

int TBZ232::MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                    std::string&) {
  throw EArchiver("BZ2 Exception");
}

int TTar32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  const std::string command = Build("", o, CommandArchiveName(archive), "", {member}, false);
  last_command_line_ = command;
  auto entry = TarModule().Get<ArcExtractMemFunc>("TarExtractMem", kTarFailure);
  return entry(window, command.c_str(), static_cast<unsigned char*>(buffer), size, nullptr,
               nullptr, &written);
}
int TTar32::CheckArchive(const std::string& archive, int mode, int) {
  return TarModule().Get<ArcCheckArchiveFunc>("TarCheckArchive", kTarFailure)(archive.c_str(),
                                                                             mode);
}
bool TTar32::SetOwnerWindow(ArcWindow window, void* callback) {
  TArchiver::SetOwnerWindow(window, callback);
  return TarModule().Get<ArcSetOwnerWindowFunc>("TarSetOwnerWindowEx", kTarFailure)(
             window, callback) != 0;
}
bool TTar32::KillOwnerWindow(ArcWindow window) {
  const bool ok = TarModule().Get<ArcKillOwnerWindowFunc>("TarKillOwnerWindowEx",
                                                           kTarFailure)(window) != 0;
  TArchiver::KillOwnerWindow(window);
  return ok;
}

int TTar32::ArchiveKind(const std::string& file_name) {
  try {
    LibraryModule& module = TarModule();
    if (!module.TryLoad()) return 0;
    auto kind = reinterpret_cast<ArcGetArchiveTypeFunc>(module.Find("TarGetArchiveType"));
    return kind ? kind(ExpandFileName(file_name).c_str()) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace quarno
