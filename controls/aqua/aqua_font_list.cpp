/*
 * Lists the font families and draws each row itself. The constructor fills the list once from
 * ScreenFonts, so families installed later do not appear. For each row the delegate reads
 * ShowTrueType, FontSample and the list's font at paint time, which is why changing a flag needs
 * no more than a viewport update.
 */
#include "controls/aqua/aqua_font_list.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

class FontItemDelegate : public QStyledItemDelegate {
 public:
  explicit FontItemDelegate(TQyAquaFontList& list) : QStyledItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TCanvas canvas(*painter);
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    canvas.Brush.Color = selected ? clHighlight : clWindow;
    canvas.FillRect(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    canvas.Brush.Style = bsClear;
    const QString name = index.data().toString();
    const TColor text_color = selected ? clHighlightText : clWindowText;
    // The mark is two bold letters, the second 3 pixels right and down over the first, grey under
    // black; on a selected row both take the highlight text colour.
    if (list_.ShowTrueType() && TQyAquaFontList::IsTrueType(name)) {
      canvas.Font.Name = "Courier New";
      canvas.Font.Size = 10;
      canvas.Font.Style = fsBold;
      canvas.Font.Color = selected ? clHighlightText : clGray;
      canvas.TextOut(r.left() + 4, r.top(), "T");
      canvas.Font.Color = selected ? clHighlightText : clBlack;
      canvas.TextOut(r.left() + 7, r.top() + 3, "T");
    }
    // Replaces the font left over from the mark. With FontSample on, just the family name is then
    // exchanged, so size and style stay those of the list.
    canvas.Font = FromQFont(list_.font(), text_color);
    if (list_.FontSample()) canvas.Font.Name = name.toStdString();
    // The indent depends on the flag and not on the row, so names without a mark line up with the
    // marked ones.
    canvas.TextOut(list_.ShowTrueType() ? r.left() + 20 : r.left(), r.top(),
                   name.toStdString());
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The height is the constant that TQyAquaFontCombo multiplies by its row count to size the
    // pop-up, so the two must stay equal.
    return QSize(list_.viewport()->width(), TQyAquaFontList::kItemHeight);
  }

 private:
  TQyAquaFontList& list_;
};

}  // namespace

TQyAquaFontList::TQyAquaFontList(QWidget* parent) : QListWidget(parent) {
  QFont font = parent ? parent->font() : this->font();
  font.setPointSize(12);
  font.setBold(false);
  font.setItalic(false);
  setFont(font);
  setItemDelegate(new FontItemDelegate(*this));
  // Lets the view measure one row and reuse the result, which holds because sizeHint gives every
  // row the same size.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  addItems(ScreenFonts());
  if (count() > 0) setCurrentRow(0);
}

QStringList TQyAquaFontList::ScreenFonts() {
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  return families;
}

bool TQyAquaFontList::IsTrueType(const QString& family) {
  return QFontDatabase::isScalable(family);
}

}  // namespace quarno
