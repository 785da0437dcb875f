// The base of the explorer tree view: a tree that can show a tiled picture
// where its own background would be, and can go without scroll bars.
#pragma once

#include <QPixmap>
#include <QTreeView>

namespace quarno {

class TShellCustomTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TShellCustomTreeView(QWidget* parent = nullptr);

  const QPixmap& Background() const { return background_; }
  void SetBackground(const QPixmap& picture);
  bool ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
  bool scroll_bars_ = true;
};

}  // namespace quarno
