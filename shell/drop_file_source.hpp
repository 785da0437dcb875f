// The file drop source: offers a list of file names (and, when given, the
// names under which they are to be stored). The main window drags archive
// members out with it, extracting them in OnDrop as the target takes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/drop_source.hpp"
#include "shell/file_formats.hpp"

namespace quarno {

class TDropFileSource : public TCustomDropMultiSource {
 public:
  TDropFileSource();
  ~TDropFileSource() override;

  // The full paths offered.
  const std::vector<std::string>& Files() const { return files_->Files(); }
  void SetFiles(std::vector<std::string> files) { files_->SetFiles(std::move(files)); }
  const std::vector<std::string>& MappedNames() const { return names_->MappedNames(); }
  void SetMappedNames(std::vector<std::string> names) { names_->SetMappedNames(std::move(names)); }

 private:
  std::unique_ptr<TFileDataFormat> files_;
  std::unique_ptr<TFileMapDataFormat> names_;
};

}  // namespace quarno
