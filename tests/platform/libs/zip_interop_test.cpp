// The libraries against Info-ZIP zip/unzip and 7z on the same machine: archives the
// peers make are extracted byte for byte, and archives made here pass the peers'
// tests and open with the password set here.
#include <random>

#include "tests/platform/libs/zip_libs_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::ziplib_test {
namespace {

// Adds to the library fixture a source tree, src_, that the two tests use in opposite directions:
// peers pack it for the library to unpack, or the library packs it for the peers. Results are
// compared through Tree, so names, empty folders and bytes count, while times and modes do not.
class ZipInteropTest : public ZipLibrariesTest {
 protected:
  void SetUp() override {
    ZipLibrariesTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be looked
    // for here before temp_ is used.
    if (::testing::Test::IsSkipped() || HasFatalFailure()) return;
    for (const char* tool : {"zip", "unzip", "7z"})
      if (Run(std::string("command -v ") + tool) != 0)
        GTEST_SKIP() << tool << " is not installed (scripts/packages.txt lists it)";
    src_ = Folder("src");
    // The seed is fixed and mt19937 is defined exactly by the standard, so the letters a to g come
    // out the same in each run.
    std::mt19937 random(42);
    std::string noise(300000, '\0');
    for (char& c : noise) c = char(random() % 7 + 'a');  // compresses, but not trivially
    const std::string binary = testing::NoiseBytes(70000, 42);
    WriteFile(src_ + "/plain.txt", "hello, world\n");
    WriteFile(src_ + "/text.txt", noise);
    WriteFile(src_ + "/random.bin", binary);
    WriteFile(src_ + "/empty.txt", "");
    // This folder appears in Tree only if the archive holds an entry for the folder itself, since
    // no file would bring it along.
    Folder("src/empty folder");
    WriteFile(src_ + "/with blanks/name with blanks.txt", "blanks\n");
    // The literal is split because a hex escape takes in all hex digits after it: \xAF followed
    // directly by c would be read as one number.
    WriteFile(src_ +
                  "/\xC3\xBCn\xC3\xAF"
                  "c\xC3\xB6"
                  "d\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt",
              "utf-8 names\n");
  }
  std::string src_;
};

TEST_F(ZipInteropTest, ArchivesOfInfoZipAnd7zExtractByteExact) {
  struct Case {
    const char* what;
    const char* command;  // run in src_, writing ../peer.zip
    const char* password;
  };
  // In the stream case find lists regular files alone, so a second zip run adds the empty folder;
  // without it the trees would differ.
  const std::vector<Case> cases = {
      {"zip, stored", "zip -q -r -0 ../peer.zip .", ""},
      {"zip, deflated", "zip -q -r -9 ../peer.zip .", ""},
      {"zip, password", "zip -q -r -P 'pass word' ../peer.zip .", "pass word"},
      {"zip, zip64 records", "zip -q -r -fz ../peer.zip .", ""},
      {"zip, from a stream",
       "find . -type f | sort | zip -q ../peer.zip -@ && "
       "zip -q ../peer.zip 'empty folder'",
       ""},
      {"7z, deflate", "7z a -tzip -bd ../peer.zip . >/dev/null", ""},
      {"7z, stored", "7z a -tzip -mx=0 -bd ../peer.zip . >/dev/null", ""},
      {"7z, password", "7z a -tzip -pZipCrypto -bd ../peer.zip . >/dev/null", "ZipCrypto"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Both zip and 7z add to an archive that exists, so entries of the previous case would stay in
    // if it were not removed.
    Run("rm -f " + Quote(temp_ + "/peer.zip"));
    std::string output;
    ASSERT_EQ(Run("cd " + Quote(src_) + " && " + c.command, &output), 0) << c.what << output;
    const std::string out = Folder("out" + std::to_string(i));
    ExtractOptions options;
    options.password = c.password;
    // The script queues no passwords either, so the one in options has to open the entries by
    // itself.
    options.password_requests = 0;
    script_.calls.clear();
    const int32_t extracted = Extract(temp_ + "/peer.zip", out, {}, options);
    EXPECT_GT(extracted, 0) << c.what;
    EXPECT_EQ(Tree(out), Tree(src_)) << c.what;
    EXPECT_THAT(script_.Of(zcaSkipped), ::testing::IsEmpty()) << c.what;
    EXPECT_EQ(Test(temp_ + "/peer.zip", options), extracted) << c.what;
  }
}

TEST_F(ZipInteropTest, ArchivesMadeHerePassThePeersTests) {
  for (const std::string password : {"", "s3cret pass"}) {
    // The password's length keeps the two rounds apart: ours0.zip and ours11.zip, later unzipped0
    // and unzipped11.
    const std::string archive = temp_ + "/ours" + std::to_string(password.size()) + ".zip";
    AddOptions options;
    options.root = src_;
    options.encrypt = !password.empty();
    options.password = password;
    ASSERT_GT(Add(archive, {"*"}, options), 0);
    const std::string p = password.empty() ? "" : " -P " + Quote(password);
    // 7z wants the password joined to -p, where unzip takes it as the next word; Quote keeps the
    // blank inside one shell word.
    const std::string p7 = password.empty() ? "" : " -p" + Quote(password);
    std::string output;
    EXPECT_EQ(Run("unzip -t" + p + " " + Quote(archive), &output), 0) << output;
    EXPECT_EQ(Run("7z t -bd" + p7 + " " + Quote(archive), &output), 0) << output;
    const std::string out = Folder("unzipped" + std::to_string(password.size()));
    EXPECT_EQ(Run("unzip -q" + p + " " + Quote(archive) + " -d " + Quote(out), &output), 0)
        << output;
    EXPECT_EQ(Tree(out), Tree(src_));
    // A wrong password must fail, which shows that the entries are really encrypted: on plain
    // entries unzip would have no use for -P and pass.
    if (!password.empty()) {
      EXPECT_NE(Run("unzip -t -P wrong " + Quote(archive), &output), 0) << output;
    }
  }
}

}  // namespace
}  // namespace quarno::ziplib_test
