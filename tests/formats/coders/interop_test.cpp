// Files coded by the common command-line tools decode here byte for byte, and
// files coded here decode byte for byte with those tools.
#include <gtest/gtest.h>

#include "formats/coders/text_file_coding.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/streams.hpp"
#include "tests/formats/coders/coder_test_support.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

using coder_test::NoiseBytes;

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself and before any peer is run; in a helper it would leave only the helper. The caller's
// semicolon ends the statement.
#define REQUIRE_PEER(program, package)                                                  \
  if (FindProgram(program).empty())                                                     \
  GTEST_SKIP() << program << " is not installed (Debian package " << package            \
               << "); scripts/install-deps.sh installs it"

struct Sample {
  std::string name;
  std::string data;
};

// The sizes sit on the edges of the encodings: nothing at all, one and two bytes that leave a
// three-byte group unfilled, 45 bytes that fill exactly one usual UU line, and 100003 bytes, which
// leave one byte over after 33334 groups.
std::vector<Sample> Samples() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Line " + std::to_string(i) + " of a plain text file.\n";
  return {{"empty.bin", ""},
          {"one.bin", "x"},
          {"two.bin", "xy"},
          {"line45.bin", NoiseBytes(45, 1)},
          {"text.txt", text},
          {"random.bin", NoiseBytes(100003, 2)}};
}

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Decoded files get a folder of their own because they carry the same names as the sources in
    // the root and would otherwise replace them.
    out_ = JoinPath(root_, "out");
    ForceDirectories(out_);
  }

  std::string Write(const std::string& name, const std::string& data) const {
    std::string path = JoinPath(root_, name);
    TFileStream out(path, fmCreate);
    out.WriteBytes(data);
    return path;
  }
  static std::string Read(const std::string& path) {
    TFileStream in(path, fmOpenRead);
    return in.ReadBytes(in.Size());
  }
  // Runs a peer in the root folder and returns its standard output.
  std::string Peer(const std::string& program, const std::vector<std::string>& args) const {
    // Peers run in the root, so the tests can pass bare file names, and uudecode puts its result
    // there. A peer that fails is reported with its error text, but the test goes on with whatever
    // output there was.
    ProcessOptions options;
    options.working_folder = root_;
    ProcessResult result = RunProcess(program, args, options);
    EXPECT_TRUE(result.Succeeded()) << program << ": " << result.standard_error;
    return result.standard_output;
  }

  // Members are set up in this order and torn down in reverse: root_ reads its path from scratch_,
  // so scratch_ has to stay first.
  testing::ScratchFolder scratch_{"coders-interop-"};
  std::string root_ = scratch_.Path();
  std::string out_;
};

TEST_F(InteropTest, PeerUUAndBase64HeadersDecodeHere) {
  REQUIRE_PEER("uuencode", "sharutils");
  for (const auto& s : Samples()) {
    Write(s.name, s.data);
    // The first argument is the file to read, the second the name uuencode writes into the header,
    // which a.name is compared with below.
    const std::string uu = Write("peer.uue", Peer("uuencode", {s.name, s.name}));
    DecodedTextFile a = DecodeTextFile(uu, out_, TextEncoding::kUU);
    EXPECT_EQ(a.name, s.name);
    EXPECT_EQ(Read(a.path), s.data) << "uuencode " << s.name;
    EXPECT_TRUE(a.messages.empty());

    // With -m the same program writes Base64 between a "begin-base64" header and a "====" line, so
    // the name again comes from the header.
    const std::string b64 = Write("peer.b64", Peer("uuencode", {"-m", s.name, s.name}));
    DecodedTextFile b = DecodeTextFile(b64, out_, TextEncoding::kBase64);
    EXPECT_EQ(b.name, s.name);
    EXPECT_EQ(Read(b.path), s.data) << "uuencode -m " << s.name;
    EXPECT_TRUE(b.messages.empty());
  }
}

TEST_F(InteropTest, PeerPlainBase64DecodesHere) {
  REQUIRE_PEER("base64", "coreutils");
  for (const auto& s : Samples()) {
    Write(s.name, s.data);
    // The default width, one line, and widths that cut groups.
    for (const char* wrap : {"-w76", "-w0", "-w75", "-w9"}) {
      const std::string coded = Write("peer.b64", Peer("base64", {wrap, s.name}));
      // Plain Base64 has no header to take a name from, so the sample's name is passed as the
      // fallback; without it decoding is refused.
      DecodedTextFile d = DecodeTextFile(coded, out_, TextEncoding::kBase64, s.name);
      EXPECT_EQ(Read(d.path), s.data) << "base64 " << wrap << " " << s.name;
    }
  }
}

TEST_F(InteropTest, PeerXXDecodesHere) {
  REQUIRE_PEER("uuenview", "uudeview");
  for (const auto& s : Samples()) {
    if (s.data.empty()) continue;  // the peer writes nothing for an empty file
    Write(s.name, s.data);
    const std::string coded = Write("peer.xxe", Peer("uuenview", {"-x", s.name}));
    DecodedTextFile d = DecodeTextFile(coded, out_, TextEncoding::kXX);
    EXPECT_EQ(d.name, s.name);
    EXPECT_EQ(Read(d.path), s.data) << "uuenview -x " << s.name;
  }
}

TEST_F(InteropTest, UUCodedHereDecodesWithThePeer) {
  REQUIRE_PEER("uudecode", "sharutils");
  for (const auto& s : Samples()) {
    const std::string source = Write(s.name, s.data);
    // The header names decoded.bin rather than the source, so the peer's result lands beside the
    // source and does not overwrite it.
    EncodeTextFile(source, JoinPath(root_, "ours.uue"), TextEncoding::kUU, "decoded.bin");
    // Removes the result of the sample before, so that the comparison can only see what the peer
    // wrote this time.
    DeleteFile(JoinPath(root_, "decoded.bin"));
    Peer("uudecode", {"ours.uue"});
    EXPECT_EQ(Read(JoinPath(root_, "decoded.bin")), s.data) << s.name;
  }
}

TEST_F(InteropTest, Base64CodedHereDecodesWithThePeer) {
  REQUIRE_PEER("base64", "coreutils");
  for (const auto& s : Samples()) {
    const std::string source = Write(s.name, s.data);
    EncodeTextFile(source, JoinPath(root_, "ours.b64"), TextEncoding::kBase64);
    // The peer's -d takes nothing but Base64 characters and line ends, so this also shows that the
    // file written here has no header line.
    EXPECT_EQ(Peer("base64", {"-d", "ours.b64"}), s.data) << s.name;
  }
}

TEST_F(InteropTest, XXCodedHereDecodesWithThePeer) {
  REQUIRE_PEER("uudeview", "uudeview");
  // The peer recognises XX only when there are enough lines to tell it apart.
  const std::string data = NoiseBytes(20000, 3);
  const std::string source = Write("big.bin", data);
  EncodeTextFile(source, JoinPath(root_, "ours.xxe"), TextEncoding::kXX, "decoded.bin");
  Peer("uudeview", {"-i", "-q", "-p", out_ + "/", "ours.xxe"});
  // Stops here when the peer recognised nothing, since reading a missing file would hide that
  // reason.
  ASSERT_TRUE(FileExists(JoinPath(out_, "decoded.bin")));
  EXPECT_EQ(Read(JoinPath(out_, "decoded.bin")), data);
}

}  // namespace
}  // namespace quarno
