/*
 * Checks the two decisions behind the association offer: whether to show it again, read back from
 * registry values the test writes, and whether some extension belongs to another program, asked
 * through a lookup backed by a map.
 */
#include "app/association_offer.hpp"

#include <map>

#include <gtest/gtest.h>

#include "platform/base/registry.hpp"
#include "tests/controls/storage/settings_fixture.hpp"

namespace quarno {
namespace {

TEST(AssociationOffer, ShowAgainUnlessTurnedOff) {
  testing::SettingsFolder settings;
  EXPECT_TRUE(GetAssocShowAgain());  // no key at all
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(registry.KeyExists("\\Software\\Quarno\\General"));  // the check made none
    // Passing true creates the key, which the check above has just shown to be absent; the later
    // block passes false because the key exists by then.
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarno\\General", true));
    registry.WriteString("AssocShowAgain", "garbage");
  }
  EXPECT_TRUE(GetAssocShowAgain());  // unreadable counts as true
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarno\\General", false));
    registry.WriteBool("AssocShowAgain", false);
  }
  EXPECT_FALSE(GetAssocShowAgain());
}

TEST(AssociationOffer, OfferedWhenAnyExtensionIsNotOurs) {
  // CAB's empty type stands for an extension with no owner, which counts as not ours, so one such
  // entry beside ZIP is enough for true.
  std::map<std::string, std::string> types = {{"ZIP", "Quarno.ZIP"}, {"RAR", "Quarno.RAR"}, {"CAB", ""}};
  auto lookup = [&](const std::string& ext) { return types[ext]; };
  EXPECT_FALSE(SomeExtensionNotOurs({"ZIP", "RAR"}, lookup));
  EXPECT_TRUE(SomeExtensionNotOurs({"ZIP", "CAB"}, lookup));
  types["CAB"] = "quarno.CAB";  // the test is case-sensitive
  EXPECT_TRUE(SomeExtensionNotOurs({"CAB"}, lookup));
}

}  // namespace
}  // namespace quarno
