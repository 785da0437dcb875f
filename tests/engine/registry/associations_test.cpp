/*
 * Checks that associating an extension with a program writes three things that agree: class keys
 * in the registry store, a desktop entry, and the user's default applications list, plus a MIME
 * package for types without a known name. Each test runs in its own DesktopSandbox, associates or
 * unassociates through the engine, then reads the registry and the written files back. Undoing is
 * tested as closely as doing, since shared types and other applications' entries have to survive
 * it.
 */
#include "engine/associations.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/strings.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

class Associations : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = sandbox_.Work() + "quarno";
    // The program has to exist as a file, because AssociateExt does nothing when it is missing.
    WriteFile(program_, "#!/bin/sh\n");
  }

  // An empty value name reads the key's default value. A missing key also gives an empty string,
  // so use ClassKeyExists where the difference matters.
  std::string Classes(const std::string& key, const std::string& value = "") {
    return RegReadString(HKEY_CLASSES_ROOT, key, value);
  }
  bool ClassKeyExists(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    return registry.KeyExists("\\" + key);
  }

  DesktopSandbox sandbox_;
  TArkDir engine_;
  std::string program_;
};

TEST_F(Associations, WritesTheClassKeys) {
  // The extension is passed in capitals, but the keys are written in lower case.
  AssociateExt(engine_, "ZIP", program_, "ZIP Archive", "/icons/zip.png");
  EXPECT_EQ(Classes(".zip"), "Quarno.zip");
  EXPECT_EQ(Classes("Quarno.zip"), "ZIP Archive");
  EXPECT_EQ(Classes("Quarno.zip\\DefaultIcon"), "/icons/zip.png,0");
  EXPECT_EQ(Classes("Quarno.zip\\shell\\open"), "Open with &Quarno");
  // Program and argument are quoted separately, so a path with spaces stays a single argument.
  EXPECT_EQ(Classes("Quarno.zip\\shell\\open\\command"), "\"" + program_ + "\" \"%1\"");
  EXPECT_EQ(GetExtFileType("zip"), "Quarno.zip");
  EXPECT_EQ(GetExtFileType("cab"), "");
}

TEST_F(Associations, VolumeExtensionsPointAtTheirFirstPart) {
  AssociateExt(engine_, "RAR", program_, "RAR Archive", "");
  // The format pads to two digits, so the loop checks .r00 to .r19. The extension after the last
  // one, .r20, must stay unset.
  for (int i = 0; i <= 19; ++i) {
    EXPECT_EQ(Classes(Format(".r%.2d", {i})), "Quarno.rar") << i;
  }
  EXPECT_EQ(Classes(".r20"), "");
  AssociateExt(engine_, "arj", program_, "ARJ Archive", "");
  EXPECT_EQ(Classes(".a00"), "Quarno.arj");
  EXPECT_EQ(Classes(".a19"), "Quarno.arj");

  // Unassociating leaves the volumes in place.
  UnassociateExt(engine_, "arj");
  EXPECT_FALSE(ClassKeyExists(".arj"));
  EXPECT_FALSE(ClassKeyExists("Quarno.arj"));
  EXPECT_EQ(Classes(".a00"), "Quarno.arj");
  EXPECT_EQ(Classes(".a19"), "Quarno.arj");
}

TEST_F(Associations, MissingProgramDoesNothing) {
  AssociateExt(engine_, "zip", sandbox_.Work() + "nowhere", "ZIP Archive", "");
  // Neither the registry nor the desktop files may be touched, otherwise the desktop would offer a
  // program that cannot be started.
  EXPECT_EQ(Classes(".zip"), "");
  EXPECT_FALSE(FileExists(DesktopEntryPath()));
  EXPECT_FALSE(FileExists(MimeAppsListPath()));
}

