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

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TAlignLayout : public QLayout {
  Q_OBJECT

 public:
  explicit TAlignLayout(QWidget* parent = nullptr);
  ~TAlignLayout() override;

  void AddWidget(QWidget* widget, TAlign align);
  // The alignment the layout gives a widget (alNone when it has none).
  static TAlign AlignOf(const QWidget* widget);
  void SetAlign(QWidget* widget, TAlign align);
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

}  // namespace quarno
