// Picks that follow each other before the program started for the first has
// read its selection: each start gets a parameter file of its own, and none is
// replaced or removed by another pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/atomic_file.hpp"
#include "tests/shellext/extension_fixture.hpp"

namespace quarno::test {
namespace {

using Texts = std::vector<std::string>;

// Holds the fake program back: every start waits at the gate until Open().
class Gate {
 public:
  explicit Gate(const std::string& path) : lock_(std::in_place, path) {
    setenv("QUARNO_TEST_GATE", path.c_str(), 1);
  }
  ~Gate() { unsetenv("QUARNO_TEST_GATE"); }
  void Open() { lock_.reset(); }

 private:
  std::optional<FileLock> lock_;
};

class ParamHandoverTest : public ExtensionTest {
 protected:
  void PickExtractHere(const std::string& archive, HRESULT expected = S_OK) {
    ComRef<IContextMenu> handler = NewHandler({archive});
    const BuiltMenu built = BuildMenu(handler.get());
    HostMessages window;
    EXPECT_EQ(Pick(handler.get(), built, "Extract here", window.Owner()), expected);
  }
  static Texts Params(const std::vector<ProgramRun>& runs) {
    Texts params;
    for (const ProgramRun& run : runs) params.push_back(run.param.value_or("<none>"));
    std::sort(params.begin(), params.end());
    return params;
  }
};

TEST_F(ParamHandoverTest, APickWhileAnEarlierStartHoldsParamGetsAFileOfItsOwn) {
  const std::string first = MakeFile("first.zip");
  const std::string second = MakeFile("second.zip");
  {
    Gate gate(Root() + "/gate");
    PickExtractHere(first);
    PickExtractHere(second);
    // Neither program has read anything yet.
    EXPECT_EQ(ReadFile(ConfigFolder() + "/Param"), first + "\r\n");
    EXPECT_EQ(ReadFile(ConfigFolder() + "/Param.2"), second + "\r\n");
    gate.Open();
  }
  EXPECT_EQ(Params(TakeRuns()), (Texts{first + "\r\n", second + "\r\n"}));

  // Both starts have ended without taking their files (the fake reads only):
  // nobody will, so the next pick writes "Param" again and sweeps the other.
  const std::string third = MakeFile("third.zip");
  PickExtractHere(third);
  EXPECT_EQ(Params(TakeRuns()), (Texts{third + "\r\n"}));
  EXPECT_EQ(ReadFile(ConfigFolder() + "/Param"), third + "\r\n");
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param.2"));
}

// A second pick whose program cannot start takes back its own file only; the
// first start still finds its selection.
TEST_F(ParamHandoverTest, AFailedStartLeavesTheEarlierStartsFileAlone) {
  const std::string first = MakeFile("first.zip");
  const std::string second = MakeFile("second.zip");
  {
    Gate gate(Root() + "/gate");
    PickExtractHere(first);
    WriteCommon(Root() + "/bin/missing", ".ZIP");
    PickExtractHere(second);
    EXPECT_EQ(ReadFile(ConfigFolder() + "/Param"), first + "\r\n");
    EXPECT_FALSE(PathExists(ConfigFolder() + "/Param.2"));
    gate.Open();
  }
  EXPECT_EQ(Params(TakeRuns()), (Texts{first + "\r\n"}));
}

}  // namespace
}  // namespace quarno::test
