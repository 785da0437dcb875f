/*
 * Keeps lists of strings with an object attached to each, and converts them to and from lines of
 * text, name=value pairs and delimited text. TStrings builds these services on a few basic
 * operations such as Get, Put, Insert and Delete, which TStringList supplies over a vector of
 * items. A sorted TStringList is held in the order of CompareStrings, because Find searches it by
 * halving; Put and Insert are therefore refused there, and new text has to go in through Add.
 * Whatever changes the comparison must also sort again. Parsing and loading clear the list and
 * then call Add for each piece, so the sorting and duplicate rules apply to them too.
 */
#include "platform/base/string_list.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Control characters count as blanks along with the space. The cast keeps bytes of 0x80 and above,
// as in UTF-8 text, from being negative and passing as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// --- TStrings ------------------------------------------------------------------

void TStrings::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
  return CompareText(a, b);
}

int TStrings::Add(const std::string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TStringObject object) {
  // The index comes from Add because a sorted list chooses the place itself. Where a duplicate is
  // ignored, it is the index of the string already there, and that one's object is replaced.
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string& s, TStringObject object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& other) {
  if (&other == this) {
    // Adding a list to itself: take a snapshot first so the loop ends.
    std::vector<std::pair<std::string, TStringObject>> copy;
    for (int i = 0; i < other.Count(); ++i) copy.emplace_back(other.Get(i), other.GetObject(i));
    for (auto& [s, o] : copy) AddObject(s, o);
    return;
  }
  // Count is asked again on every pass, which is why a list added to itself needs the copy above:
  // its end would keep moving away.
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Assign(const TStrings& other) {
  if (&other == this) return;
  LineBreak = other.LineBreak;
  Delimiter = other.Delimiter;
  QuoteChar = other.QuoteChar;
  NameValueSeparator = other.NameValueSeparator;
  StrictDelimiter = other.StrictDelimiter;
  // The settings are taken over before the strings, which then go through this list's own Add. A
  // sorted target thus keeps its own order and duplicate rule.
  Clear();
  AddStrings(other);
}

void TStrings::Exchange(int index1, int index2) {
  // Copies, not references: the first Put overwrites the text that the second one still needs.
  std::string s1 = Get(index1);
  TStringObject o1 = GetObject(index1);
  std::string s2 = Get(index2);
  TStringObject o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

void TStrings::Move(int cur_index, int new_index) {
  if (cur_index == new_index) return;
  std::string s = Get(cur_index);
  TStringObject object = GetObject(cur_index);
  Delete(cur_index);
  // The new index counts in the list as it is after the removal. Moving 0 to 2 in A B C D leaves B
  // C D and then gives B C A D.
  InsertObject(new_index, s, object);
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(TStringObject object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  const std::string& s = Get(index);
  // The first separator divides the line, so "a=b=c" has the name "a" and the value "b=c". A line
  // without one has an empty name.
  size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  // Accepts the -1 that IndexOfName gives for an unknown name, so Values returns an empty string
  // instead of raising an exception.
  if (index < 0) return {};
  const std::string& s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Get(i);
    size_t p = s.find(NameValueSeparator);
    // Lines without a separator are skipped, so looking for an empty name finds "=x" but not a
    // plain "x".
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string& name) const {
  return ValueFromIndex(IndexOfName(name));
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  if (index < 0) {
    Add(std::string(1, NameValueSeparator) + value);
    return;
  }
  std::string line = Names(index) + NameValueSeparator + value;
  // A sorted list refuses Put, and the new text may belong elsewhere, so the line is taken out and
  // added again.
  if (KeepsSorted()) {
    Delete(index);
    Add(line);
  } else {
    Put(index, line);
  }
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  // An empty value removes the line, so a name cannot be stored with an empty value this way.
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = name + NameValueSeparator + value;
  if (index < 0) {
    Add(line);
  } else if (KeepsSorted()) {
    // The object is fetched before Delete drops it, so that it follows the line to its new place.
    // In the unsorted case Put changes the text alone and the object stays.
    TStringObject object = GetObject(index);
    Delete(index);
    AddObject(line, object);
  } else {
    Put(index, line);
  }
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    // The last line gets a break as well. SetText adds no empty item for a final break, so the
    // text reads back as the same number of lines.
    out += LineBreak;
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  Clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    Add(std::string(text.substr(start, i - start)));
    // CR, LF and CR LF each end one line. Testing CR and then LF takes the pair as a single break,
    // while "a\n\nb" still gives three items with an empty one in the middle.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

std::string TStrings::DelimitedText() const {
  const int n = Count();
  // An empty result would read back as a list without items, so a single empty string is written
  // as a pair of quotes.
  if (n == 1 && Get(0).empty()) return std::string(2, QuoteChar);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string& s = Get(i);
    // Quotes are added where SetDelimitedText would otherwise split or misread the item. Blanks
    // matter only when StrictDelimiter is off, since they separate items then.
    bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      return (!StrictDelimiter && IsBlank(c)) || c == QuoteChar || c == Delimiter;
    });
    if (i > 0) out += Delimiter;
    out += quote ? AnsiQuotedStr(s, QuoteChar) : s;
  }
  return out;
}

void TStrings::SetDelimitedText(std::string_view text) {
  Clear();
  const size_t n = text.size();
  size_t i = 0;
  // Does nothing when StrictDelimiter is set: blanks are then part of the items.
  auto skip_blanks = [&] {
    if (!StrictDelimiter)
      while (i < n && IsBlank(text[i])) ++i;
  };
  skip_blanks();
  while (i < n) {
    std::string item;
    if (text[i] == QuoteChar) {
      // Quoted item: doubled quotes stand for one; an unclosed quote runs to the end.
      ++i;
      while (i < n) {
        if (text[i] == QuoteChar) {
          // Looks one character ahead to tell a doubled quote, which is part of the item, from the
          // closing one.
          if (i + 1 < n && text[i + 1] == QuoteChar) {
            item += QuoteChar;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      size_t start = i;
      while (i < n && text[i] != Delimiter && (StrictDelimiter || !IsBlank(text[i]))) ++i;
      item.assign(text.substr(start, i - start));
    }
    Add(item);
    // Unless StrictDelimiter is set, blanks separate items on their own and a delimiter after them
    // is optional: a "b c",d gives the items a, b c and d.
    skip_blanks();
    if (i < n && text[i] == Delimiter) {
      ++i;
      // A delimiter at the very end stands before one more, empty item.
      if (i == n) Add(std::string());
      skip_blanks();
    }
  }
}

std::string TStrings::CommaText() const {
  // Works on a copy, so this list's own delimiter and quote character stay as they are.
  TStringList copy;
  copy.Delimiter = ',';
  copy.QuoteChar = '"';
  for (int i = 0; i < Count(); ++i) copy.Add(Get(i));
  return copy.DelimitedText();
}

void TStrings::SetCommaText(std::string_view text) {
  const char delimiter = Delimiter, quote = QuoteChar;
  const bool strict = StrictDelimiter;
  Delimiter = ',';
  QuoteChar = '"';
  StrictDelimiter = false;
  // Add may throw, for instance on a duplicate in a sorted list, and the caller's settings have to
  // be put back in that case too.
  try {
    SetDelimitedText(text);
  } catch (...) {
    Delimiter = delimiter;
    QuoteChar = quote;
    StrictDelimiter = strict;
    throw;
  }
  Delimiter = delimiter;
  QuoteChar = quote;
  StrictDelimiter = strict;
}

void TStrings::LoadFromStream(std::istream& in) {
  // The bytes are gathered in full before SetText clears the old contents.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EReadError("Stream read error");
  SetText(bytes);
}

void TStrings::SaveToStream(std::ostream& out) const {
  std::string text = Text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Buffered bytes can fail as late as here, so the state is checked after the flush.
  out.flush();
  if (!out) throw EWriteError("Stream write error");
}

void TStrings::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  }
  LoadFromStream(in);
}

void TStrings::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  }
  SaveToStream(out);
  // Closed by hand, because the destructor of the stream would drop an error from closing without
  // a word.
  out.close();
  if (!out) throw EWriteError("Stream write error");
}

