// The class library's string list: an ordered list of strings, each with an
// optional object slot, usable as name=value pairs, as a text of lines, as a
// comma/delimited text, and (when Sorted) as a case-insensitive set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quarno {

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The object slot travels with its string through sorting, moves and exchanges.
using TStringObject = void*;

// The interface the rest of the system takes when it only reads or fills a list.
class TStrings {
 public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  virtual const std::string& Get(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual TStringObject GetObject(int index) const = 0;
  virtual void PutObject(int index, TStringObject object) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // Appends (or, when sorted, inserts in order); returns the index.
  virtual int Add(const std::string& s);
  int AddObject(const std::string& s, TStringObject object);
  void InsertObject(int index, const std::string& s, TStringObject object);
  void Append(const std::string& s) { Add(s); }
  void AddStrings(const TStrings& other);
  // Replaces the contents (strings, objects and text settings) with `other`'s; a
  // string list also takes Sorted, CaseSensitive and Duplicates from another one.
  virtual void Assign(const TStrings& other);
  virtual void Exchange(int index1, int index2);
  void Move(int cur_index, int new_index);
  virtual int IndexOf(const std::string& s) const;
  int IndexOfObject(TStringObject object) const;

  const std::string& operator[](int index) const { return Get(index); }
  const std::string& Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string& s) { Put(index, s); }
  TStringObject Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TStringObject object) { PutObject(index, object); }

  // name=value pairs: the name is the text before the first NameValueSeparator.
  std::string Names(int index) const;
  // The text after the first separator; empty when the line has none.
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  std::string Values(const std::string& name) const;
  // Sets the value of `name`; an empty value deletes the pair, a new name is added.
  // On a sorted list the changed pair is re-inserted in order.
  void SetValues(const std::string& name, const std::string& value);
  int IndexOfName(const std::string& name) const;

  // The lines joined with LineBreak (each line followed by it).
  std::string Text() const;
  // Splits on CRLF, LF or CR; a final line break does not add an empty line.
  void SetText(std::string_view text);

  // Items joined with Delimiter; items holding blanks (<= ' '), the delimiter or
  // the quote are written inside QuoteChar with the quote doubled.
  std::string DelimitedText() const;
  // Reads quoted or plain items separated by Delimiter; unquoted blanks also
  // separate items (when StrictDelimiter is false).
  void SetDelimitedText(std::string_view text);
  // DelimitedText with ',' and '"'.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Loading accepts CRLF, LF or CR; saving ends every line with LineBreak.
  void LoadFromStream(std::istream& in);
  void SaveToStream(std::ostream& out) const;
  // Raise EFOpenError / EFCreateError / EWriteError on failure.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  std::string LineBreak = "\n";
  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  bool StrictDelimiter = false;

 protected:
  // Compares two strings the way this list finds and sorts them.
  virtual int CompareStrings(const std::string& a, const std::string& b) const;
  // A sorted list cannot take a string in place; callers re-add it instead.
  virtual bool KeepsSorted() const { return false; }
  // Raises EStringListError "List index out of bounds (n)".
  void CheckIndex(int index, int count) const;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  TStringList(const TStringList& other) { Assign(other); }
  TStringList& operator=(const TStringList& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const override { return static_cast<int>(items_.size()); }
  const std::string& Get(int index) const override;
  // Raises EStringListError on a sorted list (the order would break).
  void Put(int index, const std::string& s) override;
  TStringObject GetObject(int index) const override;
  void PutObject(int index, TStringObject object) override;
  // Raises EStringListError "Operation not allowed on sorted list" when Sorted.
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  // On a sorted list: dupIgnore returns the existing index, dupError raises
  // EStringListError "String list does not allow duplicates".
  int Add(const std::string& s) override;
  void Assign(const TStrings& other) override;
  void Exchange(int index1, int index2) override;
  int IndexOf(const std::string& s) const override;

  // Binary search on a sorted list: true and the index when found, else false and
  // the index where `s` would go.
  bool Find(const std::string& s, int& index) const;
  void Sort();
  // Sorts with a custom order (the list stays unsorted).
  using CompareFunc = int (*)(const TStringList& list, int index1, int index2);
  void CustomSort(CompareFunc compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool case_sensitive);
  TDuplicates Duplicates = dupIgnore;

 protected:
  int CompareStrings(const std::string& a, const std::string& b) const override;
  bool KeepsSorted() const override { return sorted_; }

 private:
  struct Item {
    std::string text;
    TStringObject object = nullptr;
  };
  void InsertItem(int index, const std::string& s, TStringObject object);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
};

}  // namespace quarno
