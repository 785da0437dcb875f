/*
 * Copies a finished zip onto a set of volumes and joins such a set back into one zip. WriteSpan
 * feeds the source through ZipSpanWriter, which opens a volume when the first bytes need it and
 * moves on when one is full; ReadSpan pulls bytes through ZipSpanReader, which crosses volume ends
 * in the same way. Both classes share ZipSpanSession, which holds the target, the volume layer and
 * the flag that makes a removable drive ask for another disk. Central headers and the end record
 * are rewritten on both paths, because an entry's volume and offset change when it is copied.
 */
#include "formats/zip/zip_spanning.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/version.hpp"

namespace quarno {


// ---- the volume layer --------------------------------------------------------------------------

ZipDriveKind ZipVolumeLayer::Kind(const std::string&) { return ZipDriveKind::Fixed; }

// Measures the folder that holds `path`, so the file itself need not exist yet. The label stays
// empty and a negative size counts as no readable disk.
bool ZipVolumeLayer::Info(const std::string& path, ZipVolumeInfo& info) {
  std::string folder = ExtractFileDir(ExpandFileName(path));
  info = ZipVolumeInfo{};
  info.Size = DiskSize(folder);
  info.Free = DiskFree(folder);
  return info.Size >= 0;
}

// Spanning sets labels on removable drives only, and there a false result ends the copy. A layer
// whose Kind reports Removable must therefore override this too.
bool ZipVolumeLayer::SetLabel(const std::string&, const std::string&) { return false; }

// OpenVolume stops on -1 and -2 alone, so -3 lets it go on with the disk as it is.
int ZipVolumeLayer::Format(const std::string&, const std::string&) { return -3; }

ZipVolumeLayer& FixedZipVolumes() {
  static ZipVolumeLayer layer;
  return layer;
}

std::string ZipSpanVolumeName(const std::string& target, uint32_t volume) {
  // The limit also keeps `3 - number.size()` below from wrapping: volume 998 gives "999", which
  // needs no zeros.
  if (volume >= 999) return {};
  const std::string ext = ExtractFileExt(target);
  // Volume 0 of "archive.zip" becomes "1", then "001", and so "archive001.zip".
  std::string number = IntToStr(volume + 1);
  number.insert(0, 3 - number.size(), '0');
  return target.substr(0, target.size() - ext.size()) + number + ext;
}

// "archive012.zip" gives 11. The folder is cut off first, so digits at the end of a folder name
// are not taken for a volume number. A name ending in "000" also gives -1, the same as a name
// without a number.
int ZipSpanVolumeNumber(const std::string& name) {
  const std::string ext = ExtractFileExt(name);
  const std::string stem = ExtractFileName(name.substr(0, name.size() - ext.size()));
  if (stem.size() < 3) return -1;
  const std::string digits = stem.substr(stem.size() - 3);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return StrToInt(digits) - 1;
}

std::string ZipSplitVolumeName(const std::string& last_volume, uint32_t volume) {
  const std::string ext = ExtractFileExt(last_volume);
  // Widened before adding, so the highest 32-bit volume number does not wrap to 0.
  std::string number = IntToStr(int64_t{volume} + 1);
  if (number.size() < 2) number.insert(0, "0");
  // The extension must contain a letter and have no lower-case one: ".ZIP" leads to ".Z01", while
  // ".Zip", a name without an extension or one like ".001" leads to ".z01".
  const bool upper = !ext.empty() && ext == UpperCase(ext) && ext != LowerCase(ext);
  return last_volume.substr(0, last_volume.size() - ext.size()) + (upper ? ".Z" : ".z") + number;
}

bool IsZipSplitSet(const std::string& last_volume) {
  return FileExists(ZipSplitVolumeName(last_volume, 0));
}

namespace {

// Eight characters long; LabelNumber reads its three digits from position 8, so the two must
// change together.
constexpr const char* kLabelPrefix = "PKBACK# ";

// The reader compares a disk's whole label with this text to tell whether the right disk is in.
// The min keeps the zero count from wrapping once the number has more than three digits: volume
// 999 gives "PKBACK# 1000".
std::string DiskLabel(uint32_t volume) {
  std::string number = IntToStr(volume + 1);
  number.insert(0, 3 - std::min<size_t>(3, number.size()), '0');
  return kLabelPrefix + number;
}

// The earlier volume number a disk's label gives (1 when it says none).
int LabelNumber(const std::string& label) {
  // 11 is the 8 characters of the prefix plus 3 digits: "PKBACK# 012" gives 12.
  if (label.size() < 11) return 1;
  int n = 0;
  return TryStrToInt(label.substr(8, 3), n) ? n : 1;
}

// Falls back to the unformatted text when the arguments don't fit it, so a message text with wrong
// placeholders cannot replace the prompt by an exception.
std::string Message(int id, std::vector<FormatArg> args = {}) {
  const std::string text = ZipMessageText(id);
  if (args.empty()) return text;
  try {
    return Format(text, args);
  } catch (const EConvertError&) {
    return text;
  }
}

}  // namespace

// ---- what writing and reading share --------------------------------------------------------------

class ZipSpanSession {
 public:
  // The members are initialised in the order they are declared: `drive_` and `kind_` are worked
  // out from `target_` and `layer_`, which must stay declared before them.
  ZipSpanSession(TZipKit& kit, const std::string& target)
      : kit_(kit),
        layer_(kit.VolumeLayer ? *kit.VolumeLayer : FixedZipVolumes()),
        target_(ExpandFileName(target)),
        drive_(ExtractFileDir(target_)),
        kind_(layer_.Kind(target_)) {
    if (!DirectoryExists(drive_)) throw EZipKit(ZM_DriveNotDefined, drive_);
  }

