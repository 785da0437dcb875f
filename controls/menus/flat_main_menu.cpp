/*
 * Draws a window's menu bar and its drop-down menus through a proxy style. Attach and the setters
 * that change the look end in Refresh, which walks the bar and its submenus and sets the style on
 * them, or takes it off when the menu does not draw itself. Qt then asks the style for sizes and
 * painting; the style turns Qt's option into a FlatMenuItem and passes it with the current
 * settings to the painter functions. Event handlers on the menu can change an item's image,
 * picture and size, or take over its drawing. The menu owns the style, and the style refers back
 * to the menu.
 */
#include "controls/menus/flat_main_menu.hpp"

#include <algorithm>

#include <QActionEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "controls/furniture/icon_handles.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

// The flags are independent: an item can be selected and disabled at once, and the painter then
// leaves out the selection background.
unsigned StateOf(const QStyleOption& option, bool checked) {
  unsigned state = 0;
  if (option.state & QStyle::State_Selected) state |= ODS_MENU_SELECTED;
  if (!(option.state & QStyle::State_Enabled)) state |= ODS_MENU_DISABLED;
  if (checked) state |= ODS_MENU_CHECKED;
  return state;
}

// The style option does not name its action, so it is looked up by the centre of the item's
// rectangle. Null means no action there, or a widget that is neither a menu nor a bar.
QAction* ActionAt(const QWidget* widget, const QRect& rect) {
  if (const auto* menu = qobject_cast<const QMenu*>(widget)) return menu->actionAt(rect.center());
  if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) return bar->actionAt(rect.center());
  return nullptr;
}

// Where the shortcuts of a drop-down menu start: past its widest caption.
int ShortCutColumn(const TCanvas& canvas, const QWidget* widget) {
  const auto* menu = qobject_cast<const QMenu*>(widget);
  // Without a menu there are no siblings to measure; -1 makes the painter go by the item's own
  // caption.
  if (menu == nullptr) return -1;
  int widest = 0;
  for (const QAction* a : menu->actions()) {
    // The two tabs are the gap before the shortcuts; MeasureFlatMenuItem reserves room for the
    // same two.
    widest = std::max(widest, canvas.TextWidth(StripAccelerator(a->text().toStdString()) + "\t\t"));
  }
  return widest;
}

}  // namespace

// --- style ------------------------------------------------------------------------------

TFlatMenuProxyStyle::TFlatMenuProxyStyle(TFlatMainMenu& menu) : menu_(menu) {}

void TFlatMenuProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (item == nullptr || (element != CE_MenuItem && element != CE_MenuBarItem)) {
    // Space without items gets the face colour of the painter's image strip. Anything else that is
    // not an item stays with the base style.
    if (element == CE_MenuBarEmptyArea || element == CE_MenuEmptyArea) {
      painter->fillRect(option->rect, ToQColor(clBtnFace));
      return;
    }
    return QProxyStyle::drawControl(element, option, painter, widget);
  }
  const bool bar = element == CE_MenuBarItem;
  const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
  const unsigned state = StateOf(*option, checked);
  QAction* action = ActionAt(widget, option->rect);
  // ItemFor and the painter know a separator by the caption "-" alone.
  std::string text = item->menuItemType == QStyleOptionMenuItem::Separator ? "-" : item->text.toStdString();
  TCanvas canvas(*painter);
  canvas.Font = FromQFont(widget ? widget->font() : QFont());
  // The painter does not look at the default flag: it is there for the event handlers, while the
  // bold comes from the canvas font.
  unsigned item_state = state;
  if (const auto* menu = qobject_cast<const QMenu*>(widget); menu && action && menu->defaultAction() == action) {
    // The default item is drawn in bold.
    item_state |= ODS_MENU_DEFAULT;
    canvas.Font.Style |= fsBold;
  }
  // drawControl is const in Qt, but ItemFor and the events need a menu they can change, hence the
  // casts.
  FlatMenuItem flat = const_cast<TFlatMainMenu&>(menu_).ItemFor(action, text, bar, item_state, widget);
  flat.HasSubItems = item->menuItemType == QStyleOptionMenuItem::SubMenu;
  flat.RadioItem = item->checkType == QStyleOptionMenuItem::Exclusive;
  flat.RightToLeft = option->direction == Qt::RightToLeft;
  if (!bar) flat.ShortCutColumn = ShortCutColumn(canvas, widget);
  // A handler replaces the painter completely. It comes after ItemFor, so the events for
  // parameters and images have already run.
  if (menu_.OnDrawItem) {
    menu_.OnDrawItem(&const_cast<TFlatMainMenu&>(menu_), action, FromQRect(option->rect), item_state);
    return;
  }
  PaintFlatMenuItem(canvas, menu_.Settings(), flat, FromQRect(option->rect), item_state);
}

