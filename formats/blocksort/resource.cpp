/*
 * Relays the manager's two events to this object's own handlers, which are tested at each event
 * and so may be set after construction.
 */
#include "formats/blocksort/resource.hpp"

namespace quarno {

TResource::TResource() : manager_(std::make_unique<TArchiveManager>()) {
  manager_->OnAddLog = [this](TArchiveManager*, const std::string& text) {
    if (OnAddLog) OnAddLog(this, text);
  };
  manager_->OnCentralDirChange = [this](TArchiveManager*) {
    if (OnCentralDirChange) OnCentralDirChange(this);
  };
}

TResource::~TResource() = default;

}  // namespace quarno
