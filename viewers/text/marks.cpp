#include "viewers/text/marks.hpp"

#include <algorithm>

#include "viewers/text/editor_model.hpp"

namespace quarno {

TCodeEditorModel* TCodeEditMark::Edit() const {
  if (edit_ && !edit_->Marks().Contains(this)) return nullptr;
  return edit_;
}

void TCodeEditMark::RepaintRow(int line) const {
  if (visible_ && edit_ && line > 0) edit_->RepaintGutterLines(line, line);
}

void TCodeEditMark::SetLine(int value) {
  // Both rows need a repaint: moving from 5 to 8 clears the glyph on 5 and draws it on 8.
  RepaintRow(line_);
  line_ = value;
  RepaintRow(line_);
}

void TCodeEditMark::SetImageIndex(int value) {
  image_index_ = value;
  RepaintRow(line_);
}

void TCodeEditMark::SetInternalImage(bool value) {
  internal_image_ = value;
  RepaintRow(line_);
}

void TCodeEditMark::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  // RepaintRow would not do here, since it skips hidden marks and the glyph just hidden would stay
  // on screen.
  if (edit_ && line_ > 0) edit_->RepaintGutterLines(line_, line_);
}

void TCodeEditMarkList::Add(std::unique_ptr<TCodeEditMark> mark) {
  marks_.push_back(std::move(mark));
  if (OnChange) OnChange();
}

void TCodeEditMarkList::Remove(TCodeEditMark* mark) {
  const auto it = std::find_if(marks_.begin(), marks_.end(), [mark](const auto& m) { return m.get() == mark; });
  if (it == marks_.end()) return;
  // Erasing frees the mark, so the caller's pointer is dead before OnChange runs.
  marks_.erase(it);
  if (OnChange) OnChange();
}

bool TCodeEditMarkList::Contains(const TCodeEditMark* mark) const {
  return std::any_of(marks_.begin(), marks_.end(), [mark](const auto& m) { return m.get() == mark; });
}

std::vector<TCodeEditMark*> TCodeEditMarkList::MarksForLine(int line) const {
  std::vector<TCodeEditMark*> found;
  for (const auto& m : marks_) {
    if (m->Line() == line && found.size() < 16) found.push_back(m.get());
  }
  return found;
}

void TCodeEditMarkList::Clear() {
  marks_.clear();
  if (OnChange) OnChange();
}

}  // namespace quarno
