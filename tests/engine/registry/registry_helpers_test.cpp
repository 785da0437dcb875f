/*
 * Exercises the registry helpers on a store inside a sandbox, writing through them or through
 * TRegistry and reading back. Reads are forgiving: a missing key, a missing value, a value that is
 * not text or a root without storage gives an empty result. Writing to such a root raises an
 * exception instead. The name tests also fix how short root names and the "True" setting are
 * matched.
 */
#include "engine/registry_helpers.hpp"

#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/registry.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;

// Copies the list in its own order, so that a comparison also checks the order of the names.
std::vector<std::string> Names(const TStringList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  return names;
}

TEST(RegistryHelpers, WriteReadDeleteRoundTrip) {
  DesktopSandbox sandbox;
  // The text comes before the value's name here, while RegReadString takes the name last and no
  // text.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "one", "First");
  // An empty name addresses the key's default value.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "default", "");
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Test\\Sub\\Deeper", "x", "V");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "First"), "one");
  // Key and value names match whatever their case.
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "software\\quarno\\test", "first"), "one");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", ""), "default");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "Missing"), "");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Nowhere", "First"), "");

  EXPECT_EQ(Names(*RegValueNames(HKEY_CURRENT_USER, "Software\\Quarno\\Test")),
            (std::vector<std::string>{"First", ""}));
  // Writing to Sub\Deeper created Sub as well, but only direct children are listed, so Deeper is
  // absent.
  EXPECT_EQ(Names(*RegKeyNames(HKEY_CURRENT_USER, "Software\\Quarno\\Test")),
            (std::vector<std::string>{"Sub"}));

  RegDeleteValue(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "First");
  // Deleting a value that is not there passes silently.
  RegDeleteValue(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "NotThere");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Test", "First"), "");

  RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\Quarno\\Test");
  TRegistry registry;
  EXPECT_FALSE(registry.KeyExists("\\Software\\Quarno\\Test"));
  // The tree goes with its sub-keys, but the parent key stays.
  EXPECT_TRUE(registry.KeyExists("\\Software\\Quarno"));
}

TEST(RegistryHelpers, ReadingNeverWritesAndNonTextReadsEmpty) {
  DesktopSandbox sandbox;
  // This read has to come before any write to the root, or the file checked next could exist for
  // another reason.
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, ".zip", ""), "");
  EXPECT_FALSE(FileExists(RegistryStore().FileOf(HKEY_CLASSES_ROOT)));

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quarno", true));
  registry.WriteInteger("Number", 7);
  // The number 7 is not turned into the text "7".
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno", "Number"), "");
}

TEST(RegistryHelpers, RootsKeptNowhereRaiseOnWriteAndReadEmpty) {
  DesktopSandbox sandbox;
  EXPECT_THROW(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\X", "v", "n"), ERegistryException);
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, "Software\\X", "n"), "");
  // An unavailable root gives an empty list, not null, so callers may use the result directly.
  EXPECT_EQ(RegKeyNames(HKEY_USERS, "")->Count(), 0);
}

TEST(RegistryHelpers, RootKeyNames) {
  const std::vector<std::pair<std::string, HKEY>> cases = {
      {"HKCR", HKEY_CLASSES_ROOT},
      {"hkcu", HKEY_CURRENT_USER},
      {"HKLL", HKEY_LOCAL_MACHINE},
      {"hku", HKEY_USERS},
      {"HKCC", HKEY_CURRENT_CONFIG},
      {"hkdd", HKEY_DYN_DATA},
      // Only "HKLL" names the local machine; anything else is the classes root.
      {"hklm", HKEY_CLASSES_ROOT},
      {"", HKEY_CLASSES_ROOT},
      {"HKEY_USERS", HKEY_CLASSES_ROOT}};
  for (const auto& [text, root] : cases) EXPECT_EQ(RootKeyByName(text), root) << text;
  EXPECT_EQ(RootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
  EXPECT_EQ(RootKeyName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
  // An unknown root gets a placeholder text, not an exception.
  EXPECT_EQ(RootKeyName(42), "??");
}

TEST(RegistryHelpers, ConfigCheckedNeedsTheExactTextTrue) {
  DesktopSandbox sandbox;
  // Nothing is stored yet, and an absent setting counts as unchecked.
  EXPECT_FALSE(ConfigChecked("AddSubDir_Checked"));
  const std::vector<std::pair<std::string, bool>> cases = {
      {"True", true}, {"true", false}, {"TRUE", false}, {"1", false}, {"", false}};
  for (const auto& [text, expected] : cases) {
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", text, "AddSubDir_Checked");
    EXPECT_EQ(ConfigChecked("AddSubDir_Checked"), expected) << text;
  }
}

}  // namespace
}  // namespace quarno
