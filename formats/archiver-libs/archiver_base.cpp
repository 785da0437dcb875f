// The base wrapper's behaviour, the wrapper choice by name or content, and the
// helpers every wrapper shares.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/wrapper_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// ---- base behaviour --------------------------------------------------------------------

void TArchiver::LoadDLL() { throw EArchiver("Abstract method 'TArchiver.LoadDLL' was called"); }
// Loading and freeing have no neutral default, so both throw here; a concrete wrapper must
// override the pair before either is called.
void TArchiver::FreeDLL() { throw EArchiver("Abstract method 'TArchiver.FreeDLL' was called"); }
// The listing defaults describe an archive that cannot be opened: handle 0 is what OpensForProbe
// also takes as a failed open, and -1 from both find calls is a non-zero status, so a loop that
// runs while the status is 0 ends at once.
ArcHandle TArchiver::OpenArchive(ArcWindow, const std::string&, std::uint32_t) { return 0; }
int TArchiver::FindFirst(ArcHandle, ArcMemberRecord&, const std::string&) { return -1; }
int TArchiver::FindNext(ArcHandle, ArcMemberRecord&) { return -1; }
int TArchiver::CloseArchive(ArcHandle) { return 0; }
// From here to CheckArchive, each operation throws unless a wrapper overrides it. A returned
// number could be mistaken for a library's result code, while the exception names the operation
// that is not supported.
int TArchiver::PackFiles(ArcWindow, const std::string&, const TArchiverOptions&,
                         const std::string&, const FileArguments&, bool, std::string&) {
  throw EArchiver("PackFiles Exception");
}
int TArchiver::RemoveItems(ArcWindow, const std::string&, const TArchiverOptions&,
                           const std::string&, const FileArguments&, bool, std::string&) {
  throw EArchiver("RemoveItems Exception");
}
int TArchiver::UpdateArchive(ArcWindow, const std::string&, const TArchiverOptions&,
                             const std::string&, const FileArguments&, bool, std::string&) {
  throw EArchiver("UpdateArchive Exception");
}
int TArchiver::MakeSfx(ArcWindow, const std::string&, const TArchiverOptions&,
                       const std::string&, std::string&) {
  throw EArchiver("MakeSfx Exception");
}
int TArchiver::UnpackToMem(ArcWindow, const std::string&, const TArchiverOptions&,
                           const std::string&, void*, std::uint32_t, std::uint32_t&) {
  throw EArchiver("UnpackToMem Exception");
}
int TArchiver::CheckArchive(const std::string&, int, int) {
  throw EArchiver("CheckArchive Exception");
}
// The base only remembers the window and ignores the second argument; false tells the caller that
// nothing was registered with a library.
bool TArchiver::SetOwnerWindow(ArcWindow window, void*) {
  owner_window_ = window;
  return false;
}
// Clears the stored window whichever window is passed in.
bool TArchiver::KillOwnerWindow(ArcWindow) {
  owner_window_ = 0;
  return false;
}

// ---- dates -----------------------------------------------------------------------------

TDateTime DosDateTimeToDateTime(std::uint16_t dos_date, std::uint16_t dos_time) {
  // A pair of zeros is the usual mark for no date. It gives 0, the same value as a pair that
  // cannot be converted, so callers test for one value only.
  if (dos_date == 0 && dos_time == 0) return 0;
  TDateTime value = 0;
  // The date goes in the high half and the time in the low half: date 0x5821 (1 January 2024) and
  // time 0x6000 (12:00) make 0x58216000.
  const std::uint32_t packed = (static_cast<std::uint32_t>(dos_date) << 16) | dos_time;
  if (!TryFileDateToDateTime(packed, value)) return 0;
  return value;
}

// ---- helpers -----------------------------------------------------------------------------

std::string CommandArchiveName(const std::string& archive) {
  // A relative name starting with "-" would read as a switch.
  if (!archive.empty() && archive[0] == '-') return ExpandFileName(archive);
  return archive;
}

