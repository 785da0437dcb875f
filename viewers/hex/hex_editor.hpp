// THexEditor: a grid control that shows a file as lines of hexadecimal bytes
// beside their characters, with an offset column and a column of line
// markers. It shows a working copy of the file (THexData); typed edits,
// insertion, selection, markers and undo are its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include "platform/base/exceptions.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/geometry.hpp"
#include "viewers/hex/hex_colors.hpp"
#include "viewers/hex/hex_data.hpp"
#include "viewers/hex/hex_layout.hpp"
#include "viewers/hex/translation.hpp"

namespace quarno {

QUARNO_EXCEPTION(EHexEditorError, Exception);

enum TCaretStyle { csFull, csLeftLine, csBottomLine };

class THexEditor : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(int BytesPerLine READ BytesPerLine WRITE SetBytesPerLine)
  Q_PROPERTY(int BytesPerColumn READ BytesPerColumn WRITE SetBytesPerColumn)
  Q_PROPERTY(bool FocusFrame READ FocusFrame WRITE SetFocusFrame)
  Q_PROPERTY(bool ShowMarkerColumn READ ShowMarkerColumn WRITE SetShowMarkerColumn)
  Q_PROPERTY(bool SwapNibbles READ SwapNibbles WRITE SetSwapNibbles)
  Q_PROPERTY(bool MaskWhiteSpaces READ MaskWhiteSpaces WRITE SetMaskWhiteSpaces)
  Q_PROPERTY(bool NoSizeChange READ NoSizeChange WRITE SetNoSizeChange)
  Q_PROPERTY(bool AllowInsertMode READ AllowInsertMode WRITE SetAllowInsertMode)
  Q_PROPERTY(bool AutoCaretMode READ AutoCaretMode WRITE SetAutoCaretMode)
  Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
  Q_PROPERTY(bool ReadOnlyView READ ReadOnlyView WRITE SetReadOnlyView)
  Q_PROPERTY(bool CreateBackup READ CreateBackup WRITE SetCreateBackup)

 public:
  explicit THexEditor(QWidget* parent = nullptr);
  ~THexEditor() override;

  // Shows a copy of the file. A file that cannot be shown leaves the control
  // empty and answers false, with the reason in LastError().
  bool LoadFromFile(const std::string& FileName);
  // Shows no data at all.
  void Clear();
  const std::string& LastError() const { return data_.LastError(); }
  const std::string& FileName() const { return data_.FileName(); }
  THexData& Data() { return data_; }
  std::int64_t DataSize() const { return data_.Size(); }

  // Properties.
  int BytesPerLine() const { return layout_.BytesPerLine; }
  void SetBytesPerLine(int value);  // 1..256, else "Invalid BytesPerLine argument"
  int BytesPerColumn() const { return layout_.BytesPerColumn; }
  void SetBytesPerColumn(int value);  // values below 1 count as 1
  TTranslationType Translation() const { return translation_; }
  void SetTranslation(TTranslationType value);
  TOffsetDisplayStyle OffsetDisplay() const { return layout_.OffsetDisplay; }
  void SetOffsetDisplay(TOffsetDisplayStyle value);
  char OffsetSeparator() const { return layout_.OffsetSeparator; }
  void SetOffsetSeparator(char value);
  TCaretStyle CaretStyle() const { return caret_style_; }
  void SetCaretStyle(TCaretStyle value);
  TColors& Colors() { return colors_; }
  bool FocusFrame() const { return focus_frame_; }
  void SetFocusFrame(bool value);
  bool ShowMarkerColumn() const { return layout_.ShowMarkerColumn; }
  void SetShowMarkerColumn(bool value);
  bool SwapNibbles() const { return layout_.SwapNibbles; }
  void SetSwapNibbles(bool value);
  bool MaskWhiteSpaces() const { return mask_white_spaces_; }
  void SetMaskWhiteSpaces(bool value);
  char MaskChar() const { return static_cast<char>(mask_char_); }
  void SetMaskChar(char value);
  bool NoSizeChange() const { return no_size_change_; }
  void SetNoSizeChange(bool value);
  bool AllowInsertMode() const { return allow_insert_mode_; }
  void SetAllowInsertMode(bool value);
  bool AutoCaretMode() const { return auto_caret_mode_; }
  void SetAutoCaretMode(bool value) { auto_caret_mode_ = value; }
  bool WantTabs() const { return want_tabs_; }
  void SetWantTabs(bool value) { want_tabs_ = value; }
  bool ReadOnlyView() const { return read_only_view_; }
  void SetReadOnlyView(bool value) { read_only_view_ = value; }
  bool CreateBackup() const { return create_backup_; }
  void SetCreateBackup(bool value) { create_backup_ = value; }
  const std::string& BackupExtension() const { return backup_extension_; }
  void SetBackupExtension(const std::string& value) { backup_extension_ = value; }
  const TFont& EditorFont() const { return font_; }
  void SetEditorFont(const TFont& font);
  bool InsertMode() const { return insert_mode_; }

