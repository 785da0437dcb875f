/*
 * Reads and edits INI text while keeping each line as it was written, so comments, blank lines and
 * damaged lines survive an edit. IniDocument holds the parsed lines in file order and finds
 * entries by scanning them. TIniFileBase turns the calls of the class library into lookups after
 * Refresh and edits passed to Change, and the two file classes differ in what those do. TIniFile
 * rereads the file for each lookup and writes each effective edit at once under a lock.
 * TMemIniFile reads once, edits in memory and writes in UpdateFile.
 */
#include "platform/base/ini_file.hpp"

#include <unistd.h>

#include <algorithm>

#include "platform/base/exceptions.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"

namespace quarno {
namespace {

// Names match without regard to ASCII case only: folding the upper half of the
// code page would make different UTF-8 names (whose trailing bytes differ only in
// what the code page sees as case) look equal.
bool SameName(std::string_view a, std::string_view b) {
  // No name is trimmed here, so both sides must come trimmed.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would count
// as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool HasLineBreakOrNul(std::string_view s) {
  // The length is given because a plain literal would end at its NUL, and NUL would then not be
  // searched for.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A value read back loses its outer blanks and one pair of matching quotes, so a
// value that has outer blanks is written inside double quotes to come back whole.
std::string EncodeValue(std::string_view value) {
  // A value of " x" is written as "\" x\"", and DecodeValue takes the quotes off again. An empty
  // value needs none.
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) {
    return "\"" + std::string(value) + "\"";
  }
  return std::string(value);
}

// Takes off one pair only, and only when both ends hold the same quote. The size check keeps a
// lone quote from being counted as both ends of a pair.
std::string DecodeValue(std::string_view trimmed) {
  if (trimmed.size() >= 2 && trimmed.front() == trimmed.back() &&
      (trimmed.front() == '"' || trimmed.front() == '\'')) {
    return std::string(trimmed.substr(1, trimmed.size() - 2));
  }
  return std::string(trimmed);
}

// A bare name such as "app.ini" belongs in the Windows folder, while "./app.ini" is used as given,
// relative to the current folder. An empty name stays empty. The two parts are joined without a
// separator, so WindowsFolder() has to end with one.
std::string ResolveIniPath(const std::string& file_name, bool& in_windows_folder) {
  in_windows_folder = !file_name.empty() && file_name.find('/') == std::string::npos;
  if (!in_windows_folder) return file_name;
  return WindowsFolder() + file_name;
}

// "a.ini" gives ".", "/a.ini" gives "/", and "/x/a.ini" gives "/x".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void FillStrings(TStrings& strings, const std::vector<std::string>& items) {
  strings.Clear();
  for (const auto& item : items) strings.Add(item);
}

}  // namespace

// --- IniDocument -------------------------------------------------------------------

IniDocument::Line IniDocument::ParseLine(std::string raw, bool in_section) {
  Line line;
  line.raw = std::move(raw);
  std::string_view text = line.raw;
  // A byte-order mark only ever stands on the first line; it is not part of a name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string t = Trim(text);
  if (t.empty()) {
    line.kind = Kind::kBlank;
  } else if (t[0] == ';') {
    line.kind = Kind::kComment;
  } else if (t[0] == '[') {
    // The last bracket closes the name, so "[a]b]" is the section "a]b". Text after that bracket
    // is not part of the name but stays in raw.
    const auto close = t.rfind(']');
    if (close == std::string::npos || close == 0) {
      line.kind = Kind::kDamaged;
    } else {
      line.kind = Kind::kSection;
      line.name = Trim(std::string_view(t).substr(1, close - 1));
    }
  } else {
    // Only the first '=' divides the line: "a=b=c" is the key "a" with the value "b=c".
    const auto eq = t.find('=');
    std::string key = eq == std::string::npos ? std::string() : Trim(t.substr(0, eq));
    // A line without '=', with nothing before it, or ahead of the first section header cannot be
    // looked up. It is kept as damaged, so it is still written back.
    if (!in_section || key.empty()) {
      line.kind = Kind::kDamaged;
    } else {
      line.kind = Kind::kEntry;
      line.name = std::move(key);
      line.value = DecodeValue(Trim(std::string_view(t).substr(eq + 1)));
    }
  }
  return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // The first line break decides for the whole document, and Text() ends every line with it.
  const auto first_lf = text.find('\n');
  if (first_lf != std::string_view::npos && first_lf > 0 && text[first_lf - 1] == '\r') {
    doc.line_break_ = "\r\n";
  }
  bool in_section = false;
  size_t pos = 0;
  // Text that ends in a line break gives no extra empty line, because pos then equals the size.
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // Only a file that breaks its lines with CR LF loses the CR here: in any other
    // file a CR is part of the line and is written back with it.
    if (doc.line_break_ == "\r\n" && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line = ParseLine(std::string(raw), in_section);
    if (line.kind == Kind::kSection) in_section = true;
    doc.lines_.push_back(std::move(line));
    pos = end + 1;
  }
  return doc;
}