// The caller sets the size of output beforehand, and that size is the capacity passed to the
// library. The library writes into the string in place and the string is not shortened afterwards,
// so its length says nothing about how much was written. An empty string passes a null buffer and
// size 0.
int RunCommandEntry(ArcCommandFunc entry, ArcWindow window, const std::string& command,
                    std::string& output) {
  return entry(window, command.c_str(), output.empty() ? nullptr : output.data(),
               static_cast<std::uint32_t>(output.size()));
}

// With "/a/b.zip" and ".exe" this gives "/a/b.exe"; with folder "/out" as well it gives
// "/out/b.exe". An empty folder and one that is not given both keep the archive's own folder.
std::string SfxOutputName(const std::string& archive, const std::string& folder,
                          const std::string& extension) {
  std::string output = ChangeFileExt(archive, extension);
  if (!folder.empty() && !IsNotGiven(folder)) {
    output = JoinPath(folder, ExtractFileName(output));
  }
  return output;
}

bool OpensForProbe(ArcOpenArchiveFunc open, ArcCloseArchiveFunc close,
                   const std::string& file_name) {
  // No owner window is involved, and the handle serves only as the answer: it is closed again at
  // once, so a probe leaves no archive open.
  const ArcHandle handle = open(0, ExpandFileName(file_name).c_str(), kArcProbeOpenMode);
  if (handle == 0) return false;
  close(handle);
  return true;
}

