// The splash window shown while the main window is made: a round, white,
// stay-on-top window with a picture, "Loading..." and a progress bar.
#pragma once

#include <QWidget>

class QLabel;

namespace quarno {

class TFlatProgressBar;

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 350;

  explicit TSplashForm(QWidget* parent = nullptr);

  void SetProgress(int position);
  int Progress() const;
  TFlatProgressBar* ProgressBar() const { return progress_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ClipToCircle();

  QLabel* picture_ = nullptr;
  QLabel* loading_ = nullptr;
  TFlatProgressBar* progress_ = nullptr;
};

}  // namespace quarno
