// The editor's line store: the text of every line with the highlighter range
// the line starts in, its length after tab expansion and tab flags, so a line
// can be painted without scanning the lines above it. Files are read and
// written through text_file.hpp; the store remembers the line ends and the
// encoding a file came in so that saving writes the same kind back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/base/exceptions.hpp"
#include "viewers/text/tab_expansion.hpp"
#include "viewers/text/text_file.hpp"

namespace quarno {

QUARNO_EXCEPTION(ECodeEditStringList, Exception);

// A highlighter's opaque range state; every line starts as kNullRange.
using TCodeRange = std::intptr_t;
inline constexpr TCodeRange kNullRange = -1;

using TNotifyEvent = std::function<void(void* sender)>;
using TLineIndexEvent = std::function<void(int index)>;

class TCodeEditStringList {
 public:
  TCodeEditStringList();
  ~TCodeEditStringList();
  TCodeEditStringList(const TCodeEditStringList&) = delete;
  TCodeEditStringList& operator=(const TCodeEditStringList&) = delete;

  int Count() const { return static_cast<int>(lines_.size()); }
  int Capacity() const { return static_cast<int>(lines_.capacity()); }
  void SetCapacity(int capacity);

  // An empty string outside 0..Count()-1.
  QString Get(int index) const;
  QString operator[](int index) const { return Get(index); }
  void Put(int index, const QString& text);
  void* GetObject(int index) const;
  void PutObject(int index, void* object);
  // 0 outside the store.
  TCodeRange GetRange(int index) const;
  void PutRange(int index, TCodeRange range);

  int Add(const QString& text);
  void Insert(int index, const QString& text);
  void Delete(int index);
  void Exchange(int index1, int index2);
  void Clear();
  void AddStrings(const QStringList& other);
  // `number` empty lines with range 0 at `index`, in one step.
  void InsertLines(int index, int number);
  // Up to `number` lines from `index`, cut back at the end of the store.
  void DeleteLines(int index, int number);
  // Appends without firing an event (the callers fire their own).
  void InsertItem(int index, const QString& text);

  // The whole text, lines joined by line feeds (each line followed by one).
  QString Text() const;
  // Replaces everything inside one update block, splitting at CR, LF or CR LF.
  void SetText(const QString& text);
  QStringList ToStringList() const;

  // The line with tabs expanded for the current tab width.
  QString ExpandedStrings(int index);
  int LengthOfLongestLine();
  int TabWidth() const { return tab_width_; }
  void SetTabWidth(int width);

  bool DosFileFormat = true;
  TTextEncoding Encoding = TTextEncoding::Utf8;

  // Raise EFOpenError / EReadError; the store is unchanged when the file cannot
  // be opened. Saving writes a temp file and renames it over the old one, so a
  // failed save leaves the old file whole (EFCreateError / EWriteError /
  // EConvertError for text the file's encoding cannot hold).
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  void LoadFromBytes(std::string_view bytes);
  void LoadContents(TTextFileContents contents);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return update_count_; }

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;
  TLineIndexEvent OnAdded;
  TLineIndexEvent OnInserted;
  TLineIndexEvent OnDeleted;
  TLineIndexEvent OnPutted;
  TNotifyEvent OnCleared;

 private:
  enum Flags : std::uint8_t { kHasTabs = 1, kHasNoTabs = 2, kLengthUnknown = 4 };
  struct Line {
    QString text;
    void* object = nullptr;
    TCodeRange range = kNullRange;
    int expanded_length = -1;
    std::uint8_t flags = kLengthUnknown;
  };

  void CheckIndex(int index, int count) const;
  void Grow();
  void Expand(Line& line, QString* expanded);

  std::vector<Line> lines_;
  TConvertTabsProc convert_tabs_;
  int longest_line_ = -1;
  int tab_width_ = 8;
  int update_count_ = 0;
};

// Opens an update block for its lifetime.
class LineStoreUpdate {
 public:
  explicit LineStoreUpdate(TCodeEditStringList& lines) : lines_(lines) { lines_.BeginUpdate(); }
  ~LineStoreUpdate() { lines_.EndUpdate(); }
  LineStoreUpdate(const LineStoreUpdate&) = delete;
  LineStoreUpdate& operator=(const LineStoreUpdate&) = delete;

 private:
  TCodeEditStringList& lines_;
};

}  // namespace quarno
