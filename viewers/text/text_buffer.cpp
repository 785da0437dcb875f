/*
 * Holds the lines and keeps their cached expanded lengths, the index of the longest line and the
 * change events in step with them. Calls that add, remove or replace lines open an update block,
 * so nested ones such as SetText, Clear and AddStrings give one OnChanging and one OnChange
 * together. They also drop the cached longest line, which LengthOfLongestLine works out again when
 * asked. Loading decodes the bytes before it replaces the lines, and saving encodes all lines
 * before the file is written.
 */
#include "viewers/text/text_buffer.hpp"

#include "platform/base/atomic_file.hpp"

namespace quarno {

TCodeEditStringList::TCodeEditStringList() : convert_tabs_(BestConvertTabsProc(8)) {}

TCodeEditStringList::~TCodeEditStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TCodeEditStringList::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count) {
    throw ECodeEditStringList("Invalid stringlist index " + std::to_string(index));
  }
}

void TCodeEditStringList::SetCapacity(int capacity) {
  // The reservation only grows here; a smaller value has no effect.
  if (capacity > Capacity()) lines_.reserve(std::size_t(capacity));
}

void TCodeEditStringList::Grow() {
  const int cap = Capacity();
  // Small stores gain 16 lines, larger ones a quarter: 64 becomes 80, 100 becomes 125.
  SetCapacity(cap + (cap < 65 ? 16 : cap / 4));
}

void TCodeEditStringList::BeginUpdate() {
  // The count is raised before the handler runs, so edits made inside OnChanging are nested and do
  // not fire it again.
  if (update_count_++ == 0 && OnChanging) OnChanging(this);
}

void TCodeEditStringList::EndUpdate() {
  // A surplus call is ignored, so the count cannot go negative. The count is already 0 when
  // OnChange runs, so an edit made in that handler opens a new block and notifies again.
  if (update_count_ > 0 && --update_count_ == 0 && OnChange) OnChange(this);
}

QString TCodeEditStringList::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return lines_[std::size_t(index)].text;
}

void TCodeEditStringList::Put(int index, const QString& text) {
  if (index == 0 && lines_.empty()) {
    Add(text);
    return;
  }
  CheckIndex(index, Count());
  LineStoreUpdate update(*this);
  longest_line_ = -1;
  Line& line = lines_[std::size_t(index)];
  // The old length and tab flags belong to the old text; marking them unknown makes
  // LengthOfLongestLine measure the line again. Object and range stay.
  line.flags = kLengthUnknown;
  line.expanded_length = -1;
  line.text = text;
  if (OnPutted) OnPutted(index);
}

void* TCodeEditStringList::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return lines_[std::size_t(index)].object;
}

void TCodeEditStringList::PutObject(int index, void* object) {
  CheckIndex(index, Count());
  lines_[std::size_t(index)].object = object;
}

TCodeRange TCodeEditStringList::GetRange(int index) const {
  if (index < 0 || index >= Count()) return 0;
  return lines_[std::size_t(index)].range;
}

void TCodeEditStringList::PutRange(int index, TCodeRange range) {
  CheckIndex(index, Count());
  lines_[std::size_t(index)].range = range;
}

void TCodeEditStringList::InsertItem(int index, const QString& text) {
  // The index is not checked here: callers pass 0..Count(). Within Add or Insert this block is
  // nested and silent; for a direct call it fires OnChanging and OnChange.
  LineStoreUpdate update(*this);
  if (Count() == Capacity()) Grow();
  Line line;
  line.text = text;
  lines_.insert(lines_.begin() + index, std::move(line));
  longest_line_ = -1;
}

int TCodeEditStringList::Add(const QString& text) {
  LineStoreUpdate update(*this);
  const int index = Count();
  InsertItem(index, text);
  if (OnAdded) OnAdded(index);
  return index;
}

void TCodeEditStringList::Insert(int index, const QString& text) {
  // One more than Count() is allowed, so that a line can be inserted after the last.
  CheckIndex(index, Count() + 1);
  LineStoreUpdate update(*this);
  InsertItem(index, text);
  if (OnInserted) OnInserted(index);
}

void TCodeEditStringList::Delete(int index) {
  CheckIndex(index, Count());
  LineStoreUpdate update(*this);
  lines_.erase(lines_.begin() + index);
  longest_line_ = -1;
  if (OnDeleted) OnDeleted(index);
}

void TCodeEditStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(lines_[std::size_t(index1)], lines_[std::size_t(index2)]);
  // Cached lengths move with their lines, so the index only has to follow the longest line and no
  // new scan is needed.
  if (longest_line_ == index1) {
    longest_line_ = index2;
  } else if (longest_line_ == index2) {
    longest_line_ = index1;
  }
}

void TCodeEditStringList::Clear() {
  // A store that is already empty sends no events.
  if (!lines_.empty()) {
    LineStoreUpdate update(*this);
    lines_.clear();
    lines_.shrink_to_fit();
    if (OnCleared) OnCleared(this);
  }
  longest_line_ = -1;
}

