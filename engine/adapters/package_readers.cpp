/*
 * Gives directory readers a common list loop and a common extract loop over the engine's archive
 * range, with the reader's own work passed in as callbacks. Listing rebuilds the engine's member
 * records. Extraction walks those records and matches them to archives by name, so it finds
 * nothing to do until a listing has filled them. An extract callback is expected to get its path
 * from PrepareExtractTarget, which reports refusals as messages, and then to call
 * WriteExtractedFile, which throws on failure.
 */
#include "engine/adapters/package_readers.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/adapters/member_filling.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

TDateTime DosToDateTime(uint16_t dos_date, uint16_t dos_time) {
  TDateTime value = 0;
  // The date fills the high word and the time the low one: date 0x5821 with time 0x6000 gives
  // 0x58216000. Widening comes before the shift because a date of 0x8000 or more would overflow a
  // plain int.
  if (!TryFileDateToDateTime((uint32_t{dos_date} << 16) | dos_time, value)) return 0;
  return value;
}

ContentType& AppendReaderMember(TArkDir& engine, const ReaderEntry& entry,
                                const std::string& archive_name) {
  MemberFacts facts;
  facts.StoredName = entry.stored_name;
  facts.Size = entry.size;
  facts.PackedSize = entry.packed_size;
  facts.DateTime = DosToDateTime(entry.dos_date, entry.dos_time);
  facts.CRC = entry.crc;
  ContentType member = FillMember(engine, facts, archive_name);
  member.Position = entry.position;
  member.Ratio = ZipRatio(entry.packed_size, entry.size);
  engine.Contents.push_back(std::move(member));
  engine.ContentCount = static_cast<int>(engine.Contents.size());
  // The reference points into the vector, so it holds only until the next append may move the
  // records.
  return engine.Contents.back();
}

void StartListing(TArkDir& engine) {
  engine.FolderList.Clear();
  engine.Contents.clear();
  engine.ContentCount = 0;
}

void EndListing(TArkDir& engine) {
  engine.ContentCount = static_cast<int>(engine.Contents.size());
}

bool SelectedIn(const ContentType& member, const std::string& archive_name) {
  return member.Selected && member.Archive == archive_name;
}

bool HasSelectedIn(const TArkDir& engine, const std::string& archive_name) {
  // The bound is ContentCount, not the vector's length, so the count must never exceed the number
  // of records.
  for (int k = 0; k < engine.ContentCount; ++k) {
    if (SelectedIn(engine.Contents[k], archive_name)) return true;
  }
  return false;
}

bool ListWithReader(TArkDir& engine, const ReadListingFn& read, const AdjustMemberFn& adjust) {
  StartListing(engine);
  bool ok = true;
  // Both ends are inclusive, and an empty range returns true. A stop is noticed between archives,
  // so one being read is still finished.
  for (int a = engine.RangeStart; a <= engine.RangeEnd && !engine.Stop(); ++a) {
    const std::string archive = engine.Archives[a].Name;
    try {
      TFileStream file(archive, fmOpenRead | fmShareDenyWrite);
      const ReaderListing listing = read(file, archive);
      for (const std::string& problem : listing.problems) {
        engine.Message(ExtractFileName(archive) + ": " + problem);
      }
      // A damaged archive still contributes the entries that were read; only the result turns
      // false.
      ok = ok && !listing.Damaged();
      for (const ReaderEntry& entry : listing.entries) {
        ContentType& member = AppendReaderMember(engine, entry, archive);
        if (adjust) adjust(member);
      }
    } catch (const Exception& e) {
      engine.Message(e.Message());
      ok = false;
    }
  }
  EndListing(engine);
  return ok;
}

bool ExtractSelectedMembers(TArkDir& engine, const ExtractMemberFn& extract) {
  bool ok = true;
  for (int a = engine.RangeStart; a <= engine.RangeEnd && !engine.Stop(); ++a) {
    const std::string archive = engine.Archives[a].Name;
    // An archive without selected members is never opened, so its absence cannot fail the job.
    if (!HasSelectedIn(engine, archive)) continue;
    // Declared outside the try block so that only a failed opening is caught here. What `extract`
    // throws leaves this function and ends the loop, so callbacks must handle their own errors.
    std::unique_ptr<TFileStream> file;
    try {
      file = std::make_unique<TFileStream>(archive, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception& e) {
      engine.Message(e.Message());
      ok = false;
      continue;
    }
    const int64_t file_size = file->Size();
    for (int k = 0; k < engine.ContentCount && !engine.Stop(); ++k) {
      // A copy: the member stays as listed whatever the extraction reports.
      const ContentType member = engine.Contents[k];
      if (!SelectedIn(member, archive)) continue;
      // One failed member does not keep the others from being tried.
      if (!extract(*file, file_size, archive, member)) ok = false;
    }
  }
  return ok;
}

void WriteExtractedFile(TArkDir& engine, const std::string& target, const ContentType& member,
                        const std::function<void(TStream& out)>& write) {
  TExtractionRun* const run = engine.ExtractOptions.JobFiles.get();
  TExtractedFile file(run);
  if (!file.Create(target))
    throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
  THandleStream out(file.Descriptor());
  write(out);
  // The overwrite question, if any, was asked already.
  if (!file.Place(true))
    throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
  // Comes after Place, so a file that never got its name is not recorded as the job's own. Without
  // a job record this step is skipped.
  if (run) run->Remember(target, member.ShownName() + " in " + member.Archive.str());
}

// An empty result has two meanings: with `failed` set the member was refused, with `failed`
// untouched the user declined the overwrite. The flag is never cleared here, so the caller must
// start it as false.
std::string PrepareExtractTarget(TArkDir& engine, const ContentType& member, bool& failed) {
  std::string target;
  try {
    target = TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
  } catch (const EUnsafePath& e) {
    engine.Message(e.Message());
    failed = true;
    return {};
  }
  if (member.Name.empty() || DirectoryExists(target)) {
    engine.Message("\"" + member.ShownName() + "\" in " + ExtractFileName(member.Archive.str()) +
                   " names no file; it was not extracted.");
    failed = true;
    return {};
  }
  if (!ForceDirectories(ExcludeTrailingPathDelimiter(ExtractFilePath(target)))) {
    engine.Message("Cannot create the folder " + ExtractFilePath(target));
    failed = true;
    return {};
  }
  if (engine.ExtractOptions.JobFiles) {
    // Asked before the overwrite question, so the user cannot agree to replace a file that this
    // same job extracted.
    const std::string own = engine.ExtractOptions.JobFiles->OwnFileAt(target);
    if (!own.empty()) {
      engine.Message(member.ShownName() + " in " + member.Archive.str() +
                     " is not extracted: it would replace " + target + ", extracted from " + own +
                     " by this job");
      failed = true;
      return {};
    }
  }
  if (FileExists(target) && !engine.OverwriteQuery(target)) return {};
  return target;
}

}  // namespace quarno
