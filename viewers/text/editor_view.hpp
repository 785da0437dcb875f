// What the editor model needs of its window and of the clipboard. The control
// implements both over Qt; tests give fakes, so the model runs headless.
#pragma once

#include <optional>

#include <QString>

#include "platform/gui/geometry.hpp"
#include "viewers/text/text_position.hpp"

namespace quarno {

struct TCodeScrollInfo {
  int min = 1;
  int max = 1;
  int page = 1;
  int pos = 1;
  bool operator==(const TCodeScrollInfo&) const = default;
};

class TCodeEditView {
 public:
  virtual ~TCodeEditView() = default;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual bool Focused() const = 0;
  virtual void InvalidateRect(const TRect& rect) = 0;
  // Moves the window's pixels up (negative) or down by `dy`.
  virtual void ScrollPixels(int dy) = 0;
  // Paints what is pending before returning.
  virtual void UpdateNow() = 0;
  virtual void SetScrollBars(const std::optional<TCodeScrollInfo>& horizontal,
                             const std::optional<TCodeScrollInfo>& vertical) = 0;
  // The caret's top-left pixel, or hidden.
  virtual void PlaceCaret(int x, int y, bool shown) = 0;
};

class TCodeEditClipboard {
 public:
  virtual ~TCodeEditClipboard() = default;
  // Puts the text as plain text and as the editor's block with its selection
  // mode; false when it could not be put.
  virtual bool SetBlock(const QString& text, TCodeSelectionMode mode) = 0;
  virtual bool HasText() const = 0;
  struct Block {
    QString text;
    std::optional<TCodeSelectionMode> mode;  // set for the editor's own block
  };
  // Nothing when the clipboard cannot be read.
  virtual std::optional<Block> GetBlock() = 0;
};

}  // namespace quarno