void TCodeEditStringList::AddStrings(const QStringList& other) {
  if (other.isEmpty()) return;
  longest_line_ = -1;
  LineStoreUpdate update(*this);
  const int first = Count();
  const int wanted = first + int(other.size());
  // Rounds up to a multiple of 16: 20 wanted lines reserve room for 32.
  if (wanted > Capacity()) SetCapacity((wanted + 15) / 16 * 16);
  for (const QString& text : other) {
    Line line;
    line.text = text;
    lines_.push_back(std::move(line));
  }
  // One event stands for the whole batch and carries the index of the first new line.
  if (OnAdded) OnAdded(first);
}

void TCodeEditStringList::InsertLines(int index, int number) {
  if (number <= 0) return;
  CheckIndex(index, Count() + 1);
  LineStoreUpdate update(*this);
  Line blank;
  blank.range = 0;
  // The length of an empty line is known, so kLengthUnknown stays off and LengthOfLongestLine need
  // not measure it.
  blank.expanded_length = 0;
  blank.flags = 0;
  lines_.insert(lines_.begin() + index, std::size_t(number), blank);
  longest_line_ = -1;
  if (OnAdded) OnAdded(index);
}

void TCodeEditStringList::DeleteLines(int index, int number) {
  if (number <= 0) return;
  CheckIndex(index, Count() + 1);
  LineStoreUpdate update(*this);
  // With 10 lines, index 8 and number 5, the end is min(10, 13) = 10 and two lines go.
  const int last = std::min(Count(), index + number);
  lines_.erase(lines_.begin() + index, lines_.begin() + last);
  longest_line_ = -1;
  if (OnDeleted) OnDeleted(index);
}

QString TCodeEditStringList::Text() const {
  QString text;
  for (const Line& line : lines_) {
    text += line.text;
    text += u'\n';
  }
  return text;
}

QStringList TCodeEditStringList::ToStringList() const {
  QStringList list;
  list.reserve(Count());
  for (const Line& line : lines_) list.append(line.text);
  return list;
}

void TCodeEditStringList::SetText(const QString& text) {
  LineStoreUpdate update(*this);
  Clear();
  QStringList pieces;
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && text[end] != u'\n' && text[end] != u'\r') ++end;
    pieces.append(text.mid(start, end - start));
    // CR LF is taken as one line end, so "a\r\n\nb" gives "a", an empty line and "b". A final line
    // end adds no line.
    if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  AddStrings(pieces);
}

void TCodeEditStringList::Expand(Line& line, QString* expanded) {
  if (line.text.isEmpty()) {
    line.flags = kHasNoTabs;
    line.expanded_length = 0;
    if (expanded) expanded->clear();
    return;
  }
  bool had_tabs = false;
  QString out = convert_tabs_(line.text, tab_width_, had_tabs);
  line.expanded_length = int(out.size());
  line.flags = had_tabs ? kHasTabs : kHasNoTabs;
  if (expanded) *expanded = std::move(out);
}

QString TCodeEditStringList::ExpandedStrings(int index) {
  if (index < 0 || index >= Count()) return {};
  Line& line = lines_[std::size_t(index)];
  // Only the length and flags are cached, not the expanded text, so a line with tabs is expanded
  // anew on each call.
  if (line.flags & kHasNoTabs) return line.text;
  QString out;
  Expand(line, &out);
  return out;
}

int TCodeEditStringList::LengthOfLongestLine() {
  if (longest_line_ < 0) {
    int best = -1;
    for (int i = 0; i < Count(); ++i) {
      Line& line = lines_[std::size_t(i)];
      if (line.flags & kLengthUnknown) Expand(line, nullptr);
      // On equal lengths the first line stays the longest.
      if (best < 0 || line.expanded_length > lines_[std::size_t(best)].expanded_length) best = i;
    }
    longest_line_ = best;
  }
  return longest_line_ < 0 ? 0 : lines_[std::size_t(longest_line_)].expanded_length;
}

void TCodeEditStringList::SetTabWidth(int width) {
  if (width == tab_width_) return;
  tab_width_ = width;
  convert_tabs_ = BestConvertTabsProc(width);
  longest_line_ = -1;
  for (Line& line : lines_) {
    // With kHasNoTabs cleared, ExpandedStrings goes through Expand again, which also restores the
    // length for the new width.
    line.flags = std::uint8_t((line.flags & ~kHasNoTabs) | kLengthUnknown);
    line.expanded_length = -1;
  }
}

void TCodeEditStringList::LoadFromBytes(std::string_view bytes) { LoadContents(DecodeTextFile(bytes)); }

void TCodeEditStringList::LoadContents(TTextFileContents contents) {
  // This block holds OnChange back until the line ends and encoding are set below. OnCleared and
  // OnAdded run earlier and still see the old values.
  LineStoreUpdate update(*this);
  Clear();
  AddStrings(contents.lines);
  DosFileFormat = contents.dos_line_ends;
  Encoding = contents.encoding;
}

void TCodeEditStringList::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileIfExists(path, bytes)) throw EFOpenError("Cannot open file \"" + path + "\"");
  TTextFileContents contents = DecodeTextFile(bytes);
  std::string().swap(bytes);  // the raw bytes go before the lines are stored
  LoadContents(std::move(contents));
}

void TCodeEditStringList::SaveToFile(const std::string& path) const {
  // The text is encoded before the call is entered, so a character the encoding cannot hold throws
  // before the file is touched.
  WriteFileAtomically(path, EncodeTextFile(ToStringList(), DosFileFormat, Encoding));
}

}  // namespace quarno