void WriteSelfExtractor(const std::string& stub, const std::string& archive,
                        const std::string& sfx, const std::string& tail) {
  // The failure says why, as the system said it (a full disk, a locked folder).
  auto failure = [&sfx](int error) {
    // An error of 0 means no system reason is known, and the message then ends after the file
    // name.
    return EArchiver("Cannot write the self-extractor " + sfx +
                     (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ".");
  };
  // Both inputs are opened before the output, because opening the output truncates it: a missing
  // stub or archive leaves an existing file of that name untouched.
  std::ifstream stub_in(stub, std::ios::binary);
  if (!stub_in) throw failure(errno);
  std::ifstream archive_in(archive, std::ios::binary);
  if (!archive_in) throw failure(errno);
  std::ofstream out(sfx, std::ios::binary | std::ios::trunc);
  if (!out) throw failure(errno);
  // Successful calls do not reset errno, so an old value could otherwise be reported as the reason
  // for a failed copy.
  errno = 0;
  // Copied block by block: inserting a whole stream buffer stops without a word
  // when the disk fills, and would leave a self-extractor cut short.
  std::vector<char> block(1 << 16);
  auto copy = [&](std::ifstream& in) {
    // The last block is usually short, and read then sets the fail state although bytes arrived.
    // Testing gcount instead of the stream keeps that final part. A failed output ends the loop
    // too.
    while (out && in.read(block.data(), static_cast<std::streamsize>(block.size())).gcount() > 0) {
      out.write(block.data(), in.gcount());
    }
    // The end of the file also sets the fail bit, so only the bad bit tells a real read error from
    // a normal end.
    return !in.bad();
  };
  // The order is the file's layout: stub, archive, tail. If the stub cannot be read the archive is
  // skipped; the tail is still written, but the check below then removes the whole file.
  const bool read = copy(stub_in) && copy(archive_in);
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Pushes buffered bytes out now, so that a full disk shows in the stream state before it is
  // tested.
  out.flush();
  if (!read || !out) {
    // No part of a self-extractor is left: it would not run.
    const int error = errno;
    // The error was saved first because closing and removing may change errno.
    out.close();
    std::remove(sfx.c_str());
    throw failure(error);
  }
}

// Returns the first match in PATH order, or an empty string when no folder holds the stub.
std::string FindSfxStub(const std::string& stub_name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  size_t start = 0;
  // For "/bin:/usr/bin" (13 characters) start takes the values 0, 5 and 14, and 14 ends the loop.
  // An unset PATH gives one empty entry, which is skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = JoinPath(folder, stub_name);
      // A path longer than 512 bytes is passed over and the search goes on with the next folder.
      if (candidate.size() <= 512 && FileExists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// ---- choosing the wrapper -----------------------------------------------------------------

namespace {

// AtGCA and AtBel are not among the answers here; those two are chosen by extension only.
TArchiverType ByContent(const std::string& file_name) {
  // The libraries are asked in turn and a later one's claim wins over an
  // earlier one's, so they are asked from the last and the first claim
  // decides: the libraries after it need not be loaded at all.
  if (TLha32::Probe(file_name)) return AtLha;
  if (TCab32::Probe(file_name)) return AtCab;
  if (TYZ1::Probe(file_name)) return AtYz1;
  if (TBGA32::Probe(file_name)) return AtBga;
  if (TZip32::Probe(file_name)) return AtZip;
  if (TArj32::Probe(file_name)) return AtArj;
  if (TRar32::Probe(file_name)) return AtRar;
  // Reached only when every probe above has said no. This library answers with a kind number
  // instead of yes or no, so one call separates three wrapper types.
  switch (TTar32::ArchiveKind(file_name)) {
    case 1: return AtTar;
    case 2: case 3: case 4: case 5: return AtTgz;
    case 6: case 7: return AtBZ2;
    default: return AtNone;
  }
}

}  // namespace

TArchiverType ArchiverTypeByName(const std::string& file_name, bool by_extension) {
  if (!by_extension) return ByContent(file_name);
  // Only the last extension counts, so "x.tar.gz" is looked up as ".gz" and gives AtTgz.
  const std::string ext = LowerCase(ExtractFileExt(file_name));
  auto is = [&ext](std::initializer_list<const char*> list) {
    for (const char* e : list) {
      if (ext == e) return true;
    }
    return false;
  };
  TArchiverType result = AtNone;
  // The tests are independent and a later match would replace an earlier one. No extension stands
  // in two lists, so their order does not matter as long as additions keep it that way.
  if (is({".z", ".gz", ".tgz", ".taz", ".tz"})) result = AtTgz;
  if (is({".a", ".lib", ".tar", ".deb", ".rpm", ".cpio"})) result = AtTar;
  if (is({".bz2", ".tb2", ".tbz"})) result = AtBZ2;
  if (is({".gza", ".bza"})) result = AtBga;
  if (ext == ".gca") result = AtGCA;
  if (ext == ".yz1") result = AtYz1;
  if (ext == ".bel") result = AtBel;
  if (ext == ".rar") result = AtRar;
  if (ext == ".arj") result = AtArj;
  if (ext == ".zip") result = AtZip;
  if (ext == ".cab") result = AtCab;
  if (is({".lha", ".lzh", ".lzs"})) result = AtLha;
  // An .exe may be a self-extracting archive of several kinds, so here the file itself is
  // examined. Other extensions are decided without opening the file, and an unknown one stays
  // AtNone.
  if (ext == ".exe") result = ByContent(file_name);
  return result;
}

// The caller owns the new wrapper and must check for null, which is the result for AtNone and any
// type without a case.
std::unique_ptr<TArchiver> CreateArchiver(TArchiverType type) {
  switch (type) {
    case AtLha: return std::make_unique<TLha32>();
    case AtZip: return std::make_unique<TZip32>();
    case AtCab: return std::make_unique<TCab32>();
    case AtArj: return std::make_unique<TArj32>();
    case AtTar: return std::make_unique<TTar32>();
    case AtTgz: return std::make_unique<TTgz32>();
    case AtBZ2: return std::make_unique<TBZ232>();
    case AtRar: return std::make_unique<TRar32>();
    case AtBga: return std::make_unique<TBGA32>();
    case AtYz1: return std::make_unique<TYZ1>();
    case AtGCA: return std::make_unique<TGCA32>();
    case AtBel: return std::make_unique<TBel32>();
    default: return nullptr;
  }
}

}  // namespace quarno
