/*
 * Cuts a file into numbered pieces and joins them again, and fronts the zip spanning and
 * self-extractor conversion that are plugged in from elsewhere. The plain cut leaves a list file
 * whose first line is the original name and whose other lines are the pieces in order; the joining
 * reads that same list back, so both sides depend on this layout. The cut can also write a shell
 * script that joins the pieces without this program. Both ways of joining build the result under a
 * temporary name and rename it at the end. The zip functions check their input and then call
 * whatever function the shared service table holds, refusing with a message when it holds none.
 */
#include "engine/spanning.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "engine/archive_backup.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/removable_drive.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

constexpr std::int64_t kCopyBlock = 64 * 1024;

// Copies count bytes (or everything left when count < 0) from one stream to the other.
void CopyBytes(TStream& from, TStream& to, std::int64_t count) {
  // The buffer is on the heap and of fixed size, so memory use does not grow with the file.
  std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
  while (count != 0) {
    // A counted copy of 150,000 bytes asks for 65,536, 65,536 and 18,928. A negative count is
    // never reduced, so that copy ends only when a read yields nothing.
    const std::int64_t want = count < 0 ? kCopyBlock : std::min(count, kCopyBlock);
    const std::int64_t got = from.Read(buffer.get(), want);
    if (got <= 0) {
      // Running dry is the normal end of an open-ended copy, but in a counted one it means the
      // source is shorter than promised, and a short piece must not pass as whole.
      if (count > 0) throw EReadError("Stream read error");
      return;
    }
    to.WriteBuffer(buffer.get(), got);
    // Subtracts what was read rather than what was asked for, since a read may return less.
    if (count > 0) count -= got;
  }
}