  bool Removable() const { return kind_ == ZipDriveKind::Removable; }

 protected:
  // Waits for the right disk. `reading_volume` -1 asks for the last disk of a set;
  // `writing` asks for the next disk of the set being written.
  void AskForDisk(bool writing, int reading_volume) {
    // A fixed drive has no disk to change, so the request counts as met at once.
    if (!Removable()) {
      new_disk_wanted_ = false;
      return;
    }
    // Thrown before the drive is looked at: an unattended run stops even if the right disk is
    // already in.
    if (kit_.Unattended) throw EZipKit(ZM_UnattendedSpanning);
    for (;;) {
      ZipVolumeInfo info;
      const bool present = layer_.Info(target_, info);
      // The only way out without an exception. After the user agrees the flag is cleared and the
      // loop looks again, so an empty drive brings the prompt back.
      if (!new_disk_wanted_ && present) return;
      std::string prompt;
      unsigned icon = 0;
      int total = 0;
      if (!writing && reading_volume < 0) {
        prompt = Message(ZM_InsertLastDisk);
        icon = MB_ICONSTOP;
      } else if (writing) {
        // The disk's size, or MaxVolumeSize if that is smaller or the size is unknown. With
        // neither known, the prompt leaves out the total.
        int64_t size = info.Size;
        if (kit_.MaxVolumeSize > 0 && (size <= 0 || kit_.MaxVolumeSize < size))
          size = kit_.MaxVolumeSize;
        if (size > 0) {
          // The 4 is the marker at the start of volume 0. A source of 3,000,000 bytes on disks of
          // 1,457,664 gives 3,000,004 / 1,457,664 = 2, shown as 3 disks. The max keeps the total
          // from shrinking when a larger disk is put in.
          estimate_ = std::max<int64_t>(
              estimate_, (source_size_ + 4 + kit_.KeepFreeOnDisk1) / size);
          total = static_cast<int>(estimate_ + 1);
          prompt = Message(ZM_InsertDiskOf, {static_cast<int>(volume_ + 1), total});
        } else {
          prompt = Message(ZM_InsertDisk, {static_cast<int>(volume_ + 1)});
        }
      } else {
        total = static_cast<int>(last_volume_ + 1);
        prompt = Message(ZM_InsertDiskOf, {reading_volume + 1, total});
      }
      prompt += Message(ZM_InDrive, {drive_});
      bool ok;
      if (kit_.OnGetNextDisk) {
        bool abort = false;
        // The handler gets disk numbers from 1. A request for the last disk of a set (-1) arrives
        // as 0, and `total` is 0 where it isn't known.
        kit_.OnGetNextDisk(&kit_, writing ? static_cast<int>(volume_ + 1) : reading_volume + 1,
                           total, drive_, abort);
        ok = !abort;
      } else {
        ok = MessageBox(kProductName, prompt, MB_OKCANCEL | icon) == IDOK;
      }
      new_disk_wanted_ = false;
      if (!ok) throw EZipKit(ZM_UserCanceled, false);
    }
  }

  TZipKit& kit_;
  ZipVolumeLayer& layer_;
  std::string target_;
  std::string drive_;
  ZipDriveKind kind_;
  // Counted from 0; prompts and labels show it plus 1.
  uint32_t volume_ = 0;
  int64_t estimate_ = 0;
  // Set by the reader from the end record; the writer leaves it at 0.
  int64_t last_volume_ = 0;
  int64_t source_size_ = 0;
  // Starts true, so a removable drive prompts for the first volume too, even with a disk in the
  // drive.
  bool new_disk_wanted_ = true;
};

// ---- writing ------------------------------------------------------------------------------------

class ZipSpanWriter : public ZipSpanSession {
 public:
  ZipSpanWriter(TZipKit& kit, const std::string& target, const std::string& source,
                int64_t source_size, int32_t date)
      : ZipSpanSession(kit, target), source_(ExpandFileName(source)), date_(date) {
    source_size_ = source_size;
  }
  // Closes and dates a volume left open by an exception. After DiscardWritten nothing is open, so
  // this does nothing.
  ~ZipSpanWriter() { Finish(); }

