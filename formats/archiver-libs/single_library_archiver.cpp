// The behaviour every wrapper over a single library shares: loading it, the listing,
// check and owner-window entries, running a command line and the content probe.
#include <string>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/library_module.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// "Unlha" and "OpenArchive" give "UnlhaOpenArchive"; an empty suffix gives "Unlha" alone, which
// RunCommand uses as the command entry.
std::string EntryName(const ArchiverLibrary& library, const char* suffix) {
  return std::string(library.prefix) + suffix;
}

// The entry prefix + suffix; the library's failure text when it cannot be loaded.
template <typename F>
F Entry(const ArchiverLibrary& library, const char* suffix) {
  // Get goes through Require, which loads the library first, so a call after FreeDLL brings the
  // library back instead of using a stale address.
  return library.Module().Get<F>(EntryName(library, suffix).c_str(), library.failure);
}

// The entry prefix + suffix, or null when the loaded library lacks it.
template <typename F>
F FindEntry(LibraryModule& module, const ArchiverLibrary& library, const char* suffix) {
  // Find does not load the library, so the caller loads the module first and tests the result for
  // null.
  return reinterpret_cast<F>(module.Find(EntryName(library, suffix).c_str()));
}

}  // namespace

LibraryModule& ArchiverLibrary::Module() const { return LibraryModule::Shared(file_name); }

TSingleLibraryArchiver::TSingleLibraryArchiver(const ArchiverLibrary& library)
    : library_(library) {
  // A library that cannot be loaded raises EArchiver here, so construction fails with it.
  LoadDLL();
}

void TSingleLibraryArchiver::LoadDLL() { library_.Module().Load(library_.failure); }
// The module is shared by file name, so this unloads the library for every wrapper of that name;
// addresses taken earlier must not be called afterwards.
void TSingleLibraryArchiver::FreeDLL() { library_.Module().Free(); }

ArcHandle TSingleLibraryArchiver::OpenArchive(ArcWindow window, const std::string& archive,
                                              std::uint32_t mode) {
  return Entry<ArcOpenArchiveFunc>(library_, "OpenArchive")(
      window, ExpandFileName(archive).c_str(), mode);
}
int TSingleLibraryArchiver::FindFirst(ArcHandle handle, ArcMemberRecord& record,
                                      const std::string& wildcard) {
  return Entry<ArcFindFirstFunc>(library_, "FindFirst")(handle, wildcard.c_str(), &record);
}
int TSingleLibraryArchiver::FindNext(ArcHandle handle, ArcMemberRecord& record) {
  return Entry<ArcFindNextFunc>(library_, "FindNext")(handle, &record);
}
int TSingleLibraryArchiver::CloseArchive(ArcHandle handle) {
  return Entry<ArcCloseArchiveFunc>(library_, "CloseArchive")(handle);
}
int TSingleLibraryArchiver::CheckArchive(const std::string& archive, int mode, int extra_mode) {
  // With the flag set, both modes travel as one sum: 1 and 16 are passed as 17. Otherwise 1 goes
  // alone and extra_mode is dropped.
  const int passed = library_.check_adds_extra_mode ? mode + extra_mode : mode;
  return Entry<ArcCheckArchiveFunc>(library_, "CheckArchive")(archive.c_str(), passed);
}

bool TSingleLibraryArchiver::SetOwnerWindow(ArcWindow window, void* callback) {
  // The base class is told in either case; its answer counts only when the library has no owner
  // entries of its own.
  const bool kept = TArchiver::SetOwnerWindow(window, callback);
  if (!library_.owner_entries) return kept;
  return Entry<ArcSetOwnerWindowFunc>(library_, "SetOwnerWindowEx")(window, callback) != 0;
}
bool TSingleLibraryArchiver::KillOwnerWindow(ArcWindow window) {
  if (!library_.owner_entries) return TArchiver::KillOwnerWindow(window);
  // The library is told before the base class, and its answer is the one returned.
  const bool ok = Entry<ArcKillOwnerWindowFunc>(library_, "KillOwnerWindowEx")(window) != 0;
  TArchiver::KillOwnerWindow(window);
  return ok;
}

int TSingleLibraryArchiver::RunCommand(const ArchiverLibrary& library, ArcWindow window,
                                       const std::string& command, std::string& output) {
  // Stored before the entry is looked up, so it holds the latest command even when the lookup
  // throws.
  last_command_line_ = command;
  return RunCommandEntry(Entry<ArcCommandFunc>(library, ""), window, last_command_line_, output);
}

int TSingleLibraryArchiver::RunExtractMem(const ArchiverLibrary& library, ArcWindow window,
                                          const std::string& command, void* buffer,
                                          std::uint32_t size, std::uint32_t& written) {
  last_command_line_ = command;
  return Entry<ArcExtractMemFunc>(library, "ExtractMem")(
      window, last_command_line_.c_str(), static_cast<unsigned char*>(buffer), size, nullptr,
      nullptr, &written);
}

// Answers by trying the library's own open and close entries; any exception counts as no.
bool TSingleLibraryArchiver::ProbeByOpen(const ArchiverLibrary& library,
                                         const std::string& file_name, bool must_exist,
                                         bool check_first) {
  try {
    // Tested before loading, so a missing file does not cost a library load.
    if (must_exist && !FileExists(file_name)) return false;
    LibraryModule& module = library.Module();
    if (!module.TryLoad()) return false;
    const std::string path = ExpandFileName(file_name);
    auto open = FindEntry<ArcOpenArchiveFunc>(module, library, "OpenArchive");
    auto close = FindEntry<ArcCloseArchiveFunc>(module, library, "CloseArchive");
    if (!open || !close) return false;
    if (check_first) {
      auto check = FindEntry<ArcCheckArchiveFunc>(module, library, "CheckArchive");
      // A library without the check entry cannot confirm the file, so that counts as no, just like
      // a zero from the check.
      if (!check || check(path.c_str(), 16) == 0) return false;
    }
    return OpensForProbe(open, close, path);
  } catch (...) {
    return false;
  }
}

}  // namespace quarno
