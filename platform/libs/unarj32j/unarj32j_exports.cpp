// "UNARJ32J.DLL": ARJ archives. Listing reads the headers itself; extraction and the
// archive check run Debian's arj program (with an argument vector, never a shell).
// arj extracts into a private folder inside the target, and each selected member is
// then moved to its place through the sanitiser, replacing an old file in one step.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/work_folder.hpp"
#include "platform/libs/tar32/arc_command_line.hpp"
#include "platform/libs/tar32/arc_library_core.hpp"
#include "platform/libs/unarj32j/arj_header_reader.hpp"

namespace quarno::arclib {

namespace {

// arj's work folders inside the target are ours by this name.
constexpr const char* kWorkFolderPrefix = ".quarno-arj-";

// The arj program's exit codes as the library's return codes.
int ArjExitCode(const ProcessResult& result) {
  if (result.stalled) return kArcErrorStalled;
  if (result.Succeeded()) return 0;
  switch (result.exit_code) {
    case 1: return 0;  // warnings only
    case 3: return kArcErrorCrc;
    case 5: return kArcErrorDiskSpace;
    case 6: return kArcErrorCannotRead;
    case 8: return kArcErrorNotEnoughMemory;
    case 9: return kArcErrorNotArchive;
    default: return kArcErrorHeaderBroken;
  }
}

// arj is ended when it stops making progress (it spins on some hostile names).
ProcessResult RunArj(const std::vector<std::string>& arguments) {
  ProcessOptions options;
  options.output = OutputMode::kCaptureMerged;
  options.stall_limit = ToolStallLimit();
  return RunProcess("arj", arguments, options);
}

// Unpacks the archive into `folder`: every member, or with `only` given, the members
// named in that list file (matched with their paths); 0 or a code.
int Unpack(const std::string& archive, const std::string& folder, const std::string& only = {}) {
  try {
    std::vector<std::string> arguments = {"x", "-y", "-i"};
    if (!only.empty()) arguments.push_back("-p1");
    arguments.push_back(archive);
    arguments.push_back(IncludeTrailingPathDelimiter(folder));
    if (!only.empty()) arguments.push_back("!" + only);
    return ArjExitCode(RunArj(arguments));
  } catch (const Exception&) {
    return kArcErrorMethod;  // no arj program here
  }
}

// Why a member's name must not reach arj, or 0: arj loops on some names that climb
// out ("..\x"), and writes a drive or root name somewhere of its own choosing.
int NameRefusal(const std::string& name) {
  if (name.empty()) return kArcErrorFileName;
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return kArcErrorFileName;
  try {
    if (SanitizeMemberPath(name).empty()) return kArcErrorFileName;
  } catch (const EUnsafePath&) {
    return kArcErrorFileName;
  }
  return 0;
}

bool IsPlainFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when the owner asked to stop.
bool SendProgress(int state, const std::string& source, const std::string& dest,
                  std::uint64_t size) {
  ArcExtractingInfo info;
  FillExtractingInfo(info, source, dest, size, state == kArcStateProgress ? size : 0);
  return LibraryOwner().Send(state, info);
}

int Extract(const ParsedCommand& command, std::vector<MemberFailure>& failures) {
  const std::string archive = command.archive;
  if (!FileExists(archive)) return kArcErrorArchiveNotFound;
  Listing listing;
  if (!ListArjArchive(archive, listing)) return kArcErrorNotArchive;
  const bool use_paths = command.word != "e" && !command.HasSwitch("-x0");
  const std::string target = command.folder.empty() ? std::string(".") : command.folder;
  if (!DirectoryExists(target) && !ForceDirectories(target)) return kArcErrorMakeDirectory;
  int result = listing.error_after > 0 ? listing.error_after : 0;
  const MemberInfo* current = nullptr;  // the member in hand, named when it fails
  auto note = [&](int code, int system_error = 0) {
    if (result == 0) result = code;
    if (current) failures.push_back({current->name, code, system_error});
  };
  const MemberSelection selected(command.files, [&] {
    std::vector<std::string> names;
    for (const MemberInfo& member : listing.members) names.push_back(member.name);
    return names;
  });
  // The members asked for, and those of them refused before arj runs.
  std::vector<const MemberInfo*> wanted;
  std::map<const MemberInfo*, int> refused;
  // By the file each lands in: arj keeps only the last member of a name.
  std::map<std::string, const MemberInfo*> last_of_name;
  for (const MemberInfo& member : listing.members) {
    if (member.name.back() == '/' || !selected.Selects(member.name)) continue;
    wanted.push_back(&member);
    if (const int code = NameRefusal(member.name)) {
      refused[&member] = code;
      continue;
    }
    const std::string landing = use_paths ? SanitizeMemberPath(member.name)
                                          : ExtractFileName(SanitizeMemberPath(member.name));
    last_of_name[landing] = &member;
  }
  for (const MemberInfo* member : wanted) {
    if (refused.count(member)) continue;
    const std::string landing = use_paths ? SanitizeMemberPath(member->name)
                                          : ExtractFileName(SanitizeMemberPath(member->name));
    if (last_of_name[landing] != member) refused[member] = kArcErrorSameName;
  }
  // A work folder left here by a run that was killed goes first.
  SweepStaleWorkFolders(target, kWorkFolderPrefix);
  std::unique_ptr<LockedWorkFolder> work_folder;
  try {
    work_folder = std::make_unique<LockedWorkFolder>(kWorkFolderPrefix, target);
  } catch (const Exception&) {
    return kArcErrorTempOpen;
  }
  const std::string work = work_folder->Path();
  // What arj says of the whole run is told only when no member has a closer reason.
  // With a name it must not see, arj is handed the others by name; with none left,
  // it is not run.
  int unpacked = 0;
  if (refused.empty()) {
    unpacked = Unpack(ExpandFileName(archive), JoinPath(work, "files"));
  } else if (refused.size() < wanted.size()) {
    std::string names;
    for (const MemberInfo* member : wanted) {
      if (!refused.count(member)) names += member->name + "\n";
    }
    const std::string list = JoinPath(work, "names");
    try {
      WriteFileAtomically(list, names, 0600);
      unpacked = Unpack(ExpandFileName(archive), JoinPath(work, "files"), list);
    } catch (const Exception&) {
      unpacked = kArcErrorTempOpen;
    }
  }
  const std::string files = JoinPath(work, "files");
  for (const MemberInfo* member_in_hand : wanted) {
    const MemberInfo& member = *member_in_hand;
    current = &member;
    if (const auto it = refused.find(&member); it != refused.end()) {
      note(it->second);
      continue;
    }
    try {
      const std::string dest = use_paths ? SafeExtractPath(target, member.name)
                                         : SafeExtractName(target, member.name);
      const std::string source = SafeExtractPath(files, member.name);
      // arj stops at a full disk: the member it was writing, and every one after
      // it, is missing for that reason, not for damage. A file shorter than its
      // member was cut off the same way and is never put in place.
      if (!IsPlainFile(source) || FileSize(source) != static_cast<std::int64_t>(member.size)) {
        note(unpacked == kArcErrorStalled || unpacked == kArcErrorDiskSpace ? unpacked
             : member.encrypted                                             ? kArcErrorPassword
             : !member.known_method                                         ? kArcErrorMethod
                                                                            : kArcErrorCrc);
        continue;
      }
      if (SendProgress(kArcStateBegin, member.name, dest, member.size)) {
        note(kArcErrorUserCancel);
        break;
      }
      if (!ForceDirectories(ExtractFileDir(dest))) {
        note(kArcErrorMakeDirectory, errno);
        continue;
      }
      struct stat existing;
      if (lstat(dest.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        note(kArcErrorCannotWrite, EISDIR);
        continue;
      }
      if (std::rename(source.c_str(), dest.c_str()) != 0) {
        note(kArcErrorCannotWrite, errno);
        continue;
      }
      SendProgress(kArcStateProgress, member.name, dest, member.size);
    } catch (const EUnsafePath&) {
      note(kArcErrorFileName);
    } catch (const Exception&) {
      note(kArcErrorCannotWrite);
    }
  }
  current = nullptr;
  // The member the damage cut short is named; the members before it are out.
  if (!listing.damaged.empty() && selected.Selects(listing.damaged))
    failures.push_back({listing.damaged, listing.error_after, 0});
  if (unpacked != 0) note(unpacked);
  work_folder.reset();
  ArcExtractingInfo info;
  FillExtractingInfo(info, "", "", 0, 0);
  LibraryOwner().Send(kArcStateEnd, info);
  return result;
}

int ExtractToMemory(const ParsedCommand& command, unsigned char* buffer, std::uint32_t size,
                    std::uint32_t* written) {
  if (written) *written = 0;
  if (command.files.empty()) return kArcErrorFileNotExist;
  if (!FileExists(command.archive)) return kArcErrorArchiveNotFound;
  std::string work;
  try {
    work = CreateUniqueTempFolder("arjmem");
  } catch (const Exception&) {
    return kArcErrorTempOpen;
  }
  int result = Unpack(ExpandFileName(command.archive), work);
  try {
    const std::string source = SafeExtractPath(work, command.files[0]);
    std::ifstream in(source, std::ios::binary);
    if (!IsPlainFile(source) || !in) {
      if (result == 0) result = kArcErrorFileNotExist;
    } else if (buffer) {
      in.read(reinterpret_cast<char*>(buffer), size);
      if (written) *written = static_cast<std::uint32_t>(in.gcount());
    }
  } catch (const Exception&) {
    if (result == 0) result = kArcErrorFileName;
  }
  RemoveFolderTree(work, PrivateTempBase());
  return result;
}

}  // namespace

}  // namespace quarno::arclib

using namespace quarno;
using namespace quarno::arclib;

extern "C" {

int Unarj(ArcWindow, const char* command_line, char* output, std::uint32_t size) {
  try {
    const ParsedCommand command = ParseCommandLine(command_line ? command_line : "", {});
    if (command.archive.empty()) return kArcErrorArchiveNotFound;
    if (command.word != "x" && command.word != "e") return kArcErrorCommandName;
    std::vector<MemberFailure> failures;
    const int result = Extract(command, failures);
    WriteOutput(FailureOutput(result, failures, 0, size), output, size);
    return result;
  } catch (const CommandLineError& error) {
    return error.code;
  } catch (...) {
    return kArcErrorCannotWrite;
  }
}

ArcHandle UnarjOpenArchive(ArcWindow, const char* path, std::uint32_t) {
  return OpenListing(&ListArjArchive, path);
}
int UnarjFindFirst(ArcHandle handle, const char* wildcard, ArcMemberRecord* record) {
  return FindFirstMember(handle, wildcard, record);
}
int UnarjFindNext(ArcHandle handle, ArcMemberRecord* record) {
  return FindNextMember(handle, record);
}
int UnarjCloseArchive(ArcHandle handle) { return CloseListing(handle); }

int UnarjCheckArchive(const char* path, int) {
  try {
    if (!path || !FileExists(path)) return 0;
    Listing listing;
    if (!ListArjArchive(path, listing) || listing.error_after > 0) return 0;
    return RunArj({"t", "-i", ExpandFileName(path)}).Succeeded() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int UnarjSetOwnerWindowEx(ArcWindow window, void*) { return LibraryOwner().Set(window) ? 1 : 0; }
int UnarjKillOwnerWindowEx(ArcWindow window) { return LibraryOwner().Kill(window) ? 1 : 0; }

int UnarjExtractMem(ArcWindow, const char* command_line, unsigned char* buffer, std::uint32_t size,
                    void*, void*, std::uint32_t* written) {
  try {
    const ParsedCommand command = ParseCommandLine(command_line ? command_line : "", {});
    return ExtractToMemory(command, buffer, size, written);
  } catch (const CommandLineError& error) {
    return error.code;
  } catch (...) {
    return kArcErrorNotEnoughMemory;
  }
}
}
