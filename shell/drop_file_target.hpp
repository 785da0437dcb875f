// The file drop target: takes a list of dropped file names (and the names
// they are to be stored under, when the source gives them). The add dialog
// takes files with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/drop_target.hpp"
#include "shell/file_formats.hpp"

namespace quarno {

class TDropFileTarget : public TCustomDropMultiTarget {
 public:
  TDropFileTarget();
  ~TDropFileTarget() override;

  // The paths of the drop being handled (read them in OnDrop).
  const std::vector<std::string>& Files() const { return files_->Files(); }
  const std::vector<std::string>& MappedNames() const { return names_->MappedNames(); }
  // Copy when the source prefers nothing.
  std::uint32_t ReadPreferredEffect() override;

 private:
  std::unique_ptr<TFileDataFormat> files_;
  std::unique_ptr<TFileMapDataFormat> names_;
};

}  // namespace quarno
