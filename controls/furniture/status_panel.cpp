/*
 * Holds the state of one status panel and of its gauge, and decides when the panel needs outside
 * updates. Join puts an enabled lock-key panel on the bar's lock-key route and a date, time or
 * moving-gauge panel on the owner's timer; Leave undoes it, and in_service_ keeps the two paired.
 * Setters store a value, then call Refit for the width and Redraw for the picture. Leave picks its
 * route by the current type, so a type change must leave first and join afterwards.
 */
#include "controls/furniture/status_panel.hpp"

#include <algorithm>
#include <cmath>

#include "controls/furniture/status_bar.hpp"
#include "controls/furniture/status_panels.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/lock_key_state.hpp"

namespace quarno {

// --- gauge -----------------------------------------------------------------------

void TfxGaugeAttrs::SetStyle(TfxGaugeStyle style) {
  if (style == style_) return;
  const bool in_service = panel_->PanelType() == TfxStatusPanel::sptGauge && panel_->Enabled();
  // The panel leaves under the old style and joins under the new one, so Join decides afresh
  // whether the gauge needs the timer.
  if (in_service) panel_->Leave();
  style_ = style;
  if (in_service) panel_->Join();
  panel_->Redraw();
}

void TfxGaugeAttrs::SetPosition(int position) {
  // Positions are percentages: 130 becomes 100 and -5 becomes 0.
  position = std::clamp(position, 0, 100);
  if (position == position_) return;
  position_ = position;
  panel_->Redraw();
}

void TfxGaugeAttrs::SetSpeed(int speed) {
  if (speed < 1) return;
  speed_ = speed;
  // Keeps the direction of travel: a step of -3 becomes -5 at speed 5. Speeds below 1 are refused,
  // as 0 would stop the motion.
  panel_->step_ = panel_->step_ < 0 ? -speed : speed;
}

void TfxGaugeAttrs::SetColor(TColor color) {
  color_ = color;
  // The cached strip holds the old colour; a null image makes GradientStrip build it again.
  panel_->gradient_ = QImage();
  panel_->Redraw();
}

void TfxGaugeAttrs::SetTextColor(TColor color) {
  text_color_ = color;
  panel_->Redraw();
}

void TfxGaugeAttrs::Assign(const TfxGaugeAttrs& source) {
  speed_ = source.speed_;
  SetPosition(source.position_);
  SetStyle(source.style_);
}

// --- panel -----------------------------------------------------------------------

TfxStatusPanel::TfxStatusPanel(TfxStatusPanels& owner)
    : owner_(owner), gauge_(new TfxGaugeAttrs(this)) {
  // As a Qt child, the gauge is deleted together with its panel.
  gauge_->setParent(this);
}

// Without this the bar's lists or the timer would keep a pointer to a dead panel.
TfxStatusPanel::~TfxStatusPanel() { Leave(); }

TfxStatusBar& TfxStatusPanel::Bar() const { return owner_.Bar(); }
int TfxStatusPanel::Index() const { return owner_.IndexOf(*this); }

void TfxStatusPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Redraw();
}

void TfxStatusPanel::SetBevel(TStatusPanelBevel bevel) {
  bevel_ = bevel;
  Redraw();
}

void TfxStatusPanel::SetBorderWidth(int width) {
  if (width < 0 || width == border_width_) return;
  border_width_ = width;
  Refit();
  Redraw();
}

void TfxStatusPanel::SetPanelType(TfxStatusPanelType type) {
  if (type == type_) return;
  // Must run while type_ still holds the old type, by which Leave tells a lock-key panel from a
  // timer panel.
  Leave();
  type_ = type;
  switch (type) {
    case sptCapsLock: case sptNumLock: case sptScrollLock:
      text_ = type == sptCapsLock ? kCapsLockText : type == sptNumLock ? kNumLockText : kScrollLockText;
      auto_fit_ = true;
      key_state_ = LockKeys().IsOn(VirtualKey());
      break;
    case sptEllipsisText: case sptEllipsisPath:
      auto_fit_ = false;
      if (hint_.empty()) hint_ = "...";
      break;
    case sptGlyph:
      auto_fit_ = true;
      break;
    case sptGauge:
      auto_fit_ = false;
      alignment_ = taCenter;
      // A moving gauge starts switched off at offset 0, so the Join below passes it over until
      // SetEnabled(true).
      if (IsMovingGauge()) {
        enabled_ = false;
        RestartGauge();
      }
      break;
    default:
      auto_fit_ = false;
  }
  Join();
  // Shows the date or time at once instead of waiting for the timer.
  if (IsDateTime()) FormatNow();
  Refit();
  Redraw();
}

