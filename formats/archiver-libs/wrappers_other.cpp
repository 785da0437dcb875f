// The wrappers of the cabinet, RAR, BGA, GCA, BEL and YZ1 libraries.
#include <cstring>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// The prefix goes in front of each entry's suffix, so "Cab" and "OpenArchive" are looked up as
// CabOpenArchive. A wrapper's constructor, commands and probe must all name the same constant.
constexpr ArchiverLibrary kCab{"CAB32.DLL", "Cab", "CAB CAB32.DLL Exception", false, true};
constexpr ArchiverLibrary kRar{"UNRAR32.DLL", "Unrar", "UNRAR32.DLL", false, true};
constexpr ArchiverLibrary kBga{"BGA32.DLL", "Bga", "Bga BGA32.DLL Exception", false, true};
constexpr ArchiverLibrary kGca{"UNGCA32.DLL", "UnGCA", "UnGCA UNGCA32.DLL Exception", false,
                               false};
constexpr ArchiverLibrary kBel{"UNBEL32.DLL", "Unbel", "Unbel UNBEL32.DLL Exception", false,
                               false};
constexpr ArchiverLibrary kYz1{"YZ1.DLL", "Yz1", "Yz1 LoadDll Exception", false, true};

}  // namespace

// ---- TCab32 ---------------------------------------------------------------------------------

TCab32::TCab32() : TSingleLibraryArchiver(kCab) {}

// Loads before running so that a failed load throws while last_command_line_ still holds the
// previous command; RunCommand alone would overwrite it first. When the library is already loaded,
// the extra step returns at once.
int TCab32::Execute(ArcWindow window, const std::string& command_line, std::string& output) {
  LoadDLL();
  return RunCommand(kCab, window, command_line, output);
}

// C, R, X and Ji at -1 each add no switch. X works the other way round from the rest: 0 adds "-j",
// while 1 adds nothing. An owner window brings in "-i" even when o.N is 0.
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
  // The archive is made absolute here, while PackFiles and MakeSfx pass on the name as the caller
  // gave it.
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
  // The word and folder are empty: the line names the archive and the single member, and the entry
  // is given the buffer with its size.
  return RunExtractMem(kCab, window, Build("", o, ExpandFileName(archive), "", {member}, false),
                       buffer, size, written);
}
bool TCab32::Probe(const std::string& file_name) {
  return ProbeByOpen(kCab, file_name, false);
}

// ---- TRar32 ---------------------------------------------------------------------------------

namespace {

// Reads only its arguments, so an owner window has no effect on the line, unlike in the Build
// methods of the other wrappers here.
std::string RarCommand(const std::string& word, const TArchiverOptions& o,
                       const std::string& archive, const std::string& folder,
                       const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  // Any C below 1 adds "-u", so both -1 and 0 do; M and P add theirs only above 0.
  if (o.C < 1) cmd.AddItem("-u");
  if (o.M > 0) cmd.AddItem("-y");
  if (o.P > 0) cmd.AddItem("-s");
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

}  // namespace

TRar32::TRar32() : TSingleLibraryArchiver(kRar) {}

int TRar32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  // X picks the command word instead of a switch: 0 gives "-e", any other value, -1 included,
  // gives "-x".
  return RunCommand(kRar, window,
                    RarCommand(o.X == 0 ? "-e" : "-x", o, archive, folder, files, res), output);
}
int TRar32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  return RunExtractMem(kRar, window, RarCommand("", o, archive, "", {member}, false), buffer,
                       size, written);
}
bool TRar32::Probe(const std::string& file_name) {
  return ProbeByOpen(kRar, file_name, false);
}

// ---- TBGA32 ---------------------------------------------------------------------------------

TBGA32::TBGA32() : TSingleLibraryArchiver(kBga) {}

std::string TBGA32::Build(const std::string& word, const TArchiverOptions& o,
                          const std::string& archive, const std::string& folder,
                          const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.AddSwitch("a", o.A > 0);
  // One of the two is in every line: a C of 1 gives "-o", while 0 and -1 both give "-n".
  cmd.AddItem(o.C > 0 ? "-o" : "-n");
  cmd.AddSwitch("i", o.N > 0 || owner_window_ != 0);
  cmd.AddSwitch("r", o.R > 0);
  // Below 1 includes -1, so an X of -1 turns "j" on as 0 does; TCab32 does so for 0 alone.
  cmd.AddSwitch("j", o.X < 1);
  // The number for "l" comes from o.Jm, not o.L.
  cmd.AddNumParam("l", o.Jm);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

int TBGA32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunCommand(kBga, window, Build("x", o, archive, folder, files, res), output);
}
int TBGA32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  return RunCommand(kBga, window, Build("a", o, archive, folder, files, res), output);
}
int TBGA32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunCommand(kBga, window, Build("d", o, archive, folder, files, res), output);
}
int TBGA32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  return RunCommand(kBga, window, Build("s", o, archive, folder, {}, false), output);
}
bool TBGA32::Probe(const std::string& file_name) {
  // must_exist is true, so a missing file is turned away before the library is loaded.
  return ProbeByOpen(kBga, file_name, true);
}

