// One panel of the status bar and its gauge settings. Every panel is drawn by
// the bar according to its type: text, a lock-key indicator, date and time,
// shortened text, a glyph with text, a gauge or the owner's own drawing.
#pragma once

#include <functional>
#include <string>

#include <QImage>
#include <QObject>
#include <QString>

#include "platform/gui/colors.hpp"
#include "platform/gui/geometry.hpp"
#include "platform/gui/property_bridge.hpp"

namespace quarno {

class TfxStatusBar;
class TfxStatusPanel;
class TfxStatusPanels;

class TfxGaugeAttrs : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QuarnoPersistent", "true")
  Q_PROPERTY(TfxGaugeStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Speed READ Speed WRITE SetSpeed)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int TextColor READ TextColor WRITE SetTextColor)

 public:
  enum TfxGaugeStyle { gsPercent, gsIndeterminate, gsIndeterminate2 };
  Q_ENUM(TfxGaugeStyle)

  explicit TfxGaugeAttrs(TfxStatusPanel* panel) : panel_(panel) {}

  TfxGaugeStyle Style() const { return style_; }
  void SetStyle(TfxGaugeStyle style);
  int Position() const { return position_; }
  // A percentage: values outside 0..100 are brought inside.
  void SetPosition(int position);
  int Speed() const { return speed_; }
  // Taken only when at least 1; the moving gauge keeps its direction.
  void SetSpeed(int speed);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor TextColor() const { return text_color_; }
  void SetTextColor(TColor color);

  void Assign(const TfxGaugeAttrs& source);

 private:
  TfxStatusPanel* panel_;
  TfxGaugeStyle style_ = gsPercent;
  int position_ = 0;
  int speed_ = 4;
  TColor color_ = clHighlight;
  TColor text_color_ = clHighlightText;
};

class TfxStatusPanel : public QObject {
  Q_OBJECT
  Q_PROPERTY(TfxGaugeAttrs* GaugeAttrs READ GaugeAttrs)
  Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(TStatusPanelBevel Bevel READ Bevel WRITE SetBevel)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(TfxStatusPanelType PanelType READ PanelType WRITE SetPanelType)
  Q_PROPERTY(QString Text READ QText WRITE SetQText)
  Q_PROPERTY(QString DateFormat READ QDateFormat WRITE SetQDateFormat)
  Q_PROPERTY(QString TimeFormat READ QTimeFormat WRITE SetQTimeFormat)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(bool AutoFit READ AutoFit WRITE SetAutoFit)
  Q_PROPERTY(QString Hint READ QHint WRITE SetQHint)

 public:
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)
  enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
  Q_ENUM(TStatusPanelBevel)
  enum TfxStatusPanelType {
    sptNormal, sptCapsLock, sptNumLock, sptScrollLock, sptDate, sptTime, sptDateTime,
    sptTimeDate, sptEllipsisText, sptEllipsisPath, sptGlyph, sptGauge, sptOwnerDraw
  };
  Q_ENUM(TfxStatusPanelType)

  explicit TfxStatusPanel(TfxStatusPanels& owner);
  ~TfxStatusPanel() override;

  using TfxDrawPanelEvent =
      std::function<void(TfxStatusBar& bar, TfxStatusPanel& panel, const TRect& rect)>;
  TfxDrawPanelEvent OnDrawPanel;
  std::function<void(TfxStatusBar& bar, TfxStatusPanel& panel, std::string& hint)> OnHintText;
  std::function<void(QObject* sender)> OnClick;

  TfxStatusBar& Bar() const;
  int Index() const;

  TfxGaugeAttrs* GaugeAttrs() const { return gauge_; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel bevel);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int width);
  TfxStatusPanelType PanelType() const { return type_; }
  void SetPanelType(TfxStatusPanelType type);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  const std::string& DateFormat() const { return date_format_; }
  void SetDateFormat(const std::string& format);
  const std::string& TimeFormat() const { return time_format_; }
  void SetTimeFormat(const std::string& format);
  // Set on the panel and the bar both.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  int Width() const { return width_; }
  void SetWidth(int width);
  bool AutoFit() const { return auto_fit_; }
  void SetAutoFit(bool auto_fit);
  // For the ellipsis types the hint "..." stands for the whole text.
  std::string Hint();
  void SetHint(const std::string& hint) { hint_ = hint; }
  const QImage& Glyph() const { return glyph_; }
  void SetGlyph(const QImage& glyph);

  void Assign(const TfxStatusPanel& source);

  // What the bar and the timer drive.
  bool KeyOn() const;
  void SetMonitorKeyState(bool on) { key_state_ = on; }
  int VirtualKey() const;
  bool IsLockKey() const { return type_ >= sptCapsLock && type_ <= sptScrollLock; }
  bool IsDateTime() const { return type_ >= sptDate && type_ <= sptTimeDate; }
  bool IsMovingGauge() const {
    return type_ == sptGauge && gauge_->Style() != TfxGaugeAttrs::gsPercent;
  }
  int GaugeOffset() const { return offset_; }
  int GaugeStep() const { return step_; }
  // One step of a moving gauge within `width` pixels, as every tick makes it.
  void AdvanceGauge(int width);
  // The date or time text for now; sets Text and redraws when it changed.
  void FormatNow();
  void Redraw();
  void Refit();
  // Leaves the service of the panel's type, or joins it when the panel is
  // enabled (the lock-key watch, the timer).
  void Leave();
  void Join();
  const QImage& GradientStrip(int height);

 private:
  friend class TfxGaugeAttrs;
  QString QText() const { return QString::fromStdString(text_); }
  void SetQText(const QString& t) { SetText(t.toStdString()); }
  QString QDateFormat() const { return QString::fromStdString(date_format_); }
  void SetQDateFormat(const QString& t) { SetDateFormat(t.toStdString()); }
  QString QTimeFormat() const { return QString::fromStdString(time_format_); }
  void SetQTimeFormat(const QString& t) { SetTimeFormat(t.toStdString()); }
  QString QHint() const { return QString::fromStdString(hint_); }
  void SetQHint(const QString& t) { hint_ = t.toStdString(); }
  void RestartGauge();

  TfxStatusPanels& owner_;
  TfxGaugeAttrs* gauge_;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  int border_width_ = 0;
  TfxStatusPanelType type_ = sptNormal;
  std::string text_, date_format_, time_format_, hint_;
  bool enabled_ = true;
  int width_ = 50;
  bool auto_fit_ = false;
  QImage glyph_;
  bool key_state_ = false;
  int offset_ = 0;
  int step_ = 1;
  QImage gradient_;
  bool in_service_ = false;
};

}  // namespace quarno
