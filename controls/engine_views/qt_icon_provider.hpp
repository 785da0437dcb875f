// The engine's icon cache on the desktop: for each extension the engine lists,
// a small (16 x 16) and a large (32 x 32) icon from the desktop's file icons,
// and the file type's description as its type name.
#pragma once

#include <string>
#include <vector>

#include <QIcon>

#include "engine/icon_provider.hpp"

namespace quarno {

class QtIconProvider : public TIconProvider {
 public:
  std::string AddIcons(const std::string& extension) override;
  void ClearIcons() override;

  // Indexed by the members' icon index.
  const std::vector<QIcon>& SmallImages() const { return small_; }
  const std::vector<QIcon>& LargeImages() const { return large_; }

 private:
  std::vector<QIcon> small_;
  std::vector<QIcon> large_;
};

// Makes every engine created afterwards use a QtIconProvider.
void InstallQtIconProvider();

}  // namespace quarno