  // Makes sure the open volume has room for `together` bytes (moving to the next one
  // when it has not) and returns the volume and offset the next byte goes to.
  std::pair<uint32_t, int64_t> Room(int64_t together) {
    for (;;) {
      // Write calls Room before each piece, so a cancel takes effect between pieces, not only
      // between entries.
      if (kit_.cancel_) throw EZipKit(ZM_UserCanceled);
      if (!out_) OpenVolume();
      if (together > free_) {
        // An empty volume that can't hold the bytes ends the copy; moving on could otherwise
        // produce empty volumes without end.
        if (written_ == 0) throw EZipKit(ZM_NotEnoughFreeSpace);
        NextVolume();
        continue;
      }
      return {volume_, written_};
    }
  }

  // Writes bytes, keeping the first `together` of them on one volume.
  std::pair<uint32_t, int64_t> Write(const std::string& bytes, int64_t together = 0) {
    // The place is taken before writing starts, so it names where the first of the bytes kept
    // together goes, even if later bytes land on further volumes.
    auto place = Room(together);
    size_t at = 0;
    while (at < bytes.size()) {
      // Opens the next volume after NextVolume has closed the last one, and checks for a cancel.
      Room(0);
      if (free_ <= 0) {
        if (written_ == 0) throw EZipKit(ZM_NotEnoughFreeSpace);
        NextVolume();
        continue;
      }
      // With 100 bytes to write and 60 free, 60 go here and 40 to the next volume.
      const int64_t n = std::min<int64_t>(static_cast<int64_t>(bytes.size() - at), free_);
      zipio::WriteExact(*out_, bytes.substr(at, static_cast<size_t>(n)), ZM_WriteOutput);
      at += static_cast<size_t>(n);
      free_ -= n;
      written_ += n;
      if (kit_.OnProgress) kit_.OnProgress(&kit_, ProgressUpdate, "", n);
      // Moves on only while bytes are left, so data that fills a volume exactly does not start an
      // empty one.
      if (at < bytes.size()) NextVolume();
    }
    return place;
  }

  // Copies `count` bytes of `in` in pieces of at most 8192.
  void Copy(TStream& in, int64_t count, int read_error) {
    // Passes no `together`, so the copied bytes may be split between volumes at any point.
    while (count > 0) {
      const int64_t n = std::min(count, zipio::kCopyPiece);
      Write(zipio::ReadExact(in, n, read_error));
      count -= n;
    }
  }

  uint32_t Volume() const { return volume_; }
  const std::vector<std::string>& Written() const { return written_names_; }
  std::string LastName() const { return written_names_.empty() ? "" : written_names_.back(); }

  // Stamps and closes the open volume.
  void Finish() {
    if (!out_) return;
    // Closed before the date is set, since a write flushed on closing could change the file's time
    // again. The -1 of `date_` means there is no date to give.
    out_.reset();
    if (date_ != -1) FileSetDate(out_name_, date_);
  }

  // Removes what this call wrote: every volume on a fixed drive; on a removable
  // drive only the volume still open (the disks written before are out of the drive,
  // and the same name now reaches whatever disk is in it).
  void DiscardWritten() {
    if (Removable()) {
      if (out_) {
        out_.reset();
        DeleteFile(out_name_);
      }
      return;
    }
    // On Windows an open file generally can't be deleted, so the current volume is closed first.
    // The list holds its name as well.
    out_.reset();
    for (const std::string& name : written_names_) DeleteFile(name);
  }

 private:
  // Only closes and counts. The next volume is opened by the following Room call, which is also
  // where a removable drive prompts.
  void NextVolume() {
    Finish();
    ++volume_;
    new_disk_wanted_ = true;
  }

