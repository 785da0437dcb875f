/*
 * Renames entries and changes their dates by writing the whole archive anew, while the packed data
 * is copied without being unpacked. PrepareZipRenames brings the records into one form, which
 * ApplyZipRenames relies on when it matches them against each name. TZipKit::Rename then copies
 * any leading stub, each local entry, the central directory and the end record, in that order,
 * because the directory needs the new local offsets and the end record needs the new directory
 * position. Everything goes to a replacement file that takes the archive's place only at the end,
 * so an error on the way leaves the old archive standing.
 */
#include "formats/zip/zip_rename.hpp"

#include <algorithm>
#include <memory>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// General purpose flag bit 11 of the zip format, which marks an entry's name as UTF-8.
constexpr uint16_t kUtf8Flag = 0x0800;

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

}  // namespace

// Edits the records in place and stops at the first bad one, so after a false result the list may
// be partly changed. Rename therefore passes a copy of the caller's list.
bool PrepareZipRenames(std::vector<ZipRenameRec>& records) {
  for (ZipRenameRec& r : records) {
    std::replace(r.Source.begin(), r.Source.end(), '/', '\\');
    std::replace(r.Dest.begin(), r.Dest.end(), '/', '\\');
    // With Source "docs\", a Dest of "texts\new" becomes "texts\", and a Dest of "new" becomes
    // empty, which moves the folder's content to the root.
    if (!r.Source.empty() && r.Source.back() == '\\') {
      const size_t cut = r.Dest.rfind('\\');
      r.Dest = cut == std::string::npos ? std::string() : r.Dest.substr(0, cut + 1);
    } else if (r.Dest.empty() || r.Dest.back() == '\\') {
      return false;
    }
  }
  return true;
}

// A record sees the name left by the records before it, so their order matters: "a" to "b"
// followed by "b" to "c" turns "a" into "c".
bool ApplyZipRenames(const std::vector<ZipRenameRec>& records, std::string& name,
                     uint32_t& date) {
  bool changed = false;
  for (const ZipRenameRec& r : records) {
    if (r.Source.empty()) continue;
    std::string renamed;
    // The trailing separator belongs to the comparison, so "docs\" matches "Docs\a.txt" but not
    // "docs2\a.txt".
    if (r.Source.back() == '\\') {
      // A folder: every name under it, matched up to a separator.
      if (name.size() < r.Source.size() || !SameText(name.substr(0, r.Source.size()), r.Source))
        continue;
      renamed = r.Dest + name.substr(r.Source.size());
    } else {
      if (!SameText(name, r.Source)) continue;
      renamed = r.Dest;
    }
    // Skipping here also leaves the date alone, so such an entry stays entirely as it was.
    if (renamed.empty()) continue;  // a folder entry moved to the root has no name
    // This comparison minds case although the matching does not, so changing "readme" to "README"
    // counts as a rename.
    if (renamed != name) changed = true;
    name = renamed;
    if (r.DateTime != 0) date = r.DateTime;
  }
  return changed;
}

