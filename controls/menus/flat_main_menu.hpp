// The window's main menu drawn by the program itself: images from an image
// list beside the captions and one of five selection styles. It draws through
// a style of its own on the window's menu bar and its menus; the desktop's
// native menu bar is never used.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>

#include "controls/menus/flat_menu_painter.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/image_list.hpp"
#include "platform/gui/screen_cursors.hpp"

namespace quarno {

class TFlatMainMenu;

// The picture an item's parameters may give it: a bitmap (of NumGlyphs glyphs
// side by side), or an icon as the bytes of its icon file.
struct TMenuGraphic {
  QImage Bitmap;
  std::string IconFile;
};

// Draws menu items the way TFlatMainMenu says.
class TFlatMenuProxyStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit TFlatMenuProxyStyle(TFlatMainMenu& menu);
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;

 private:
  TFlatMainMenu& menu_;
};

class TFlatMainMenu : public QObject {
  Q_OBJECT
  Q_PROPERTY(TFlatMenuStyleName Style READ StyleName WRITE SetStyleName)
  Q_PROPERTY(bool ShowCheckMarks READ ShowCheckMarks WRITE SetShowCheckMarks)
  Q_PROPERTY(int MinTextOffset READ MinTextOffset WRITE SetMinTextOffset)
  Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
  Q_PROPERTY(quarno::TImageList* Images READ Images WRITE SetImages)
  Q_PROPERTY(bool OwnerDraw READ OwnerDraw)

 public:
  enum TFlatMenuStyleName { msStandard, msOwnerDraw, msBtnLowered, msBtnRaised, msXP };
  Q_ENUM(TFlatMenuStyleName)

  explicit TFlatMainMenu(QObject* owner = nullptr);
  ~TFlatMainMenu() override;

  // The menu bar this menu draws (and its menus, now and when re-attached).
  void Attach(QMenuBar* bar);
  QMenuBar* Bar() const { return static_cast<QMenuBar*>(bar_.data()); }

  std::function<void(QObject* sender, QAction* item, unsigned state, int& image_index)> OnGetImageIndex;
  std::function<void(QObject* sender, QAction* item, unsigned state, TFont& font, TColor& color,
                     TMenuGraphic& graphic, int& num_glyphs)>
      OnGetItemParams;
  std::function<void(QObject* sender, QAction* item, int& width, int& height)> OnMeasureItem;
  std::function<void(QObject* sender, QAction* item, const TRect& rect, unsigned state)> OnDrawItem;

  TFlatMenuStyle Style() const { return settings_.Style; }
  void SetStyle(TFlatMenuStyle style);
  bool ShowCheckMarks() const { return settings_.ShowCheckMarks; }
  void SetShowCheckMarks(bool value) { settings_.ShowCheckMarks = value; Refresh(); }
  int MinTextOffset() const { return settings_.MinTextOffset; }
  void SetMinTextOffset(int value) { settings_.MinTextOffset = value; Refresh(); }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  // The image list; the menu reads it each time it draws, so images added
  // later show too.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  void SetMetrics(const MenuMetrics& metrics) { settings_.Metrics = metrics; Refresh(); }
  // Whether the menu draws itself: a style other than standard, or images.
  bool OwnerDraw() const;
  // The settings with the image list's current size.
  FlatMenuSettings Settings() const;

  // The item as the painter sees it, with the image chosen by index and events.
  FlatMenuItem ItemFor(QAction* action, const std::string& text, bool bar, unsigned state, const QWidget* menu);
  // An action's image index (its "ImageIndex" property; -1 without one).
  static int ImageIndexOf(const QAction* action);
  static void SetImageIndex(QAction* action, int index);

 protected:
  // A sub-menu added to a drawn menu later (a recent-files list builds its
  // own) is drawn the same way.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TFlatMenuStyleName StyleName() const { return static_cast<TFlatMenuStyleName>(settings_.Style); }
  void SetStyleName(TFlatMenuStyleName s) { SetStyle(static_cast<TFlatMenuStyle>(s)); }
  void Refresh();
  void StyleMenus(QWidget* widget, QStyle* style);
  void HighlightCursor(QMenu* menu, QAction* action);

  FlatMenuSettings settings_;
  TCursor cursor_ = crDefault;
  QPointer<TImageList> images_;
  // Held as a plain object: the destructor compares it with its parents while the
  // bar may already be half destroyed, when it is no longer a menu bar.
  QPointer<QObject> bar_;
  std::unique_ptr<TFlatMenuProxyStyle> style_;
};

}  // namespace quarno