void TfxStatusPanel::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Redraw();
  Refit();
}

void TfxStatusPanel::SetDateFormat(const std::string& format) {
  if (format == date_format_) return;
  date_format_ = format;
  if (IsDateTime()) FormatNow();
}

void TfxStatusPanel::SetTimeFormat(const std::string& format) {
  if (format == time_format_) return;
  time_format_ = format;
  if (IsDateTime()) FormatNow();
}

bool TfxStatusPanel::Enabled() const { return enabled_ && Bar().BarEnabled(); }

void TfxStatusPanel::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Tests the combined state: a panel enabled on a disabled bar stays out of service until the
  // bar's changeEvent joins it.
  if (Enabled()) {
    Join();
  } else {
    Leave();
  }
  if (!enabled) RestartGauge();
  Redraw();
}

void TfxStatusPanel::SetWidth(int width) {
  if (width < 0) width = 0;
  // An auto-fit panel takes its width from Refit alone, so a width set from outside is ignored.
  if (auto_fit_ || width == width_) return;
  width_ = width;
  if (IsMovingGauge()) RestartGauge();
  Bar().update();
}

void TfxStatusPanel::SetAutoFit(bool auto_fit) {
  if (auto_fit == auto_fit_) return;
  auto_fit_ = auto_fit;
  Refit();
}

std::string TfxStatusPanel::Hint() {
  std::string hint = hint_;
  // On an ellipsis panel the hint "..." stands for the full text, which the panel may have to
  // shorten. OnHintText runs after this replacement.
  if ((type_ == sptEllipsisText || type_ == sptEllipsisPath) && hint == "...") hint = text_;
  if (OnHintText) OnHintText(Bar(), *this, hint);
  return hint;
}

void TfxStatusPanel::SetGlyph(const QImage& glyph) {
  glyph_ = glyph;
  if (type_ == sptGlyph) {
    Refit();
    Redraw();
  }
}

void TfxStatusPanel::Assign(const TfxStatusPanel& source) {
  gauge_->Assign(*source.gauge_);
  alignment_ = source.alignment_;
  bevel_ = source.bevel_;
  glyph_ = source.glyph_;
  text_ = source.text_;
  date_format_ = source.date_format_;
  time_format_ = source.time_format_;
  SetEnabled(source.enabled_);
  // Written directly because SetWidth refuses a width while auto_fit_ is on.
  width_ = source.width_;
  auto_fit_ = source.auto_fit_;
  hint_ = source.hint_;
  OnDrawPanel = source.OnDrawPanel;
  OnHintText = source.OnHintText;
  OnClick = source.OnClick;
  SetPanelType(source.type_);
}

int TfxStatusPanel::VirtualKey() const {
  return type_ == sptNumLock ? VK_NUMLOCK : type_ == sptScrollLock ? VK_SCROLL : VK_CAPITAL;
}

bool TfxStatusPanel::KeyOn() const {
  // With the library in use the last reported state counts; otherwise the key is asked at each
  // call.
  return Bar().UseMonitorDLL() ? key_state_ : LockKeys().IsOn(VirtualKey());
}

void TfxStatusPanel::RestartGauge() {
  offset_ = 0;
  step_ = gauge_->Speed();
}

