// The LHA library's wrapper and the ARJ one built on it.
#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"

namespace quarno {

namespace {

// Each description pairs the library file with its entry prefix and the text raised when it cannot
// be loaded.
constexpr ArchiverLibrary kLha{"UNLHA32.DLL", "Unlha", "Lha UNLHA32.DLL Exception", true, true};
constexpr ArchiverLibrary kArj{"UNARJ32J.DLL", "Unarj", "ARJ UNARJ32J.DLL Exception", true,
                               true};

}  // namespace

// ---- TLha32 ------------------------------------------------------------------------------

TLha32::TLha32() : TSingleLibraryArchiver(kLha) {}

// Turns the options into one line: the command word, the switches, the user's own options, the
// archive and folder, then the files. The word only decides the check on "x" and goes in front at
// the end, so every command gets its switches by the same steps.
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
  // Fixed at 1, not read from the options.
  cmd.AddNumParam("a", 1);
  cmd.AddNumParam("c", o.C);
  cmd.AddNumParam("e", o.E);
  cmd.AddNumParam("f", o.F);
  cmd.AddNumParam("h", o.H);
  cmd.AddNumParam("i", o.I);
  cmd.AddNumParam("l", o.L);
  cmd.AddNumParam("m", o.M);
  // With an owner window set, the value is 1 whatever o.N holds, so an o.N of 0 still gives 1.
  // Without one, o.N passes through.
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
  // Each listed name gets a switch of its own, in list order; an empty list adds none.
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
  // Placed after the generated switches and before the names, so the user's text sits among the
  // switches.
  cmd.AddItem(o.UserOptions);
  cmd.AddArchiveAndFolder(CommandArchiveName(archive), folder);
  cmd.AddFiles(o, use_response_file, files);
  return word + cmd.Text;
}

// Names kLha outright and not the library the object was built with, so a derived wrapper for
// another library must call RunCommand itself, as TArj32 does when unpacking.
int TLha32::RunLha(ArcWindow window, const std::string& command, std::string& output) {
  return RunCommand(kLha, window, command, output);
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
// Only the word "f" sets this apart from PackFiles, which sends "u" with the same arguments.
int TLha32::UpdateArchive(ArcWindow window, const std::string& archive,
                          const TArchiverOptions& o, const std::string& folder,
                          const FileArguments& files, bool res, std::string& output) {
  return RunLha(window, BuildCommand("f", o, archive, folder, files, res), output);
}
// The library does the conversion under the word "s"; the file list is empty and no response file
// is asked for.
int TLha32::MakeSfx(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                    const std::string& folder, std::string& output) {
  return RunLha(window, BuildCommand("s", o, archive, folder, {}, false), output);
}
// The command word is empty here, so the line starts with the switches. The member is the only
// file, and the folder stays empty because the data goes to the buffer. The caller owns the
// buffer, which must hold size bytes, and the library reports its count through written.
int TLha32::UnpackToMem(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& member, void* buffer, std::uint32_t size,
                        std::uint32_t& written) {
  return RunExtractMem(kLha, window, BuildCommand("", o, archive, "", {member}, false), buffer,
                       size, written);
}

// Existence is not tested beforehand; the library's check must accept the file before the open is
// tried.
bool TLha32::Probe(const std::string& file_name) {
  return ProbeByOpen(kLha, file_name, false, true);
}

// ---- TArj32 -------------------------------------------------------------------------------

TArj32::TArj32() : TLha32(kArj) {}

// Shares the LHA command line, including its refusal of jse and jso, but sends it to the ARJ
// library's command entry. The line is built first, so a refused option throws before
// last_command_line_ changes.
int TArj32::UnpackFiles(ArcWindow window, const std::string& archive, const TArchiverOptions& o,
                        const std::string& folder, const FileArguments& files, bool res,
                        std::string& output) {
  return RunCommand(kArj, window, BuildCommand("x", o, archive, folder, files, res), output);
}

// Skips the separate existence test and leaves check_first at its default.
bool TArj32::Probe(const std::string& file_name) {
  return ProbeByOpen(kArj, file_name, false);
}

}  // namespace quarno
