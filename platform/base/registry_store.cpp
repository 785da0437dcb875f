/*
 * Keeps registry trees as text files, one for each root key that has a file, and shares the parsed
 * trees through a process-wide cache. A read compares the file's state with the cache, then its
 * text, and parses only when neither settles the matter; the tree handed out is const and may have
 * several holders. An update takes the file's lock, loads a tree of its own, lets the callback
 * edit it, writes it back atomically and caches it. Parser and formatter share one line format, so
 * a change to one needs its counterpart in the other.
 */
#include "platform/base/registry_store.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {
namespace {

constexpr std::string_view kSignature = "REGEDIT4";
constexpr char kHex[] = "0123456789abcdef";

// Folds A to Z only and does not depend on the locale, so bytes of UTF-8 letters are compared
// exactly.
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name as the lookups compare it: ASCII letters in lower case.
std::string FoldedName(std::string_view name) {
  // Used as the key of the lookup indexes; it must fold just as SameRegistryName compares, or the
  // two would disagree on which names are equal.
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  return folded;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameRegistryName(s.substr(0, prefix.size()), prefix);
}

// Quoted text: "\\" and "\"" stand for themselves, control bytes are "\xHH"; every
// other byte (UTF-8 or not) is written as it is.
std::string Quote(std::string_view s) {
  // The text a\b comes out as "a\\b", and a line feed as \x0a. Escaping control bytes keeps a
  // value on one line, which the line-based parser relies on.
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '"') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

// Reads a quoted text at the start of `s` (which begins with '"'); a backslash
// that starts no known escape stands for itself. Returns false when unterminated.
bool Unquote(std::string_view& s, std::string& out) {
  // On success `s` is moved past the closing quote, so the caller goes on with what follows, such
  // as the equals sign after a value name.
  out.clear();
  size_t i = 1;
  while (i < s.size()) {
    // Plain bytes up to the next quote or backslash go over at once.
    const size_t special = std::min(s.find_first_of("\"\\", i), s.size());
    out.append(s.data() + i, special - i);
    i = special;
    if (i == s.size()) break;
    const char ch = s[i];
    if (ch == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (ch == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (next == '\\' || next == '"') {
        out += next;
        i += 2;
        continue;
      }
      // Both hexadecimal digits must be there: \x0a gives one byte of value 10, while \xg1 falls
      // through and keeps its backslash.
      if (next == 'x' && i + 3 < s.size() && HexDigit(s[i + 2]) >= 0 &&
          HexDigit(s[i + 3]) >= 0) {
        out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
        i += 4;
        continue;
      }
    }
    // Reached by a backslash that starts no escape. Only that one byte is taken, so in "C:\dir"
    // the rest is read as plain text.
    out += ch;
    ++i;
  }
  return false;
}

// The bytes 01 and ab come out as "01,ab", always two digits for a byte.
std::string HexList(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    const auto c = static_cast<unsigned char>(data[i]);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool ParseHexList(std::string_view s, std::string& out) {
  out.clear();
  s = TrimSpaces(s);
  // An empty list is a value with no data, which HexList writes as nothing.
  if (s.empty()) return true;
  size_t pos = 0;
  for (;;) {
    auto comma = s.find(',', pos);
    if (comma == std::string_view::npos) comma = s.size();
    const std::string_view item = TrimSpaces(s.substr(pos, comma - pos));
    // An empty item is an error, so "01,,02" and a trailing comma are refused. One digit is
    // enough: "a" is the byte 0a.
    if (item.empty() || item.size() > 2) return false;
    int value = 0;
    for (char c : item) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out += static_cast<char>(value);
    if (comma == s.size()) return true;
    pos = comma + 1;
  }
}

std::string DwordBytes(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Missing bytes count as zero, so two bytes 02 01 give 258.
std::uint32_t DwordOf(std::string_view data) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < data.size(); ++i) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return v;
}

// One value line after its leading blanks: @=... or "name"=...
bool ParseValueLine(std::string_view s, RegistryValue& value, std::string& why) {
  // "@" stands for the value with the empty name, the form FormatKey writes for it. The caller
  // passes a line that is not empty, which front() needs.
  if (s.front() == '@') {
    value.name.clear();
    s.remove_prefix(1);
  } else if (!Unquote(s, value.name)) {
    why = "the value name has no closing quote";
    return false;
  }
  s = TrimSpaces(s);
  if (s.empty() || s.front() != '=') {
    why = "\"=\" is missing after the value name";
    return false;
  }
  s = TrimSpaces(s.substr(1));
  if (!s.empty() && s.front() == '"') {
    if (!Unquote(s, value.data)) {
      why = "the text has no closing quote";
      return false;
    }
    // Unquote has moved `s` past the closing quote, so anything but blanks left here is not part
    // of the value.
    if (!TrimSpaces(s).empty()) {
      why = "unexpected characters after the text";
      return false;
    }
    value.type = REG_SZ;
    return true;
  }
  if (StartsWithNoCase(s, "dword:")) {
    const std::string_view digits = TrimSpaces(s.substr(6));
    // Eight digits fill 32 bits exactly, so the sum below cannot overflow. "dword:ff" gives 255,
    // stored as FF 00 00 00.
    if (digits.empty() || digits.size() > 8) {
      why = "a dword needs 1 to 8 hexadecimal digits";
      return false;
    }
    std::uint32_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) {
        why = "a dword needs 1 to 8 hexadecimal digits";
        return false;
      }
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    value.type = REG_DWORD;
    value.data = DwordBytes(v);
    return true;
  }
  if (StartsWithNoCase(s, "hex")) {
    s.remove_prefix(3);
    std::uint32_t type = REG_BINARY;
    if (!s.empty() && s.front() == '(') {
      const auto close = s.find(')');
      // The position of ")" bounds the digits: 1 means "()" with no digit, and more than 9 means
      // more than the eight digits that fit in 32 bits. In "(2)" it is 2, leaving one digit.
      if (close == std::string_view::npos || close == 1 || close > 9) {
        why = "bad type number in hex(...)";
        return false;
      }
      type = 0;
      for (char c : s.substr(1, close - 1)) {
        const int d = HexDigit(c);
        if (d < 0) {
          why = "bad type number in hex(...)";
          return false;
        }
        type = type * 16 + static_cast<std::uint32_t>(d);
      }
      s.remove_prefix(close + 1);
    }
    // A plain "hex:" arrives here as ":" and what follows, just like "hex(2):" after its type was
    // cut off, so one check serves both forms.
    if (s.empty() || s.front() != ':' || !ParseHexList(s.substr(1), value.data)) {
      why = "bad hexadecimal byte list";
      return false;
    }
    value.type = type;
    return true;
  }
  why = "unknown kind of data";
  return false;
}

void FormatKey(const RegistryKeyNode& node, const std::string& path, bool is_root,
               std::string& out) {
  // The root's own line is left out when it has no values. Other keys are written even when empty,
  // as their line is the only trace of them in the file.
  if (!is_root || !node.values.empty()) {
    out += "[" + path + "]\n";
    for (const auto& v : node.values) {
      out += v.name.empty() ? "@" : Quote(v.name);
      out += '=';
      if (v.type == REG_SZ) {
        out += Quote(v.data);
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // "dword:" with eight digits and the closing zero takes 15 bytes.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", DwordOf(v.data));
        out += buffer;
      } else if (v.type == REG_BINARY) {
        out += "hex:" + HexList(v.data);
      } else {
        // Takes the remaining types, among them a REG_DWORD that is not four bytes long. The type
        // number is written in hexadecimal, as ParseValueLine reads it, so type 16 becomes
        // "hex(10):".
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer + HexList(v.data);
      }
      out += '\n';
    }
    out += '\n';
  }
  // Values come before subkeys because a value line belongs to the key line last read.
  for (const auto& sub : node.subkeys) FormatKey(*sub, path + "\\" + sub->name, false, out);
}

// The last text read of each file and its keys, for every store of the process:
// each settings object a job makes finds the keys parsed once. A read compares the
// file's text with it, which unlike times and inode numbers cannot miss a change;
// the text is read again only when the file may have changed (see Unchanged).
struct Cached {
  // Kept beside the tree parsed from it; the two must be replaced together, since Read takes equal
  // text as proof that the tree still fits.
  std::string text;
  // Null until the file has been read for the first time. Const because readers may hold it while
  // an update caches another.
  std::shared_ptr<const RegistryKeyNode> tree;
  struct stat seen {};       // the file when the text was read
  bool exists = false;
  struct timespec read_at {};  // when it was read
};

// Guards the cache map and its entries. It is not held while a file is read or a text parsed, so a
// slow file does not block readers of another.
std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, Cached>& Cache() {
  // Never destroyed, so a settings object that is used during static destruction can still reach
  // it.
  static auto* cache = new std::map<std::string, Cached>;  // lives to the very end
  return *cache;
}

// Time stamps are coarse: a file written again within a second of our read could
// keep its times. Only a file that was last changed well before we read it, and
// that is still that very file with those times, is taken as unchanged.
constexpr time_t kSettleSeconds = 2;

bool SameFileState(const struct stat& a, const struct stat& b) {
  // Replacing the file by a rename shows in the inode number, and a write that puts the old
  // modification time back shows in the change time.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool Unchanged(const Cached& cached, bool exists, const struct stat& now) {
  // The null check tells a new entry from a remembered missing file. A file missing then and now
  // is unchanged, and its empty tree is used again.
  if (!cached.tree || exists != cached.exists) return false;
  if (!exists) return true;
  if (!SameFileState(cached.seen, now)) return false;
  // Read at second 100, the limit is 98, so both stamps must be 97 or earlier. A zeroed read_at
  // makes the limit negative, which sends later reads of a present-day file to the text
  // comparison.
  const time_t settled = cached.read_at.tv_sec - kSettleSeconds;
  return now.st_mtim.tv_sec < settled && now.st_ctim.tv_sec < settled;
}

// Reads the file's text (empty when there is none) with the state it was read in.
void ReadWithState(const std::string& file, std::string& text, Cached& state) {
  // The clock is read before the file is, so read_at can be too early but not too late; too early
  // just costs another read.
  clock_gettime(CLOCK_REALTIME, &state.read_at);
  state.exists = ::stat(file.c_str(), &state.seen) == 0;
  ReadFileIfExists(file, text);
  // Changed while it was read: never taken as settled.
  struct stat after {};
  const bool still = ::stat(file.c_str(), &after) == 0;
  // The text may mix two versions of the file, or the stored state may belong to another one.
  // Zeroing read_at makes the next Read compare the text again.
  if (still != state.exists || (still && !SameFileState(after, state.seen))) state.read_at = {};
}

void Remember(const std::string& file, std::string text, std::shared_ptr<const RegistryKeyNode> tree,
              const Cached& state) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cached& cached = Cache()[file];
  // Overwrites the whole entry, text and tree included, so those two must be set after it.
  cached = state;
  cached.text = std::move(text);
  cached.tree = std::move(tree);
}

}  // namespace

