#include "engine/context_menu_items.hpp"

#include <string>

#include "engine/archive_kinds.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/registry_store.hpp"

namespace quarno {
namespace {

constexpr const char* kMenuKey = "\\Software\\Quarno\\ShellExtension";
constexpr const char* kArchiveKey = "Software\\Quarno\\ShellExtension\\archive";
constexpr const char* kFileKey = "Software\\Quarno\\ShellExtension\\file";
constexpr const char* kFolderKey = "Software\\Quarno\\ShellExtension\\folder";
constexpr const char* kConfigKey = "Software\\Quarno\\Config";
constexpr const char* kCommonKey = "\\Software\\Quarno\\Common";

std::string BoxValue(const ContextMenuItem& item) { return std::string(item.box) + "_Checked"; }

// The options window's boxes that say how the jobs treat folders. A value never
// stored reads as off, which would flatten every extraction and leave the
// subfolders out of every add: until the user chooses, they are ticked.
constexpr const char* kPathBoxes[] = {"ExtractUsePath_Checked", "AddSubDir_Checked",
                                      "AddUsePath_Checked"};

bool PathBoxesOwed(const RegistryKeyNode& root) {
  const RegistryKeyNode* config = root.Find(SplitRegistryPath(kConfigKey));
  if (!config) return true;
  for (const char* box : kPathBoxes) {
    if (!config->FindValue(box)) return true;
  }
  return false;
}

// No menu key written and no check box of the options window stored.
bool IsFirstStart(const RegistryKeyNode& root) {
  if (root.Find(SplitRegistryPath(kMenuKey))) return false;
  const RegistryKeyNode* config = root.Find(SplitRegistryPath(kConfigKey));
  if (!config) return true;
  for (const ContextMenuItem& item : kContextMenuItems) {
    if (config->FindValue(BoxValue(item))) return false;
  }
  return true;
}

}  // namespace

const std::array<ContextMenuItem, 9> kContextMenuItems = {{
    {"ExtractD", "Extract here", "/e \"%d%\"", true, true},
    {"ExtractAD", "Extract to %ad%", "/e \"%ad%\"", true, true},
    {"ExtractC", "Extract to...", "/f", true, true},
    {"Email", "E-mail archive", "/m", true, true},
    {"OwVek", "Open with Quarno", "\"%f%\"", true, true},
    {"Comp2Zip", "Add to \"%zip%\"", "/a \"%zip%\"", false, true},
    {"Comp2Cab", "Add to \"%cab%\"", "/a \"%cab%\"", false, true},
    {"Comp2Lha", "Add to \"%lha%\"", "/a \"%lha%\"", false, true},
    {"Compto", "Add to...", "/d", false, true},
}};

void WriteContextMenuItem(const ContextMenuItem& item, bool offered) {
  for (const char* key : {kArchiveKey, kFileKey, kFolderKey}) {
    if ((key == kArchiveKey) != item.archive) continue;
    if (offered) {
      RegWriteString(HKEY_CURRENT_USER, key, item.command, item.caption);
    } else {
      RegDeleteValue(HKEY_CURRENT_USER, key, item.caption);
    }
  }
}

void WriteFirstStartContextMenu(const std::string& program_path) {
  RegistryStore store(RegistryStore::DefaultFolder());
  // Nearly every start finds all of it in place: it reads the store, takes no lock
  // and writes nothing.
  {
    const auto tree = store.Read(HKEY_CURRENT_USER);
    const RegistryKeyNode* common = tree->Find(SplitRegistryPath(kCommonKey));
    const RegistryValue* path = common ? common->FindValue("Path") : nullptr;
    const bool path_owed = !program_path.empty() &&
                           !(path && path->type == REG_SZ && path->data == program_path);
    if (!path_owed && !IsFirstStart(*tree) && !PathBoxesOwed(*tree) && common &&
        common->FindValue("Support")) {
      return;
    }
  }
  // One change of the store for all of it: each change reads and writes the whole
  // file, and a store of many values made a first start of twenty changes take
  // seconds.
  store.Update(HKEY_CURRENT_USER, [&](RegistryKeyNode& root) {
    bool changed = false;
    const auto set = [&](RegistryKeyNode& key, const std::string& name, const std::string& data) {
      const RegistryValue* old = key.FindValue(name);
      if (old && old->type == REG_SZ && old->data == data) return;
      key.SetValue(name, REG_SZ, data);
      changed = true;
    };
    RegistryKeyNode& common = root.FindOrCreate(SplitRegistryPath(kCommonKey));
    if (!program_path.empty()) set(common, "Path", program_path);
    if (IsFirstStart(root)) {
      RegistryKeyNode& boxes = root.FindOrCreate(SplitRegistryPath(kConfigKey));
      for (const ContextMenuItem& item : kContextMenuItems) {
        for (const char* key : {kArchiveKey, kFileKey, kFolderKey}) {
          if ((key == kArchiveKey) != item.archive) continue;
          if (item.offered_at_first_start) {
            set(root.FindOrCreate(SplitRegistryPath(key)), item.caption, item.command);
          } else if (RegistryKeyNode* node = root.Find(SplitRegistryPath(key))) {
            changed = node->RemoveValue(item.caption) || changed;
          }
        }
        set(boxes, BoxValue(item), item.offered_at_first_start ? "True" : "False");
      }
    }
    if (PathBoxesOwed(root)) {
      RegistryKeyNode& boxes = root.FindOrCreate(SplitRegistryPath(kConfigKey));
      for (const char* box : kPathBoxes) {
        if (!boxes.FindValue(box)) set(boxes, box, "True");
      }
    }
    if (!common.FindValue("Support")) set(common, "Support", DefaultSupportList());
    return changed;
  });
}

}  // namespace quarno
