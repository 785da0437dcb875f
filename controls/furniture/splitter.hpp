// The splitter between two panes, with a button that collapses the pane it
// sizes and brings it back: one long grip with arrows, or small minimise,
// maximise and close buttons. It sizes its neighbour on a TAlignLayout.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "controls/furniture/align_layout.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/screen_cursors.hpp"

namespace quarno {

class TfxSplitter : public QWidget {
  Q_OBJECT
  Q_PROPERTY(quarno::TAlignLayout::TAlign Align READ Align WRITE SetAlign)
  Q_PROPERTY(bool Maximized READ Maximized WRITE SetMaximized)
  Q_PROPERTY(bool Minimized READ Minimized WRITE SetMinimized)
  Q_PROPERTY(QString Version READ Version STORED false)
  Q_PROPERTY(bool AllowDrag READ AllowDrag WRITE SetAllowDrag)
  Q_PROPERTY(int ButtonCursor READ ButtonCursor WRITE SetButtonCursor)
  Q_PROPERTY(TfxButtonStyle ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
  Q_PROPERTY(int WindowsButtons READ WindowsButtons WRITE SetWindowsButtons)
  Q_PROPERTY(TfxButtonWidthType ButtonWidthType READ ButtonWidthType WRITE SetButtonWidthType)
  Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
  Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)
  Q_PROPERTY(int ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(int ArrowColor READ ArrowColor WRITE SetArrowColor)
  Q_PROPERTY(int ButtonHighlightColor READ ButtonHighlightColor WRITE SetButtonHighlightColor)
  Q_PROPERTY(bool AutoHighlightColor READ AutoHighlightColor WRITE SetAutoHighlightColor)
  Q_PROPERTY(int TextureColor1 READ TextureColor1 WRITE SetTextureColor1)
  Q_PROPERTY(int TextureColor2 READ TextureColor2 WRITE SetTextureColor2)
  Q_PROPERTY(bool Beveled READ Beveled WRITE SetBeveled)
  Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
  Q_PROPERTY(int RestorePos READ RestorePos WRITE SetRestorePos)

 public:
  enum TfxButtonStyle { bsNetscape, bsWindows };
  Q_ENUM(TfxButtonStyle)
  enum TfxButtonWidthType { btwPixels, btwPercentage };
  Q_ENUM(TfxButtonWidthType)
  enum TfxWindowsButton { wbMin = 1, wbMax = 2, wbClose = 4 };

  explicit TfxSplitter(QWidget* parent = nullptr);

  std::function<void(QObject*)> OnMaximize, OnMinimize, OnRestore, OnClose, OnMoved;

  TAlign Align() const { return TAlignLayout::AlignOf(this); }
  void SetAlign(TAlign align) { TAlignLayout::SetAlignOf(this, align); }
  // The pane this splitter sizes (nullptr: none).
  QWidget* SizedControl() const;
  // Sizes the pane to `size`, kept between MinSize and the room there is.
  void SetControlSize(int size);

  bool Maximized() const { return maximized_; }
  void SetMaximized(bool value);
  bool Minimized() const { return minimized_; }
  void SetMinimized(bool value);
  QString Version() const { return "TfxSplitter v2.02"; }
  bool AllowDrag() const { return allow_drag_; }
  void SetAllowDrag(bool value) { allow_drag_ = value; }
  TCursor ButtonCursor() const { return button_cursor_; }
  void SetButtonCursor(TCursor value) { button_cursor_ = value; }
  TfxButtonStyle ButtonStyle() const { return button_style_; }
  void SetButtonStyle(TfxButtonStyle value) { button_style_ = value; update(); }
  int WindowsButtons() const { return windows_buttons_; }
  void SetWindowsButtons(int value) { windows_buttons_ = value & 7; update(); }
  TfxButtonWidthType ButtonWidthType() const { return width_type_; }
  void SetButtonWidthType(TfxButtonWidthType value);
  // At least 0; at most 100 as a percentage.
  int ButtonWidth() const { return button_width_; }
  void SetButtonWidth(int value);
  bool ShowButton() const { return show_button_; }
  void SetShowButton(bool value) { show_button_ = value; update(); }
  TColor ButtonColor() const { return button_color_; }
  void SetButtonColor(TColor value) { button_color_ = value; update(); }
  TColor ArrowColor() const { return arrow_color_; }
  void SetArrowColor(TColor value) { arrow_color_ = value; update(); }
  TColor ButtonHighlightColor() const { return highlight_color_; }
  void SetButtonHighlightColor(TColor value) { highlight_color_ = value; update(); }
  bool AutoHighlightColor() const { return auto_highlight_; }
  void SetAutoHighlightColor(bool value);
  TColor TextureColor1() const { return texture1_; }
  void SetTextureColor1(TColor value) { texture1_ = value; update(); }
  TColor TextureColor2() const { return texture2_; }
  void SetTextureColor2(TColor value) { texture2_ = value; update(); }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool value) { beveled_ = value; update(); }
  int MinSize() const { return min_size_; }
  void SetMinSize(int value) { min_size_ = value < 1 ? 1 : value; }
  // The size a restore returns to; stored while collapsed.
  int RestorePos() const { return restore_pos_; }
  // A size read back from stored settings survives the collapse that follows.
  void SetRestorePos(int value) {
    restore_pos_ = value;
    restore_pos_given_ = value >= 0;
  }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; update(); }

  // The button's rectangle (empty without a button); in the window style the
  // rectangle around all of its buttons.
  TRect ButtonRect() const;
  // The highlight colour derived from the caption and button colours.
  static TColor DerivedHighlightColor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }
  int ControlSize(const QWidget& control) const;
  void Realign();
  void EndDrag();
  // Which window-style button a point is on: wbMin, wbMax, wbClose or 0.
  int WindowsButtonAt(QPoint point) const;
  TRect WindowsButtonRect(int button) const;
  void DrawNetscape(TCanvas& canvas, const TRect& r);
  void DrawWindows(TCanvas& canvas);

  bool maximized_ = false;
  bool minimized_ = false;
  bool allow_drag_ = true;
  TCursor button_cursor_ = crDefault;
  TfxButtonStyle button_style_ = bsNetscape;
  int windows_buttons_ = wbMin | wbMax | wbClose;
  TfxButtonWidthType width_type_ = btwPixels;
  int button_width_ = 100;
  bool show_button_ = true;
  TColor button_color_ = clBtnFace;
  TColor arrow_color_ = clNavy;
  TColor highlight_color_ = 0xFFCFCF;
  bool auto_highlight_ = false;
  TColor texture1_ = clWhite;
  TColor texture2_ = clNavy;
  bool beveled_ = false;
  int min_size_ = 30;
  TColor color_ = clBtnFace;
  int restore_pos_ = -1;
  bool restore_pos_given_ = false;
  bool lit_ = false;
  bool pressed_on_button_ = false;
  bool dragging_ = false;
  QPoint press_point_;
  int press_size_ = 0;
};

}  // namespace quarno
