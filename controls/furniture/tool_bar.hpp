// The tool bar that collapses to its grip tab: clicking the tab leaves a thin
// strip with the tab and the bar's caption, clicking again brings the buttons
// back at their former size. The windows keep whether each bar is expanded.
#pragma once

#include <functional>

#include <QBoxLayout>
#include <QString>
#include <QWidget>

#include "controls/furniture/align_layout.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

class TfxToolBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(quarno::TAlignLayout::TAlign Align READ Align WRITE SetAlign)
  Q_PROPERTY(QString Caption READ QCaption WRITE SetQCaption)
  Q_PROPERTY(bool ShowTab READ ShowTab WRITE SetShowTab)
  Q_PROPERTY(bool Maximized READ Maximized WRITE SetMaximized)
  Q_PROPERTY(int TabColor READ TabColor WRITE SetTabColor)
  Q_PROPERTY(int TabHighlightColor READ TabHighlightColor WRITE SetTabHighlightColor)
  Q_PROPERTY(int ArrowColor READ ArrowColor WRITE SetArrowColor)
  Q_PROPERTY(int TextureColor1 READ TextureColor1 WRITE SetTextureColor1)
  Q_PROPERTY(int TextureColor2 READ TextureColor2 WRITE SetTextureColor2)
  Q_PROPERTY(int TabSizeMaximized READ TabSizeMaximized WRITE SetTabSizeMaximized)
  Q_PROPERTY(int TabSizeMinimized READ TabSizeMinimized WRITE SetTabSizeMinimized)
  Q_PROPERTY(int TabIndent READ TabIndent WRITE SetTabIndent)
  Q_PROPERTY(QString Version READ Version WRITE SetVersion STORED false)
  Q_PROPERTY(int EdgeBorders READ EdgeBorders WRITE SetEdgeBorders)
  Q_PROPERTY(bool AutoSize READ StoredAutoSize WRITE SetAutoSize)
  // What is stored is always the expanded bar.
  Q_PROPERTY(int Height READ StoredHeight WRITE SetBarHeight)
  Q_PROPERTY(int Width READ StoredWidth WRITE SetBarWidth)

 public:
  enum TEdgeBorder { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };

  explicit TfxToolBar(QWidget* parent = nullptr);

  std::function<void(QObject*)> OnMaximize, OnRestore;

  // The bar's buttons and other controls go here.
  void AddControl(QWidget* control);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool ShowTab() const { return show_tab_; }
  void SetShowTab(bool value);
  bool Maximized() const { return maximized_; }
  void SetMaximized(bool value);
  TColor TabColor() const { return tab_color_; }
  void SetTabColor(TColor c) { tab_color_ = c; Reframe(); }
  TColor TabHighlightColor() const { return tab_highlight_; }
  void SetTabHighlightColor(TColor c) { tab_highlight_ = c; Reframe(); }
  TColor ArrowColor() const { return arrow_color_; }
  void SetArrowColor(TColor c) { arrow_color_ = c; Reframe(); }
  TColor TextureColor1() const { return texture1_; }
  void SetTextureColor1(TColor c) { texture1_ = c; Reframe(); }
  TColor TextureColor2() const { return texture2_; }
  void SetTextureColor2(TColor c) { texture2_ = c; Reframe(); }
  int TabSizeMaximized() const { return tab_max_; }
  void SetTabSizeMaximized(int value);
  int TabSizeMinimized() const { return tab_min_; }
  void SetTabSizeMinimized(int value) { tab_min_ = value; Reframe(); }
  int TabIndent() const { return tab_indent_; }
  void SetTabIndent(int value) { tab_indent_ = value; Reframe(); }
  QString Version() const { return "TfxToolBar v1.12"; }
  void SetVersion(const QString&) {}
  int EdgeBorders() const { return edges_; }
  void SetEdgeBorders(int edges);
  bool AutoSize() const { return auto_size_; }
  // Kept for the expanded bar; applied only while expanded.
  void SetAutoSize(bool value);
  // While collapsed these change only the size the bar expands to.
  void SetBarHeight(int height);
  void SetBarWidth(int width);
  int StoredHeight() const { return !maximized_ && Horizontal() ? full_size_ : height(); }
  int StoredWidth() const { return !maximized_ && !Horizontal() ? full_size_ : width(); }
  bool StoredAutoSize() const { return maximized_ ? auto_size_ : saved_auto_size_; }

  TAlign Align() const { return TAlignLayout::AlignOf(this); }
  // A new alignment may turn the bar: its frame follows.
  void SetAlign(TAlign align);
  bool Horizontal() const;
  // The tab in window coordinates.
  TRect TabRect() const;
  // The area left to the buttons (empty while collapsed).
  TRect ClientRect() const;
  // The arrow routine: a solid triangle of n lines; returns its base length.
  int DrawArrow(TCanvas& canvas, TColor color, int size, int offset, const TRect& r) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString QCaption() const { return QString::fromStdString(caption_); }
  void SetQCaption(const QString& c) { SetCaption(c.toStdString()); }
  int BordersAcross() const;
  void Reframe();
  void Realign();
  void PaintTab(TCanvas& canvas);
  void PaintEdges(TCanvas& canvas);

  QWidget* client_;
  QBoxLayout* buttons_;
  std::string caption_;
  bool show_tab_ = true;
  bool maximized_ = true;
  TColor tab_color_ = clBtnFace;
  TColor tab_highlight_ = 0xFFCFCF;
  TColor arrow_color_ = 0x800000;
  TColor texture1_ = 0xFFFFFF;
  TColor texture2_ = 0x800000;
  int tab_max_ = 10;
  int tab_min_ = 62;
  int tab_indent_ = 4;
  int edges_ = ebTop;
  bool auto_size_ = false;
  bool saved_auto_size_ = false;
  int full_size_ = 0;
  bool lit_ = false;
  bool pressed_ = false;
};

}  // namespace quarno