QSize TFlatMenuProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (item == nullptr || (type != CT_MenuItem && type != CT_MenuBarItem)) {
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
  // No painter exists while measuring; a one-pixel image gives the canvas something to take font
  // metrics from.
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(widget ? widget->font() : QFont());
  const bool bar = type == CT_MenuBarItem;
  // Qt puts the shortcut after a tab in the item's text. Only the caption is measured from it.
  const QStringList parts = item->text.split('\t');
  FlatMenuItem flat;
  flat.Caption = item->menuItemType == QStyleOptionMenuItem::Separator ? "-" : parts.value(0).toStdString();
  flat.Bar = bar;
  int widest_shortcut = 0;
  // Each item reserves room for the widest shortcut in the menu. With captions 50 and 90 wide and
  // a shortcut of 40 on the first alone, the second still asks for 90 + 40, so the shared column
  // fits.
  if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
    for (const QAction* a : menu->actions()) {
      widest_shortcut = std::max(widest_shortcut, canvas.TextWidth(a->shortcut().toString().toStdString()));
    }
  }
  QSize s = MeasureFlatMenuItem(canvas, menu_.Settings(), flat, widest_shortcut);
  // The painter starts a bar caption at the margin plus 2. The same is added on both sides here:
  // with a margin of 4, 2 * 4 + 4 = 12 pixels.
  if (bar) s.rwidth() += 2 * MenuCheckMargin(menu_.Settings().Metrics) + 4;
  int w = s.width(), h = s.height();
  if (menu_.OnMeasureItem) menu_.OnMeasureItem(&const_cast<TFlatMainMenu&>(menu_), ActionAt(widget, option->rect), w, h);
  return QSize(w, h);
}

// --- menu ------------------------------------------------------------------------------

TFlatMainMenu::TFlatMainMenu(QObject* owner)
    : QObject(owner), style_(std::make_unique<TFlatMenuProxyStyle>(*this)) {}

TFlatMainMenu::~TFlatMainMenu() {
  // A bar that owns this menu is being destroyed itself: leave it alone (its
  // menus drop the style when it goes).
  for (QObject* o = parent(); o != nullptr; o = o->parent()) {
    if (o == bar_.data()) return;
  }
  // Here the bar outlives this menu, so its widgets must let go of style_, which dies with this
  // object.
  if (bar_) StyleMenus(Bar(), nullptr);
}

void TFlatMainMenu::Attach(QMenuBar* bar) {
  // The previous bar gets the application's style back; otherwise it would go on drawing through
  // this menu.
  if (bar_ && bar_ != bar) StyleMenus(Bar(), nullptr);
  bar_ = bar;
  // A native bar is drawn by the platform and would bypass the style.
  if (bar) bar->setNativeMenuBar(false);
  Refresh();
}

void TFlatMainMenu::SetStyle(TFlatMenuStyle style) {
  settings_.Style = style;
  Refresh();
}

void TFlatMainMenu::SetImages(TImageList* images) {
  images_ = images;
  Refresh();
}

FlatMenuSettings TFlatMainMenu::Settings() const {
  // The image size is filled into a copy at each call. Without a list, or with an empty one, it is
  // 0, which means no room for images.
  FlatMenuSettings settings = settings_;
  const bool images = images_ && images_->Count() > 0;
  settings.ImageWidth = images ? images_->Width() : 0;
  settings.ImageHeight = images ? images_->Height() : 0;
  return settings;
}

bool TFlatMainMenu::OwnerDraw() const {
  // The namespace is spelled out because the class declares enumerators of the same names, which
  // would hide this one.
  return settings_.Style != quarno::msStandard || (images_ && images_->Count() > 0);
}

