// The editor the text shots start from: empty, in the fixed-pitch font the
// main window's editors use.
#pragma once

#include <memory>

#include "viewers/text/code_edit.hpp"

namespace quarno {

inline std::unique_ptr<TCodeEdit> FixedPitchEditor() {
  auto edit = std::make_unique<TCodeEdit>();
  TFont font;
  font.Name = "Courier New";
  font.Size = 10;
  edit->SetFont(font);
  return edit;
}

}  // namespace quarno
