/*
 * Gives the file target its two data formats; a move is reported back as a copy, so that the
 * source deletes nothing.
 */
#include "shell/drop_file_target.hpp"

namespace quarno {

TDropFileTarget::TDropFileTarget()
    : files_(std::make_unique<TFileDataFormat>(this)), names_(std::make_unique<TFileMapDataFormat>(this)) {
  OptimizedMove = true;
}

// Unregisters while the data formats still exist.
TDropFileTarget::~TDropFileTarget() { Unregister(nullptr); }

std::uint32_t TDropFileTarget::ReadPreferredEffect() {
  std::uint32_t effect = TCustomDropMultiTarget::ReadPreferredEffect();
  return effect ? effect : ole::DROPEFFECT_COPY;
}

}  // namespace quarno