  // Leaves with a volume open and `free_` and `written_` set for it, or throws. Each `continue`
  // gives up the present disk and starts again with the same volume number.
  void OpenVolume() {
    for (;;) {
      AskForDisk(true, static_cast<int>(volume_));
      // Disks of a removable set carry the same file name and are told apart by label; on a fixed
      // drive the number in the name does this.
      std::string name = Removable() ? target_ : ZipSpanVolumeName(target_, volume_);
      if (name.empty()) throw EZipKit(ZM_WriteOutput);
      name = layer_.Place(name);
      // The zip being copied may itself carry a volume's name: creating that volume
      // would cut the source short, and a failure would then delete it.
      if (ExpandFileName(name) == source_ || zipio::SameFile(name, source_))
        throw EZipKit(ZM_OutputNotCreated);
      ZipVolumeInfo info;
      layer_.Info(name, info);

      // With the erase option and no OnGetNextDisk handler, the disk is formatted on every pass.
      // With a handler, this happens only if the latest status answer was zdaErase.
      if (Removable() && kit_.AddOptions.test(AddDiskSpanErase) &&
          (!kit_.OnGetNextDisk || last_action_ == zdaErase)) {
        const int formatted = layer_.Format(name, DiskLabel(volume_));
        if (formatted == -2) throw EZipKit(ZM_UserCanceled, false);
        if (formatted == -1) throw EZipKit(ZM_UserCanceled);
        // Formatting changes the label and the free space, and both are used below.
        layer_.Info(name, info);
      }

      if (FileExists(name)) {
        const int earlier = LabelNumber(info.Label);
        // Nobody is there to agree to overwriting, so an existing file ends an unattended run.
        if (kit_.Unattended) throw EZipKit(ZM_UnattendedSpanning);
        // 1 when the disk reports its whole size as free, otherwise 2.
        TZipDiskStatus status = (info.Free >= 0 && info.Free == info.Size) ? 1 : 2;
        std::string question;
        // A file with the source's date and a lower disk number looks like an earlier disk of this
        // same copy and gets its own question. While volume 2 is wanted, label 001 gives 0 >= 2,
        // false, so status 4; label 003 gives 2 >= 2, so status 8. Finish puts that date on the
        // volumes.
        if (FileAge(name) != date_ || earlier - 1 >= static_cast<int>(volume_)) {
          status |= 8;
          question = Message(ZM_FileExistsOverwrite, {name});
        } else {
          status |= 4;
          question = Message(ZM_PreviousDiskOverwrite, {earlier});
        }
        // A handler that leaves `action` alone agrees to overwriting. The message box has No as
        // its default button.
        TZipDiskAction action = zdaOk;
        if (kit_.OnStatusDisk) {
          kit_.OnStatusDisk(&kit_, earlier, name, status, action);
        } else {
          const int answer =
              MessageBox("Confirm", question, MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
          action = answer == IDYES ? zdaOk : answer == IDNO ? zdaReject : zdaCancel;
        }
        last_action_ = action;
        if (action == zdaCancel) throw EZipKit(ZM_UserCanceled, false);
        if (action == zdaReject) {
          // Another disk; a fixed drive has no other one to offer.
          if (!Removable()) throw EZipKit(ZM_UserCanceled, false);
          new_disk_wanted_ = true;
          continue;
        }
      }

      try {
        out_ = std::make_unique<TFileStream>(name, fmCreate);
      } catch (const EStreamError&) {
        throw EZipKit(ZM_OutputNotCreated);
      }
      out_name_ = name;
      // The name is already listed when a volume is opened again after a retry, or when a
      // removable set goes on to its next disk.
      if (std::find(written_names_.begin(), written_names_.end(), name) == written_names_.end())
        written_names_.push_back(name);
      written_ = 0;
      // Measured after fmCreate has emptied an existing file, so the space it took counts as free.
      layer_.Info(name, info);
      // With 1,000,000 free, MaxVolumeSize 700,000 and KeepFreeOnDisk1 50,000, volume 0 takes
      // 650,000 bytes and a later volume with the same space 700,000. An unknown free space sets
      // no limit.
      free_ = info.Free < 0 ? INT64_MAX : info.Free;
      if (kit_.MaxVolumeSize > 0 && kit_.MaxVolumeSize < free_) free_ = kit_.MaxVolumeSize;
      if (volume_ == 0) free_ -= kit_.KeepFreeOnDisk1;

      if (free_ < kit_.MinFreeVolumeSize) {
        // Closed and deleted before asking, so the refused disk keeps no empty volume file.
        out_.reset();
        DeleteFile(name);
        if (kit_.Unattended) throw EZipKit(ZM_UnattendedSpanning);
        bool retry;
        if (kit_.OnStatusDisk) {
          TZipDiskAction action = zdaOk;
          kit_.OnStatusDisk(&kit_, 0, name, 16, action);
          // Any answer but zdaCancel tries again. On a fixed drive that means the same folder,
          // which helps once space has been freed there.
          retry = action != zdaCancel;
        } else {
          retry = MessageBox(kProductName, Message(ZM_NotEnoughFreeSpace),
                             MB_RETRYCANCEL | MB_ICONSTOP) == IDRETRY;
        }
        if (!retry) throw EZipKit(ZM_UserCanceled, false);
        new_disk_wanted_ = true;
        continue;
      }
      // ZipSpanReader accepts a removable disk by its label, so a disk that can't be labelled
      // would make the set unreadable.
      if (Removable() && !layer_.SetLabel(name, DiskLabel(volume_)))
        throw EZipKit(ZM_LabelNotSet);
      return;
    }
  }

  std::string source_;
  int32_t date_;
  std::unique_ptr<TFileStream> out_;
  std::string out_name_;
  // Bytes the open volume may still take. `written_` counts those already in it and so is also the
  // offset of the next byte.
  int64_t free_ = 0;
  int64_t written_ = 0;
  TZipDiskAction last_action_ = zdaOk;
  std::vector<std::string> written_names_;
};

// Writes the marker, the local entries, the central headers and the end record, in that order,
// since each later part stores places that are known only once the earlier ones are written.
// Failures are reported and turned into the returned code; 0 means done.
int TZipKit::WriteSpan(const std::string& source, const std::string& target) {
  const bool was_busy = zip_busy_;
  zip_busy_ = true;
  int result = 0;
  std::unique_ptr<ZipSpanWriter> writer;
  try {
    if (!FileExists(source)) throw EZipKit(ZM_InputMissing);
    std::unique_ptr<TFileStream> in = zipio::OpenInput(source);
    const zipio::RawZip raw = zipio::ReadRawZip(*in);
    const ZipEndRecord& end = raw.Directory.End.Record;
    writer =
        std::make_unique<ZipSpanWriter>(*this, target, source, in->Size(), FileAge(source));

    // ReadSpan refuses a set whose volume 0 does not begin with these four bytes.
    std::string marker(4, '\0');
    WriteLe32(&marker[0], zipio::kDescriptorSignature);
    writer->Write(marker);
    if (OnProgress) {
      OnProgress(this, TotalFiles2Process, "", static_cast<int64_t>(raw.Central.size()));
      OnProgress(this, TotalSize2Process, "", in->Size());
    }

    // Local entries in the order they stand, each found by its central header's
    // offset and sized by it (a streamed entry has no sizes in its local header).
    std::vector<size_t> order(raw.Central.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The central directory may list entries in another order than they stand in the file; sorting
    // lets the source be read from front to back.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return raw.Central[a].LocalOffset() < raw.Central[b].LocalOffset();
    });
    std::map<uint32_t, std::pair<uint32_t, int64_t>> placed;  // offset -> volume, offset
    for (size_t i : order) {
      const zipio::RawCentralEntry& c = raw.Central[i];
      if (placed.count(c.LocalOffset())) continue;  // two headers naming one entry
      zipio::LocalSpan span =
          zipio::ReadLocalSpan(*in, static_cast<int64_t>(c.LocalOffset()) + raw.Delta, c);
      std::string shown = span.Name;
      std::replace(shown.begin(), shown.end(), '/', '\\');
      if (OnMessage) OnMessage(this, 0, ZipMessageText(ZM_Copying) + shown);
      if (OnProgress) OnProgress(this, NewFile, shown, span.Total());
      // The local header, name and extra field stay on one volume; data and descriptor may be
      // split. An entry "a/b.txt" without an extra field needs 30 + 7 = 37 bytes together.
      const int64_t together = zipio::kLocalHeaderSize + static_cast<int64_t>(span.Name.size()) +
                               span.ExtraLength;
      auto at = writer->Room(together);
      // Keyed by the offset in the source, which is how the central headers find their new place
      // below.
      placed[c.LocalOffset()] = at;
      writer->Write(span.Header, together);
      writer->Write(span.Name);
      writer->Copy(*in, span.ExtraLength, ZM_ReadingLocalExtra);
      writer->Copy(*in, span.DataLength, ZM_ReadingZippedData);
      writer->Copy(*in, span.DescriptorLength, ZM_ReadingDescriptor);
    }

    const std::string central_text = ZipMessageText(ZM_CentralDirectory);
    if (OnMessage) OnMessage(this, 0, central_text);
    if (OnProgress)
      OnProgress(this, NewFile, central_text,
                 static_cast<int64_t>(end.CentralDirSize) + 22 + end.CommentLength);
    std::pair<uint32_t, int64_t> directory_at{0, 0};
    bool first = true;
    // Goes in the directory's own order, not the sorted one, and changes a copy of each header.
    for (zipio::RawCentralEntry c : raw.Central) {
      auto found = placed.find(c.LocalOffset());
      if (found == placed.end()) throw EZipKit(ZM_LocalNotFound);
      c.SetDiskStart(static_cast<uint16_t>(found->second.first));
      c.SetLocalOffset(zipio::MovedOffset(static_cast<uint64_t>(found->second.second), 0));
      const std::string bytes = c.Bytes();
      // Keeps a central header whole on one volume, though the directory as a whole may run over
      // several.
      auto at = writer->Write(bytes, static_cast<int64_t>(bytes.size()));
      if (first) directory_at = at;
      first = false;
    }
    // A zip without entries has no first header to take the directory's place from.
    if (first) directory_at = writer->Room(0);

    zipio::SeekTo(*in, raw.Directory.End.RecordPosition, ZM_SeekInput);
    std::string record = zipio::ReadExact(*in, zipio::kEndRecordSize, ZM_SeekInput);
    const std::string comment =
        zipio::ReadExact(*in, end.CommentLength, ZM_ReadingArchiveComment);
    const int64_t together = zipio::kEndRecordSize + static_cast<int64_t>(comment.size());
    // Any move to another volume must happen before the record is filled in, because it stores the
    // number of the volume it stands on. The Write below asks for the same room and so stays
    // there.
    writer->Room(together);
    WriteLe16(&record[4], static_cast<uint16_t>(writer->Volume()));
    WriteLe16(&record[6], static_cast<uint16_t>(directory_at.first));
    WriteLe32(&record[16], zipio::MovedOffset(static_cast<uint64_t>(directory_at.second), 0));
    writer->Write(record + comment, together);
    writer->Finish();
    last_span_volume_ = writer->LastName();
  } catch (...) {
    result = zipio::RewriteFailure([this](const EZipKit& e) { ReportException(e); },
                                   [this](int id, const std::string& extra) {
                                     ReportMessage(id, extra);
                                   });
  }
  if (OnProgress) OnProgress(this, EndOfBatch, "", 0);
  if (writer) {
    if (result != 0) writer->DiscardWritten();
    writer.reset();
  }
  // Puts back the earlier value rather than false, so a call made during another operation leaves
  // that one marked busy.
  zip_busy_ = was_busy;
  return result;
}

// ---- reading --------------------------------------------------------------------------------------

class ZipSpanReader : public ZipSpanSession {
 public:
  ZipSpanReader(TZipKit& kit, const std::string& last_volume_name)
      : ZipSpanSession(kit, last_volume_name) {}

