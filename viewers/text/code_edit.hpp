// The editor control: a scroll area showing a TCodeEditorModel, turning keys
// into commands through the keystroke table, mouse presses into caret moves
// and selections, and painting through TCodeEditPainter.
#pragma once

#include <QAbstractScrollArea>

#include "viewers/text/editor_model.hpp"
#include "viewers/text/qt_clipboard.hpp"

namespace quarno {

class TCodeEdit : public QAbstractScrollArea, public TCodeEditView {
  Q_OBJECT
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool InsertMode READ InsertMode WRITE SetInsertMode)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(int RightEdge READ RightEdge WRITE SetRightEdge)
  Q_PROPERTY(int MaxUndo READ MaxUndo WRITE SetMaxUndo)
  Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
  Q_PROPERTY(QString Text READ Text WRITE SetText)

 public:
  explicit TCodeEdit(QWidget* parent = nullptr);
  ~TCodeEdit() override;

  TCodeEditorModel& Model() { return model_; }
  TCodeEditStringList& Lines() { return model_.Lines(); }
  void SetHighlighter(TCodeCustomHighlighter* highlighter) { model_.SetHighlighter(highlighter); }
  void SetFont(const TFont& font) { model_.SetFont(font); }

  bool ReadOnly() const { return model_.ReadOnly(); }
  void SetReadOnly(bool value) { model_.SetReadOnly(value); }
  bool InsertMode() const { return model_.InsertMode(); }
  void SetInsertMode(bool value) { model_.SetInsertMode(value); }
  int TabWidth() const { return model_.TabWidth(); }
  void SetTabWidth(int value) { model_.SetTabWidth(value); }
  int RightEdge() const { return model_.RightEdge(); }
  void SetRightEdge(int value) { model_.SetRightEdge(value); }
  int MaxUndo() const { return model_.MaxUndo(); }
  void SetMaxUndo(int value) { model_.SetMaxUndo(value); }
  bool WantTabs() const { return model_.WantTabs; }
  void SetWantTabs(bool value) { model_.WantTabs = value; }
  QString Text() const { return model_.Lines().Text(); }
  void SetText(const QString& text) { model_.SetText(text); }

  // The platform's virtual key code of a Qt key (0 when it has none).
  static std::uint16_t VirtualKey(int qt_key);

  // --- TCodeEditView ----------------------------------------------------------------
  int ClientWidth() const override;
  int ClientHeight() const override;
  bool Focused() const override { return hasFocus(); }
  void InvalidateRect(const TRect& rect) override;
  void ScrollPixels(int dy) override;
  void UpdateNow() override;
  void SetScrollBars(const std::optional<TCodeScrollInfo>& horizontal,
                     const std::optional<TCodeScrollInfo>& vertical) override;
  void PlaceCaret(int x, int y, bool shown) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Runs an action of the model; an error becomes a message, never an
  // exception through the event loop.
  template <typename Action>
  void Guarded(Action action);

  TCodeEditorModel model_;
  TCodeEditQtClipboard clipboard_;
  QRect caret_rect_;
  bool caret_shown_ = false;
  bool syncing_bars_ = false;
  int vertical_max_ = 1;
};

}  // namespace quarno
