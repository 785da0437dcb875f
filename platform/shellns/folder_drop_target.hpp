// A folder as a drop target: files dropped on it are copied, moved or linked
// into it through the file operation, the effect chosen by the keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/ole_interfaces.hpp"

namespace quarno {

class FolderDropTarget : public ole::IDropTarget {
 public:
  explicit FolderDropTarget(std::string folder) : folder_(std::move(folder)) {}

  ole::HRESULT DragEnter(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t key_state,
                         ole::POINTL point, std::uint32_t& effect) override;
  ole::HRESULT DragOver(std::uint32_t key_state, ole::POINTL point, std::uint32_t& effect) override;
  ole::HRESULT DragLeave() override;
  ole::HRESULT Drop(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t key_state,
                    ole::POINTL point, std::uint32_t& effect) override;

  const std::string& Folder() const { return folder_; }
  // What went wrong in the last drop, item by item.
  const std::vector<std::pair<std::string, std::string>>& Failures() const { return failures_; }

 private:
  std::string folder_;
  bool has_files_ = false;
  std::vector<std::pair<std::string, std::string>> failures_;
};

// The file paths a data object offers as a file drop; empty when none.
std::vector<std::string> DroppedPaths(const std::shared_ptr<ole::IDataObject>& data);

}  // namespace quarno
