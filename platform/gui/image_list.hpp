// The class library's image list: equal-sized pictures drawn by index, with
// the greyed look of a disabled glyph. Controls hold a reference to one.
#pragma once

#include <vector>

#include <QImage>
#include <QObject>

namespace quarno {

class TCanvas;

class TImageList : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)

 public:
  explicit TImageList(QObject* parent = nullptr) : QObject(parent) {}

  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width; }
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a picture scaled to the list's size; returns its index.
  int Add(const QImage& image);
  // The picture at an index; a null image outside the list.
  QImage Image(int index) const {
    return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)] : QImage();
  }
  // Nothing for an index outside the list. A disabled glyph is drawn in grey.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

 private:
  int width_ = 16, height_ = 16;
  std::vector<QImage> images_;
};

}  // namespace quarno
