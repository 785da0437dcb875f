// The library's entry points: its class object, the lifetime of its objects,
// and the registration it writes into the classes root of the registry store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/registry.hpp"
#include "tests/shellext/extension_fixture.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::test {
namespace {

// The same identifier in two forms: as a key path below the classes root, and bare, as the handler
// keys store it. They must change together.
constexpr const char* kClassKey = "\\CLSID\\{5E1B7C42-9A3D-4F60-8C21-D7E4A0B39F15}";
constexpr const char* kClassId = "{5E1B7C42-9A3D-4F60-8C21-D7E4A0B39F15}";

class RegistrationTest : public ExtensionTest {
 protected:
  // Opens a new TRegistry on each call, so a test reads what the library stored, not the state of
  // an object opened earlier. The two markers keep a missing key and a missing value apart in the
  // message of a failed comparison.
  std::string ClassesRootValue(const std::string& key, const std::string& name) {
    TRegistry registry(ConfigFolder());
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    if (!registry.OpenKeyReadOnly(key)) return "<no key>";
    if (!registry.ValueExists(name)) return "<no value>";
    return registry.ReadString(name);
  }
  bool ClassesRootKeyExists(const std::string& key) {
    TRegistry registry(ConfigFolder());
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    return registry.KeyExists(key);
  }
};

TEST_F(RegistrationTest, RegisterWritesTheClassAndTheHandlerKeys) {
  ASSERT_EQ(Library().register_server(), S_OK);
  EXPECT_EQ(ClassesRootValue(kClassKey, ""), "Quarno Shell Extension");
  const std::string server = ClassesRootValue(std::string(kClassKey) + "\\InprocServer32", "");
  // canonical() follows symbolic links and throws when the file is missing, so the stored server
  // path has to be absolute and free of links.
  EXPECT_EQ(server, std::filesystem::canonical(::quarno::testing::ProgramFile(QUARNOCM_LIBRARY_NAME)).string());
  EXPECT_EQ(ClassesRootValue(std::string(kClassKey) + "\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(ClassesRootValue("\\*\\shellex\\ContextMenuHandlers\\Quarno", ""), kClassId);
  EXPECT_EQ(ClassesRootValue("\\Folder\\shellex\\ContextMenuHandlers\\Quarno", ""), kClassId);
  // Registering twice changes nothing.
  EXPECT_EQ(Library().register_server(), S_OK);
  EXPECT_EQ(ClassesRootValue("\\Folder\\shellex\\ContextMenuHandlers\\Quarno", ""), kClassId);
}

TEST_F(RegistrationTest, UnregisterRemovesTheHandlerAndTheClassOnly) {
  {
    // A neighbour's handler, planted first to show that unregistering removes the library's own
    // key and not the whole handler list. The block ends this TRegistry before the library works
    // on the same store.
    TRegistry registry(ConfigFolder());
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    registry.OpenKey("\\*\\shellex\\ContextMenuHandlers\\Other", true);
    registry.WriteString("", "{00000000-0000-0000-0000-000000000001}");
  }
  ASSERT_EQ(Library().register_server(), S_OK);
  ASSERT_EQ(Library().unregister_server(), S_OK);
  EXPECT_FALSE(ClassesRootKeyExists("\\*\\shellex\\ContextMenuHandlers\\Quarno"));
  EXPECT_FALSE(ClassesRootKeyExists("\\Folder\\shellex\\ContextMenuHandlers\\Quarno"));
  EXPECT_FALSE(ClassesRootKeyExists(kClassKey));
  // This test put no other handler below Folder, yet the parent key has to stay: removal stops at
  // the library's own key.
  EXPECT_TRUE(ClassesRootKeyExists("\\Folder\\shellex\\ContextMenuHandlers"));
  EXPECT_TRUE(ClassesRootKeyExists("\\*\\shellex\\ContextMenuHandlers\\Other"));
  // The current user's settings are untouched.
  TRegistry user(ConfigFolder());
  // No SetRootKey here: the read uses the root a new TRegistry starts with, not the classes root.
  ASSERT_TRUE(user.OpenKeyReadOnly("\\Software\\Quarno\\Common"));
  EXPECT_EQ(user.ReadString("Path"), FakeProgram());
  // Nothing left to remove is no failure.
  EXPECT_EQ(Library().unregister_server(), S_OK);
}

// The settings path leads through a regular file, so no folder can be made below it. Unlike
// permission bits, this stops root as well. The library is loaded once per process, so it must
// look the variable up during the call, not at load time.
TEST_F(RegistrationTest, AStoreThatCannotBeWrittenFailsTheRegistration) {
  const std::string blocker = Root() + "/not-a-folder";
  std::ofstream(blocker) << "x";
  setenv("QUARNO_CONFIG_HOME", (blocker + "/config").c_str(), 1);
  EXPECT_EQ(Library().register_server(), SELFREG_E_CLASS);
  EXPECT_EQ(Library().unregister_server(), SELFREG_E_CLASS);
}

// Follows the library's count of objects and locks from idle to idle. Library() is shared by the
// whole process, so an object leaked by an earlier test would already fail the first check.
TEST_F(RegistrationTest, ClassObjectAndObjectLifetime) {
  const QuarnocmLibrary& library = Library();
  ASSERT_EQ(library.can_unload_now(), S_OK);

  ComRef<IClassFactory> factory;
  const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(library.get_class_object(&other, &IID_IClassFactory, factory.Out()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(factory);
  EXPECT_EQ(library.get_class_object(&CLSID_QuarnoContextMenu, &IID_IContextMenu, factory.Out()),
            E_NOINTERFACE);
  EXPECT_EQ(library.get_class_object(&CLSID_QuarnoContextMenu, &IID_IClassFactory, nullptr),
            E_POINTER);
  ASSERT_EQ(library.get_class_object(&CLSID_QuarnoContextMenu, &IID_IClassFactory, factory.Out()),
            S_OK);
  EXPECT_EQ(library.can_unload_now(), S_FALSE);

  ComRef<IUnknown> object;
  ComRef<IUnknown> outer;
  // The factory itself serves as the outer object, since a non-null outer is all it takes to ask
  // for aggregation.
  factory->QueryInterface(IID_IUnknown, outer.Out());
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, object.Out()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataObject, object.Out()), E_NOINTERFACE);
  EXPECT_FALSE(object);
  // This reference is on the factory; kept, it would hold the factory beyond factory.Reset() below
  // and blur what the later checks prove.
  outer.Reset();
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.Out()), S_OK);

  // Every interface of the object leads to the same object.
  ComRef<IContextMenu> menu = object.Query<IContextMenu>(IID_IContextMenu);
  ComRef<IShellExtInit> init = menu.Query<IShellExtInit>(IID_IShellExtInit);
  ComRef<IUnknown> identity = init.Query<IUnknown>(IID_IUnknown);
  ASSERT_TRUE(menu && init && identity);
  // COM's identity rule: asking for IUnknown gives the same pointer, whichever interface is asked.
  EXPECT_EQ(identity.get(), object.get());
  ComRef<IUnknown> none = menu.Query<IUnknown>(IID_IClassFactory);
  EXPECT_FALSE(none);

  factory->LockServer(true);
  factory.Reset();
  object.Reset();
  menu.Reset();
  init.Reset();
  EXPECT_EQ(library.can_unload_now(), S_FALSE);  // the identity is still held
  identity.Reset();
  EXPECT_EQ(library.can_unload_now(), S_FALSE);  // the lock
  // The factory that took the lock is gone, so a new one gives it back: the lock count belongs to
  // the library, not to one factory.
  ASSERT_EQ(library.get_class_object(&CLSID_QuarnoContextMenu, &IID_IUnknown, factory.Out()),
            S_OK);
  factory->LockServer(false);
  factory.Reset();
  EXPECT_EQ(library.can_unload_now(), S_OK);
}

}  // namespace
}  // namespace quarno::test