TEST_F(Associations, DesktopEntryAndDefaultsFollowTheClassKeys) {
  // Three extensions yield two MIME types: lzh and lha share application/x-lha, which the desktop
  // entry must list only once.
  AssociateExt(engine_, "zip", program_, "ZIP Archive", "");
  AssociateExt(engine_, "lzh", program_, "LHA Archive", "");
  AssociateExt(engine_, "lha", program_, "LHA Archive", "");

  ASSERT_EQ(DesktopEntryPath(), sandbox_.DataHome() + "applications/quarno.desktop");
  const std::string entry = ReadFile(DesktopEntryPath());
  EXPECT_THAT(entry, HasSubstr("[Desktop Entry]\n"));
  EXPECT_THAT(entry, HasSubstr("Type=Application\n"));
  EXPECT_THAT(entry, HasSubstr("Exec=\"" + program_ + "\" %f\n"));
  EXPECT_THAT(entry, HasSubstr("MimeType=application/zip;application/x-lha;\n"));

  std::string defaults = ReadFile(MimeAppsListPath());
  EXPECT_THAT(defaults, HasSubstr("[Default Applications]\n"));
  EXPECT_THAT(defaults, HasSubstr("application/zip=quarno.desktop;\n"));
  EXPECT_THAT(defaults, HasSubstr("application/x-lha=quarno.desktop;\n"));

  // A type two extensions share stays while one of them is associated.
  UnassociateExt(engine_, "lzh");
  EXPECT_THAT(ReadFile(MimeAppsListPath()), HasSubstr("application/x-lha=quarno.desktop;"));
  UnassociateExt(engine_, "lha");
  EXPECT_THAT(ReadFile(MimeAppsListPath()), Not(HasSubstr("application/x-lha")));
  EXPECT_THAT(ReadFile(DesktopEntryPath()), HasSubstr("MimeType=application/zip;\n"));

  // The last one gone takes the desktop entry with it.
  UnassociateExt(engine_, "zip");
  EXPECT_FALSE(FileExists(DesktopEntryPath()));
  EXPECT_THAT(ReadFile(MimeAppsListPath()), Not(HasSubstr("quarno.desktop")));
}

// The desktop's own tool reads the default from what was written, and sees it
// go again when the association is undone.
TEST_F(Associations, XdgMimeFindsTheProgramAndLosesItWhenUndone) {
  if (!FileExists("/usr/bin/xdg-mime")) GTEST_SKIP() << "xdg-mime is not installed";
  // Asks the real xdg-mime by its full path. Pointing the system-wide folders at a path that does
  // not exist keeps defaults installed on the machine out of the answer, so only the sandbox's
  // files count.
  auto query = [](const std::string& type) {
    ProcessOptions options;
    // The generic desktop: xdg-mime reads the XDG files itself.
    options.extra_environment = {{"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", ""},
                                 {"KDE_FULL_SESSION", ""}, {"GNOME_DESKTOP_SESSION_ID", ""},
                                 {"XDG_CONFIG_DIRS", "/nonexistent"},
                                 {"XDG_DATA_DIRS", "/nonexistent"}};
    options.timeout = std::chrono::seconds(30);
    const ProcessResult result =
        RunProcess("/usr/bin/xdg-mime", {"query", "default", type}, options);
    return Trim(result.standard_output);
  };
  AssociateExt(engine_, "zip", program_, "ZIP Archive", "");
  AssociateExt(engine_, "tgz", program_, "TGZ Archive", "");
  NotifyAssociationChanged(engine_);
  EXPECT_EQ(query("application/zip"), "quarno.desktop");
  UnassociateExt(engine_, "zip");
  EXPECT_EQ(query("application/zip"), "");
  // An extension can stand for several MIME types. Each of those for tgz must still lead to the
  // program after zip has been undone.
  for (const std::string& type : MimeTypesOfExtension("tgz")) {
    EXPECT_EQ(query(type), "quarno.desktop") << type;
  }
  UnassociateExt(engine_, "tgz");
  for (const std::string& type : MimeTypesOfExtension("tgz")) EXPECT_EQ(query(type), "") << type;
}

