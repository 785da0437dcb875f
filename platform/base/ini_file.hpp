// INI files: the system's INI settings and the external archivers' extension
// scripts. Sections and keys are found without regard to case but keep the case
// they were written with; sections and keys stay in the order they were written;
// comments, blank lines and lines that cannot be read survive every rewrite.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/atomic_file.hpp"

namespace quarno {

class TStrings;

// The text of one INI file, kept line by line so that writing it back changes
// only the lines an edit touched.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  // The lines again, with the line break the text came with (LF for a new text).
  std::string Text() const;

  // Names are compared trimmed and without regard to ASCII case.
  bool Read(std::string_view section, std::string_view key, std::string& value) const;
  // Replaces the first entry of the key, or adds one at the end of the section
  // (a new section goes to the end of the text). The caller checks the names.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every block headed by the section, up to its last entry; comments and
  // blank lines after that stay with what follows.
  bool EraseSection(std::string_view section);

  // Section names in order of first appearance; a name that appears twice (in any
  // case) is listed once, and its blocks read as one section.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;
  bool HasSection(std::string_view section) const;

  // Lines that could not be read (before any section, without "=", an unclosed
  // header): skipped when reading, kept when writing.
  int DamagedLineCount() const;

 private:
  enum class Kind { kBlank, kComment, kSection, kEntry, kDamaged };
  struct Line {
    std::string raw;
    Kind kind = Kind::kBlank;
    std::string name;  // section or key name, trimmed
    std::string value; // entry value, trimmed and without its quotes
  };
  static Line ParseLine(std::string raw, bool in_section);
  // Index of the section header of each line (-1 before the first header).
  std::vector<int> OwningHeaders() const;

  std::vector<Line> lines_;
  std::string line_break_ = "\n";
};

// The class library's INI file interface, shared by the INI file classes and the
// registry-backed INI object, so that settings code can take either.
class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string file_name) : file_name_(std::move(file_name)) {}
  virtual ~TCustomIniFile() = default;

  const std::string& FileName() const { return file_name_; }

  virtual std::string ReadString(const std::string& section, const std::string& ident,
                                 const std::string& default_value) = 0;
  virtual void WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) = 0;
  // The text read as a decimal (or "$"/"0x" hexadecimal) number; anything else
  // gives the default.
  virtual int ReadInteger(const std::string& section, const std::string& ident,
                          int default_value);
  virtual void WriteInteger(const std::string& section, const std::string& ident, int value);
  // ReadInteger <> 0 (so "True" reads as the default); written as "1" and "0".
  virtual bool ReadBool(const std::string& section, const std::string& ident,
                        bool default_value);
  virtual void WriteBool(const std::string& section, const std::string& ident, bool value);

  // Key names of the section, in order.
  virtual void ReadSection(const std::string& section, TStrings& strings) = 0;
  // Section names, in order.
  virtual void ReadSections(TStrings& strings) = 0;
  // "name=value" for every key of the section, in order.
  virtual void ReadSectionValues(const std::string& section, TStrings& strings);
  virtual void EraseSection(const std::string& section) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
  virtual void UpdateFile() = 0;

  // As the class library: a section exists when it holds at least one key.
  bool SectionExists(const std::string& section);
  virtual bool ValueExists(const std::string& section, const std::string& ident);

 private:
  std::string file_name_;
};

// The shared state of both INI file classes: the parsed text and the file checks.
class TIniFileBase : public TCustomIniFile {
 public:
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& default_value) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  void ReadSection(const std::string& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;

  std::vector<std::string> SectionNames();
  std::vector<std::string> KeyNames(const std::string& section);

 protected:
  using TCustomIniFile::TCustomIniFile;
  // Brings the parsed text up to date before a read.
  virtual void Refresh() = 0;
  // Applies an edit: at once to the file (TIniFile) or in memory (TMemIniFile).
  virtual void Change(const std::function<bool(IniDocument&)>& edit) = 0;

  IniDocument document_;
  std::string path_;               // the file actually used
  bool in_windows_folder_ = false;  // a bare name: its folder is made on demand
};

// Every write goes straight to the file: under a lock on the file's folder the file
// is read again, the edit applied and the result written atomically, so writers in
// other processes are not undone. Reads see changes other processes made.
// A name without a folder lies in the Windows-folder stand-in (made on the first
// write). A missing file reads as empty; a file that cannot be read gives the defaults;
// a failed write (a read-only file, a folder that cannot be written) raises
// EIniFileException "Unable to write to <file>".
class TIniFile : public TIniFileBase {
 public:
  explicit TIniFile(const std::string& file_name);
  void UpdateFile() override {}

 protected:
  void Refresh() override;
  void Change(const std::function<bool(IniDocument&)>& edit) override;

 private:
  // The text the parsed document came from: a read compares the file with it, which
  // unlike times and inode numbers cannot miss a change.
  std::string loaded_text_;
  bool loaded_ = false;
};

// Reads the file once; edits stay in memory until UpdateFile writes them (atomically).
class TMemIniFile : public TIniFileBase {
 public:
  explicit TMemIniFile(const std::string& file_name);
  void UpdateFile() override;

 protected:
  void Refresh() override {}
  void Change(const std::function<bool(IniDocument&)>& edit) override;
};

}  // namespace quarno
