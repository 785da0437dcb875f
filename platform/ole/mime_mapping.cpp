/*
 * Translates between clipboard formats and MIME type names, and between lists of paths and the
 * texts or blocks that carry them. The copied-files text is built from and read through the
 * uri-list functions, so the escaping rules live in one place. Paths are treated as raw bytes
 * throughout, except that wide names in a file-drop block are turned into UTF-8. The readers check
 * their input, as it may be malformed.
 */
#include "platform/ole/mime_mapping.hpp"

#include <cstring>

#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/file_name_map.hpp"

namespace quarno::ole {
namespace {

constexpr const char* kRegisteredPrefix = "application/x-quarno-cf;name=";

std::uint32_t Read32(const std::uint8_t* p) {
  // The cast matters for the top byte alone: from 0x80 up it would otherwise be shifted into the
  // sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string MimeTypeOfFormat(std::uint16_t format) {
  if (format == CF_HDROP) return kUriListMime;
  if (format == CF_TEXT) return kTextMime;
  std::string name = GetClipboardFormatName(format);
  if (name.empty()) return {};
  if (name == kPreferredDropEffect) return kCopiedFilesMime;
  return kRegisteredPrefix + name;
}

// Undoes MimeTypeOfFormat, and also accepts the charset form of plain text. A name not met before
// goes to RegisterClipboardFormat instead of giving 0.
std::uint16_t FormatOfMimeType(const std::string& mime) {
  if (mime == kUriListMime) return CF_HDROP;
  if (mime == kTextMime || mime == "text/plain;charset=utf-8") return CF_TEXT;
  if (mime == kCopiedFilesMime) return RegisterClipboardFormat(kPreferredDropEffect);
  // The size test turns away a bare prefix with no name after it.
  if (mime.rfind(kRegisteredPrefix, 0) == 0 && mime.size() > std::strlen(kRegisteredPrefix)) {
    return RegisterClipboardFormat(mime.substr(std::strlen(kRegisteredPrefix)));
  }
  return 0;
}

std::string UriListFromPaths(const std::vector<std::string>& paths) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const std::string& path : paths) {
    out += "file://";
    for (unsigned char c : path) {
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   std::strchr("/-_.~", c) != nullptr;
      // strchr also matches the string's own terminator, so a zero byte would pass as plain
      // without the second test.
      if (plain && c != 0) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> PathsFromUriList(const std::string& text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (line.rfind("file:///", 0) == 0) rest = line.substr(7);
    else if (line.rfind("file://localhost/", 0) == 0) rest = line.substr(16);
    else continue;
    std::string path;
    bool ok = true;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\0') {
        ok = false;  // a NUL cannot be in a path, written out or not
      } else if (rest[i] != '%') {
        path += rest[i];
      } else if (i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
        char c = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        if (c == '\0') ok = false;  // a NUL cannot be in a path
        path += c;
        i += 2;
      } else {
        // A broken escape such as "%2" or "%zz" drops the whole line, so no altered path is handed
        // on.
        ok = false;
      }
    }
    if (ok && !path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string CopiedFilesText(std::uint32_t effect, const std::vector<std::string>& paths) {
  std::string text = (effect & DROPEFFECT_MOVE) ? "cut" : "copy";
  std::string list = UriListFromPaths(paths);
  for (size_t at = 0; at < list.size();) {
    // The search always succeeds and never stops inside a path, because every entry ends in "\r\n"
    // and those bytes are percent-encoded within paths.
    size_t end = list.find("\r\n", at);
    text += "\n" + list.substr(at, end - at);
    at = end + 2;
  }
  return text;
}

// On false, `effect` and `paths` keep their old values. The word alone, with no lines after it, is
// accepted and gives an empty list.
bool ParseCopiedFilesText(const std::string& text, std::uint32_t& effect, std::vector<std::string>& paths) {
  size_t end = text.find('\n');
  std::string word = text.substr(0, end);
  if (!word.empty() && word.back() == '\r') word.pop_back();
  if (word != "copy" && word != "cut") return false;
  effect = word == "cut" ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  paths = end == std::string::npos ? std::vector<std::string>() : PathsFromUriList(text.substr(end + 1));
  return true;
}

GlobalMemory MakeFileDropBlock(const std::vector<std::string>& paths) {
  // The zeros left at bytes 16 to 19 tell ParseFileDropBlock the names are 8-bit. For "/a" the
  // block is 20 + 3 + 1 = 24 bytes.
  GlobalMemory block(20, 0);
  block[0] = 20;
  for (const std::string& path : paths) {
    block.insert(block.end(), path.begin(), path.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

bool ParseFileDropBlock(const std::uint8_t* block, std::size_t size, std::vector<std::string>& paths) {
  paths.clear();
  if (!block || size < 20) return false;
  std::uint32_t offset = Read32(block);
  bool wide = Read32(block + 16) != 0;
  // From here on `at` never passes `size`, which keeps `size - at` from wrapping below.
  if (offset < 20 || offset >= size) return false;
  // Names gather here first, so a block that fails halfway leaves `paths` empty.
  std::vector<std::string> found;
  std::size_t at = offset;
  for (;;) {
    std::string name;
    if (wide) {
      // UTF-16 little-endian names, each ended by a zero unit.
      for (;;) {
        if (size - at < 2) return false;
        char32_t unit = block[at] | (block[at + 1] << 8);
        at += 2;
        if (unit == 0) break;
        // A high surrogate joins the next unit only if that is a low one; otherwise the next unit
        // stays unread for the following pass, and the lone surrogate is written as three bytes.
        if (unit >= 0xD800 && unit < 0xDC00 && size - at >= 2) {
          char32_t low = block[at] | (block[at + 1] << 8);
          if (low >= 0xDC00 && low < 0xE000) {
            at += 2;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
        }
        AppendUtf8(name, unit);
      }
    } else {
      const void* end = std::memchr(block + at, 0, size - at);
      if (!end) return false;
      std::size_t length = static_cast<const std::uint8_t*>(end) - (block + at);
      name.assign(reinterpret_cast<const char*>(block + at), length);
      at += length + 1;
    }
    if (name.empty()) break;  // the closing empty name
    found.push_back(std::move(name));
    if (at >= size) return false;  // no closing terminator
  }
  paths = std::move(found);
  return true;
}

}  // namespace quarno::ole