// --- names and paths ----------------------------------------------------------------

bool SameRegistryName(std::string_view a, std::string_view b) {
  // Folding keeps the length, so names of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) !=
        FoldAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> SplitRegistryPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    auto end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    // Empty pieces are skipped: "\a\\b\" gives a and b, and an empty path gives no parts.
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string RegistryRootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return "??";
  }
}

// --- RegistryKeyNode ------------------------------------------------------------------

const std::size_t* RegistryKeyNode::FindSubkeyIndex(std::string_view key_name) const {
  // Rebuilt only when the list was changed around the functions that keep it.
  if (subkey_index_.size() != subkeys.size()) {
    // try_emplace keeps the first of two entries whose names differ only in case, so a lookup
    // finds the one that comes first in the list. The result points into the index and holds until
    // the index is next changed.
    subkey_index_.clear();
    for (std::size_t i = 0; i < subkeys.size(); ++i)
      subkey_index_.try_emplace(FoldedName(subkeys[i]->name), i);
  }
  const auto found = subkey_index_.find(FoldedName(key_name));
  return found == subkey_index_.end() ? nullptr : &found->second;
}

const std::size_t* RegistryKeyNode::FindValueIndex(std::string_view value_name) const {
  if (value_index_.size() != values.size()) {
    value_index_.clear();
    for (std::size_t i = 0; i < values.size(); ++i)
      value_index_.try_emplace(FoldedName(values[i].name), i);
  }
  const auto found = value_index_.find(FoldedName(value_name));
  return found == value_index_.end() ? nullptr : &found->second;
}

RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view key_name) {
  const std::size_t* at = FindSubkeyIndex(key_name);
  return at ? subkeys[*at].get() : nullptr;
}

const RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view key_name) const {
  // The other overload does not change the node list, so the cast only spares a second copy of the
  // lookup.
  return const_cast<RegistryKeyNode*>(this)->FindSubkey(key_name);
}

RegistryKeyNode& RegistryKeyNode::SubkeyOrNew(std::string_view key_name) {
  if (RegistryKeyNode* found = FindSubkey(key_name)) return *found;
  subkeys.push_back(std::make_unique<RegistryKeyNode>(std::string(key_name)));
  // FindSubkey has just brought the index up to date, so adding one entry to each keeps their
  // sizes equal, which is how FindSubkeyIndex tells that the index is valid. Nodes are held by
  // pointer, so references to them survive the growth of the list.
  subkey_index_.emplace(FoldedName(key_name), subkeys.size() - 1);
  return *subkeys.back();
}

bool RegistryKeyNode::RemoveSubkey(std::string_view key_name) {
  const std::size_t* at = FindSubkeyIndex(key_name);
  if (!at) return false;
  // The place is used before the index that holds it is cleared; in the other order `at` would
  // dangle.
  subkeys.erase(subkeys.begin() + static_cast<std::ptrdiff_t>(*at));
  subkey_index_.clear();  // the places after it moved up: found again at the next lookup
  return true;
}

