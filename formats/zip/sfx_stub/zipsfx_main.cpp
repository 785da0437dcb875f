// The self-extractor stub. It reads its own file: the zip data at its end, and in
// front of them the settings block the zip component wrote (caption, default folder,
// command line, message, option bits). It extracts every entry into the folder the
// user confirms on the terminal, never outside it, and then runs the command line.
// Questions are read as lines from standard input; an empty line or the end of the
// input takes the default, so the stub also runs without a terminal.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "formats/zip/sfx_paths.hpp"
#include "formats/zip/zip_sfx_stub.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"

namespace {

using quarno::SfxSettings;

constexpr uint8_t kAskCmdLine = 0x01;
constexpr uint8_t kAskFiles = 0x02;
constexpr uint8_t kHideOverwriteChoice = 0x04;
constexpr uint8_t kOverwriteAlways = 0x08;
constexpr uint8_t kOverwriteNever = 0x10;
constexpr uint8_t kNoSizeCheck = 0x20;
constexpr uint8_t kAutoRun = 0x40;
constexpr uint8_t kNoSuccessMessage = 0x80;

uint32_t Get16(const std::string& s, size_t at) { return quarno::ReadLe16(s.data() + at); }
uint32_t Get32(const std::string& s, size_t at) { return quarno::ReadLe32(s.data() + at); }

// readlink adds no closing NUL, so the string is built from the returned length. On failure the
// path is empty, the file then counts as size 0 and FindZip finds nothing.
std::string SelfPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

// Reads count bytes at position (fewer at the file's end).
std::string ReadAt(std::ifstream& in, uint64_t position, uint64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  // An earlier read that ran into the file's end leaves the stream in a failed state, in which
  // seeking would do nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(position));
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// Where the zip data begin and where they end by their own end record.
struct ZipPlace {
  uint64_t start = 0;
  uint64_t end = 0;
};

// Searches backwards for the zip end record, then walks the central directory to find the lowest
// local header. With no entries, the zip data start at the directory itself. A candidate whose
// directory cannot fit in front of it is passed over, but a damaged directory ends the search.
bool FindZip(std::ifstream& in, uint64_t size, ZipPlace& place) {
  if (size < 22) return false;
  // An end record is 22 bytes plus a comment of at most 65535, so it must start within the last
  // 65557 bytes.
  const uint64_t tail_start = size > 65557 ? size - 65557 : 0;
  const std::string tail = ReadAt(in, tail_start, size - tail_start);
  if (tail.size() != size - tail_start) return false;
  // Starts at the last place that still leaves 22 bytes, so the fixed fields can be read without a
  // further check.
  for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (tail.compare(i, 4, "PK\x05\x06") != 0) continue;
    const uint64_t p = tail_start + i;
    const uint64_t entries = Get16(tail, i + 10);
    const uint64_t dir_size = Get32(tail, i + 12);
    const uint64_t dir_offset = Get32(tail, i + 16);
    if (dir_size > p) continue;
    const uint64_t dir_position = p - dir_size;
    if (dir_position < dir_offset) continue;
    // Offsets in the zip may count from the start of the zip data instead of the file. With the
    // end record at 1600, a directory of 100 bytes and a stored offset of 500, the directory
    // really stands at 1500 and delta is 1000.
    const uint64_t delta = dir_position - dir_offset;
    const std::string dir = ReadAt(in, dir_position, dir_size);
    if (dir.size() != dir_size) return false;
    uint64_t start = dir_position;
    uint64_t at = 0;
    for (uint64_t n = 0; n < entries; ++n) {
      if (at + 46 > dir.size() || dir.compare(at, 4, "PK\x01\x02") != 0) return false;
      start = std::min<uint64_t>(start, Get32(dir, at + 42) + delta);
      // A directory record is 46 fixed bytes followed by name, extra field and comment, each with
      // its own length.
      at += 46 + Get16(dir, at + 28) + Get16(dir, at + 30) + Get16(dir, at + 32);
    }
    place.start = start;
    place.end = p + 22 + Get16(tail, i + 20);
    return true;
  }
  return false;
}

// The block ends where the zip data begin.
bool FindSettings(std::ifstream& in, uint64_t zip_start, SfxSettings& settings, bool& is_mpu) {
  const uint64_t lowest = zip_start > 1032 ? zip_start - 1032 : 0;
  const std::string window = ReadAt(in, lowest, zip_start - lowest);
  for (size_t p = window.size() >= 8 ? window.size() - 8 + 1 : 0; p-- > 0;) {
    // The length field must equal the distance to the window's end, which is where the zip data
    // begin. A chance "MP" in the program code rarely meets that: 40 bytes before the end, the
    // field has to read 40.
    if (window.compare(p, 2, "MP") == 0 && Get16(window, p + 6) == window.size() - p &&
        quarno::FindSfxSettingsBlock(window.substr(p), settings, is_mpu))
      return true;
  }
  return false;
}

std::string Ask(const std::string& question, const std::string& fallback) {
  std::cout << question;
  if (!fallback.empty()) std::cout << " [" << fallback << "]";
  std::cout << ": " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) {
    std::cout << "\n";
    return fallback;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.empty() ? fallback : line;
}

// The fallback is shown by the capital letter, so Ask gets none to print. An answer that does not
// start with y or Y counts as no.
bool AskYes(const std::string& question, bool fallback) {
  std::string answer = Ask(question + (fallback ? " (Y/n)" : " (y/N)"), "");
  if (answer.empty()) return fallback;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// Unpacks into a temporary file beside the target and renames it when complete, so a failed entry
// leaves an existing file as it was and no partial file under the final name.
bool WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& path) {
  zip_file_t* in = zip_fopen_index(archive, index, 0);
  if (!in) return false;
  const std::string temp = path + ".sfx-part";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  char buffer[65536];
  bool ok = out.good();
  zip_int64_t n = 0;
  while (ok && (n = zip_fread(in, buffer, sizeof buffer)) > 0) {
    out.write(buffer, n);
    ok = out.good();
  }
  if (n < 0) ok = false;
  zip_fclose(in);
  out.close();
  // Closing flushes the last bytes, so the stream is tested once more afterwards; a full disk may
  // show only here.
  if (!ok || out.fail() || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void RestoreAttributes(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                       const std::string& path) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // For entries made on Unix the upper 16 bits hold the file mode. The mask keeps just the
  // permission bits: 0100755 becomes 0755, and set-user-ID bits are dropped.
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
    ::chmod(path.c_str(), (attributes >> 16) & 0777);
  if (st.valid & ZIP_STAT_MTIME) {
    struct utimbuf times {st.mtime, st.mtime};
    ::utime(path.c_str(), &times);
  }
}

int Run() {
  const std::string self = SelfPath();
  ZipPlace place;
  SfxSettings settings;
  bool is_mpu = false;
  uint64_t size = 0;
  {
    std::ifstream in(self, std::ios::binary);
    in.seekg(0, std::ios::end);
    size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    if (!FindZip(in, size, place) || !FindSettings(in, place.start, settings, is_mpu)) {
      std::cerr << "This self-extracting archive is damaged: no archive found.\n";
      return 2;
    }
  }
  const uint8_t bits = settings.OptionBits;
  // place.end is where the end record and its comment stop, so a difference means bytes are
  // missing from the file or follow the archive.
  if (!(bits & kNoSizeCheck) && place.end != size) {
    std::cerr << "This self-extracting archive is damaged: its size is wrong.\n";
    return 2;
  }

  std::cout << (settings.Caption.empty() ? "Self-extracting Archive" : settings.Caption)
            << "\n";
  if (!is_mpu && !settings.Message.empty()) std::cout << settings.Message << "\n";

  const bool auto_run = (bits & kAutoRun) != 0;
  // The stored folder may stand for another ("><" the temp folder, a registry
  // value): what is offered and used is the folder it stands for.
  std::string target = quarno::SfxTargetFolder(settings.DefaultDir);
  if (target.empty()) {
    if (!settings.DefaultDir.empty())
      std::cerr << "No folder is recorded under " << settings.DefaultDir << ".\n";
    target = ".";
  }
  // The answer is resolved like the stored text, so a typed "><" or registry path works too. An
  // automatic run skips the question and uses the stored folder.
  if (!auto_run) target = quarno::SfxTargetFolder(Ask("Extract to folder", target));
  if (target.empty()) {
    std::cerr << "No folder to extract into.\n";
    return 1;
  }
  // The command line runs inside the folder and may name it again.
  target = quarno::ExpandFileName(target);
  // If both bits are set, overwriting wins. Choice "c" still asks for each existing file in an
  // automatic run, and at the end of the input the answer is no.
  char overwrite = (bits & kOverwriteAlways) ? 'a' : (bits & kOverwriteNever) ? 'n' : 'c';
  if (!auto_run && !(bits & kHideOverwriteChoice)) {
    std::string answer = Ask("Existing files: c = confirm each, a = overwrite all, n = skip all",
                             std::string(1, overwrite));
    if (!answer.empty() && (answer[0] == 'a' || answer[0] == 'n' || answer[0] == 'c'))
      overwrite = answer[0];
  }
  if (!quarno::ForceDirectories(target)) {
    std::cerr << "Cannot make the folder " << target << "\n";
    return 1;
  }

  int error = 0;
  zip_t* archive = zip_open(self.c_str(), ZIP_RDONLY, &error);
  if (!archive) {
    std::cerr << "This self-extracting archive is damaged (" << error << ").\n";
    return 2;
  }
  // The password is asked for once, at the first encrypted entry to be written, and then serves
  // the whole archive.
  bool asked_password = false;
  int extracted = 0, failed = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      ++failed;
      continue;
    }
    const std::string name = st.name;
    std::string path;
    try {
      // Throws for a name that would leave the target folder. Such an entry counts as failed,
      // which also keeps the command line from running.
      path = quarno::SafeExtractPath(target, name);
    } catch (const quarno::Exception& e) {
      std::cerr << "Skipped (outside the target folder): " << name << "\n";
      ++failed;
      continue;
    }
    // Folder entries are known by their trailing separator. They are made without questions and
    // are not counted as extracted files.
    const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (folder) {
      quarno::ForceDirectories(path);
      continue;
    }
    if ((bits & kAskFiles) && !AskYes("Extract " + name + "?", true)) continue;
    if (quarno::FileExists(path)) {
      bool replace = overwrite == 'a' ||
                     (overwrite == 'c' && AskYes("Overwrite " + path + "?", false));
      // A file the user declines is neither extracted nor failed, so the command line may still
      // run.
      if (!replace) continue;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !asked_password) {
      asked_password = true;
      const std::string password = Ask("Password", "");
      zip_set_default_password(archive, password.c_str());
    }
    // The archive need not hold entries for its folders, so the parent is made for each file.
    quarno::ForceDirectories(quarno::ExtractFileDir(path));
    if (!WriteEntry(archive, static_cast<zip_uint64_t>(i), path)) {
      std::cerr << "Error extracting " << name << "\n";
      ++failed;
      continue;
    }
    RestoreAttributes(archive, static_cast<zip_uint64_t>(i), st, path);
    ++extracted;
  }
  // Closes the archive without writing anything back.
  zip_discard(archive);

  if (!(bits & kNoSuccessMessage) || failed > 0)
    std::cout << extracted << " file(s) extracted to " << target
              << (failed ? ", " + std::to_string(failed) + " with errors" : std::string())
              << "\n";
  // The command may depend on any of the files, so a single failed entry is enough to leave it
  // out.
  if (failed == 0 && !settings.CommandLine.empty()) {
    bool run = !(bits & kAskCmdLine) || AskYes("Run " + settings.CommandLine + "?", true);
    if (run) {
      // Passing just "><" yields the quoted folder. The && keeps the program after it from
      // starting in the wrong folder if cd fails.
      const std::string line = "cd " + quarno::SfxCommandLine("><", target) + " && " +
                               quarno::SfxCommandLine(settings.CommandLine, target);
      if (std::system(line.c_str()) != 0) return 1;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

// Exit codes: 0 for success, 1 when the folder, an entry or the command line failed, 2 for a
// damaged archive or an exception that reaches this point.
int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
}
