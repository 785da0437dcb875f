// An underlined label that lights up under the pointer and opens its URL
// with the desktop's opener when clicked.
#pragma once

#include <functional>
#include <string>

#include "controls/dialog/custom_label.hpp"

namespace quarno {

// Opens a URL; true when the desktop took it. The program uses xdg-open;
// tests install their own.
using HyperLinkOpener = std::function<bool(const std::string& url)>;
HyperLinkOpener SetHyperLinkOpener(HyperLinkOpener opener);

class THyperLabel : public TCustomLabel {
  Q_OBJECT
  Q_PROPERTY(int HyperColour READ HyperColour WRITE SetHyperColour)
  Q_PROPERTY(int PressedColour READ PressedColour WRITE SetPressedColour)
  Q_PROPERTY(QString URL READ URL WRITE SetURL)

 public:
  explicit THyperLabel(QWidget* parent = nullptr);

  TColor HyperColour() const { return hyper_colour_; }
  void SetHyperColour(TColor color) { hyper_colour_ = color; }
  TColor PressedColour() const { return pressed_colour_; }
  void SetPressedColour(TColor color) { pressed_colour_ = color; }
  QString URL() const { return url_; }
  void SetURL(const QString& url) { url_ = url; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor hyper_colour_ = clBlue;
  TColor pressed_colour_ = clRed;
  QString url_;
  TColor normal_colour_ = clNavy;
  bool pressed_ = false;
  bool inside_ = false;
};

}  // namespace quarno