// An empty path gives this node itself, which is how the root key is addressed.
const RegistryKeyNode* RegistryKeyNode::Find(const std::vector<std::string>& path) const {
  const RegistryKeyNode* node = this;
  for (const auto& part : path) {
    node = node->FindSubkey(part);
    if (!node) return nullptr;
  }
  return node;
}

RegistryKeyNode* RegistryKeyNode::Find(const std::vector<std::string>& path) {
  return const_cast<RegistryKeyNode*>(std::as_const(*this).Find(path));
}

RegistryKeyNode& RegistryKeyNode::FindOrCreate(const std::vector<std::string>& path) {
  RegistryKeyNode* node = this;
  // Parts that exist are reused and the missing ones are made on the way, so one call can add
  // several levels.
  for (const auto& part : path) node = &node->SubkeyOrNew(part);
  return *node;
}

const RegistryValue* RegistryKeyNode::FindValue(std::string_view value_name) const {
  const std::size_t* at = FindValueIndex(value_name);
  // Points into the value vector, so it holds only until a value is added or removed.
  return at ? &values[*at] : nullptr;
}

void RegistryKeyNode::SetValue(std::string_view value_name, std::uint32_t type,
                               std::string data) {
  if (const std::size_t* at = FindValueIndex(value_name)) {
    // An existing value keeps its place and the spelling of its name; type and data alone are
    // replaced.
    values[*at].type = type;
    values[*at].data = std::move(data);
    return;
  }
  values.push_back(RegistryValue{std::string(value_name), type, std::move(data)});
  value_index_.emplace(FoldedName(value_name), values.size() - 1);
}

bool RegistryKeyNode::RemoveValue(std::string_view value_name) {
  const std::size_t* at = FindValueIndex(value_name);
  if (!at) return false;
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(*at));
  // Removing the second of three values moves the third from place 2 to 1, so the stored places
  // are dropped and rebuilt at the next lookup.
  value_index_.clear();
  return true;
}

// --- text format ----------------------------------------------------------------------

