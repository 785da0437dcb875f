// Helpers for the adapter tests: a scratch folder, trees of files, peers that make
// and check archives (tar, bsdtar, arj, lha, cpio, ar, dpkg-deb, rpmbuild), and
// archives made byte by byte where no peer makes them (RAR, tarballs with names that
// try to leave the target folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/ark_dir.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing {

// Relative path -> content of every regular file under a folder.
std::map<std::string, std::string> ReadTree(const std::string& folder);
// Compares two trees by name, then content, naming the first difference only (the
// contents are too large to print).
::testing::AssertionResult SameTree(const std::map<std::string, std::string>& actual,
                                    const std::map<std::string, std::string>& expected);
// Writes each (relative path, content) under the folder.
void WriteTree(const std::string& folder, const std::map<std::string, std::string>& files);
// A small tree with a sub-folder, an empty file, a binary file and a larger one.
std::map<std::string, std::string> SampleTree();

// Runs a program in a folder; true when it exits 0. Output goes to the test log on
// failure.
bool Run(const std::string& folder, const std::string& program,
         const std::vector<std::string>& arguments);
// The same, for test bodies, where a bare Run is the test's own.
inline bool RunTool(const std::string& folder, const std::string& program,
                    const std::vector<std::string>& arguments) {
  return Run(folder, program, arguments);
}
bool HaveProgram(const std::string& program);

// A tar (ustar) entry; type '0' file, '2' symlink, '5' folder.
struct TarEntry {
  std::string name;
  std::string content;
  char type = '0';
  std::string link;
};
std::string BuildTar(const std::vector<TarEntry>& entries);

// A RAR (1.5-4.x) archive of stored members; encrypted marks them all.
std::string BuildStoredRar(const std::vector<std::pair<std::string, std::string>>& members,
                           bool encrypted = false);

// A RAR 5 archive of stored members.
std::string BuildStoredRar5(const std::vector<std::pair<std::string, std::string>>& members);

// An engine on one archive, with every message recorded.
struct EngineUnderTest {
  TArkDir engine;
  std::vector<std::pair<int, std::string>> messages;
  EngineUnderTest();
  bool Said(const std::string& text) const;
  // Every message is `status` (what the job announces as it starts): nothing at
  // fault was told, and no success line either.
  bool SaidNothingBut(const std::string& status) const;
  void Open(const std::string& archive);
  // Member full names ('\' separated) of the listing.
  std::vector<std::string> Names() const;
};

}  // namespace quarno::testing
