// Which page of the view pane shows a file: by the extension tables, else by
// whether the file looks binary. Headless; the pane itself acts on the choice.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quarno {

enum class TViewPage { kWebBrowser, kPicture, kText, kHexa };

struct TViewChoice {
  TViewPage page = TViewPage::kText;
  // Only files of the text table get a highlighter picked by extension.
  bool highlight = false;
};

// The index of the first entry equal to text without regard to case, or -1.
int StringIndex(std::string_view text, std::span<const std::string_view> entries);

// The lower-cased extension of the file-name part, dot included; "" for none.
std::string ViewExtension(std::string_view file_name);

// True when one of the first n - 1 of the (up to) 1000 bytes read is NUL.
// An empty file is text. Raises EInOutError when the file cannot be opened.
bool IsBinaryFile(const std::string& file_name);

// The page for a file; reads the file only when no table names its extension.
TViewChoice ChooseViewPage(const std::string& file_name);

std::span<const std::string_view> WebPageExtensions();
std::span<const std::string_view> PictureExtensions();
std::span<const std::string_view> TextExtensions();

}  // namespace quarno
