/*
 * Joins a stub program, a settings block and zip data into one runnable archive, and takes such a
 * file apart again. Both directions read the archive as a RawZip, write a ReplacementFile through
 * CopyZipData with the stored offsets shifted by the length of what stands in front, and finish in
 * CommitSfxOutput. Exceptions become result codes in SfxFailure. The source archive is erased only
 * after a successful commit, and the object then points at the new file. A third path writes a
 * stub with an empty archive behind it. The SFX members feed the settings block when making and
 * are refilled from it when undoing.
 */
#include "formats/zip/zip_sfx_make.hpp"

#include <sys/stat.h>

#include <memory>
#include <new>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "formats/zip/zip_sfx_stub.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/trash.hpp"

namespace quarno {


namespace {

// A 40-byte bitmap header, 16 palette entries of 4 bytes, 32 x 32 pixels at 4 bits (512 bytes) and
// a 1-bit mask (128 bytes): 40 + 64 + 512 + 128 = 744.
constexpr size_t kIconImageSize = 744;
constexpr size_t kIconFileSize = 766;  // 6-byte header, one 16-byte entry, the image
constexpr size_t kIconImageOffset = 22;
// The largest BuildSfxSettingsBlock result: 8 header bytes and four texts of 255 bytes, each
// behind a length byte, so 8 + 4 * 256 = 1032, already a multiple of 4.
constexpr int64_t kLongestSfxBlock = 1032;

// Bounds-checked reads of a program's bytes.
struct Bytes {
  const std::string& data;
  // The offset is tested first so that the subtraction cannot wrap; adding offset and count could
  // overflow on values taken from a file.
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= data.size() && count <= data.size() - offset;
  }
  // Neither this nor U32 checks anything itself: call Has for the range first.
  uint16_t U16(uint64_t offset) const { return ReadLe16(data.data() + offset); }
  uint32_t U32(uint64_t offset) const { return ReadLe32(data.data() + offset); }
};

// The entry of a resource directory (at `dir`, inside the section) with numeric id
// `id`, or the first entry when `id` is negative; named entries are skipped.
// Returns the entries' OffsetToData values that match, in order.
std::vector<uint32_t> ResourceEntries(const Bytes& b, uint64_t section, uint64_t section_size,
                                      uint64_t dir, int64_t id) {
  std::vector<uint32_t> found;
  // The 16-byte directory header ends with two counts, named entries at 12 and numeric ones at 14;
  // the 8-byte entries follow it.
  if (dir > section_size || section_size - dir < 16 || !b.Has(section + dir, 16)) return found;
  const uint64_t named = b.U16(section + dir + 12);
  const uint64_t ids = b.U16(section + dir + 14);
  for (uint64_t i = 0; i < named + ids; ++i) {
    const uint64_t entry = dir + 16 + 8 * i;
    // A count larger than the section can hold ends the walk here, and the entries found so far
    // are still returned.
    if (entry + 8 > section_size || !b.Has(section + entry, 8)) break;
    const uint32_t name = b.U32(section + entry);
    if (name & 0x80000000u) continue;  // a named entry
    if (id >= 0 && name != static_cast<uint32_t>(id)) continue;
    found.push_back(b.U32(section + entry + 4));
  }
  return found;
}

}  // namespace

