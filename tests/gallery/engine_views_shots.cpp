// The engine's tree and list views, filled by hand as a listing fills them.
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "engine/ark_dir.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

TArkDir& SampleEngine() {
  static TArkDir engine;
  if (engine.FolderList.Count() == 0) {
    for (const char* folder : {"docs\\", "docs\\manual\\", "src\\", "src\\lib\\"}) {
      engine.FolderList.Add(folder);
    }
  }
  return engine;
}

QUARNO_GALLERY_SHOT("TARKTreeView", [] {
  auto tree = std::make_unique<TARKTreeView>();
  tree->SetArkitDir(&SampleEngine());
  tree->SetTreeTopNode("backup.zip");
  tree->ReloadTree();
  tree->expandAll();
  tree->resize(240, 200);
  return std::unique_ptr<QWidget>(std::move(tree));
});

}  // namespace
}  // namespace quarno
