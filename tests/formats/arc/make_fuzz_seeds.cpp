// Writes small ARC archives for the fuzz corpus, one per method the `arc`
// program does not write (1, 3, 5, 6, 7), plus one holding a squeezed member
// with a hand-made tree.
//   arc_fuzz_seeds FOLDER
#include <cstdio>
#include <string>

#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "tests/formats/arc/arc_test_support.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace quarno::arc_test;
  const std::string folder = argv[1];
  const std::string text =
      "abracadabra abracadabra, a cadaver's abacus; \x90\x90\x90 runs: aaaaaaaaaaaaaaaa end\n";
  const std::string tree = std::string("\x01\x00\xBE\xFF\xFF\xFE", 6);  // 0 -> 'A', 1 -> end
  const struct {
    const char* file;
    Member member;
  } seeds[] = {
      {"method1.arc", {"OLD.TXT", 1, text, text}},
      {"method3.arc", {"PACKED.TXT", 3, RunLengthEncode(text), text}},
      {"method4.arc", {"SQ.TXT", 4, tree + "\x80", "AAAAAAA"}},
      {"method5.arc", {"CR5.TXT", 5, Crunch(text, CrunchHash::kMidSquare), text}},
      {"method6.arc", {"CR6.TXT", 6, Crunch(RunLengthEncode(text), CrunchHash::kMidSquare), text}},
      {"method7.arc",
       {"CR7.TXT", 7, Crunch(RunLengthEncode(text), CrunchHash::kMultiplicative), text}},
  };
  for (const auto& seed : seeds) {
    const std::string bytes = Archive({seed.member});
    quarno::TFileStream out(quarno::JoinPath(folder, seed.file), quarno::fmCreate);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  return 0;
}
