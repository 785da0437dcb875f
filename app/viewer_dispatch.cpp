/*
 * Sorts a file onto one of four pages by trying its lower-cased extension against the web, picture
 * and text tables, in that order. Only an extension found in none of them leads to opening the
 * file, where a NUL among the first bytes tells binary content from text. No state is kept between
 * calls.
 */
#include "app/viewer_dispatch.hpp"

#include <array>
#include <cstring>
#include <fstream>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The count must equal the number of entries: a larger one leaves empty strings at the end, and
// those would match a file without an extension. The same holds for the tables below.
constexpr std::array<std::string_view, 19> kWeb = {
    ".dot", ".rtf", ".wri",   ".xls",  ".xlt", ".xlk", ".csv", ".wps", ".wks", ".xml",
    ".html", ".htm", ".shtml", ".shtm", ".stm", ".htt", ".asp", ".swf", ".gif"};

constexpr std::array<std::string_view, 38> kPicture = {
    ".tiff", ".tif", ".fax", ".bw",  ".rgb", ".rgba", ".sgi", ".cel", ".pic", ".tga",
    ".vst",  ".icb", ".vda", ".win", ".pcx", ".pcc",  ".scr", ".pcd", ".ppm", ".pgm",
    ".pbm",  ".cut", ".rla", ".rpf", ".bmp", ".rle",  ".dib", ".ico", ".psd", ".pdd",
    ".psp",  ".png", ".jfif", ".jpeg", ".jpg", ".jpe", ".emf", ".wmf"};

// ".inc" stands twice; the first one wins, as with any repeated entry.
constexpr std::array<std::string_view, 33> kText = {
    ".c",    ".cpp", ".h",   ".hpp", ".css",  ".dfm",   ".~dfm", ".ini", ".iwz",
    ".iss",  ".url", ".java", ".js", ".vbs",  ".pas",   ".~pas", ".dpr", ".dpk",
    ".inc",  ".pl",  ".pm",  ".cgi", ".php",  ".php3",  ".phtml", ".inc", ".bas",
    ".txt",  ".bat", ".me",  ".nfo", ".diz",  ".inf"};

constexpr std::size_t kBinaryProbe = 1000;

}  // namespace

std::span<const std::string_view> WebPageExtensions() { return kWeb; }
std::span<const std::string_view> PictureExtensions() { return kPicture; }
std::span<const std::string_view> TextExtensions() { return kText; }

int StringIndex(std::string_view text, std::span<const std::string_view> entries) {
  const std::string wanted = LowerCase(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (LowerCase(entries[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

std::string ViewExtension(std::string_view file_name) {
  return LowerCase(ExtractFileExt(file_name));
}

bool IsBinaryFile(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file " + file_name);
  char bytes[kBinaryProbe];
  in.read(bytes, sizeof bytes);
  // A file shorter than 1000 bytes makes the read fail at its end, yet gcount still tells how many
  // bytes arrived. Without the n > 1 test below, an empty file would make n - 1 wrap round to a
  // huge length.
  const std::size_t n = static_cast<std::size_t>(in.gcount());
  // A NUL as the very last byte read does not count: the scan stops there
  // either way, and the file is judged text.
  return n > 1 && std::memchr(bytes, 0, n - 1) != nullptr;
}

TViewChoice ChooseViewPage(const std::string& file_name) {
  const std::string ext = ViewExtension(file_name);
  if (StringIndex(ext, kWeb) >= 0) return {TViewPage::kWebBrowser, false};
  if (StringIndex(ext, kPicture) >= 0) return {TViewPage::kPicture, false};
  if (StringIndex(ext, kText) >= 0) return {TViewPage::kText, true};
  const bool binary = IsBinaryFile(file_name);
  // ".doc" is in no table, so it gets here: a binary one goes to the web page, a plain-text one to
  // the text page without highlighting.
  if (ext == ".doc") return {binary ? TViewPage::kWebBrowser : TViewPage::kText, false};
  return {binary ? TViewPage::kHexa : TViewPage::kText, false};
}

}  // namespace quarno
