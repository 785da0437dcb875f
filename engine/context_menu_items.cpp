#include "engine/context_menu_items.hpp"

#include <string>

#include "engine/archive_kinds.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/registry.hpp"

namespace quarno {
namespace {

constexpr const char* kMenuKey = "\\Software\\Quarno\\ShellExtension";
constexpr const char* kArchiveKey = "Software\\Quarno\\ShellExtension\\archive";
constexpr const char* kFileKey = "Software\\Quarno\\ShellExtension\\file";
constexpr const char* kFolderKey = "Software\\Quarno\\ShellExtension\\folder";
constexpr const char* kConfigKey = "Software\\Quarno\\Config";
constexpr const char* kCommonKey = "\\Software\\Quarno\\Common";

std::string BoxValue(const ContextMenuItem& item) { return std::string(item.box) + "_Checked"; }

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

void WriteFirstStartContextMenu() {
  bool first_start = false;
  bool support_set = false;
  {
    TRegistry registry;
    first_start = !registry.KeyExists(kMenuKey);
    if (first_start && registry.OpenKeyReadOnly(std::string("\\") + kConfigKey)) {
      for (const ContextMenuItem& item : kContextMenuItems) {
        if (registry.ValueExists(BoxValue(item))) first_start = false;
      }
    }
    registry.CloseKey();
    support_set = registry.OpenKeyReadOnly(kCommonKey) && registry.ValueExists("Support");
  }
  if (first_start) {
    for (const ContextMenuItem& item : kContextMenuItems) {
      WriteContextMenuItem(item, item.offered_at_first_start);
      RegWriteString(HKEY_CURRENT_USER, kConfigKey,
                     item.offered_at_first_start ? "True" : "False", BoxValue(item));
    }
  }
  if (!support_set) {
    RegWriteString(HKEY_CURRENT_USER, kCommonKey + 1, DefaultSupportList(), "Support");
  }
}

}  // namespace quarno
