// The status bar's panels, and the one timer they share: date panels tick
// every minute, time panels every second, a moving gauge every 50 ms.
#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

#include "controls/furniture/status_panel.hpp"
#include "platform/base/date_time.hpp"

namespace quarno {

class TfxStatusPanels : public QObject {
  Q_OBJECT

 public:
  explicit TfxStatusPanels(TfxStatusBar& bar);
  ~TfxStatusPanels() override;

  TfxStatusBar& Bar() const { return bar_; }
  int Count() const { return static_cast<int>(panels_.size()); }
  // Raises EListError for an index outside the collection.
  TfxStatusPanel& Items(int index) const;
  TfxStatusPanel& Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TfxStatusPanel& panel) const;

  // Redrawing waits until the outermost EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  bool Updating() const { return updating_ > 0; }

  void JoinTimer(TfxStatusPanel& panel);
  void LeaveTimer(TfxStatusPanel& panel);
  // 0 while no panel needs the timer.
  int TimerInterval() const { return timer_ ? timer_->interval() : 0; }
  int TimerMembers() const { return static_cast<int>(timed_.size()); }
  // What the timer does on each tick.
  void Tick();

 private:
  void SetInterval();

  TfxStatusBar& bar_;
  std::vector<std::unique_ptr<TfxStatusPanel>> panels_;
  std::vector<TfxStatusPanel*> timed_;
  std::unique_ptr<QTimer> timer_;
  TDateTime last_date_ = 0;
  int updating_ = 0;
};

}  // namespace quarno
