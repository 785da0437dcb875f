/*
 * Parses a command line by a library's profile, runs the operation its word names and returns an
 * integer code. Both entry points share the same parse and turn exceptions into codes, so none
 * leaves them. The command path extracts, writes a tar or calls the profile's own writer,
 * gathering member failures for the caller's output buffer; the memory path unpacks a single
 * member.
 */
#include "platform/libs/tar32/library_command.hpp"

#include <charconv>
#include <new>
#include <set>

#include "platform/base/exceptions.hpp"
#include "platform/libs/tar32/arc_command_line.hpp"

namespace quarno::arclib {

namespace {

ParsedCommand Parse(const LibraryProfile& profile, const char* command_line) {
  static const std::set<std::string> kTarValues = {"-f", "-o"};
  static const std::set<std::string> kNone;
  // A null command line is parsed as an empty one.
  return ParseCommandLine(command_line ? command_line : "",
                          profile.tar_syntax ? kTarValues : kNone);
}

bool UsePaths(const LibraryProfile& profile, const ParsedCommand& command) {
  // The word decides first, whatever the switches say. The null test guards the comparison, as a
  // profile may have no such word.
  if (profile.extract_without_paths && command.word == profile.extract_without_paths) return false;
  if (profile.tar_syntax) {
    // Only the exact value 0 turns paths off; a missing switch keeps them.
    auto value = command.SwitchValue("--use-directory=");
    return !(value && *value == "0");
  }
  // "-x0" (the LHA form) and "-j" (junk paths) both drop the folders.
  return !command.HasSwitch("-x0") && !command.HasSwitch("-j");
}

// The files an extraction must not replace: one "--keep=DEVICE:INODE" switch each.
// One that cannot be read stops the command, so that nothing is written unguarded.
std::vector<FileIdentity> KeptFiles(const ParsedCommand& command) {
  static constexpr std::string_view kPrefix = "--keep=";
  std::vector<FileIdentity> keep;
  for (const std::string& text : command.switches) {
    if (text.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const char* first = text.data() + kPrefix.size();
    const char* last = text.data() + text.size();
    FileIdentity file;
    auto [colon, device_error] = std::from_chars(first, last, file.device);
    // The end test must come before *colon is read.
    if (device_error != std::errc() || colon == last || *colon != ':') {
      throw CommandLineError{kArcErrorCommandName};
    }
    auto [end, inode_error] = std::from_chars(colon + 1, last, file.inode);
    // The inode must run to the end of the text: --keep=12:345 gives device 12 and inode 345,
    // while --keep=12:345x throws because end stops at the x.
    if (inode_error != std::errc() || end != last || end == colon + 1) {
      throw CommandLineError{kArcErrorCommandName};
    }
    keep.push_back(file);
  }
  return keep;
}

int RunTarWrite(const ParsedCommand& command, bool remove, int& system_error,
                std::vector<MemberFailure>& changed) {
  TarWriteRequest request;
  request.archive = command.archive;
  request.base_folder = command.folder;
  (remove ? request.remove : request.add) = command.files;
  // A delete that names no files returns before WriteTar, leaving the archive alone.
  if (remove && request.remove.empty()) return 0;
  request.use_paths = !(command.SwitchValue("--use-directory=") == std::optional<std::string>("0"));
  // -z wins over -B when both are given. An empty value gives level -1; text that does not start
  // with a number gives 0 through atoi.
  if (auto z = command.SwitchValue("-z")) {
    request.compression = TarCompression::kGzip;
    request.level = z->empty() ? -1 : std::atoi(z->c_str());
  } else if (auto b = command.SwitchValue("-B")) {
    request.compression = TarCompression::kBzip2;
    request.level = b->empty() ? -1 : std::atoi(b->c_str());
  }
  return WriteTar(request, &system_error, &changed);
}

}  // namespace

int RunLibraryCommand(const LibraryProfile& profile, ArcWindow, const char* command_line,
                      char* output, std::uint32_t output_size) {
  try {
    const ParsedCommand command = Parse(profile, command_line);
    if (command.archive.empty()) return kArcErrorArchiveNotFound;
    int result = kArcErrorCommandName;
    std::vector<MemberFailure> failures;
    int system_error = 0;
    // Extraction words are tested first, so the profile's writer never gets them. KeptFiles runs
    // before ExtractArchive starts, so a bad --keep switch throws with nothing extracted.
    if (command.word == profile.extract_with_paths ||
        (profile.extract_without_paths && command.word == profile.extract_without_paths)) {
      result = ExtractArchive(profile.kind, command.archive, command.folder,
                              UsePaths(profile, command), command.files, &failures,
                              KeptFiles(command));
    } else if (profile.tar_syntax && command.word == "c") {
      result = RunTarWrite(command, false, system_error, failures);
    } else if (profile.tar_syntax && command.word == "d") {
      result = RunTarWrite(command, true, system_error, failures);
    } else if (profile.write) {
      result = profile.write(command, failures);
    }
    // Skipped when the archive is missing or the operation throws, which leaves output unwritten.
    // Only the tar writes are handed system_error; otherwise it is still 0.
    WriteOutput(FailureOutput(result, failures, system_error, output_size), output, output_size);
    return result;
  } catch (const CommandLineError& error) {
    return error.code;
  } catch (const std::bad_alloc&) {
    return kArcErrorNotEnoughMemory;
  } catch (...) {
    return kArcErrorCannotWrite;
  }
}

int RunExtractMem(const LibraryProfile& profile, const char* command_line, unsigned char* buffer,
                  std::uint32_t size, std::uint32_t* written) {
  try {
    const ParsedCommand command = Parse(profile, command_line);
    if (command.archive.empty()) return kArcErrorArchiveNotFound;
    if (command.files.empty()) return kArcErrorFileNotExist;
    // Files named after the first are ignored.
    return ExtractToMemory(profile.kind, command.archive, command.files[0], buffer, size, written);
  } catch (const CommandLineError& error) {
    return error.code;
  } catch (...) {
    // Any other exception, not just a failed allocation, gives this code.
    return kArcErrorNotEnoughMemory;
  }
}

}  // namespace quarno::arclib