// Each line gets a break, the last one too, so text that ended without one gains it when written.
std::string IniDocument::Text() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line.raw;
    out += line_break_;
  }
  return out;
}

// Gives for each line the index of the section header above it; a header owns itself, and lines
// ahead of the first header get -1. The indices hold only until lines are inserted or removed
// above them.
std::vector<int> IniDocument::OwningHeaders() const {
  std::vector<int> owners(lines_.size(), -1);
  int current = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection) current = static_cast<int>(i);
    owners[i] = current;
  }
  return owners;
}

bool IniDocument::Read(std::string_view section, std::string_view key,
                       std::string& value) const {
  const std::string s = Trim(section), k = Trim(key);
  const auto owners = OwningHeaders();
  // The first match in file order wins. Sections that repeat a name act as one: with "x=1" under
  // the first [A] and "x=2" under a second, the answer is 1.
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kEntry || owners[i] < 0) continue;
    if (SameName(lines_[owners[i]].name, s) && SameName(lines_[i].name, k)) {
      value = lines_[i].value;
      return true;
    }
  }
  return false;
}

// Replaces the entry that Read would find, else adds one to the first section of that name, else
// adds a new section at the end. Only the first of several equal keys changes, which is enough for
// Read to return the new value.
void IniDocument::Write(std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string s = Trim(section), k = Trim(key);
  const auto owners = OwningHeaders();
  int first_header = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && first_header < 0 && SameName(lines_[i].name, s)) {
      first_header = static_cast<int>(i);
    }
    if (lines_[i].kind != Kind::kEntry || owners[i] < 0) continue;
    if (SameName(lines_[owners[i]].name, s) && SameName(lines_[i].name, k)) {
      // The key keeps the spelling it already has; the value is kept as a later
      // read of the file will see it.
      lines_[i] = ParseLine(lines_[i].name + "=" + EncodeValue(value), true);
      return;
    }
  }
  // Parsed from its own text, so that the value held in memory is the one a later read of the file
  // gives.
  Line entry = ParseLine(k + "=" + EncodeValue(value), true);
  if (first_header >= 0) {
    // After the section's last entry (or its header), ahead of any comment that
    // introduces the next section.
    size_t at = static_cast<size_t>(first_header) + 1;
    // With a header at 0, an entry at 1, a blank line at 2, a comment at 3 and the next header at
    // 4, the new entry goes in at 2. Damaged lines count as content, so it lands after them.
    for (size_t i = at; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
      if (lines_[i].kind == Kind::kEntry || lines_[i].kind == Kind::kDamaged) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return;
  }
  // An empty line sets the new section off from what stands before it, unless one is there
  // already.
  if (!lines_.empty() && lines_.back().kind != Kind::kBlank) lines_.push_back(Line{});
  Line header;
  header.kind = Kind::kSection;
  header.name = s;
  header.raw = "[" + s + "]";
  lines_.push_back(std::move(header));
  lines_.push_back(std::move(entry));
}

// Removes every entry of that name, in repeated sections too; if only the first went, Read would
// then find the next one.
bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const std::string s = Trim(section), k = Trim(key);
  const auto owners = OwningHeaders();
  bool removed = false;
  // Going backwards keeps the indices valid: an erase moves only later lines, and the owner of a
  // line never stands after it.
  for (size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind != Kind::kEntry || owners[i] < 0) continue;
    if (SameName(lines_[owners[i]].name, s) && SameName(lines_[i].name, k)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  }
  return removed;
}