  // Finds the last disk of the set and reads its end record.
  ZipEndInfo OpenLast() {
    ZipEndInfo end;
    for (;;) {
      AskForDisk(false, -1);
      const std::string name = layer_.Place(target_);
      Open(name);
      // Without an end record this isn't the last volume. A removable drive asks for another disk;
      // a fixed one names the volume that was given, so "archive002.zip" gives 1 + 1 = 2, and a
      // name without a number gives -1 + 1 = 0 and the first-disk message.
      if (ReadZipEndRecord(*in_, end, false, {})) break;
      if (!Removable()) {
        const int number = ZipSpanVolumeNumber(target_) + 1;
        if (number <= 1) throw EZipKit(ZM_FirstDiskOfSet);
        throw EZipKit(ZM_NthDiskOfSet, number);
      }
      new_disk_wanted_ = true;
    }
    // The end record counts disks from 0, so its own disk number is also the highest volume number
    // of the set.
    last_volume_ = end.Record.ThisDisk;
    current_ = static_cast<int64_t>(end.Record.ThisDisk);
    return end;
  }

  // The names of the set's volumes on a fixed drive.
  std::vector<std::string> VolumeNames() const {
    std::vector<std::string> names{target_};
    if (Removable()) return names;
    if (IsZipSplitSet(target_)) {
      for (int64_t v = 0; v < last_volume_; ++v)
        names.push_back(ZipSplitVolumeName(target_, static_cast<uint32_t>(v)));
      return names;
    }
    if (ZipSpanVolumeNumber(target_) < 0) return names;
    const std::string ext = ExtractFileExt(target_);
    // Cuts the three digits and the extension: "archive003.zip" gives "archive", from which the
    // other names are built again.
    const std::string stem = target_.substr(0, target_.size() - ext.size() - 3);
    for (int64_t v = 0; v <= last_volume_; ++v)
      names.push_back(ZipSpanVolumeName(stem + ext, static_cast<uint32_t>(v)));
    return names;
  }

