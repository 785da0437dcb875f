// A fake back-end for the engine's tests: an "archive" is a text file with one
// line per member, "path\name=content". The adapter lists, extracts (through
// the engine's overwrite question and target-path check), deletes and makes a
// "self-extractor" (writes name.exe and erases the archive), and records every
// call so tests can see how the dispatcher routed the work.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ark_dir.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing {

// Writes a fake archive; members are (full name, content) pairs.
void WriteFakeArchive(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& members);
// The text of a fake archive (to nest one inside another).
std::string FakeArchiveText(const std::vector<std::pair<std::string, std::string>>& members);
std::vector<std::pair<std::string, std::string>> ReadFakeArchive(const std::string& path);

struct FakeCall {
  std::string adapter;
  OperationType operation;
  int range_start;
  int range_end;
};

// Every call of every fake adapter, in order.
std::vector<FakeCall>& FakeCalls();

class FakeArchiveAdapter : public TArchiveAdapter {
 public:
  explicit FakeArchiveAdapter(std::string name, bool result = true)
      : name_(std::move(name)), result_(result) {}
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  std::string name_;
  bool result_;
};

// Registers FakeArchiveAdapter under `name` for the types while it lives.
class ScopedFakeAdapter {
 public:
  ScopedFakeAdapter(const std::string& name, std::initializer_list<SupportType> types,
                    bool result = true);

 private:
  ScopedAdapterRegistration registration_;
};


}  // namespace quarno::testing