TEST_F(Associations, OtherApplicationsDefaultsAreKept) {
  // The list already names another application, in two sections, and holds a user's comment. All
  // of that must come through both associating and unassociating.
  WriteFile(MimeAppsListPath(),
                "# user's own comment\n"
                "[Added Associations]\n"
                "application/zip=other.desktop;\n"
                "\n"
                "[Default Applications]\n"
                "application/zip=other.desktop;\n"
                "text/plain=editor.desktop;\n");
  AssociateExt(engine_, "zip", program_, "ZIP Archive", "");
  std::string text = ReadFile(MimeAppsListPath());
  EXPECT_THAT(text, HasSubstr("# user's own comment\n[Added Associations]\n"
                              "application/zip=other.desktop;\n"));
  // The program is put in front of the existing default instead of replacing it, so undoing only
  // has to take out its own name and other.desktop is the default again.
  EXPECT_THAT(text, HasSubstr("application/zip=quarno.desktop;other.desktop;\n"));
  EXPECT_THAT(text, HasSubstr("text/plain=editor.desktop;\n"));

  UnassociateExt(engine_, "zip");
  text = ReadFile(MimeAppsListPath());
  EXPECT_THAT(text, HasSubstr("[Default Applications]\napplication/zip=other.desktop;\n"
                              "text/plain=editor.desktop;\n"));
  EXPECT_THAT(text, Not(HasSubstr("quarno.desktop")));
}

TEST_F(Associations, TypesWithoutAKnownNameAreDeclaredByPattern) {
  // An extension without a known type gets one made from its lower-case form: "RS" becomes
  // application/x-quarno-rs. One containing a space yields no type at all.
  EXPECT_EQ(MimeTypesOfExtension("RS"), std::vector<std::string>{"application/x-quarno-rs"});
  EXPECT_EQ(MimeTypesOfExtension("Zip"), std::vector<std::string>{"application/zip"});
  EXPECT_TRUE(MimeTypesOfExtension("a b").empty());

  AssociateExt(engine_, "rs", program_, "ReSource Archive", "");
  const std::string package = ReadFile(MimePackagePath());
  EXPECT_THAT(package, HasSubstr("<mime-type type=\"application/x-quarno-rs\">"));
  EXPECT_THAT(package, HasSubstr("<glob pattern=\"*.rs\"/>"));
  // The type has to be declared to the desktop before it can be used, so writing the package is
  // followed by exactly one run of the database tool.
  EXPECT_EQ(sandbox_.Calls("update-mime-database").size(), 1u);
  EXPECT_THAT(ReadFile(MimeAppsListPath()),
              HasSubstr("application/x-quarno-rs=quarno.desktop;"));

  UnassociateExt(engine_, "rs");
  // With the last declared type gone, the package file is removed and not left behind empty.
  EXPECT_FALSE(FileExists(MimePackagePath()));
}

TEST_F(Associations, ProgramPathIsQuotedForTheExecLine) {
  // The folder is named my "q" $dir\100%. In the written entry the quote becomes two backslashes
  // and a quote, the dollar two backslashes and a dollar, the single backslash four backslashes,
  // and the percent sign two percent signs.
  const std::string odd = sandbox_.Work() + "my \"q\" $dir\\100%";
  ForceDirectories(odd);
  const std::string program = odd + "/quarno";
  WriteFile(program, "");
  AssociateExt(engine_, "zip", program, "ZIP Archive", "");
  const std::string entry = ReadFile(DesktopEntryPath());
  // Inside the quotes " $ \ are escaped with a backslash, % doubled; then every
  // backslash doubled again as the entry's string escape.
  EXPECT_THAT(entry, HasSubstr("Exec=\"" + sandbox_.Work() +
                               "my \\\\\"q\\\\\" \\\\$dir\\\\\\\\100%%/quarno\" %f\n"));
}

TEST_F(Associations, NotifyRefreshesTheDesktopDatabase) {
  NotifyAssociationChanged(engine_);
  const auto calls = sandbox_.Calls("update-desktop-database");
  // One run with one argument, the applications folder without a trailing separator.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{sandbox_.DataHome() + "applications"});
}

}  // namespace
}  // namespace quarno