  // Makes `volume` the one read from.
  void Request(uint32_t volume) {
    // The read position stays where it was if the volume is already open, so callers seek after
    // this. A failed open leaves `in_` empty, and the next request tries again.
    if (current_ == static_cast<int64_t>(volume) && in_) return;
    in_.reset();
    current_ = volume;
    volume_ = volume;
    if (!Removable()) {
      std::string name = target_;
      if (static_cast<int64_t>(volume) == last_volume_) {
        // The last volume is the file the set was opened by.
      } else if (IsZipSplitSet(target_)) {
        name = ZipSplitVolumeName(target_, volume);
        if (!FileExists(name)) throw EZipKit(ZM_InputMissing);
      } else if (ZipSpanVolumeNumber(target_) >= 0) {
        const std::string ext = ExtractFileExt(target_);
        name = ZipSpanVolumeName(target_.substr(0, target_.size() - ext.size() - 3) + ext, volume);
      } else if (static_cast<int64_t>(volume) != last_volume_) {
        throw EZipKit(ZM_InputMissing);
      }
      Open(name);
      return;
    }
    new_disk_wanted_ = true;
    for (;;) {
      AskForDisk(false, static_cast<int>(volume));
      ZipVolumeInfo info;
      // The file name is the same on every disk of the set, so only the label shows whether this
      // is the wanted one. A wrong disk brings the prompt back.
      if (!layer_.Info(target_, info) || info.Label != DiskLabel(volume)) {
        new_disk_wanted_ = true;
        continue;
      }
      try {
        Open(layer_.Place(target_));
        return;
      } catch (const EZipKit& e) {
        // A disk that can't be opened is reported and asked for again, so one bad attempt doesn't
        // end the join.
        kit_.ReportException(e);
        new_disk_wanted_ = true;
      }
    }
  }

