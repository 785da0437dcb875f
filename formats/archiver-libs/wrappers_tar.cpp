// The tar library's wrappers: plain tar, gzip and compress kinds, and bzip2.
#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// The commands in this file all run through this one description; the gzip and bzip2 kinds shown
// here add only their own compression switch, and bzip2 its own MakeSfx.
constexpr ArchiverLibrary kTar{"tar32.dll", "Tar", "tar/tgz/taz/bz2 tar32.dll", false, true};

}  // namespace

TTar32::TTar32() : TSingleLibraryArchiver(kTar) {}

// Build appends this result to each command, so an empty string means plain tar with no
// compression switch.
std::string TTar32::CompressionSwitches(const TArchiverOptions&) const { return {}; }

// Jm below 1 sends the bare switch and leaves the level to the library; Jm of 6 gives " -z6". The
// leading blank is needed because Build appends this text directly instead of passing it through
// AddItem.
std::string TTgz32::CompressionSwitches(const TArchiverOptions& o) const {
  return o.Jm < 1 ? " -z" : " -z" + std::to_string(o.Jm);
}

std::string TBZ232::CompressionSwitches(const TArchiverOptions& o) const {
  return o.Jm < 1 ? " -B" : " -B" + std::to_string(o.Jm);
}

// The command letter comes first, then the switches, the user's own options, the archive, the
// folder and the files. The three file commands below differ only in the letter they pass.
std::string TTar32::Build(const std::string& word, const TArchiverOptions& o,
                          const std::string& archive, const std::string& folder,
                          const FileArguments& files, bool use_response_file) {
  TCmdOpt cmd;
  cmd.SeparateValues = true;
  // A has three cases: above 0 sends -AH, exactly 0 sends -I, and a negative value sends neither.
  if (o.A > 0) cmd.AddItem("-AH");
  if (o.A == 0) cmd.AddItem("-I");
  // Once an owner window is set this switch is left out, even when N asks for it.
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

int TTar32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunCommand(kTar, window, Build("x", o, CommandArchiveName(archive), folder, files, res),
                    output);
}
int TTar32::PackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                      const std::string& folder, const FileArguments& files, bool res,
                      std::string& output) {
  return RunCommand(kTar, window, Build("c", o, CommandArchiveName(archive), folder, files, res),
                    output);
}
int TTar32::RemoveItems(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunCommand(kTar, window, Build("d", o, CommandArchiveName(archive), folder, files, res),
                    output);
}

// No library command runs here: the result is put together from the stub and the archive. The
// output text is left untouched and failure shows only as an exception, so 0 is the one value
// returned.
int TTar32::MakeSfx(ArcWindow, const std::string& archive, const TArchiverOptions&,
                    const std::string& folder, std::string&) {
  const std::string stub = FindSfxStub("kmtarsef.exe");
  // Checked before anything is written, so a missing stub leaves no half-made output.
  if (stub.empty()) throw EArchiver("tar/tgz kmtarsef.exe Exception");
  const std::string output = SfxOutputName(archive, folder, ".EXE");
  WriteSelfExtractor(stub, archive, output);
  return 0;
}

int TBZ232::MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&, const std::string&,
                    std::string&) {
  throw EArchiver("BZ2 Exception");
}

// The command has no letter, no folder and no response file, and names a single member. The
// caller's buffer, its size and the written count go straight to the helper.
int TTar32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  return RunExtractMem(kTar, window, Build("", o, CommandArchiveName(archive), "", {member}, false),
                       buffer, size, written);
}

// Gives 0 when the library does not load, when it lacks the entry and when anything throws, so a
// caller cannot tell these from a 0 returned by the library itself.
int TTar32::ArchiveKind(const std::string& file_name) {
  try {
    LibraryModule& module = kTar.Module();
    // The library is loaded on demand, so this works before any wrapper object exists.
    if (!module.TryLoad()) return 0;
    auto kind = reinterpret_cast<ArcGetArchiveTypeFunc>(module.Find("TarGetArchiveType"));
    return kind ? kind(ExpandFileName(file_name).c_str()) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace quarno