// ---- TGCA32 ---------------------------------------------------------------------------------

TGCA32::TGCA32() : TSingleLibraryArchiver(kGca) {}

int TGCA32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  TCmdOpt cmd;
  cmd.AddNumParam("sx", o.N);
  cmd.AddNumParam("xx", o.X);
  cmd.AddNumParam("yx", o.Y);
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  // The files go in before the word is chosen, because the word depends on how many were added:
  // none gives "e", two give "ex".
  const int added = cmd.AddFiles(o, res, files);
  // Without files the library's word for "everything" is "e".
  return RunCommand(kGca, window, (added == 0 ? "e" : "ex") + cmd.Text, output);
}

// ---- TBel32 ---------------------------------------------------------------------------------

TBel32::TBel32() : TSingleLibraryArchiver(kBel) {}

// Calls no library entry: the listing entry takes the path itself, so the full path is kept for
// FindFirst and a fixed non-zero handle is returned. A missing archive is therefore not noticed
// here. A second open replaces the path, so one object lists one archive at a time.
ArcHandle TBel32::OpenArchive(ArcWindow, const std::string& archive, std::uint32_t) {
  listing_path_ = ExpandFileName(archive);
  return 1;
}
int TBel32::FindFirst(ArcHandle handle, ArcMemberRecord& record, const std::string&) {
  // Zeroed first, so fields the library leaves unwritten read as zero and not as leftovers.
  std::memset(&record, 0, sizeof record);
  // The path kept by OpenArchive goes where other libraries take the wildcard, so OpenArchive must
  // come first; after CloseArchive the path is empty.
  kBel.Module().Get<ArcBelFindFirstFunc>("UnbelFindFirst", kBel.failure)(
      handle, listing_path_.c_str(), &record);
  return 0;
}
int TBel32::CloseArchive(ArcHandle) {
  listing_path_.clear();
  return 0;
}
int TBel32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments&, bool,
                        std::string& output) {
  // The file list and response-file flag are not used, so the line carries no selection of
  // members.
  TCmdOpt cmd;
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  return RunCommand(kBel, window, "x" + cmd.Text, output);
}

// ---- TYZ1 -----------------------------------------------------------------------------------

TYZ1::TYZ1() : TSingleLibraryArchiver(kYz1) {}

// M decides y, and y can override C. An M of 0 or 2 gives y 2 and forces c to 2; 1 gives y 1 and 9
// gives y 0, both keeping C; any other M leaves y at -1. For example, M 2 with C 0 gives c 2 and y
// 2, while M 9 with C 1 gives c 1 and y 0.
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
  return RunCommand(kYz1, window, Build("x", o, archive, folder, files, res), output);
}
int TYZ1::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, const FileArguments& files, bool res,
                    std::string& output) {
  return RunCommand(kYz1, window, Build("c", o, archive, folder, files, res), output);
}
// Joins the self-extractor here without a library command, so the window and output are not used.
// Failures throw; success returns 0.
int TYZ1::MakeSfx(ArcWindow, const std::string& archive, const TArchiverOptions& o,
                  const std::string& folder, std::string&) {
  std::string stub;
  // A Gw above 0 tries yzw32cui.sfx and then yzdec.exe; otherwise yzdos16.sfx is the only choice.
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
  // The tail has four bytes for the length, so 0xFFFFFFFF is the largest accepted; a negative
  // length is refused too. Testing before the write means no output is started for a refused
  // archive.
  if (length < 0 || length > 0xFFFFFFFFll) {
    throw EArchiver("The archive " + archive + " cannot be made into a self-extractor.");
  }
  // The stored length follows the archive, high byte first.
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  // For 70000 bytes, 0x00011170, the tail is 00 01 11 70. Each cast keeps the low eight bits, and
  // the braces build a string of exactly four characters, so zero bytes stay in.
  const std::string tail = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 8), static_cast<char>(n)};
  WriteSelfExtractor(stub, archive, sfx, tail);
  return 0;
}
bool TYZ1::Probe(const std::string& file_name) {
  return ProbeByOpen(kYz1, file_name, true);
}

}  // namespace quarno