void TfxStatusPanel::AdvanceGauge(int width) {
  offset_ += step_;
  if (gauge_->Style() == TfxGaugeAttrs::gsIndeterminate) {
    // The ball is as wide as the middle third of the panel's height.
    const TRect r = Bar().PanelRect(Index());
    const int height = RectHeight(r) - 2;
    // In a bar 19 high the panel's rectangle is 17 high, so height is 15 and d is 15 - 2 * 5 = 5.
    // At speed 1 and width 60 the ball turns back at offset 54.
    const int d = height - 2 * (height / 3);
    if (step_ > 0 && offset_ + d + 1 >= width) step_ = -gauge_->Speed();
    else if (step_ < 0 && offset_ <= 1) step_ = gauge_->Speed();
  } else {
    // The strip is 100 pixels wide, as in GradientStrip. It turns at the right once its left edge
    // reaches the last pixel, and at the left at -100, when it is wholly out of view.
    constexpr int kStrip = 100;
    if (step_ > 0 && offset_ + 1 >= width) step_ = -gauge_->Speed();
    else if (step_ < 0 && offset_ <= -kStrip) step_ = gauge_->Speed();
  }
}

void TfxStatusPanel::FormatNow() {
  const TFormatSettings& fs = Locale().FormatSettings();
  const TDateTime now = Clock().Now();
  // An empty format falls back to the locale's short date, and below to its long time.
  const std::string date = FormatDateTime(date_format_.empty() ? fs.ShortDateFormat : date_format_, now, fs);
  const std::string time = FormatDateTime(time_format_.empty() ? fs.LongTimeFormat : time_format_, now, fs);
  std::string text;
  switch (type_) {
    case sptDate: text = date; break;
    case sptTime: text = time; break;
    case sptDateTime: text = date + " " + time; break;
    case sptTimeDate: text = time + " " + date; break;
    default: return;
  }
  // SetText ignores an unchanged text, so a tick that formats to the same string causes no
  // repaint.
  SetText(text);
}

void TfxStatusPanel::Redraw() {
  // Skipped while the owner is in an update block.
  if (!owner_.Updating()) Bar().RedrawPanel(*this);
}

void TfxStatusPanel::Refit() {
  if (!auto_fit_) return;
  const int text = text_.empty() ? 0 : Bar().TextWidth(text_);
  int width;
  // With a border of 1, a glyph 16 wide alone needs 21; with a text 30 wide it needs 30 + 2 + 2 +
  // 16 + 4 = 54. The same text on another type needs 37.
  if (type_ == sptGlyph) {
    width = text_.empty() ? glyph_.width() + border_width_ + 4
                          : text + 2 + 2 * border_width_ + glyph_.width() + 4;
  } else {
    width = text + 6 + border_width_;
  }
  if (width != width_) {
    width_ = width;
    Bar().update();
  }
}

void TfxStatusPanel::Leave() {
  if (!in_service_) return;
  in_service_ = false;
  if (IsLockKey()) Bar().UnregisterLockPanel(*this);
  else owner_.LeaveTimer(*this);
}

void TfxStatusPanel::Join() {
  // The in_service_ check keeps a panel from being registered twice. Types without a lock key,
  // clock or moving gauge pass through and never enter service.
  if (in_service_ || !Enabled()) return;
  if (IsLockKey()) {
    in_service_ = true;
    Bar().RegisterLockPanel(*this);
  } else if (IsDateTime() || IsMovingGauge()) {
    in_service_ = true;
    owner_.JoinTimer(*this);
  }
}

const QImage& TfxStatusPanel::GradientStrip(int height) {
  // The strip is kept between paints and rebuilt only for a new height or after the gauge colour
  // was set.
  if (gradient_.isNull() || gradient_.height() != height) {
    const TColor from = ColorToRGB(Bar().Color()), to = ColorToRGB(gauge_->Color());
    gradient_ = QImage(100, std::max(height, 1), QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x) {
      // Dividing by 99 makes column 0 exactly the bar's colour and column 99 the gauge's. From 0
      // to 255, column 50 gives 128.8, rounded to 129.
      const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * x / 99.0)); };
      const QRgb c = qRgb(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                          mix(GetBValue(from), GetBValue(to)));
      for (int y = 0; y < gradient_.height(); ++y) gradient_.setPixel(x, y, c);
    }
  }
  return gradient_;
}

}  // namespace quarno