  void Seek(int64_t position) { zipio::SeekTo(*in_, position, ZM_SeekInput); }

  // Reads `count` bytes, going on at the start of the next volume where one ends.
  std::string Read(int64_t count, int error_id) {
    std::string bytes;
    while (static_cast<int64_t>(bytes.size()) < count) {
      // Asking for at most 65536 bytes at a time lets the buffer grow with what is really read,
      // not with a count taken from a damaged header.
      const int64_t want = std::min<int64_t>(count - static_cast<int64_t>(bytes.size()), 65536);
      std::string piece(static_cast<size_t>(want), '\0');
      int64_t got = 0;
      try {
        got = in_->Read(piece.data(), want);
      } catch (const EStreamError&) {
        throw EZipKit(error_id);
      }
      if (got > 0) {
        bytes.append(piece.data(), static_cast<size_t>(got));
        continue;
      }
      // A read of 0 bytes is the end of a volume. With 30 bytes wanted and 12 left, 12 are read
      // here and 18 from the start of the next volume; past the last volume the data is cut short
      // and the caller's error is thrown.
      if (current_ >= last_volume_) throw EZipKit(error_id);
      Request(static_cast<uint32_t>(current_ + 1));
    }
    return bytes;
  }

  void Copy(TStream& out, int64_t count, int read_error) {
    while (count > 0) {
      const int64_t n = std::min(count, zipio::kCopyPiece);
      zipio::WriteExact(out, Read(n, read_error), ZM_WriteOutput);
      count -= n;
    }
  }

 private:
  void Open(const std::string& name) {
    // The old volume is closed first, so its disk is released and a failed open can't leave the
    // reader on the wrong volume.
    in_.reset();
    in_ = zipio::OpenInput(name);
  }

