/*
 * Decides from a saved per-user setting and a caller-supplied lookup whether there is reason to
 * offer file associations.
 */
#include "app/association_offer.hpp"

#include "platform/base/registry.hpp"

namespace quarno {

bool GetAssocShowAgain() {
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly("\\Software\\Quarno\\General")) return true;
    if (!registry.ValueExists("AssocShowAgain")) return true;
    return registry.ReadBool("AssocShowAgain");
  } catch (...) {
    return true;  // an unreadable value counts as not turned off
  }
}

bool SomeExtensionNotOurs(const std::vector<std::string>& extensions,
                          const std::function<std::string(const std::string&)>& file_type_of) {
  for (const std::string& extension : extensions) {
    // An empty type name contains no "Quarno", so an unregistered extension reported that way
    // counts as not ours; an empty list gives false.
    if (file_type_of(extension).find("Quarno") == std::string::npos) return true;
  }
  return false;
}

}  // namespace quarno