// Qt does not pass a widget's style on to its children, so the submenus are visited one by one.
// The event filter and the hover connection are removed before they are added, so repeated calls
// leave one of each. A null style restores the application's style and leaves neither.
void TFlatMainMenu::StyleMenus(QWidget* widget, QStyle* style) {
  widget->setStyle(style);
  widget->removeEventFilter(this);
  if (style != nullptr) widget->installEventFilter(this);
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    // The highlighted item shows the menu's cursor (an item that opens a
    // submenu does not).
    QObject::disconnect(menu, &QMenu::hovered, this, nullptr);
    if (style != nullptr) {
      connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) { HighlightCursor(menu, action); });
    }
  }
  const QList<QAction*> actions = widget->actions();
  for (QAction* a : actions) {
    if (QMenu* sub = a->menu()) StyleMenus(sub, style);
  }
}

bool TFlatMainMenu::eventFilter(QObject* watched, QEvent* event) {
  // An action can get its submenu after it was added, so changes are watched as well as additions.
  if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
    QAction* action = static_cast<QActionEvent*>(event)->action();
    QMenu* sub = action != nullptr ? action->menu() : nullptr;
    // A submenu that has this style already is not walked again at each change of its action.
    if (sub != nullptr && sub != watched && sub->style() != style_.get() && OwnerDraw()) {
      StyleMenus(sub, style_.get());
    }
  }
  return QObject::eventFilter(watched, event);
}

void TFlatMainMenu::HighlightCursor(QMenu* menu, QAction* action) {
  if (cursor_ != crDefault && action != nullptr && action->menu() == nullptr && !action->isSeparator()) {
    menu->setCursor(ScreenCursor(cursor_));
  } else {
    // Clears the cursor that the item highlighted before may have set.
    menu->unsetCursor();
  }
}

void TFlatMainMenu::Refresh() {
  // Settings made before Attach are just stored; Attach calls this again.
  if (!bar_) return;
  StyleMenus(Bar(), OwnerDraw() ? style_.get() : nullptr);
  Bar()->update();
}

int TFlatMainMenu::ImageIndexOf(const QAction* action) {
  if (action == nullptr) return -1;
  const QVariant v = action->property("ImageIndex");
  return v.isValid() ? v.toInt() : -1;
}

void TFlatMainMenu::SetImageIndex(QAction* action, int index) { action->setProperty("ImageIndex", index); }

FlatMenuItem TFlatMainMenu::ItemFor(QAction* action, const std::string& text, bool bar, unsigned state,
                                    const QWidget*) {
  FlatMenuItem item;
  // "&Open\tCtrl+O" gives the caption "&Open" and the shortcut "Ctrl+O". Without a tab the whole
  // text is the caption.
  const std::size_t tab = text.find('\t');
  item.Caption = text.substr(0, tab);
  if (tab != std::string::npos) item.ShortCut = text.substr(tab + 1);
  item.Bar = bar;
  const bool separator = item.Caption == "-";
  TFont font = MenuFont();
  TColor color = clMenu;
  TMenuGraphic graphic;
  int glyphs = 1;
  // Separators raise this event too, but a picture set for them is ignored.
  if (OnGetItemParams) OnGetItemParams(this, action, state, font, color, graphic, glyphs);
  if (!separator) {
    item.Graphic = graphic.Bitmap;
    item.NumGlyphs = glyphs;
    if (!graphic.IconFile.empty()) {
      // A new icon from the picture, drawn at its own size; a picture that
      // cannot be read shows nothing.
      const QIcon icon = IconHandleFromPicture(graphic.IconFile);
      item.Graphic = icon.isNull() ? QImage() : icon.pixmap(IconSize(icon)).toImage();
      item.GraphicIsIcon = !item.Graphic.isNull();
    }
  }
  if (images_ && images_->Count() > 0 && !separator) {
    // The handler may replace the action's own index. The painter prefers this image to a graphic
    // from the parameters.
    int index = ImageIndexOf(action);
    if (OnGetImageIndex) OnGetImageIndex(this, action, state, index);
    item.Image = images_->Image(index);
  }
  return item;
}

}  // namespace quarno