// --- TStringList ---------------------------------------------------------------

const std::string& TStringList::Get(int index) const {
  CheckIndex(index, Count());
  // A reference into the vector: adding or deleting items can make it invalid, so callers that
  // change the list have to copy the string first.
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& s) {
  // A new text in place could break the order that Find relies on. PutObject has no such check,
  // since the order depends on the text alone.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)].text = s;
}

TStringObject TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TStringObject object) {
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)].object = object;
}

void TStringList::InsertItem(int index, const std::string& s, TStringObject object) {
  // Neither the index nor the order is checked here; Insert and Add do that beforehand. The new
  // item is built before the vector shifts, so s may be a string of this same list.
  items_.insert(items_.begin() + index, Item{s, object});
}

void TStringList::Insert(int index, const std::string& s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  InsertItem(index, s, nullptr);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

int TStringList::Add(const std::string& s) {
  if (!sorted_) {
    InsertItem(Count(), s, nullptr);
    return Count() - 1;
  }
  int index;
  // When the string is not found, index is the place where it has to go to keep the order.
  if (Find(s, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    // dupAccept: go after the equal ones, so equal strings keep their order.
    while (index < Count() && CompareStrings(items_[static_cast<size_t>(index)].text, s) == 0)
      ++index;
  }
  InsertItem(index, s, nullptr);
  return index;
}

void TStringList::Assign(const TStrings& other) {
  if (&other == this) return;
  if (const auto* list = dynamic_cast<const TStringList*>(&other)) {
    LineBreak = list->LineBreak;
    Delimiter = list->Delimiter;
    QuoteChar = list->QuoteChar;
    NameValueSeparator = list->NameValueSeparator;
    StrictDelimiter = list->StrictDelimiter;
    Duplicates = list->Duplicates;
    sorted_ = list->sorted_;
    case_sensitive_ = list->case_sensitive_;
    // The items are copied as they stand, without sorting. That is sound because the sorted flag
    // and the case rule they were ordered by are copied along with them.
    items_ = list->items_;
    return;
  }
  TStrings::Assign(other);
}

void TStringList::Exchange(int index1, int index2) {
  // Both indexes are checked before anything moves, so a bad one leaves the list unchanged.
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

// Needs a list ordered by CompareStrings. On a miss, index is the first item greater than s:
// looking for d in a, c, e tries c, then e, and ends at 2. With dupAccept, b in a, b, b, c hits 1,
// goes on to the left, and settles on 1 as the first equal one.
bool TStringList::Find(const std::string& s, int& index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // With duplicates accepted keep looking left for the first equal one.
        if (Duplicates != dupAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

void TStringList::Sort() {
  // The stable sort keeps strings that compare equal, such as "A" and "a" without case, in their
  // earlier order. The sorted flag is not touched, so after a plain Sort a later Add still
  // appends.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
}

void TStringList::CustomSort(CompareFunc compare) {
  if (!compare || Count() < 2) return;
  // The callback compares by index, so sort a permutation and apply it afterwards.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The items must stay where they are until the sort ends, since the callback looks them up by
  // index. For c, a, b in alphabetical order the permutation becomes 1, 2, 0, and the items are
  // then moved out in that order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
  items_ = std::move(sorted);
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorted before the flag is set, so the flag does not promise an order that is not there yet.
  // Turning it off leaves the items in place, and duplicates already in the list are kept either
  // way.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool case_sensitive) {
  if (case_sensitive == case_sensitive_) return;
  // Changed before sorting, because Sort compares through this flag. Without the new sort, Find
  // would search by one rule a list ordered by the other.
  case_sensitive_ = case_sensitive;
  if (sorted_) Sort();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  // Searching, sorting and the lookup of names all compare through here, so they agree on what
  // counts as equal.
  return case_sensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

}  // namespace quarno