bool ParseRegistryText(std::string_view text, std::string_view root_name,
                       RegistryKeyNode& root, std::string& error) {
  root = RegistryKeyNode(std::string(root_name));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Set once the REGEDIT4 line has been read; blank lines and lines starting with ";" may come
  // before it.
  bool signed_off = false;
  RegistryKeyNode* current = nullptr;
  size_t pos = 0;
  int line_no = 0;
  // Resets the tree as well, so a caller that gets false is not left with half the file's keys.
  auto fail = [&](int line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    root = RegistryKeyNode(std::string(root_name));
    return false;
  };
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Kept apart from line_no, which runs on over continuation lines, so an error names the line
    // where the value begins.
    const int first_line = ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view s = TrimSpaces(line);
    if (s.empty() || s.front() == ';') continue;
    if (!signed_off) {
      if (s != kSignature) return fail(first_line, "the file does not start with REGEDIT4");
      signed_off = true;
      continue;
    }
    if (s.front() == '[') {
      // Searched from the end, so a key name may itself hold "]": in "[HKEY_USERS\a]b]" the key is
      // a]b.
      const auto close = s.rfind(']');
      if (close == std::string_view::npos || close == 0 || close + 1 != s.size()) {
        return fail(first_line, "a key line needs a closing \"]\"");
      }
      const std::string_view path = s.substr(1, close - 1);
      std::vector<std::string> parts;
      size_t p = 0;
      while (true) {
        auto next = path.find('\\', p);
        if (next == std::string_view::npos) next = path.size();
        // Stricter than SplitRegistryPath, which skips empty parts: a doubled or trailing
        // backslash in a key line makes the file damaged.
        if (next == p) return fail(first_line, "empty key name");
        parts.emplace_back(path.substr(p, next - p));
        if (next == path.size()) break;
        p = next + 1;
      }
      if (!SameRegistryName(parts.front(), root_name)) {
        return fail(first_line, "the key is not under " + std::string(root_name));
      }
      // The root name is the first part and does not count towards the depth.
      if (static_cast<int>(parts.size()) - 1 > kMaxRegistryKeyDepth) {
        return fail(first_line, "the key is nested too deeply");
      }
      parts.erase(parts.begin());
      // The pointer stays good while later lines add keys, as nodes do not move when the lists
      // grow. A key line that appears twice goes on filling the same node.
      current = &root.FindOrCreate(parts);
      continue;
    }
    if (s.front() != '@' && s.front() != '"') return fail(first_line, "unreadable line");
    if (!current) return fail(first_line, "a value before the first key");
    // Long byte lists go on over lines that end in a backslash; a line alone is
    // read where it lies.
    std::string joined;
    if (s.back() == '\\' && pos < text.size()) joined.assign(s);
    while (!joined.empty() && joined.back() == '\\' && pos < text.size()) {
      // The backslash goes and the next line is added without its outer blanks: a line ending in
      // "hex:01,\" followed by "  02" becomes "hex:01,02".
      joined.pop_back();
      end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view more = text.substr(pos, end - pos);
      pos = end + 1;
      ++line_no;
      if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
      joined += TrimSpaces(more);
    }
    RegistryValue value;
    std::string why;
    if (!ParseValueLine(joined.empty() ? s : std::string_view(joined), value, why))
      return fail(first_line, why);
    // When a name occurs twice in a key, the later line wins.
    current->SetValue(value.name, value.type, std::move(value.data));
  }
  // An empty text, as from a missing file, passes and gives a tree without keys. Comment lines
  // alone, without the signature, do not pass.
  if (!signed_off && !TrimSpaces(text).empty()) {
    return fail(1, "the file does not start with REGEDIT4");
  }
  return true;
}

std::string FormatRegistryText(const RegistryKeyNode& root, std::string_view root_name) {
  std::string out = std::string(kSignature) + "\n\n";
  FormatKey(root, std::string(root_name), true, out);
  return out;
}

// --- RegistryStore --------------------------------------------------------------------

std::string RegistryStore::DefaultFolder() {
  // An empty setting counts as not set.
  if (const char* own = std::getenv("QUARNO_CONFIG_HOME"); own && *own) return own;
  // The XDG rules ignore a relative setting.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/quarno";
  }
  std::string home = HomeFolder();
  while (!home.empty() && home.back() == '/') home.pop_back();
  // The trailing slashes are gone by now, so a home folder of "/" gives "/.config/quarno" with a
  // single slash at the front.
  return home + "/.config/quarno";
}