void WriteTextFile(const std::string& path, const std::string& text) {
  TFileStream out(path, fmCreate);
  out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// A name the joining may use: a file in the list file's own folder.
bool IsBareFileName(const std::string& name) {
  // A separator or ".." would let a list reach outside its folder, and a zero byte would cut the
  // name short once it is passed on as a C string.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Drops carriage returns too, so a list saved with CR LF line ends still gives the exact file
// names.
std::string LineOf(const TStrings& lines, int index) {
  std::string line = lines[index];
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

// Builds the joining function first and places it in the script body later. Names go through
// ShellQuote wherever the shell would interpret them; piece_names must be in joining order,
// because cat follows it.
std::string JoiningScriptText(const std::string& source_name,
                              const std::vector<std::string>& piece_names) {
  // Every piece is checked before anything is written, and the joined bytes go
  // to a name of their own that takes the target's place only when whole: a
  // missing or unreadable piece never costs a good earlier copy of the file.
  std::string pieces;
  // The leading blank separates the names, so the same text fits after both "for piece in" and
  // "cat --".
  for (const std::string& piece : piece_names) pieces += " " + ShellQuote(piece);
  std::string join;
  join += "join_pieces() {\n";
  join += "  target=" + ShellQuote(source_name) + "\n";
  join += "  for piece in" + pieces + "; do\n";
  join += "    if [ ! -f \"$piece\" ] || [ ! -r \"$piece\" ]; then\n";
  join += "      printf '%s\\n' \"The piece $piece is missing or cannot be read.\"\n";
  join += "      return 1\n";
  join += "    fi\n";
  join += "  done\n";
  join += "  if [ -d \"$target\" ]; then\n";
  join += "    printf '%s\\n' \"$target is a folder.\"\n";
  join += "    return 1\n";
  join += "  fi\n";
  // The shell's process number keeps two joinings run at once from sharing a partial file.
  join += "  partial=\"$target.joining.$$\"\n";
  // Made without clobbering: a file already under that name is not ours.
  join += "  if ! (set -C; : > \"$partial\") 2>/dev/null; then\n";
  join += "    printf '%s\\n' \"Cannot create $partial.\"\n";
  join += "    return 1\n";
  join += "  fi\n";
  // With no pieces, as for an empty source, /dev/null keeps cat from waiting on standard input and
  // gives an empty file. The "&&" lets mv run only after cat has succeeded, and "--" keeps a name
  // starting with a dash from being read as an option.
  join += "  if cat --" + pieces + " /dev/null > \"$partial\" &&\n";
  join += "     mv -f -- \"$partial\" \"$target\"; then\n";
  join += "    return 0\n";
  join += "  fi\n";
  join += "  rm -f -- \"$partial\"\n";
  join += "  return 1\n";
  join += "}\n";
  std::string text;
  text += "#!/bin/sh\n";
  // A line break in the name must not end the comment and start a command.
  std::string shown_name = source_name;
  for (char& c : shown_name) {
    if (c == '\n' || c == '\r') c = '?';
  }
  text += "# Puts " + shown_name + " together again from its pieces.\n";
  text += "# Run with /auto to join them without asking or waiting.\n";
  // The pieces are named without a folder, so the script must first move to where it lies.
  text += "cd \"$(dirname \"$0\")\" || exit 1\n";
  text += "\n";
  text += "logo() {\n";
  text += "  [ -t 1 ] && clear\n";
  text += "  echo \"Quarno Unspanner - joins the pieces of a cut file\"\n";
  text += "  echo\n";
  text += "  echo \"Made by Quarno, the archiver\"\n";
  text += "  echo\n";
  text += "}\n";
  text += "\n";
  text += "# Waits up to three seconds for y or n; Yes when the time runs out.\n";
  text += "ask_yes_no() {\n";
  // Preset to yes, so a run without a terminal on standard input goes ahead without asking.
  text += "  answer=y\n";
  text += "  if [ -t 0 ]; then\n";
  text += "    saved=$(stty -g)\n";
  // The time is counted in tenths of a second, so 30 gives three seconds; min 0 lets the read
  // return empty when they pass.
  text += "    stty -icanon -echo min 0 time 30\n";
  text += "    while :; do\n";
  text += "      key=$(dd bs=1 count=1 2>/dev/null)\n";
  text += "      case \"$key\" in\n";
  text += "        y|Y) answer=y; break ;;\n";
  text += "        n|N) answer=n; break ;;\n";
  // An empty key means the time ran out, or Enter was pressed, since the substitution strips the
  // line feed; both keep yes. Any other key loops and starts a new wait.
  text += "        '') break ;;\n";
  text += "      esac\n";
  text += "    done\n";
  text += "    stty \"$saved\"\n";
  text += "  fi\n";
  text += "}\n";
  text += "\n";
  text += "wait_for_key() {\n";
  text += "  if [ -t 0 ]; then\n";
  text += "    saved=$(stty -g)\n";
  text += "    stty -icanon -echo min 1 time 0\n";
  text += "    dd bs=1 count=1 >/dev/null 2>&1\n";
  text += "    stty \"$saved\"\n";
  text += "  fi\n";
  text += "}\n";
  text += "\n";
  text += join;
  text += "\n";
  text += "status=0\n";
  text += "logo\n";
  text += "answer=y\n";
  text += "if [ \"$1\" != \"/auto\" ]; then\n";
  text += "  printf '%s' \"Reconstruct archive [will default to Yes in 3 secs]? \"\n";
  text += "  ask_yes_no\n";
  text += "  echo \"$answer\"\n";
  text += "fi\n";
  text += "if [ \"$answer\" = y ]; then\n";
  text += "  logo\n";
  text += "  echo \"Reconstructing archive, please wait.....\"\n";
  text += "  if join_pieces; then\n";
  text += "    echo \"" + std::string(40, ' ') + "....done\"\n";
  text += "  else\n";
  text += "    echo \"Reconstructing failed.\"\n";
  text += "    status=1\n";
  text += "  fi\n";
  text += "fi\n";
  text += "echo\n";
  text += "echo \"Press any key to exit...\"\n";
  text += "if [ \"$1\" != \"/auto\" ]; then\n";
  text += "  wait_for_key\n";
  text += "  [ -t 1 ] && clear\n";
  text += "fi\n";
  // Status is 1 only when the joining failed; answering no still exits with 0.
  text += "exit $status\n";
  return text;
}

// Returns false with a message for input it refuses, before any file is created; stream errors
// during the cut leave as exceptions.
bool WriteDiskSpan(TArkDir& engine, const std::string& source, const std::string& target,
                   bool make_script, std::int64_t piece_size) {
  if (piece_size <= 0) {
    engine.Message("Cannot cut " + ExtractFileName(source) + ": the piece size must be above 0 bytes.");
    return false;
  }
  if (target.empty() || ExtractFileName(target).empty()) {
    engine.Message("Cannot cut " + ExtractFileName(source) + ": no name for the pieces.");
    return false;
  }
  TFileStream in(source, fmOpenRead | fmShareDenyWrite);
  std::int64_t remaining = in.Size();

  // Nothing made may take the source's own name.
  const std::string source_full = ExpandFileName(source);
  // Rounds up: 250 bytes in pieces of 100 give (250 + 99) / 100 = 3.
  const std::int64_t piece_count = (remaining + piece_size - 1) / piece_size;
  auto clashes = [&](const std::string& name) { return ExpandFileName(name) == source_full; };
  bool clash = clashes(target + ".x") || (make_script && clashes(target + ".sh"));
  if (ExtractFileExt(source_full).size() > 1) {
    std::int64_t n = 0;
    // Only the piece whose number equals the source's own extension can clash, so one comparison
    // replaces a loop. Cutting "a.2" to target "a" is refused as soon as there are two pieces.
    if (TryStrToInt64(ExtractFileExt(source_full).substr(1), n) && n >= 1 && n <= piece_count) {
      clash = clash || clashes(target + "." + IntToStr(n));
    }
  }
  if (clash) {
    engine.Message("Cannot cut " + ExtractFileName(source) +
                   ": a piece or the list file would replace it.");
    return false;
  }

  const std::string base_name = ExtractFileName(target);
  // Pieces written to a removable disk each want a disk of their own.
  const bool removable = IsRemovableDrive(ExtractFilePath(ExpandFileName(target)));
  std::vector<std::string> pieces;
  int n = 0;
  while (remaining > 0) {
    ++n;
    const std::string piece = target + "." + IntToStr(n);
    {
      // The stream closes at the end of this block, before the user may be asked to change the
      // disk. The source stream stays open, so each piece continues where the last one stopped.
      TFileStream out(piece, fmCreate);
      CopyBytes(in, out, std::min(piece_size, remaining));
    }
    // Listed without a folder, so the whole set can be moved and still be joined.
    pieces.push_back(base_name + "." + IntToStr(n));
    // May fall below zero on the last piece: 250 goes to 150, 50, then -50, which ends the loop.
    remaining -= piece_size;
    if (removable && remaining > 0) ShowMessage("Please insert another floppy disk");
  }

  std::string list = ExtractFileName(source) + "\n";
  for (const std::string& piece : pieces) list += piece + "\n";
  WriteTextFile(target + ".x", list);

  if (make_script) {
    const std::string script = target + ".sh";
    WriteTextFile(script, JoiningScriptText(ExtractFileName(source), pieces));
    chmod(script.c_str(), 0755);
  }
  return true;
}

// Checks the whole list before writing anything, then joins the pieces in list order beside the
// list. Refusals return false with a message; failures while copying or renaming throw. A list
// with only the first line gives an empty file, matching the cut of an empty source.
bool ReadDiskSpan(TArkDir& engine, const std::string& list_file) {
  TStringList lines;
  lines.LoadFromFile(list_file);
  // Blank lines at the end (an editor's last line feed) name nothing.
  while (lines.Count() > 0 && Trim(LineOf(lines, lines.Count() - 1)).empty()) {
    lines.Delete(lines.Count() - 1);
  }
  if (lines.Count() == 0) {
    engine.Message("Cannot join the pieces of " + list_file + ": the list is empty.");
    return false;
  }
  const std::string folder = ExtractFilePath(list_file);
  std::vector<std::string> names;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string name = LineOf(lines, i);
    if (!IsBareFileName(name)) {
      engine.Message("Cannot join the pieces of " + list_file + ": line " + IntToStr(i + 1) +
                     " (" + name + ") is not a file name in the list's folder.");
      return false;
    }
    names.push_back(name);
  }
  const std::string joined = folder + names[0];
  for (size_t i = 1; i < names.size(); ++i) {
    // A piece that is also the target would be replaced by the result, and the list itself is not
    // data.
    if (names[i] == names[0] || folder + names[i] == list_file) {
      engine.Message("Cannot join the pieces of " + list_file + ": " + names[i] +
                     " is the joined file itself.");
      return false;
    }
    if (!FileExists(folder + names[i])) {
      engine.Message("Cannot join the pieces of " + list_file + ": " + names[i] + " is missing.");
      return false;
    }
  }
  if (folder + names[0] == list_file) {
    engine.Message("Cannot join the pieces of " + list_file + ": it names itself as the file.");
    return false;
  }

  // Written beside the target and renamed over it only when complete.
  std::string partial;
  // Tries "x.joining", then "x.joining1", "x.joining2" and so on until a name is free, so no
  // existing file is overwritten.
  for (int n = 0; partial.empty() || FileExists(partial) || DirectoryExists(partial); ++n) {
    partial = joined + ".joining" + (n > 0 ? IntToStr(n) : std::string());
  }
  try {
    {
      TFileStream out(partial, fmCreate);
      for (size_t i = 1; i < names.size(); ++i) {
        TFileStream in(folder + names[i], fmOpenRead | fmShareDenyWrite);
        CopyBytes(in, out, -1);
      }
    }
    // The inner block has closed the output by now, so its data is handed over before the name
    // changes.
    if (std::rename(partial.c_str(), joined.c_str()) != 0) {
      throw EInOutError("Cannot rename " + partial + " to " + joined);
    }
  } catch (...) {
    // A failed rename arrives here too, so no partial file is left behind by either failure.
    DeleteFile(partial);
    throw;
  }
  return true;
}

// ---- zip spanning and self-extractor undoing ---------------------------------------

TZipSpanServices& ZipSpanServices() {
  // Created on first use and returned by reference, so functions set here by one caller are seen
  // by later calls.
  static TZipSpanServices services;
  return services;
}

bool WriteZipSpan(TArkDir& engine, const std::string& source, const std::string& target,
                  std::int64_t max_volume_size, std::int64_t min_free_volume_size,
                  std::int64_t keep_free_on_disk1) {
  const auto& write = ZipSpanServices().WriteSpan;
  if (!write) {
    engine.Message("Spanning zip archives is not available.");
    return false;
  }
  if (!FileExists(source)) {
    engine.Message("Cannot span " + source + ": the file does not exist.");
    return false;
  }
  return write(engine, source, target, max_volume_size, min_free_volume_size, keep_free_on_disk1);
}

// On a refusal here target keeps the caller's value; otherwise it is handed to the installed
// function by reference.
bool ReadZipSpan(TArkDir& engine, const std::string& source, std::string& target) {
  const auto& read = ZipSpanServices().ReadSpan;
  if (!read) {
    engine.Message("Joining spanned zip archives is not available.");
    return false;
  }
  if (!FileExists(source)) {
    engine.Message("Cannot join " + source + ": the file does not exist.");
    return false;
  }
  return read(engine, source, target);
}

// The order matters: lock, copy, then convert, so the file is changed only once a backup exists.
// The locks are declared before the backup and therefore outlive it.
bool SfxToZip(TArkDir& engine, const std::string& sfx_file) {
  const auto& convert = ZipSpanServices().SfxToZip;
  if (!convert) {
    engine.Message("Removing self-extractor modules is not available.");
    return false;
  }
  if (!FileExists(sfx_file)) {
    engine.Message("Cannot convert " + sfx_file + ": the file does not exist.");
    return false;
  }
  std::vector<TArchiveLock> locks;
  if (!engine.LockForWriting({sfx_file}, locks)) return false;
  // The copy has a fresh name: an old copy lying beside the file is never
  // taken for it.
  TArchiveBackup backup(sfx_file);
  if (!backup.Made()) {
    engine.Message("Cannot make a backup copy of " + sfx_file + "; nothing was changed.");
    return false;
  }
  bool converted = false;
  try {
    converted = convert(engine, sfx_file);
  } catch (...) {
    // Finish runs on this way out as well as after a normal return, and the error then goes on to
    // the caller.
    backup.Finish();
    throw;
  }
  backup.Finish();
  return converted;
}

}  // namespace quarno
