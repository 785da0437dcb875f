// The undo and redo lists: each change the editor makes is one item; items
// that share a change number are undone and redone as one step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "viewers/text/text_position.hpp"

namespace quarno {

// What an undo item records; the editing commands give the codes.
enum TCodeChangeReason : std::uint8_t {
  crInsert = 0,
  crPaste = 1,
  crDragDropInsert = 2,
  crDeleteAfterCursor = 3,
  crDelete = 4,
  crLineBreak = 5,
  crIndent = 6,
  crUnindent = 7,
  crSilentDelete = 8,  // before the caret
  crSilentDeleteAfterCursor = 9,
};

struct TCodeEditUndoItem {
  TCodeChangeReason ChangeReason = crInsert;
  TCodeSelectionMode ChangeSelMode = smNormal;
  TTextPos ChangeStartPos;
  TTextPos ChangeEndPos;
  QString ChangeStr;
  std::uint32_t ChangeNumber = 0;
};

class TCodeEditUndoList {
 public:
  void AddChange(TCodeChangeReason reason, TTextPos start, TTextPos end, const QString& text,
                 TCodeSelectionMode mode);
  void BeginBlock();
  void EndBlock();
  void PushItem(std::unique_ptr<TCodeEditUndoItem> item);
  std::unique_ptr<TCodeEditUndoItem> PopItem();
  const TCodeEditUndoItem* PeekItem() const;
  bool CanUndo() const { return !items_.empty(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  void Lock() { ++lock_count_; }
  void Unlock() {
    if (lock_count_ > 0) --lock_count_;
  }
  bool Locked() const { return lock_count_ > 0; }
  void Clear();

  int MaxUndoActions() const { return max_undo_; }
  void SetMaxUndoActions(int value);
  bool FullUndoImpossible() const { return full_undo_impossible_; }

  // The number every item gets while a block is open (0: none open). Undo and
  // redo set it on the other list so that a step stays one step there too.
  std::uint32_t BlockChangeNumber() const { return block_change_number_; }
  void SetBlockChangeNumber(std::uint32_t number) { block_change_number_ = number; }

  std::function<void(TCodeEditUndoList& sender)> OnAddedUndo;

 private:
  void Trim();
  static std::uint32_t NextNumber(std::uint32_t n) { return n + 1 == 0 ? 1 : n + 1; }

  std::vector<std::unique_ptr<TCodeEditUndoItem>> items_;
  std::uint32_t block_change_number_ = 0;
  int block_count_ = 0;
  bool full_undo_impossible_ = false;
  int lock_count_ = 0;
  int max_undo_ = 1024;
  std::uint32_t next_change_number_ = 1;
};

}  // namespace quarno