RegistryStore::RegistryStore(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

bool RegistryStore::HasFile(HKEY root) {
  // For the other roots Read gives an empty tree and Update raises.
  return root == HKEY_CURRENT_USER || root == HKEY_CLASSES_ROOT;
}

std::string RegistryStore::FileOf(HKEY root) const {
  if (root == HKEY_CURRENT_USER) return folder_ + "/current_user.reg";
  if (root == HKEY_CLASSES_ROOT) return folder_ + "/classes_root.reg";
  return {};
}

// The caller must hold the file's lock, because a damaged file is moved aside here and without the
// lock that could hit a good file a writer has just put in its place. The text is handed back so
// that it can be cached with the tree.
std::shared_ptr<RegistryKeyNode> RegistryStore::LoadLocked(HKEY root, const std::string& file,
                                                           std::string& text) {
  try {
    ReadFileIfExists(file, text);
  } catch (const Exception& e) {
    throw ERegistryException("Cannot read the registry file \"" + file + "\". " + e.Message());
  }
  auto tree = std::make_shared<RegistryKeyNode>();
  std::string error;
  if (!ParseRegistryText(text, RegistryRootName(root), *tree, error)) {
    // An empty result means the file could not be moved, and the message then says so.
    const std::string aside = SetAsideDamaged(file);
    std::string message = "The registry file \"" + file + "\" is damaged (" + error + ").";
    message += aside.empty() ? " It could not be moved aside and was left as it is."
                             : " It was kept as \"" + aside + "\" and is no longer used.";
    throw ERegistryException(message);
  }
  return tree;
}

std::shared_ptr<const RegistryKeyNode> RegistryStore::Read(HKEY root) {
  const std::string file = FileOf(root);
  if (file.empty()) return std::make_shared<const RegistryKeyNode>(RegistryRootName(root));
  {
    struct stat now {};
    const bool exists = ::stat(file.c_str(), &now) == 0;
    std::lock_guard<std::mutex> lock(CacheMutex());
    const auto cached = Cache().find(file);
    if (cached != Cache().end() && Unchanged(cached->second, exists, now))
      return cached->second.tree;
  }
  std::string text;
  Cached state;
  try {
    ReadWithState(file, text, state);
  } catch (const Exception& e) {
    throw ERegistryException("Cannot read the registry file \"" + file + "\". " + e.Message());
  }
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cached& cached = Cache()[file];
    // Covers a file that was touched, or written too recently to count as settled, but holds the
    // same text: parsing is skipped and callers go on sharing one tree.
    if (cached.tree && cached.text == text) {
      // The same text: only the state it was read in is new.
      std::string kept = std::move(cached.text);
      // Text and tree are taken out first because assigning `state` empties both.
      auto tree = cached.tree;
      cached = state;
      cached.text = std::move(kept);
      cached.tree = tree;
      return tree;
    }
  }
  auto tree = std::make_shared<RegistryKeyNode>();
  std::string error;
  if (!ParseRegistryText(text, RegistryRootName(root), *tree, error)) {
    // Look again under the lock: a writer may have just replaced the file, and only
    // the file that is really damaged may be moved aside.
    try {
      FileLock lock(file + ".lock");
      // LoadLocked takes no file state, so the one from the first read may describe a file that
      // has since been replaced.
      state = Cached{};  // read under the lock: no settled state is claimed
      tree = LoadLocked(root, file, text);
    } catch (const ERegistryException&) {
      // Raised by LoadLocked with its full message, so it passes as it is; the next handler would
      // wrap it in a second one.
      throw;
    } catch (const Exception& e) {
      throw ERegistryException("Cannot read the registry file \"" + file + "\". " +
                               e.Message());
    }
  }
  // Two threads may get here with trees of their own; the later one stays in the cache, and the
  // other lives as long as its holders.
  Remember(file, std::move(text), tree, state);
  return tree;
}

void RegistryStore::Update(HKEY root, const std::function<bool(RegistryKeyNode&)>& edit) {
  const std::string file = FileOf(root);
  if (file.empty()) {
    throw ERegistryException("The registry key " + RegistryRootName(root) +
                             " is not kept on this system.");
  }
  try {
    // Comes before the lock, since the lock file lies in this folder.
    ForceFolders(folder_, 0700);
    FileLock lock(file + ".lock");
    std::string text;
    // Loaded afresh and not taken from the cache, for two reasons: another process may have
    // written the file, and the cached tree may be in use by readers while it is edited.
    std::shared_ptr<RegistryKeyNode> tree = LoadLocked(root, file, text);
    // A callback that returns false must leave the tree as it was, because the tree is cached
    // below with the text it was loaded from.
    if (edit(*tree)) {
      text = FormatRegistryText(*tree, RegistryRootName(root));
      // Written before the cache is touched, so when writing fails the edited tree is dropped and
      // reads still show what the file holds. The mode 0600 lets only the owner read and write it.
      WriteFileAtomically(file, text, 0600);
    }
    // Just written (or read) under the lock: its text is known, its state is not
    // settled yet, so the next read compares the text.
    Remember(file, std::move(text), tree, Cached{});
  } catch (const ERegistryException&) {
    // Errors from LoadLocked, and those a callback raises with this type, keep their own text
    // instead of being reported as a failed write.
    throw;
  } catch (const Exception& e) {
    throw ERegistryException("Cannot write the registry file \"" + file + "\". " + e.Message());
  }
}

}  // namespace quarno
