/*
 * Passes plain text between TTextDataFormat and the clipboard formats that carry it in Data, and
 * registers the formats that serve that type. Assign loads Data from the data format and AssignTo
 * stores it back; both recognise the type by dynamic_cast and return false for any other, changing
 * nothing.
 */
#include "shell/text_formats.hpp"

#include "platform/ole/clipboard_formats.hpp"
#include "shell/virtual_file_formats.hpp"

namespace quarno {
namespace {

bool TextFrom(TCustomDataFormat& from, std::string& data) {
  auto* text = dynamic_cast<TTextDataFormat*>(&from);
  if (text) data = text->Text();
  return text != nullptr;
}

bool TextTo(TCustomDataFormat& to, const std::string& data) {
  auto* text = dynamic_cast<TTextDataFormat*>(&to);
  // SetText calls NotifyChanging before it replaces the old text.
  if (text) text->SetText(data);
  return text != nullptr;
}

}  // namespace

bool TTextClipboardFormat::Assign(TCustomDataFormat& from) { return TextFrom(from, Data); }
bool TTextClipboardFormat::AssignTo(TCustomDataFormat& to) { return TextTo(to, Data); }

std::uint16_t TFileContentsClipboardFormat::GetClipboardFormat() {
  // The same registered name as the stream formats in virtual_file_formats.cpp use: here the
  // contents are taken as text, there as streams.
  return ole::RegisterClipboardFormat(kFileContentsFormat);
}
bool TFileContentsClipboardFormat::Assign(TCustomDataFormat& from) { return TextFrom(from, Data); }
bool TFileContentsClipboardFormat::AssignTo(TCustomDataFormat& to) { return TextTo(to, Data); }

void RegisterTextFormats(TDataFormatMap& map) {
  const unsigned both = kUsageSource | kUsageTarget;
  map.Add("TTextDataFormat", "TTextClipboardFormat", [] { return std::make_unique<TTextClipboardFormat>(); }, 0,
          kDirGet, both);
  map.Add("TTextDataFormat", "TFileContentsClipboardFormat",
          [] { return std::make_unique<TFileContentsClipboardFormat>(); }, 1, kDirGet, both);
  // The text as one virtual file, for targets that take files only; equal
  // priorities are tried newest first: wide before 8-bit.
  map.Add("TTextDataFormat", "TFileGroupDescritorClipboardFormat",
          [] { return std::make_unique<TFileGroupDescriptorClipboardFormat>(false); }, 2, kDirGet, both);
  // The true asks for the wide record, with two bytes per name unit; the mapping above uses the
  // 8-bit one.
  map.Add("TTextDataFormat", "TFileGroupDescritorWClipboardFormat",
          [] { return std::make_unique<TFileGroupDescriptorClipboardFormat>(true); }, 2, kDirGet, both);
}

}  // namespace quarno
