// The editor's clipboard over the desktop's: plain text for every program and
// the editor's own block, which also keeps the selection mode.
#pragma once

#include "viewers/text/editor_view.hpp"

namespace quarno {

// The block's format: one byte of selection mode, then the UTF-8 text.
inline constexpr const char* kCodeEditBlockFormat = "application/x-codeedit-control-block-type";

class TCodeEditQtClipboard : public TCodeEditClipboard {
 public:
  bool SetBlock(const QString& text, TCodeSelectionMode mode) override;
  bool HasText() const override;
  std::optional<Block> GetBlock() override;
};

}  // namespace quarno
