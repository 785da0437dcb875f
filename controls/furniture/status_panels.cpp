/*
 * Owns the status bar's panels and drives those that change by themselves from one shared timer.
 * Panels register through JoinTimer and LeaveTimer; the timer exists only while timed_ has
 * members, and SetInterval fits its pace to the most demanding one. Each Tick then either moves a
 * gauge or has the panel format the current date or time.
 */
#include "controls/furniture/status_panels.hpp"

#include <algorithm>

#include "controls/furniture/status_bar.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

TfxStatusPanels::TfxStatusPanels(TfxStatusBar& bar) : bar_(bar) {}

// Emptied here while timed_ and timer_ still exist: declared after panels_, they would otherwise
// be destroyed before the panels.
TfxStatusPanels::~TfxStatusPanels() { Clear(); }

TfxStatusPanel& TfxStatusPanels::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *panels_[static_cast<std::size_t>(index)];
}

TfxStatusPanel& TfxStatusPanels::Add() {
  panels_.push_back(std::make_unique<TfxStatusPanel>(*this));
  bar_.update();
  return *panels_.back();
}

void TfxStatusPanels::Delete(int index) {
  // Called for its range check, which throws before erase could get a bad position.
  Items(index);
  panels_.erase(panels_.begin() + index);
  bar_.update();
}

void TfxStatusPanels::Clear() {
  while (!panels_.empty()) panels_.pop_back();
}

int TfxStatusPanels::IndexOf(const TfxStatusPanel& panel) const {
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    if (panels_[i].get() == &panel) return static_cast<int>(i);
  }
  return -1;
}

void TfxStatusPanels::EndUpdate() {
  // A call without a matching BeginUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0) bar_.update();
}

void TfxStatusPanels::JoinTimer(TfxStatusPanel& panel) {
  if (std::find(timed_.begin(), timed_.end(), &panel) != timed_.end()) return;
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { Tick(); });
    // Starting from today keeps the first tick from counting as a new day.
    last_date_ = DateOf(Clock().Now());
  }
  timed_.push_back(&panel);
  SetInterval();
  timer_->start();
}

void TfxStatusPanels::LeaveTimer(TfxStatusPanel& panel) {
  auto it = std::find(timed_.begin(), timed_.end(), &panel);
  if (it == timed_.end()) return;
  timed_.erase(it);
  if (timed_.empty()) {
    timer_.reset();
  } else {
    SetInterval();
  }
}

// A minute for dates, a second as soon as a time is shown, 50 ms while a gauge moves.
void TfxStatusPanels::SetInterval() {
  int interval = 60000;
  for (const TfxStatusPanel* panel : timed_) {
    if (panel->IsMovingGauge()) {
      interval = 50;
      break;
    }
    if (panel->PanelType() != TfxStatusPanel::sptDate) interval = 1000;
  }
  // Setting the interval restarts a running QTimer, so an unchanged one is left to finish its
  // countdown.
  if (timer_->interval() != interval) timer_->setInterval(interval);
}

void TfxStatusPanels::Tick() {
  const TDateTime today = DateOf(Clock().Now());
  const bool new_day = today != last_date_;
  last_date_ = today;
  // A panel may leave the timer while it is updated: walk a copy.
  const std::vector<TfxStatusPanel*> members = timed_;
  for (TfxStatusPanel* panel : members) {
    if (panel->IsMovingGauge()) {
      // The 2 is the pixel on each side that DrawPanel leaves to the bevel.
      panel->AdvanceGauge(RectWidth(bar_.PanelRect(panel->Index())) - 2);
      panel->Redraw();
    } else if (panel->PanelType() != TfxStatusPanel::sptDate || new_day) {
      panel->FormatNow();
    }
  }
}

}  // namespace quarno
