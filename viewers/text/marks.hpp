// Marks are glyphs attached to lines and drawn in the gutter; bookmarks are
// the marks numbered 0..9. Marks follow their lines when lines are inserted
// or deleted above them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quarno {

class TCodeEditorModel;

class TCodeEditMark {
 public:
  explicit TCodeEditMark(TCodeEditorModel* edit) : edit_(edit) {}

  int Line() const { return line_; }
  void SetLine(int value);
  int Column() const { return column_; }
  void SetColumn(int value) { column_ = value; }
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool InternalImage() const { return internal_image_; }
  void SetInternalImage(bool value);
  int BookmarkNumber = -1;
  bool IsBookmark() const { return BookmarkNumber >= 0; }
  // The editor, or none once the editor's mark list no longer holds the mark.
  TCodeEditorModel* Edit() const;

 private:
  void RepaintRow(int line) const;

  TCodeEditorModel* edit_;
  int line_ = 0;
  int column_ = 0;
  int image_index_ = 0;
  bool visible_ = false;
  bool internal_image_ = false;
};

class TCodeEditMarkList {
 public:
  int Count() const { return int(marks_.size()); }
  TCodeEditMark* operator[](int index) const { return marks_[std::size_t(index)].get(); }
  void Add(std::unique_ptr<TCodeEditMark> mark);
  // Removes and frees the mark; nothing for a mark the list does not hold.
  void Remove(TCodeEditMark* mark);
  bool Contains(const TCodeEditMark* mark) const;
  // Up to 16 marks of the line, in list order.
  std::vector<TCodeEditMark*> MarksForLine(int line) const;
  void Clear();

  std::function<void()> OnChange;

 private:
  std::vector<std::unique_ptr<TCodeEditMark>> marks_;
};

}  // namespace quarno