// Removes each section of that name with its entries, and tells whether there was one.
bool IniDocument::EraseSection(std::string_view section) {
  const std::string s = Trim(section);
  bool removed = false;
  for (size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind != Kind::kSection || !SameName(lines_[i].name, s)) continue;
    // The cut ends at the last entry or damaged line. Blank lines and comments after it stay,
    // since they may introduce the next section; those between entries go.
    size_t last = i;
    for (size_t j = i + 1; j < lines_.size() && lines_[j].kind != Kind::kSection; ++j) {
      if (lines_[j].kind == Kind::kEntry || lines_[j].kind == Kind::kDamaged) last = j;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    removed = true;
  }
  return removed;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    if (line.kind != Kind::kSection) continue;
    // A repeated section is listed once, at its first place and in its first spelling.
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return SameName(n, line.name); });
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  const std::string s = Trim(section);
  const auto owners = OwningHeaders();
  std::vector<std::string> names;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kEntry || owners[i] < 0) continue;
    if (!SameName(lines_[owners[i]].name, s)) continue;
    // Equal keys are listed once, since Read only ever returns the first of them.
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return SameName(n, lines_[i].name);
    });
    if (!seen) names.push_back(lines_[i].name);
  }
  return names;
}

bool IniDocument::HasSection(std::string_view section) const {
  const std::string s = Trim(section);
  // A header alone is enough here, whereas TCustomIniFile::SectionExists wants at least one key.
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.kind == Kind::kSection && SameName(line.name, s);
  });
}

int IniDocument::DamagedLineCount() const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [](const Line& line) {
    return line.kind == Kind::kDamaged;
  }));
}

