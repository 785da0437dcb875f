// Plain text as the drop components carry it: the standard 8-bit text format,
// and "FileContents" read as the text of one file. A text a source offers also
// goes out as one virtual file "Text scrap.txt" (virtual_file_formats.hpp).
#pragma once

#include <string>

#include "shell/data_format.hpp"

namespace quarno {

class TTextDataFormat : public TCustomDataFormat {
 public:
  explicit TTextDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TTextDataFormat") {}

  const std::string& Text() const { return text_; }
  void SetText(std::string text) {
    NotifyChanging();
    text_ = std::move(text);
  }
  void Clear() override { SetText({}); }
  bool HasData() const override { return !text_.empty(); }

 private:
  std::string text_;
};

// The standard text format (CF_TEXT).
class TTextClipboardFormat : public TCustomTextClipboardFormat {
 public:
  std::string ClassName() const override { return "TTextClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override { return ole::CF_TEXT; }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;
};

// "FileContents" holding the contents of one virtual file, as text.
class TFileContentsClipboardFormat : public TCustomTextClipboardFormat {
 public:
  std::string ClassName() const override { return "TFileContentsClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;
};

void RegisterTextFormats(TDataFormatMap& map);

}  // namespace quarno
