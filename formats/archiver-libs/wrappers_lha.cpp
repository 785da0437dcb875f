// The LHA library's wrapper and the ARJ one built on it.
#include <cstring>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

const char* const kLhaFailure = "Lha UNLHA32.DLL Exception";
const char* const kArjFailure = "ARJ UNARJ32J.DLL Exception";

LibraryModule& LhaModule() {
  static LibraryModule module("UNLHA32.DLL");
  return module;
}

LibraryModule& ArjModule() {
  static LibraryModule module("UNARJ32J.DLL");
  return module;
}

}  // namespace

// ---- TLha32 ------------------------------------------------------------------------------

TLha32::TLha32() { LoadDLL(); }
void TLha32::LoadDLL() { LhaModule().Load(kLhaFailure); }
void TLha32::FreeDLL() { LhaModule().Free(); }

std::string TLha32::BuildCommand(const std::string& word, const TArchiverOptions& o,
                                 const std::string& archive, const std::string& folder,
                                 const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.AddItem("-+");
  // These two switches do not go with the command; refuse them with a message rather
  // than build a line the library would misread.
  if (word == "x" && o.Jse != -1) {
    throw EArchiver("jse: the switch cannot be used when extracting.");
  }
  if (o.Jso != -1) throw EArchiver("jso: the switch is not supported.");
  cmd.AddNumParam("a", 1);
  cmd.AddNumParam("c", o.C);
  cmd.AddNumParam("e", o.E);
  cmd.AddNumParam("f", o.F);
  cmd.AddNumParam("h", o.H);
  cmd.AddNumParam("i", o.I);
  cmd.AddNumParam("l", o.L);
  cmd.AddNumParam("m", o.M);
  cmd.AddNumParam("n", owner_window_ != 0 ? 1 : o.N);
  cmd.AddNumParam("o", o.O);
  cmd.AddNumParam("p", o.P);
  cmd.AddNumParam("r", o.R);
  cmd.AddNumParam("s", o.S);
  cmd.AddNumParam("t", o.T);
  cmd.AddNumParam("u", o.U);
  cmd.AddDirParam("w", o.W);
  cmd.AddNumParam("x", o.X);
  cmd.AddNumParam("y", o.Y);
  cmd.AddNumParam("z", o.Z);
  cmd.AddNumParam("jc", o.Jc);
  cmd.AddNumParam("jd", o.Jd);
  cmd.AddNumParam("je", o.Je);
  cmd.AddNumParam("jf", o.Jf);
  cmd.AddNumParam("jh", o.Jh);
  cmd.AddNumParam("ji", o.Ji);
  cmd.AddNumParam("jm", o.Jm);
  cmd.AddNumParam("jn", o.Jn);
  cmd.AddParam("jo", o.Jo);
  cmd.AddParam("job", o.Job);
  cmd.AddNumParam("jp", o.Jp);
  cmd.AddNumParam("jr", o.Jr);
  cmd.AddNumParam("jsb", o.Jsb);
  cmd.AddNumParam("jsc", o.Jsc);
  cmd.AddNumParam("jsd", o.Jsd);
  cmd.AddNumParam("jse", o.Jse);
  cmd.AddNumParam("jsf", o.Jsf);
  cmd.AddNumParam("jsl", o.Jsl);
  cmd.AddNumParam("jso", o.Jso);
  cmd.AddNumParam("jss", o.Jss);
  cmd.AddNumParam("jst", o.Jst);
  cmd.AddNumParam("jsv", o.Jsv);
  cmd.AddNumParam("jsz", o.Jsz);
  cmd.AddNumParam("jw", o.Jw);
  for (int i = 0; i < o.Jx.Count(); ++i) cmd.AddFileParam("jx", o.Jx[i]);
  cmd.AddNumParam("jyc", o.Jyc);
  cmd.AddNumParam("jyd", o.Jyd);
  cmd.AddNumParam("jyk", o.Jyk);
  cmd.AddNumParam("jyn", o.Jyn);
  cmd.AddNumParam("jyo", o.Jyo);
  cmd.AddParam("jz", o.Jz);
  cmd.AddNumParam("ga", o.Ga);
  cmd.AddNumParam("gd", o.Gd);
  cmd.AddNumParam("ge", o.Ge);
  cmd.AddNumParam("gf", o.Gf);
  cmd.AddNumParam("gj", o.Gj);
  cmd.AddNumParam("gm", o.Gm);
  cmd.AddNumParam("gn", o.Gn);
  cmd.AddNumParam("go", o.Go);
  cmd.AddNumParam("gp", o.Gp);
  cmd.AddParam("gr", o.Gr);
  cmd.AddNumParam("gs", o.Gs);
  cmd.AddNumParam("gu", o.Gu);
  cmd.AddNumParam("gw", o.Gw);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TLha32::RunLha(ArcWindow window, const std::string& command, std::string& output) {
  last_command_line_ = command;
  auto entry = LhaModule().Get<ArcCommandFunc>("Unlha", kLhaFailure);
  return RunCommandEntry(entry, window, command, output);
}

ArcHandle TLha32::OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) {
  return LhaModule().Get<ArcOpenArchiveFunc>("UnlhaOpenArchive", kLhaFailure)(
      window, ExpandFileName(archive).c_str(), mode);
}
int TLha32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) {
  return LhaModule().Get<ArcFindFirstFunc>("UnlhaFindFirst", kLhaFailure)(handle, wildcard.c_str(),
                                                                          &record);
}
int TLha32::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return LhaModule().Get<ArcFindNextFunc>("UnlhaFindNext", kLhaFailure)(handle, &record);
}
int TLha32::CloseArchive(ArcHandle handle) {
  return LhaModule().Get<ArcCloseArchiveFunc>("UnlhaCloseArchive", kLhaFailure)(handle);
}

