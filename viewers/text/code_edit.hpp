// The editor control: a scroll area showing a TCodeEditorModel, turning keys
// into commands through the keystroke table, mouse presses into caret moves
// and selections, and painting through TCodeEditPainter.
#pragma once

#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTimer>

#include "platform/base/message_box.hpp"
#include "viewers/text/editor_model.hpp"
#include "viewers/text/qt_clipboard.hpp"

class QMimeData;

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

  // The platform's virtual key code of the key pressed (0 when it has none).
  static std::uint16_t VirtualKey(int qt_key, Qt::KeyboardModifiers modifiers = {});

  // The command of a key, after the one before it when the two make a
  // sequence; a key that is no command may start one.
  TCodeEditorCommand KeyToCommand(std::uint16_t key, TShiftState shift);

  // --- events -------------------------------------------------------------------------
  // Sees every key first; setting the key to 0 keeps it from the editor.
  std::function<void(std::uint16_t& key, TShiftState shift)> OnKeyDown;
  // May change the typed character, or drop it by making it null.
  std::function<void(QChar& ch)> OnKeyPress;
  // Files dropped from the desktop, with the drop point (eoDropFiles).
  std::function<void(int x, int y, const QStringList& files)> OnDropFiles;
  // A click in the gutter: its line and the mark under the pointer, if any.
  std::function<void(int x, int y, int line, TCodeEditMark* mark)> OnGutterClick;
  // Carries out a drag of the selection's text; Qt's drag when not set.
  // Tests answer the drag here instead of running its event loop.
  std::function<void(std::unique_ptr<QMimeData> data)> RunDrag;

  // --- pointer state, for the timer and for tests -----------------------------------
  // One autoscroll step at the last pointer position (the timer's work).
  void AutoScrollTick();
  bool AutoScrolling() const { return autoscroll_timer_.isActive(); }
  bool AwaitingDrag() const { return awaiting_drag_; }
  // The hint shown beside the vertical bar while its thumb is dragged,
  // shared by all editors; none before the first use.
  static QWidget* ScrollHint();
  // The editor whose text a drag carries, or none when the data is not one.
  static TCodeEdit* DragSource(const QMimeData* data);

  // Where the input method shows its composition: at the caret, in the
  // text's font.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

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
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Runs an action of the model; an error becomes a message, never an
  // exception through the event loop.
  template <typename Action>
  void Guarded(Action action) {
    try {
      action();
    } catch (const std::exception& e) {
      CurrentMessageBox().ShowMessage(e.what());
    }
  }
  static void RegisterDragSource(TCodeEdit* edit);
  static void UnregisterDragSource(TCodeEdit* edit);

  void ApplyDropFiles();
  void UpdateCursor(QPoint p);
  void StartTextDrag();
  void FireGutterClick(QPoint p);
  void ShowScrollHint();
  void HideScrollHint();

  TCodeEditorModel model_;
  TCodeEditQtClipboard clipboard_;
  // Pointer state: where the left button went down and where the pointer
  // last was, with its modifiers, for the autoscroll timer.
  QPoint press_point_;
  QPoint last_pointer_;
  Qt::KeyboardModifiers last_modifiers_;
  TPoint autoscroll_delta_{};
  QTimer autoscroll_timer_;
  bool double_clicked_ = false;
  bool maybe_gutter_click_ = false;
  bool awaiting_drag_ = false;
  bool selecting_ = false;
  int wheel_accumulator_ = 0;
  std::uint16_t last_key_ = 0;
  TShiftState last_shift_ = 0;
  TTextPos caret_before_drag_;
  bool drag_over_ = false;
  QRect caret_rect_;
  bool caret_shown_ = false;
  bool syncing_bars_ = false;
  int vertical_max_ = 1;
};

}  // namespace quarno
