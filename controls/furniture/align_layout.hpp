// Lays out a window's children by alignment, in the order they were added:
// top ones stack down from the top edge at their own heights, bottom ones up
// from the bottom, left and right ones fill the height that remains at their
// own widths, and the client one takes the rest. Splitters and collapsible
// tool bars size their neighbour by resizing it; the layout keeps that size.
#pragma once

#include <vector>

#include <QLayout>
#include <QPointer>

namespace quarno {

class TAlignLayout : public QLayout {
  Q_OBJECT

 public:
  enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
  Q_ENUM(TAlign)

  explicit TAlignLayout(QWidget* parent = nullptr);
  ~TAlignLayout() override;

  void AddWidget(QWidget* widget, TAlign align);
  // The alignment the layout gives a widget (alNone when it has none).
  static TAlign AlignOf(const QWidget* widget);
  void SetAlign(QWidget* widget, TAlign align);
  // Sets a widget's alignment and places its parent's children again.
  static void SetAlignOf(QWidget* widget, TAlign align);
  // Places every widget now.
  void Realign();

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  std::vector<QLayoutItem*> items_;
};

using TAlign = TAlignLayout::TAlign;
inline constexpr TAlign alNone = TAlignLayout::alNone;
inline constexpr TAlign alTop = TAlignLayout::alTop;
inline constexpr TAlign alBottom = TAlignLayout::alBottom;
inline constexpr TAlign alLeft = TAlignLayout::alLeft;
inline constexpr TAlign alRight = TAlignLayout::alRight;
inline constexpr TAlign alClient = TAlignLayout::alClient;

}  // namespace quarno