// --- TCustomIniFile ----------------------------------------------------------------

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                int default_value) {
  // A missing key reads as "", which is not a number, so it gives the default just as a malformed
  // value does.
  return StrToIntDef(ReadString(section, ident, ""), default_value);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                  int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident,
                              bool default_value) {
  // Goes through the number, so any value but 0 is true, and a word such as "true" gives the
  // default.
  return ReadInteger(section, ident, default_value ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident,
                               bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  TStringList keys;
  // The names are collected in a list of their own, then each value is looked up through
  // ReadString, so this works for any derived class.
  ReadSection(section, keys);
  strings.Clear();
  for (int i = 0; i < keys.Count(); ++i) {
    strings.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
  }
}

bool TCustomIniFile::SectionExists(const std::string& section) {
  TStringList keys;
  ReadSection(section, keys);
  // A section that has a header but no keys counts as missing.
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
  TStringList keys;
  ReadSection(section, keys);
  for (int i = 0; i < keys.Count(); ++i) {
    // The names in the list are compared with ident trimmed, as lookups in the document trim it.
    if (SameName(keys[i], Trim(ident))) return true;
  }
  return false;
}

// --- TIniFileBase --------------------------------------------------------------------

std::string TIniFileBase::ReadString(const std::string& section, const std::string& ident,
                                     const std::string& default_value) {
  // Refresh lets the derived class bring document_ up to date before the lookup.
  Refresh();
  std::string value;
  return document_.Read(section, ident, value) ? value : default_value;
}

void TIniFileBase::WriteString(const std::string& section, const std::string& ident,
                               const std::string& value) {
  // What the text format cannot hold is refused rather than written damaged.
  const std::string key = Trim(ident);
  const char* problem = nullptr;
  // Each refused form would read back as something else: a line break would split the entry, an
  // '=' would end the key early, and a leading ';' or '[' would make the line a comment or a
  // header.
  if (HasLineBreakOrNul(section))
    problem = "the section name cannot stand in an INI file";
  else if (key.empty() || HasLineBreakOrNul(key) || key.find('=') != std::string::npos ||
           key[0] == ';' || key[0] == '[')
    problem = "the key name cannot stand in an INI file";
  else if (HasLineBreakOrNul(value))
    problem = "the value holds a line break";
  if (problem) {
    throw EIniFileException("Unable to write to " + FileName() + " (\"" + ident +
                            "\": " + problem + ")");
  }
  // The edit returns whether it changed the document. Writing the value that is already there
  // returns false, so TIniFile leaves the file alone.
  Change([&](IniDocument& doc) {
    std::string old;
    if (doc.Read(section, key, old) && old == value) return false;
    doc.Write(section, key, value);
    return true;
  });
}

void TIniFileBase::ReadSection(const std::string& section, TStrings& strings) {
  FillStrings(strings, KeyNames(section));
}

void TIniFileBase::ReadSections(TStrings& strings) { FillStrings(strings, SectionNames()); }

void TIniFileBase::EraseSection(const std::string& section) {
  // Returns false when no such section exists, and then nothing needs writing.
  Change([&](IniDocument& doc) { return doc.EraseSection(section); });
}

void TIniFileBase::DeleteKey(const std::string& section, const std::string& ident) {
  Change([&](IniDocument& doc) { return doc.DeleteKey(section, ident); });
}

// Looks the key up directly, without building the list of keys that the general version goes
// through.
bool TIniFileBase::ValueExists(const std::string& section, const std::string& ident) {
  Refresh();
  std::string value;
  return document_.Read(section, ident, value);
}

std::vector<std::string> TIniFileBase::SectionNames() {
  Refresh();
  return document_.Sections();
}

std::vector<std::string> TIniFileBase::KeyNames(const std::string& section) {
  Refresh();
  return document_.Keys(section);
}

// --- TIniFile ------------------------------------------------------------------------

TIniFile::TIniFile(const std::string& file_name) : TIniFileBase(file_name) {
  // Only the path is settled here; the file is first read by Refresh or Change.
  path_ = ResolveIniPath(file_name, in_windows_folder_);
}

void TIniFile::Refresh() {
  std::string text;
  try {
    ReadFileIfExists(path_, text);
  } catch (const Exception&) {
    // Unreadable: the defaults, as for a missing file; tried again next time.
    text.clear();
  }
  // The file is read on each call, so changes by other programs show up, but it is parsed again
  // only when its text differs.
  if (loaded_ && text == loaded_text_) return;
  // Must come before the next line, which moves the text away.
  document_ = IniDocument::Parse(text);
  loaded_text_ = std::move(text);
  loaded_ = true;
}

// Runs one edit on the file as it is now, not on the document cached by the last read. Failures of
// the helpers come out as EIniFileException with the file's name.
void TIniFile::Change(const std::function<bool(IniDocument&)>& edit) {
  try {
    if (in_windows_folder_) ForceFolders(FolderOf(path_), 0700);
    // Held across reading, editing and writing, so that two writers that take this lock cannot
    // lose each other's edits.
    FileLock lock(FolderOf(path_));
    std::string text;
    // Unlike in Refresh, a read error is not taken for an empty file: it ends the edit, as writing
    // would otherwise replace contents that could not be read.
    ReadFileIfExists(path_, text);
    IniDocument doc = IniDocument::Parse(text);
    // Tested before the edit runs, so a read-only file is reported even when the edit would change
    // nothing. A file that does not exist yet passes.
    if (access(path_.c_str(), F_OK) == 0 && access(path_.c_str(), W_OK) != 0) {
      throw EIniFileException("Unable to write to " + FileName() + " (the file is read-only)");
    }
    if (edit(doc)) {
      text = doc.Text();
      WriteFileAtomically(path_, text);
    }
    // Reached only once the write has succeeded, so after a failure the cache still holds what it
    // held before.
    document_ = std::move(doc);
    loaded_text_ = std::move(text);
    loaded_ = true;
  } catch (const EIniFileException&) {
    // Passed on as it is; the handler below would wrap the message a second time.
    throw;
  } catch (const Exception& e) {
    throw EIniFileException("Unable to write to " + FileName() + " (" + e.Message() + ")");
  }
}

// --- TMemIniFile ---------------------------------------------------------------------

TMemIniFile::TMemIniFile(const std::string& file_name) : TIniFileBase(file_name) {
  path_ = ResolveIniPath(file_name, in_windows_folder_);
  std::string text;
  try {
    ReadFileIfExists(path_, text);
  } catch (const Exception&) {
    // An unreadable file starts as an empty document, so reads give their defaults.
    text.clear();
  }
  document_ = IniDocument::Parse(text);
}

// The result of the edit is not needed, as nothing is written here; UpdateFile writes the whole
// document later.
void TMemIniFile::Change(const std::function<bool(IniDocument&)>& edit) { edit(document_); }

void TMemIniFile::UpdateFile() {
  // Stands outside the try block, so its message is not wrapped again by the handler below.
  if (access(path_.c_str(), F_OK) == 0 && access(path_.c_str(), W_OK) != 0) {
    throw EIniFileException("Unable to write to " + FileName() + " (the file is read-only)");
  }
  try {
    // Only the Windows folder is created when missing, open to its owner alone; for a path given
    // with a folder, none is created here.
    if (in_windows_folder_) ForceFolders(FolderOf(path_), 0700);
    WriteFileAtomically(path_, document_.Text());
  } catch (const Exception& e) {
    throw EIniFileException("Unable to write to " + FileName() + " (" + e.Message() + ")");
  }
}

}  // namespace quarno