// Returns 0 on success, kZipRenameRefused for a bad record or while another operation is running,
// and otherwise the code from RewriteFailure. A nonzero `date_time` is given to every entry,
// renamed or not, unless a matching record brings its own date.
int TZipKit::Rename(const std::vector<ZipRenameRec>& list, uint32_t date_time) {
  listed_.reset();  // the archive is about to change
  std::vector<ZipRenameRec> records = list;
  if (!PrepareZipRenames(records)) return kZipRenameRefused;
  if (zip_busy_) return kZipRenameRefused;
  zip_busy_ = true;
  int result = 0;
  const std::string archive = zip_file_name_;
  try {
    if (archive.empty() || !FileExists(archive)) throw EZipKit(ZM_InputMissing);
    std::unique_ptr<TFileStream> in = zipio::OpenInput(archive);
    ZipEndInfo end;
    ReadZipEndRecord(*in, end, true, {});
    // Tested ahead of ReadRawZip, whose own check of the disk number raises the more general
    // ZM_NotValidZip.
    if (end.Record.ThisDisk != 0) throw EZipKit(ZM_RenameSpanned);
    const zipio::RawZip raw = zipio::ReadRawZip(*in);
    zipio::ReplacementFile out(archive);
    TStream& o = out.Stream();

    // Whatever stands in front of the zip data (a stub) stays as it is.
    const int64_t prefix = raw.Directory.SfxOffset;
    if (prefix > 0) {
      zipio::SeekTo(*in, 0, ZM_CopyingSfxHeader);
      zipio::CopyBytes(*in, o, prefix, ZM_CopyingSfxHeader, ZM_CopyingSfxHeader);
    }
    if (OnProgress) {
      int64_t total = 0;
      for (const auto& e : raw.Central)
        total += static_cast<int64_t>(e.Name.size() + e.Extra.size()) + e.CompressedSize();
      OnProgress(this, TotalFiles2Process, "", static_cast<int64_t>(raw.Central.size()));
      OnProgress(this, TotalSize2Process, "", total);
    }

    // An editable copy that collects new names, flags, dates and offsets until the directory is
    // written. Its order also decides the order of the local entries in the new file.
    std::vector<zipio::RawCentralEntry> central = raw.Central;
    for (zipio::RawCentralEntry& c : central) {
      // Delta corrects stored offsets that do not count from the start of the file. Behind a
      // 1000-byte stub that the offsets ignore, Delta is 1000 and offset 0 means position 1000.
      const int64_t position = static_cast<int64_t>(c.LocalOffset()) + raw.Delta;
      zipio::LocalSpan span = zipio::ReadLocalSpan(*in, position, c);
      const uint16_t local_flags = ReadLe16(span.Header.data() + 6);
      // The host system and version bytes come from the central header, since a local header does
      // not hold the host.
      std::string name = ZipStoredTextToString(
          span.Name, static_cast<uint8_t>(c.Header[5]), static_cast<uint8_t>(c.Header[4]),
          (local_flags & kUtf8Flag) != 0, CodePage);
      std::replace(name.begin(), name.end(), '/', '\\');
      std::string message = ZipMessageText(ZM_Processing) + name;
      uint32_t date = date_time;
      // Unrenamed entries keep their name bytes exactly as stored; the decoded `name` serves only
      // matching and messages.
      std::string stored_name = span.Name;
      std::string central_name = c.Name;
      uint16_t flags_added = 0;
      if (ApplyZipRenames(records, name, date)) {
        message += ZipMessageText(ZM_RenamedTo);
        std::replace(name.begin(), name.end(), '\\', '/');
        message += name;
        // Names written here are UTF-8, marked so unless they are plain ASCII.
        stored_name = central_name = name;
        if (!IsAscii(name)) flags_added = kUtf8Flag;
      }
      // The name length is a 16-bit field in both headers, and a longer name would be cut by the
      // casts below.
      if (name.size() > 0xFFFF) throw EZipKit(ZM_WritingLocalHeader);
      if (OnMessage) OnMessage(this, 0, message);

      const int64_t new_offset = o.Position();
      std::string header = span.Header;
      // Bytes 6, 10, 12 and 26 of the local header are flags, time, date and name length. The
      // central header has the same fields two bytes further on, at 8, 12, 14 and 28, and both
      // must agree.
      WriteLe16(&header[6], static_cast<uint16_t>(local_flags | flags_added));
      WriteLe16(&header[26], static_cast<uint16_t>(stored_name.size()));
      if (date != 0) {
        WriteLe16(&header[10], static_cast<uint16_t>(date & 0xFFFF));
        WriteLe16(&header[12], static_cast<uint16_t>(date >> 16));
      }
      zipio::WriteExact(o, header + stored_name, ZM_WritingLocalHeader);
      // These three copies read on from where ReadLocalSpan left the input, at the extra field.
      // Another read or seek on `in` before them would shift the data.
      zipio::CopyBytes(*in, o, span.ExtraLength, ZM_ReadingLocalExtra, ZM_WriteOutput);
      zipio::CopyBytes(*in, o, span.DataLength, ZM_ReadingZippedData, ZM_WriteOutput);
      zipio::CopyBytes(*in, o, span.DescriptorLength, ZM_ReadingDescriptor, ZM_ReadingDescriptor);

      WriteLe16(&c.Header[8], static_cast<uint16_t>(c.Flags() | flags_added));
      WriteLe16(&c.Header[28], static_cast<uint16_t>(central_name.size()));
      if (date != 0) {
        WriteLe16(&c.Header[12], static_cast<uint16_t>(date & 0xFFFF));
        WriteLe16(&c.Header[14], static_cast<uint16_t>(date >> 16));
      }
      // New offsets count from the start of the output file, stub included, so the rewritten
      // archive needs no Delta.
      c.SetLocalOffset(zipio::MovedOffset(static_cast<uint64_t>(new_offset), 0));
      c.Name = central_name;
    }

    const int64_t directory = o.Position();
    for (const zipio::RawCentralEntry& c : central) {
      zipio::WriteExact(o, c.Header + c.Name, ZM_WritingCentralHeader);
      zipio::WriteExact(o, c.Extra, ZM_ReadingCentralExtra);
      zipio::WriteExact(o, c.Comment, ZM_ReadingFileComment);
    }
    const int64_t directory_size = o.Position() - directory;
    zipio::SeekTo(*in, raw.Directory.End.RecordPosition, ZM_SeekInput);
    // Only directory size and offset are replaced; the entry counts still hold because renaming
    // neither adds nor drops entries. The input then stands at the archive comment, which is
    // copied next.
    std::string record = zipio::ReadExact(*in, zipio::kEndRecordSize, ZM_ReadingEndRecord);
    WriteLe32(&record[12], zipio::MovedOffset(static_cast<uint64_t>(directory_size), 0));
    WriteLe32(&record[16], zipio::MovedOffset(static_cast<uint64_t>(directory), 0));
    zipio::WriteExact(o, record, ZM_WritingEndRecord);
    zipio::CopyBytes(*in, o, raw.Directory.End.Record.CommentLength, ZM_ReadingArchiveComment,
                     ZM_ReadingArchiveComment);
    in.reset();
    // FileAge is read before Commit replaces the file, so the new archive gets the old one's time.
    if (!out.Commit(FileAge(archive))) throw EZipKit(ZM_OutputNotCreated);
  } catch (...) {
    result = zipio::RewriteFailure([this](const EZipKit& e) { ReportException(e); },
                                   [this](int id, const std::string& extra) {
                                     ReportMessage(id, extra);
                                   });
  }
  zip_busy_ = false;
  if (result == 0) List();
  return result;
}

}  // namespace quarno
