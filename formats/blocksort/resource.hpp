// The component face of the block-sorting archive that the archive engine
// holds: it owns one archive manager and passes on its log lines and
// directory changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "formats/blocksort/archive_manager.hpp"

namespace quarno {

class TResource {
 public:
  TResource();
  ~TResource();
  TResource(const TResource&) = delete;
  TResource& operator=(const TResource&) = delete;

  TArchiveManager& ArchiveManager() { return *manager_; }

  // The manager's add-log and central-directory-changed events.
  std::function<void(TResource* Sender, const std::string& Text)> OnAddLog;
  std::function<void(TResource* Sender)> OnCentralDirChange;

 private:
  std::unique_ptr<TArchiveManager> manager_;
};

}  // namespace quarno