  // Markers 0..9: a row each, or unset (reads as the current row).
  void SetMarker(int Index, std::int64_t Row);
  std::int64_t Marker(int Index) const;

  // The caret's cell and byte; the selection (start and end inclusive).
  int Col() const { return col_; }
  std::int64_t Row() const { return row_; }
  void SetCaretCell(int col, std::int64_t row);
  std::int64_t CaretPosition() const;
  std::int64_t SelStart() const { return anchor_ < 0 ? CaretPosition() : sel_start_; }
  std::int64_t SelEnd() const { return anchor_ < 0 ? CaretPosition() : sel_end_; }
  std::int64_t SelLength() const { return anchor_ < 0 ? 0 : sel_end_ - sel_start_ + 1; }
  void SetSelStart(std::int64_t position);  // "Invalid SelStart" outside the data
  void SetSelEnd(std::int64_t position);    // "Invalid SelEnd" outside the data
  // origin: 0 from the start, 1 from the caret, 2 from the end. Without
  // clamping a move outside the data is refused (false).
  bool MoveCaret(std::int64_t offset, int origin, bool clamp = true);
  bool Undo();

  // Geometry, for painting and for tests.
  const THexLayout& Layout() const { return layout_; }
  int CharWidth() const { return char_width_; }
  int RowHeight() const { return row_height_; }
  int ColWidth(int col) const { return layout_.ColumnChars(col) * char_width_; }
  std::int64_t TopRow() const { return top_row_; }
  int VisibleRowCount() const;
  // The cell's rectangle in the viewport (only meaningful when visible).
  TRect CellRect(int col, std::int64_t row) const;
  // Renders the visible grid as painting does.
  QImage RenderImage(bool focused);

  std::function<void(THexEditor&)> OnStateChanged;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Lays the grid out anew with the caret on the first byte, nothing selected.
  void ShowFromStart();
  void LayOut();
  void UpdateScrollBars();
  void PostStateChange();
  void Repaint() { viewport()->update(); }
  void PaintCell(QPainter& painter, int col, std::int64_t row, const TRect& r, bool focused);
  void PaintCaret(QImage& image, bool focused);
  // The Qt colour of a TColor, looked up once per paint.
  const QColor& PaintColor(TColor color);
  void HandleKey(QKeyEvent* e);
  void Navigate(int key, Qt::KeyboardModifiers modifiers);
  void TypeCharacter(std::uint8_t c);
  void MoveToPosition(std::int64_t position, bool char_area, int nibble);
  void ClampCaret();
  void EnsureCaretVisible();
  void ClearSelection() { anchor_ = -1; }
  void ExtendSelection(std::int64_t anchor);
  bool HitCell(const QPoint& point, int& col, std::int64_t& row) const;
  THexCaretState CaretState() const;
  void RestoreCaretState(const THexCaretState& state);
  void ToggleInsertMode();

  THexData data_;
  THexLayout layout_;
  TColors colors_;
  TFont font_;
  TTranslationType translation_ = ttAnsi;
  TCaretStyle caret_style_ = csFull;
  bool focus_frame_ = true;
  bool mask_white_spaces_ = true;
  std::uint8_t mask_char_ = '.';
  bool no_size_change_ = false;
  bool allow_insert_mode_ = false;
  bool auto_caret_mode_ = true;
  bool want_tabs_ = true;
  bool read_only_view_ = false;
  bool create_backup_ = true;
  std::string backup_extension_ = ".bak";
  bool insert_mode_ = false;
  bool alt_pressed_ = false;
  std::array<std::int64_t, 10> markers_;
  int col_ = 2;
  std::int64_t row_ = 0;
  std::int64_t anchor_ = -1;
  std::int64_t sel_start_ = 0;
  std::int64_t sel_end_ = 0;
  std::int64_t top_row_ = 0;
  int left_pixel_ = 0;
  std::vector<int> col_x_;  // left edge of each column, before scrolling
  QFont qfont_;
  std::vector<QStaticText> glyphs_;  // each ANSI character, laid out once per font
  QFont marker_font_;
  std::vector<std::pair<TColor, QColor>> paint_colors_;
  TColor pen_color_ = clNone;
  int ascent_ = 12;
  int char_width_ = 8;
  int row_height_ = 16;
};

}  // namespace quarno
