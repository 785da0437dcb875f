/*
 * Makes a frameless round window of fixed size with a drawn picture, a caption and a progress bar.
 * The constructor places the children by fixed coordinates. Showing the window sets its size
 * again, cuts it to a circle and centres it on the primary screen, and painting adds a rim along
 * the cut.
 */
#include "app/splash_form.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "controls/dialog/flat_progress_bar.hpp"

namespace quarno {

namespace {

// The program's mark, drawn rather than loaded so the splash needs no file.
QPixmap SplashPicture() {
  QPixmap picture(128, 128);
  // A new pixmap holds undefined pixels, so it is filled before painting; transparent lets the
  // window's white show around the drawing.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, 128);
  shade.setColorAt(0, QColor(0x7F, 0xB2, 0xF0));
  shade.setColorAt(1, QColor(0x1E, 0x50, 0xA0));
  painter.setBrush(shade);
  painter.setPen(QPen(QColor(0x14, 0x3C, 0x78), 3));
  painter.drawRoundedRect(QRectF(14, 30, 100, 80), 10, 10);
  painter.setBrush(QColor(0xF5, 0xC8, 0x42));
  painter.drawRect(QRectF(54, 30, 20, 80));
  painter.setPen(QPen(Qt::white, 4));
  painter.drawLine(QPointF(24, 22), QPointF(104, 22));
  return picture;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashForm");
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(kSize, kSize);

  picture_ = new QLabel(this);
  picture_->setPixmap(SplashPicture());
  // (350 - 128) / 2 leaves 111 pixels on either side of the picture.
  picture_->setGeometry((kSize - 128) / 2, 70, 128, 128);
  loading_ = new QLabel("Loading...", this);
  loading_->setAlignment(Qt::AlignCenter);
  loading_->setGeometry(0, 215, kSize, 20);
  progress_ = new TFlatProgressBar(this);
  progress_->SetMin(0);
  progress_->SetMax(100);
  progress_->setGeometry(75, 245, kSize - 150, 14);
}

void TSplashForm::SetProgress(int position) {
  progress_->SetPosition(position);
  // repaint draws at once. An update would wait for the event loop, which cannot run while the
  // caller is busy loading.
  progress_->repaint();
}

int TSplashForm::Progress() const { return progress_->Position(); }

void TSplashForm::showEvent(QShowEvent* event) {
  resize(kSize, kSize);
  ClipToCircle();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available area leaves out task bars; with no primary screen the window stays where it
    // is.
    move(screen->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(event);
}

void TSplashForm::ClipToCircle() {
  // A rounded rectangle whose corners are as wide and high as the window is a circle.
  QPainterPath circle;
  circle.addEllipse(QRectF(1, 1, width() - 2, height() - 2));
  setMask(QRegion(circle.toFillPolygon().toPolygon()));
}

void TSplashForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xC0, 0xC8, 0xD8), 2));
  // At 350 pixels the mask has radius 174 and this ellipse 173. The pen, 2 wide, covers 172 to
  // 174, so the rim ends where the mask cuts.
  painter.drawEllipse(QRectF(2, 2, width() - 4, height() - 4));
}

}  // namespace quarno