int TLha32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunLha(window, BuildCommand("x", o, archive, folder, files, res), output);
}
int TLha32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  return RunLha(window, BuildCommand("u", o, archive, folder, files, res), output);
}
int TLha32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunLha(window, BuildCommand("d", o, archive, folder, files, res), output);
}
int TLha32::UpdateArchive(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& o, const std::string& folder,
                          const FileArguments& files, bool res, std::string& output) {
  return RunLha(window, BuildCommand("f", o, archive, folder, files, res), output);
}
int TLha32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  return RunLha(window, BuildCommand("s", o, archive, folder, {}, false), output);
}
int TLha32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  const std::string command = BuildCommand("", o, archive, "", {member}, false);
  last_command_line_ = command;
  auto entry = LhaModule().Get<ArcExtractMemFunc>("UnlhaExtractMem", kLhaFailure);
  return entry(window, command.c_str(), static_cast<unsigned char*>(buffer), size, nullptr,
               nullptr, &written);
}
int TLha32::CheckArchive(const std::string& archive, int mode, int extra_mode) {
  return LhaModule().Get<ArcCheckArchiveFunc>("UnlhaCheckArchive", kLhaFailure)(
      archive.c_str(), mode + extra_mode);
}
bool TLha32::SetOwnerWindow(ArcWindow window, void* callback) {
  TArchiver::SetOwnerWindow(window, callback);
  return LhaModule().Get<ArcSetOwnerWindowFunc>("UnlhaSetOwnerWindowEx", kLhaFailure)(
             window, callback) != 0;
}
bool TLha32::KillOwnerWindow(ArcWindow window) {
  const bool ok = LhaModule().Get<ArcKillOwnerWindowFunc>("UnlhaKillOwnerWindowEx",
                                                           kLhaFailure)(window) != 0;
  TArchiver::KillOwnerWindow(window);
  return ok;
}

bool TLha32::Probe(const std::string& file_name) {
  try {
    LibraryModule& module = LhaModule();
    if (!module.TryLoad()) return false;
    const std::string path = ExpandFileName(file_name);
    auto check = reinterpret_cast<ArcCheckArchiveFunc>(module.Find("UnlhaCheckArchive"));
    auto open = reinterpret_cast<ArcOpenArchiveFunc>(module.Find("UnlhaOpenArchive"));
    auto close = reinterpret_cast<ArcCloseArchiveFunc>(module.Find("UnlhaCloseArchive"));
    if (!check || !open || !close || check(path.c_str(), 16) == 0) return false;
    const ArcHandle handle = open(0, path.c_str(), kArcProbeOpenMode);
    if (handle == 0) return false;
    close(handle);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- TArj32 -------------------------------------------------------------------------------

TArj32::TArj32() : TLha32(NoLoad{}) { LoadDLL(); }
void TArj32::LoadDLL() { ArjModule().Load(kArjFailure); }
void TArj32::FreeDLL() { ArjModule().Free(); }

ArcHandle TArj32::OpenArchive(ArcWindow window, const std::string& archive, std::uint32_t mode) {
  return ArjModule().Get<ArcOpenArchiveFunc>("UnarjOpenArchive", kArjFailure)(
      window, ExpandFileName(archive).c_str(), mode);
}
int TArj32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string& wildcard) {
  return ArjModule().Get<ArcFindFirstFunc>("UnarjFindFirst", kArjFailure)(handle, wildcard.c_str(),
                                                                          &record);
}
int TArj32::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return ArjModule().Get<ArcFindNextFunc>("UnarjFindNext", kArjFailure)(handle, &record);
}
int TArj32::CloseArchive(ArcHandle handle) {
  return ArjModule().Get<ArcCloseArchiveFunc>("UnarjCloseArchive", kArjFailure)(handle);
}
int TArj32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  const std::string command = BuildCommand("x", o, archive, folder, files, res);
  last_command_line_ = command;
  auto entry = ArjModule().Get<ArcCommandFunc>("Unarj", kArjFailure);
  return RunCommandEntry(entry, window, command, output);
}
int TArj32::CheckArchive(const std::string& archive, int mode, int extra_mode) {
  return ArjModule().Get<ArcCheckArchiveFunc>("UnarjCheckArchive", kArjFailure)(
      archive.c_str(), mode + extra_mode);
}
bool TArj32::SetOwnerWindow(ArcWindow window, void* callback) {
  TArchiver::SetOwnerWindow(window, callback);
  return ArjModule().Get<ArcSetOwnerWindowFunc>("UnarjSetOwnerWindowEx", kArjFailure)(
             window, callback) != 0;
}
bool TArj32::KillOwnerWindow(ArcWindow window) {
  const bool ok = ArjModule().Get<ArcKillOwnerWindowFunc>("UnarjKillOwnerWindowEx",
                                                           kArjFailure)(window) != 0;
  TArchiver::KillOwnerWindow(window);
  return ok;
}

bool TArj32::Probe(const std::string& file_name) {
  try {
    LibraryModule& module = ArjModule();
    if (!module.TryLoad()) return false;
    auto open = reinterpret_cast<ArcOpenArchiveFunc>(module.Find("UnarjOpenArchive"));
    auto close = reinterpret_cast<ArcCloseArchiveFunc>(module.Find("UnarjCloseArchive"));
    if (!open || !close) return false;
    const ArcHandle handle = open(0, ExpandFileName(file_name).c_str(), kArcProbeOpenMode);
    if (handle == 0) return false;
    close(handle);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace quarno
