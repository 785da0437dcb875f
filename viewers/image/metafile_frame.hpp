// The frame a Windows metafile's placeable header gives, where the picture is
// drawn whatever its shapes cover: a drawing program's metafile whose shapes
// keep away from its edges keeps its margins.
#pragma once

#include <optional>
#include <string>

#include <libwmf/api.h>

namespace quarno {

// The frame of the placeable header of `bytes` (records already checked) in
// the device units libwmf plays it in. None for a metafile without that
// header, without shapes, or whose frame the library cannot place; it is
// drawn in the box its shapes cover.
std::optional<wmfD_Rect> PlaceableFrame(const std::string& bytes);

}  // namespace quarno