  std::unique_ptr<TFileStream> in_;
  int64_t current_ = -1;
};

// Reads the whole central directory before copying any entry, then writes entries, directory and a
// new end record to one file. `output` is changed to the name really used.
int TZipKit::ReadSpan(const std::string& last_volume, std::string& output) {
  const bool was_busy = unz_busy_;
  unz_busy_ = true;
  int result = 0;
  try {
    if (ExtractFileName(output).empty()) {
      const std::string folder = TempDir.empty() ? std::string() : TempDir;
      std::string temp;
      try {
        temp = CreateTempFileName("zip", folder);
      } catch (const Exception&) {
        throw EZipKit(ZM_TempNotCreated);
      }
      // The temporary file only served to find an unused name; the zip goes under that name with
      // ".zip" added.
      DeleteFile(temp);
      output = temp + ".zip";
    } else {
      output = ChangeFileExt(output, ".zip");
    }
    ZipSpanReader reader(*this, last_volume);
    const ZipEndInfo end = reader.OpenLast();
    const ZipEndRecord& r = end.Record;
    if (r.Zip64) throw EZipKit(ZM_Zip64NotRewritable);
    // Joining never writes over one of the set's own volumes.
    for (const std::string& name : reader.VolumeNames())
      if (ExpandFileName(name) == ExpandFileName(output) || zipio::SameFile(name, output))
        throw EZipKit(ZM_OutputNotCreated);
    const int32_t date = FileAge(ExpandFileName(last_volume));

    // The directory can begin on an earlier volume than the one holding the end record.
    reader.Request(r.CentralDirDisk);
    reader.Seek(static_cast<int64_t>(r.CentralDirOffset));
    struct Central {
      zipio::RawCentralEntry entry;
      int64_t new_offset = -1;
    };
    std::vector<Central> central;
    // Lets the header reader take its bytes through Read, so it need not know about volume ends.
    const zipio::ZipByteSource read = [&reader](int64_t n, int error_id) {
      return reader.Read(n, error_id);
    };
    for (uint64_t n = 0; n < r.TotalEntries; ++n) {
      Central c;
      c.entry = zipio::ReadRawCentralEntry(read);
      const char* h = c.entry.Header.data();
      // The compressed size at 20 and the local offset at 42 hold this value when the real one
      // stands in a Zip64 extra field, which the join doesn't handle.
      if (ReadLe32(h + 20) == 0xFFFFFFFFu || ReadLe32(h + 42) == 0xFFFFFFFFu)
        throw EZipKit(ZM_Zip64NotRewritable);
      central.push_back(std::move(c));
    }

    reader.Request(0);
    // Needed even after Request, which doesn't rewind a volume that was already open.
    reader.Seek(0);
    if (ReadLe32(reader.Read(4, ZM_SpanMarkerMissing).data()) != zipio::kDescriptorSignature)
      throw EZipKit(ZM_SpanMarkerMissing);

    zipio::ReplacementFile out(output);
    TStream& o = out.Stream();
    // Entries in the order they stand on the volumes, each found by its central
    // header's volume and offset.
    std::vector<size_t> order(central.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted by volume, then offset, so a removable set is asked for in rising order instead of
    // back and forth.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const auto& x = central[a].entry;
      const auto& y = central[b].entry;
      return std::make_pair(x.DiskStart(), x.LocalOffset()) <
             std::make_pair(y.DiskStart(), y.LocalOffset());
    });
    // The volume is part of the key, since entries on different volumes can have the same offset.
    std::map<std::pair<uint16_t, uint32_t>, int64_t> written;
    for (size_t i : order) {
      Central& c = central[i];
      const auto key = std::make_pair(c.entry.DiskStart(), c.entry.LocalOffset());
      // Two central headers naming one local entry share a single copy of it.
      if (auto w = written.find(key); w != written.end()) {
        c.new_offset = w->second;
        continue;
      }
      if (c.entry.DiskStart() > r.ThisDisk) throw EZipKit(ZM_LocalNotFound);
      reader.Request(c.entry.DiskStart());
      reader.Seek(c.entry.LocalOffset());
      const std::string header = reader.Read(zipio::kLocalHeaderSize, ZM_ReadingLocalHeader);
      if (ReadLe32(header.data()) != zipio::kLocalSignature) throw EZipKit(ZM_LocalSignature);
      const std::string name = reader.Read(ReadLe16(header.data() + 26), ZM_ReadingLocalName);
      std::string shown = name;
      std::replace(shown.begin(), shown.end(), '/', '\\');
      if (OnMessage) OnMessage(this, 0, ZipMessageText(ZM_Copying) + shown);
      const int64_t extra = ReadLe16(header.data() + 28);
      // Taken from the central header, because a streamed entry's local header holds no sizes.
      const int64_t data = c.entry.CompressedSize();
      if (OnProgress) OnProgress(this, NewFile, shown, 30 + static_cast<int64_t>(name.size()) + extra + data);
      // Offsets change even for volume 0: the 4-byte marker isn't copied, so an entry at offset 4
      // there moves to the front of the joined zip.
      c.new_offset = o.Position();
      written[key] = c.new_offset;
      zipio::WriteExact(o, header + name, ZM_WriteOutput);
      reader.Copy(o, extra, ZM_ReadingLocalExtra);
      reader.Copy(o, data, ZM_ReadingZippedData);
      if (c.entry.Flags() & 0x0008) {
        // A descriptor is 12 bytes, or 16 when it starts with the optional signature, so the last
        // 4 are read only once that signature is seen.
        std::string descriptor = reader.Read(12, ZM_ReadingDescriptor);
        if (ReadLe32(descriptor.data()) == zipio::kDescriptorSignature)
          descriptor += reader.Read(4, ZM_ReadingDescriptor);
        zipio::WriteExact(o, descriptor, ZM_ReadingDescriptor);
      }
    }

    const int64_t directory = o.Position();
    for (Central& c : central) {
      c.entry.SetDiskStart(0);
      c.entry.SetLocalOffset(zipio::MovedOffset(static_cast<uint64_t>(c.new_offset), 0));
      zipio::WriteExact(o, c.entry.Bytes(), ZM_WritingCentralHeader);
    }
    const int64_t directory_size = o.Position() - directory;
    // Starts as zeros, which leaves both disk numbers (at 4 and 6) at 0, as a zip in one file
    // needs.
    std::string record(zipio::kEndRecordSize, '\0');
    WriteLe32(&record[0], zipio::kEndSignature);
    // One file now: every entry is on its only disk.
    WriteLe16(&record[8], static_cast<uint16_t>(central.size()));
    WriteLe16(&record[10], static_cast<uint16_t>(central.size()));
    WriteLe32(&record[12], zipio::MovedOffset(static_cast<uint64_t>(directory_size), 0));
    WriteLe32(&record[16], zipio::MovedOffset(static_cast<uint64_t>(directory), 0));
    WriteLe16(&record[20], static_cast<uint16_t>(end.Comment.size()));
    zipio::WriteExact(o, record + end.Comment, ZM_ReadingArchiveComment);
    // Reached only after the end record is written. The joined zip gets the date of the last
    // volume.
    if (!out.Commit(date)) throw EZipKit(ZM_OutputNotCreated);
  } catch (...) {
    result = zipio::RewriteFailure([this](const EZipKit& e) { ReportException(e); },
                                   [this](int id, const std::string& extra) {
                                     ReportMessage(id, extra);
                                   });
  }
  // Sent after a failure as well, so a progress display can close either way.
  if (OnProgress) OnProgress(this, EndOfBatch, "", 0);
  unz_busy_ = was_busy;
  return result;
}

}  // namespace quarno