// Walks from the "MZ" header to the PE header, the section table and then three resource levels
// (type, name, language), and returns the first data entry of the right size. A damaged header
// gives -1, while an unsuitable resource entry is just passed over.
int64_t FindSfxIconSlot(const std::string& program) {
  const Bytes b{program};
  if (!b.Has(0, 64) || program[0] != 'M' || program[1] != 'Z') return -1;
  const uint64_t pe = b.U32(60);
  if (!b.Has(pe, 24) || program.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return -1;
  const uint64_t sections = b.U16(pe + 6);
  const uint64_t optional_size = b.U16(pe + 20);
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, whose size varies.
  const uint64_t table = pe + 24 + optional_size;
  for (uint64_t s = 0; s < sections; ++s) {
    const uint64_t header = table + 40 * s;
    if (!b.Has(header, 40)) return -1;
    // Section names fill 8 bytes padded with zeros, so the literal needs its explicit length;
    // without it the string would stop at the first zero.
    if (program.compare(header, 8, std::string(".rsrc\0\0\0", 8)) != 0) continue;
    const uint64_t address = b.U32(header + 12);
    const uint64_t raw_size = b.U32(header + 16);
    const uint64_t raw = b.U32(header + 20);
    if (!b.Has(raw, raw_size)) return -1;
    for (uint32_t type : ResourceEntries(b, raw, raw_size, 0, 3)) {
      // The high bit marks an offset to a further directory, counted from the start of the
      // section; the low 31 bits are that offset. The type and name levels need it set, the
      // language level needs it clear.
      if (!(type & 0x80000000u)) continue;
      for (uint32_t name : ResourceEntries(b, raw, raw_size, type & 0x7FFFFFFFu, 1)) {
        if (!(name & 0x80000000u)) continue;
        for (uint32_t language : ResourceEntries(b, raw, raw_size, name & 0x7FFFFFFFu, -1)) {
          if (language & 0x80000000u) continue;  // a leaf is a data entry
          if (language > raw_size || raw_size - language < 16) continue;
          const uint64_t rva = b.U32(raw + language);
          const uint64_t size = b.U32(raw + language + 4);
          if (size != kIconImageSize || rva < address) continue;
          // The data entry holds a memory address, not a file position. With the section at
          // address 0x4000 and raw data at 0x2600, an image at 0x4130 lies at file offset 0x2730.
          const uint64_t offset = rva - address + raw;
          if (!b.Has(offset, kIconImageSize)) continue;
          return static_cast<int64_t>(offset);
        }
      }
    }
    return -1;
  }
  return -1;
}

// Overwrites 744 bytes with 744 others, so the program keeps its length and none of its internal
// offsets move. On a non-zero result the program is unchanged.
int PlaceSfxIcon(std::string& program, const std::string& icon_file) {
  // The size test comes first and makes the three header reads valid: reserved 0, type 1 (icon),
  // one image.
  if (icon_file.size() != kIconFileSize || ReadLe16(icon_file.data()) != 0 ||
      ReadLe16(icon_file.data() + 2) != 1 || ReadLe16(icon_file.data() + 4) != 1)
    return sfxIconNotSingle;
  const int64_t slot = FindSfxIconSlot(program);
  if (slot < 0) return sfxNoIconSlot;
  program.replace(static_cast<size_t>(slot), kIconImageSize,
                  icon_file.substr(kIconImageOffset, kIconImageSize));
  return 0;
}

// Rebuilds the 22 bytes of icon file header that the program does not store in this form and puts
// the slot's image behind them, so the result passes the checks of PlaceSfxIcon. Without a slot,
// icon_file is left alone.
bool ExtractSfxIcon(const std::string& program, std::string& icon_file) {
  const int64_t slot = FindSfxIconSlot(program);
  if (slot < 0) return false;
  std::string icon;
  WriteLe16(&(icon = std::string(6, '\0'))[0], 0);
  WriteLe16(&icon[2], 1);
  WriteLe16(&icon[4], 1);
  std::string entry(16, '\0');
  entry[0] = 32;  // width
  entry[1] = 32;  // height
  entry[2] = 16;  // colours
  WriteLe16(&entry[4], 1);  // planes
  WriteLe16(&entry[6], 4);  // bits per pixel
  WriteLe32(&entry[8], kIconImageSize);
  WriteLe32(&entry[12], kIconImageOffset);
  icon_file = icon + entry + program.substr(static_cast<size_t>(slot), kIconImageSize);
  return true;
}

// ---- the stub and its settings block -----------------------------------------------------

uint8_t TZipKit::SfxOptionBits() const {
  // ApplySfxSettings is the reverse of this mapping, so a bit changed here must change there too.
  // Bit 0x20 is inverted: it is set when the size check is off. With neither 0x08 nor 0x10 set,
  // the mode reads back as OvrConfirm.
  uint8_t bits = 0;
  if (SFXOptions.test(SFXAskCmdLine)) bits |= 0x01;
  if (SFXOptions.test(SFXAskFiles)) bits |= 0x02;
  if (SFXOptions.test(SFXHideOverWriteBox)) bits |= 0x04;
  if (SFXOverWriteMode == OvrAlways) bits |= 0x08;
  if (SFXOverWriteMode == OvrNever) bits |= 0x10;
  if (!SFXOptions.test(SFXCheckSize)) bits |= 0x20;
  if (SFXOptions.test(SFXAutoRun)) bits |= 0x40;
  if (SFXOptions.test(SFXNoSuccessMsg)) bits |= 0x80;
  return bits;
}

std::string TZipKit::FindSfxStub() {
  // The program's folder, the data folder and DLLDirectory; never the current one.
  std::vector<std::string> folders = {ProgramFolder(), WindowsFolder(), dll_directory_};
  // The candidate list is built once, before the loop starts to overwrite SFXPath, so the changes
  // to SFXPath do not affect the search. On success SFXPath names the stub in use.
  for (const std::string& candidate : SfxStubCandidates(SFXPath, folders)) {
    SFXPath = candidate;
    if (FileExists(candidate)) return candidate;
  }
  ReportMessage(ZM_SfxStubNotFound);
  return {};
}

bool TZipKit::SfxTextsFit() {
  SfxSettings settings{SfxOptionBits(), SFXCaption, SFXDefaultDir, SFXCommandLine, SFXMessage};
  for (const std::string* text : {&SFXCaption, &SFXDefaultDir, &SFXCommandLine, &SFXMessage}) {
    // Each text is stored behind a single length byte. A text of 300 bytes would record 300 & 0xFF
    // = 44 and the block could not be read back, so this check has to run before
    // BuildSfxSettingsBlock.
    if (text->size() > 255) {
      ReportMessage(ZM_SfxTextTooLong,
                    "\r\nSFXCaption + SFXDefaultDir + SFXCommandLine + SFXMessage = " +
                        IntToStr(SfxSettingsBlockSize(settings) + 1));
      return false;
    }
  }
  return true;
}

// Writes stub, settings block and an end record straight to zip_file_name_, without a temporary
// file; a failed write therefore deletes the partial output.
int TZipKit::WriteNewArchiveSfx() {
  if (!SfxTextsFit()) return sfxOutputNotCreated;
  SfxSettings settings{SfxOptionBits(), SFXCaption, SFXDefaultDir, SFXCommandLine,
                       SFXMessage};
  const std::string stub = FindSfxStub();
  if (stub.empty()) return sfxStubNotOpened;
  std::unique_ptr<TFileStream> in;
  try {
    in = std::make_unique<TFileStream>(stub, fmOpenRead | fmShareDenyWrite);
  } catch (const EStreamError&) {
    return sfxStubNotOpened;
  }
  std::unique_ptr<TFileStream> out;
  try {
    out = std::make_unique<TFileStream>(zip_file_name_, fmCreate);
  } catch (const EStreamError&) {
    return sfxOutputNotCreated;
  }
  try {
    const int64_t stub_size = out->CopyFrom(*in, 0);
    const std::string block = BuildSfxSettingsBlock(settings);
    out->WriteBytes(block);
    // An empty end record whose directory starts right behind the block.
    std::string end(zipio::kEndRecordSize, '\0');
    // The zeros left in the record mean no entries, a directory size of 0 and no comment. Only the
    // directory offset at byte 16 is filled: a stub of 50000 bytes and a block of 40 give 50040.
    WriteLe32(&end[0], zipio::kEndSignature);
    WriteLe32(&end[16], zipio::MovedOffset(0, stub_size + static_cast<int64_t>(block.size())));
    out->WriteBytes(end);
  } catch (const Exception&) {
    // The stream is closed before its file is deleted.
    out.reset();
    DeleteFile(zip_file_name_);
    return sfxWriteFailed;
  }
  // Closes the file before its mode is set. The mask can only be read by setting it, hence the two
  // umask calls; a mask of 022 gives mode 0755.
  out.reset();
  // A self-extractor is a program: runnable as one made from an existing zip is
  // (the add that follows keeps the mode it finds).
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ::chmod(zip_file_name_.c_str(), 0777 & ~mask);
  return 0;
}

// ---- making -------------------------------------------------------------------------------

void TZipKit::KeepReplacedOutput(const std::string& out_name) {
  // Only just before the finished output takes its place, so that a failed make
  // leaves it where it was. When the trash cannot take it, the output replaces it
  // as with htdFinal.
  if (HowToDelete == htdAllowUndo && FileExists(out_name)) MoveToTrash(out_name);
}

namespace {

// Copies the zip data behind what is already in `out`, with every stored offset
// moved by `shift` (negative when a stub is taken away); `from` is where the zip
// data start in `in`. A directory whose stored offsets were already wrong is copied
// as it stands.
void CopyZipData(TStream& in, const zipio::RawZip& raw, int64_t from, int64_t shift,
                 TStream& out) {
  const ZipDirectory& dir = raw.Directory;
  // Shifting offsets that are already wrong would not mend them, so everything from `from` to the
  // end of the file is copied without rewriting.
  if (dir.StructureWarning) {
    zipio::SeekTo(in, from, ZM_SeekInput);
    zipio::CopyBytes(in, out, in.Size() - from, ZM_ReadingZippedData, ZM_WriteOutput);
    return;
  }
  // Reading the directory has moved the stream, so the position is set again. This copies the
  // local entries, up to the central directory.
  zipio::SeekTo(in, from, ZM_SeekInput);
  zipio::CopyBytes(in, out, dir.CentralDirPosition - from, ZM_ReadingZippedData,
                   ZM_WriteOutput);
  // A copy of each entry, because `raw` is const and the offset is changed. A local offset of 0
  // becomes 50040 with shift 50040, and returns to 0 with shift -50040.
  for (zipio::RawCentralEntry e : raw.Central) {
    e.SetLocalOffset(zipio::MovedOffset(e.LocalOffset(), shift));
    zipio::WriteExact(out, e.Header, ZM_WritingCentralHeader);
    zipio::WriteExact(out, e.Name + e.Extra + e.Comment, ZM_CopyingCentralName);
  }
  // The central headers came from memory, so the input still stands at the directory's start and
  // has to be moved to the end record.
  zipio::SeekTo(in, dir.End.RecordPosition, ZM_SkippingEndRecord);
  std::string end = zipio::ReadExact(in, zipio::kEndRecordSize, ZM_SkippingEndRecord);
  WriteLe32(&end[16], zipio::MovedOffset(dir.End.Record.CentralDirOffset, shift));
  zipio::WriteExact(out, end, ZM_WritingEndRecord);
  // Reading the fixed 22 bytes left the input at the archive comment, which is copied as it is.
  zipio::CopyBytes(in, out, dir.End.Record.CommentLength, ZM_CopyingArchiveComment,
                   ZM_CopyingArchiveComment);
}

}  // namespace

int TZipKit::CommitSfxOutput(zipio::ReplacementFile& out, int64_t expected_size,
                             const std::string& out_name, unsigned mode) {
  // Every failure says why: a caller sees only the number otherwise.
  if (out.Stream().Size() != expected_size) {
    ReportMessage(ZM_WriteOutput);
    return sfxSizeCheckFailed;
  }
  KeepReplacedOutput(out_name);
  if (!out.Commit(-1, mode)) {
    ReportMessage(ZM_OutputNotCreated);
    return sfxOutputNotCreated;
  }
  return 0;
}

// Rethrows the exception being handled to sort it by type, so it may be called only from inside a
// catch block; elsewhere the bare throw would end the program. Something that is not a
// std::exception passes through to the caller.
int TZipKit::SfxFailure() {
  try {
    throw;
  } catch (const EZipKit& e) {
    ReportException(e);
    return e.Id() == ZM_TempNotCreated || e.Id() == ZM_OutputNotCreated ? sfxOutputNotCreated
                                                                        : sfxWriteFailed;
  } catch (const std::bad_alloc&) {
    ReportMessage(ZM_OutOfMemory);
    return sfxWriteFailed;
  } catch (const std::exception& e) {
    ReportMessage(ZM_SpanUnknownError, e.what());
    return sfxWriteFailed;
  }
}

// Checks the name, the texts and the stub before it opens the archive, then writes stub, block and
// shifted zip data to a new .exe. The .zip is erased last, so a failure on the way leaves it in
// place.
int TZipKit::MakeSfx() {
  listed_.reset();  // the archive is about to change
  if (zip_file_name_.empty() || !FileExists(zip_file_name_)) {
    ReportMessage(ZM_NoZipSpecified);
    return sfxOutputNotCreated;
  }
  if (!SfxTextsFit()) return sfxOutputNotCreated;
  const std::string stub_name = FindSfxStub();
  if (stub_name.empty()) return sfxStubNotOpened;
  // The output name differs from the input only in its extension. Insisting on .zip, in any letter
  // case, keeps the two names distinct, so the EraseFile at the end cannot hit the new file.
  if (UpperCase(ExtractFileExt(zip_file_name_)) != ".ZIP") {
    ReportMessage(ZM_SfxInputNotZip);
    return sfxOutputNotCreated;
  }
  const std::string zip_name = zip_file_name_;
  const std::string out_name = ChangeFileExt(zip_name, ".exe");

  // The stub is held in memory so that its icon can be replaced before anything is written.
  std::string stub;
  try {
    TMemoryStream stub_bytes;
    stub_bytes.LoadFromFile(stub_name);
    stub.assign(stub_bytes.Memory(), static_cast<size_t>(stub_bytes.Size()));
  } catch (const Exception&) {
    return sfxStubNotOpened;
  }
  // An empty SFXIcon leaves the stub's own icon in place.
  if (!SFXIcon.empty()) {
    const int placed = PlaceSfxIcon(stub, SFXIcon);
    if (placed != 0) return placed;
  }
  const std::string block = BuildSfxSettingsBlock(
      {SfxOptionBits(), SFXCaption, SFXDefaultDir, SFXCommandLine, SFXMessage});
  // Everything in front of the zip data: a stub of 60000 bytes and a block of 24 move each stored
  // offset by 60024.
  const int64_t shift = static_cast<int64_t>(stub.size() + block.size());

  int result = 0;
  try {
    // Declared inside the try block so that the input is closed before EraseFile removes it below.
    std::unique_ptr<TFileStream> in;
    try {
      in = std::make_unique<TFileStream>(zip_name, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      // Changed into an EZipKit so that the outer catch reports it by number through SfxFailure.
      throw EZipKit(ZM_InputMissing);
    }
    // Reading comes before the ReplacementFile is created, so an archive that is refused here
    // leaves no temporary file behind.
    const zipio::RawZip raw = zipio::ReadRawZip(*in);
    zipio::ReplacementFile out(out_name);
    zipio::WriteExact(out.Stream(), stub, ZM_WriteOutput);
    zipio::WriteExact(out.Stream(), block, ZM_WriteOutput);
    CopyZipData(*in, raw, 0, shift, out.Stream());
    result = CommitSfxOutput(out, shift + in->Size(), out_name, 0777);  // a program: executable
  } catch (...) {
    result = SfxFailure();
  }
  if (result != 0) return result;
  EraseFile(zip_name);
  SetZipFileName(out_name);
  return 0;
}

// ---- undoing ---------------------------------------------------------------------------------

void TZipKit::ApplySfxSettings(const SfxSettings& settings, bool is_mpu) {
  const uint8_t bits = settings.OptionBits;
  // Options and overwrite mode are cleared first, so nothing from earlier settings survives. For
  // example 0x29 gives SFXAskCmdLine, OvrAlways and no SFXCheckSize.
  SFXOptions.reset();
  SFXOverWriteMode = OvrConfirm;
  if (bits & 0x01) SFXOptions.set(SFXAskCmdLine);
  if (bits & 0x02) SFXOptions.set(SFXAskFiles);
  if (bits & 0x04) SFXOptions.set(SFXHideOverWriteBox);
  if (bits & 0x08) SFXOverWriteMode = OvrAlways;
  // Tested after 0x08, so OvrNever wins when a block has both bits set.
  if (bits & 0x10) SFXOverWriteMode = OvrNever;
  if (!(bits & 0x20)) SFXOptions.set(SFXCheckSize);
  if (bits & 0x40) SFXOptions.set(SFXAutoRun);
  SFXCaption = settings.Caption;
  SFXDefaultDir = settings.DefaultDir;
  SFXCommandLine = settings.CommandLine;
  // An "MPU" block has only three texts. SFXMessage then keeps its present value and
  // SFXNoSuccessMsg stays cleared.
  if (!is_mpu) {
    SFXMessage = settings.Message;
    if (bits & 0x80) SFXOptions.set(SFXNoSuccessMsg);
  }
}

int TZipKit::SfxToZip() {
  listed_.reset();  // the archive is about to change
  if (zip_file_name_.empty() || !FileExists(zip_file_name_)) {
    ReportMessage(ZM_SfxNoExe);
    return sfxStubNotOpened;
  }
  if (UpperCase(ExtractFileExt(zip_file_name_)) != ".EXE") {
    ReportMessage(ZM_SfxInputNotExe);
    return sfxStubNotOpened;
  }
  const std::string exe_name = zip_file_name_;
  const std::string out_name = ChangeFileExt(exe_name, ".zip");

  int result = 0;
  try {
    std::unique_ptr<TFileStream> in;
    try {
      in = std::make_unique<TFileStream>(exe_name, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      throw EZipKit(ZM_InputMissing);
    }
    const zipio::RawZip raw = zipio::ReadRawZip(*in);
    const int64_t sfx_offset = raw.Directory.SfxOffset;
    // Without a stub in front there is nothing to take away; this returns before an output file is
    // created.
    if (sfx_offset <= 0) {
      ReportMessage(ZM_SfxTypeUnknown);
      return sfxStubNotOpened;
    }
    zipio::ReplacementFile out(out_name);

    // The settings block stands right in front of the zip data.
    const int64_t window_size = std::min(sfx_offset, kLongestSfxBlock);
    zipio::SeekTo(*in, sfx_offset - window_size, ZM_SeekInput);
    const std::string window = zipio::ReadExact(*in, window_size, ZM_CopyingSfxHeader);
    SfxSettings settings;
    bool is_mpu = false;
    // A stub without a recognisable block is still undone; the SFX members then stay as they were.
    if (FindSfxSettingsBlock(window, settings, is_mpu)) {
      zipio::SeekTo(*in, 0, ZM_SeekInput);
      const std::string program = zipio::ReadExact(*in, sfx_offset, ZM_CopyingSfxHeader);
      std::string icon;
      if (ExtractSfxIcon(program, icon)) SFXIcon = icon;
      ApplySfxSettings(settings, is_mpu);
    }

    // Drops the first sfx_offset bytes, stub and block together, and moves the stored offsets back
    // by the same amount.
    CopyZipData(*in, raw, sfx_offset, -sfx_offset, out.Stream());
    result = CommitSfxOutput(out, in->Size() - sfx_offset, out_name, 0666);
  } catch (...) {
    result = SfxFailure();
  }
  if (result != 0) return result;
  EraseFile(exe_name);
  SetZipFileName(out_name);
  return 0;
}

}  // namespace quarno
