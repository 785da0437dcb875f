// The data behind the hex viewer. It never works on the user's file: a load
// copies the file to a working file of its own (made once, exclusively, mode
// 0600, in the program's private temp folder) and every read and edit goes
// to that copy. Painting reads through a 64 KB window cache; bytes typed
// over are marked; each edit appends a record to an in-memory journal of at
// most 100 records, which Undo plays back. Positions are 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarno {

// Where the caret and the selection were when an edit was made; Undo hands
// it back.
struct THexCaretState {
  std::int64_t Position = 0;  // data position of the caret's cell
  std::uint8_t Nibble = 0;    // 0 or 1 in the hex area
  bool InCharArea = false;
  std::int64_t SelStart = 0;
  std::int64_t SelEnd = 0;
  std::int64_t SelAnchor = -1;  // -1: no selection
};

enum THexEditKind : std::uint8_t {
  ekByteChanged = 0, ekBytesRemoved = 1, ekInsertBuffer = 2, ekReplaceSelection = 3, ekAppendBuffer = 4
};

class THexData {
 public:
  static constexpr std::int64_t kCacheSize = 65536;
  static constexpr int kMaxJournalRecords = 100;

  // Creates the working file; raises EInOutError when no name can be made.
  THexData();
  ~THexData();
  THexData(const THexData&) = delete;
  THexData& operator=(const THexData&) = delete;

  // Shows a copy of file_name. A file that is missing, unreadable or cannot
  // be copied whole leaves the data empty ("Untitled") and answers false
  // with the reason in LastError().
  bool LoadFromFile(const std::string& file_name);
  // Empty data under the given name.
  void NewData(const std::string& file_name = "Untitled");

  const std::string& FileName() const { return file_name_; }
  const std::string& WorkingFileName() const { return working_name_; }
  const std::string& LastError() const { return last_error_; }
  bool ReadOnly() const { return read_only_; }
  bool Modified() const { return modified_; }
  std::int64_t Size() const { return size_; }

  // One byte read straight from the copy (0 outside the data).
  std::uint8_t ReadByte(std::int64_t position);
  // One byte through the window cache, refilled around a line start that it
  // does not cover with bytes_per_line after it.
  std::uint8_t CachedByte(std::int64_t position, int bytes_per_line = 16);
  bool IsChanged(std::int64_t position) const;

  // Edits: each first takes a journal step and does nothing when refused (no
  // size change allowed, empty data, positions past what a record holds).
  // With insert_mode, a typed byte is not marked as changed.
  bool ChangeByte(std::int64_t position, std::uint8_t value, const THexCaretState& caret, bool insert_mode,
                  bool no_size_change);
  bool DeleteRange(std::int64_t start, std::int64_t end, const THexCaretState& caret, bool no_size_change);
  bool InsertBuffer(std::int64_t position, std::string_view bytes, const THexCaretState& caret,
                    bool no_size_change);
  bool AppendBuffer(std::string_view bytes, const THexCaretState& caret, bool no_size_change);
  // Replaces [start, start + length) with bytes.
  bool ReplaceRange(std::int64_t start, std::int64_t length, std::string_view bytes, const THexCaretState& caret,
                    bool no_size_change);
  // Plays back the last record; false when there is none.
  bool Undo(THexCaretState& caret);
  void ClearChangeMarks() { changed_.clear(); }

  int JournalCount() const { return journal_count_; }
  const std::string& JournalBytes() const { return journal_; }
  const std::string& UndoDescription() const { return undo_description_; }
  bool CanUndo() const { return journal_count_ > 0; }
  void ClearJournal();

  // Fired after a change of data or of the journal; direct is true when the
  // journal was cleared (the owner hears of that at once, of edits after the
  // current input).
  std::function<void(bool direct)> OnStateChanged;

 private:
  bool JournalStep(THexEditKind kind, std::int64_t position, std::int64_t count, std::int64_t extra,
                   const THexCaretState& caret, bool no_size_change);
  void DropOldestRecord();
  void OpenStream(bool truncate);
  void CloseStream();
  void ReadAt(std::int64_t position, void* buffer, std::int64_t count);
  void WriteAt(std::int64_t position, const void* buffer, std::int64_t count);
  void Resize(std::int64_t size);
  // Moves [from, size) to start at to, without journal or marks.
  void MoveTail(std::int64_t from, std::int64_t to);
  void RawDelete(std::int64_t start, std::int64_t end);
  void RawInsert(std::int64_t position, std::string_view bytes);
  void CutChangeMarks(std::int64_t position);
  void SetChangeMark(std::int64_t position, bool value);
  void FailLoad(const std::string& message);
  void Notify(bool direct = false);

  std::string file_name_ = "---";
  std::string working_name_;
  std::string last_error_;
  int fd_ = -1;
  bool read_only_ = true;
  bool modified_ = false;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> cache_;
  std::int64_t cache_start_ = -1;
  std::vector<bool> changed_;
  std::string journal_;
  int journal_count_ = 0;
  bool journal_holds_edits_ = false;
  std::string undo_description_ = "No Undo";
};

}  // namespace quarno
