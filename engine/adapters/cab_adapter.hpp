// The engine's back-end for cabinet files: lists a cabinet by letting the
// reader announce every member and skip it, extracts and tests by letting the
// reader write the selected members into a fresh temp folder and moving or
// checking the results, and builds a new cabinet from the members already in
// it and the files to add.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "formats/cabinet/cabinet_file_handler.hpp"
#include "formats/cabinet/cabinet_reader.hpp"
#include "formats/cabinet/cabinet_writer.hpp"

namespace quarno {

class TCabAdapter : public TArchiveAdapter {
 public:
  explicit TCabAdapter(TArkDir& engine) : engine_(engine) {}
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  enum Mode { kListing = 0, kExtracting = 1, kKeeping = 2, kTesting = 3 };

  void MakeObjects();
  void FreeObjects();
  bool List();
  bool Extract();
  bool Test();
  bool Add();
  // Unpacks every member of an existing cabinet into temp, in the order stored, so
  // that an update writes them again; false (with a message) when one cannot be.
  bool UnpackEarlierMembers(const std::string& archive, const std::string& temp);
  // Lets the reader write the wanted members of one archive into temp; false
  // when the cabinet could not be read whole, with why in reader_failure_ (the
  // caller tells it with the members it cost).
  bool UnpackInto(const std::string& archive, const std::string& temp);
  // Runs the reader over one archive into temp in the mode set; false when it
  // failed, with why in reader_failure_, said at once when `tell` is set. The
  // objects are made afresh afterwards.
  bool RunReader(const std::string& archive, const std::string& temp, bool tell = true);
  // The selected members of one archive whose names are safe to write; false when a
  // selected member was refused (each refusal is told once).
  bool ChooseMembers(const std::string& archive);
  std::string FailureText(const std::string& archive, const std::string& why) const;
  // The list index of a member of the current archive named by the reader. A test
  // takes members of one name one after the other, in the order stored; an extract
  // takes the last of them, the one that ends up under the name.
  int MemberIndex(const std::string& name) const;
  // Where a test writes the member at list index `index`: named by its place, not
  // by its stored name, which may be one extraction refuses.
  std::string TestedPath(int index) const;

  // Reader and writer events.
  void CopyFile(const std::string& name, std::int64_t size, std::uint16_t date,
                std::uint16_t time, int& action, CabHandle& handle);
  void CloseCopiedFile(const std::string& name, CabHandle handle, bool& abort);
  void CopyFailed(const std::string& name, CabHandle handle, const std::string& why,
                  bool& abort);
  void NextCabinet(const std::string& next_cabinet, const std::string& next_disk,
                   std::string& path, bool& abort);
  void FilePlaced(const std::string& name, std::int64_t size, bool& abort);

  TArkDir& engine_;
  std::unique_ptr<TStreamCabinetFileHandler> handler_;
  std::unique_ptr<TCabinetWriter> writer_;
  std::unique_ptr<TCabinetReader> reader_;
  Mode mode_ = kListing;
  std::string current_archive_;
  // The size the writer stored of the file it added last (-1: not told).
  std::int64_t placed_size_ = -1;
  std::string temp_folder_;
  // Member list indexes of the members the running extract or test writes.
  std::set<int> wanted_;
  // Those of them the library wrote whole (their close notification came); a
  // member cut short by damage leaves a part behind that must not count.
  std::set<int> written_;
  // Those whose data was found damaged, with why in words: each is named with its
  // own reason, while the members of intact folders are still written.
  std::map<int, std::string> damaged_;
  // A test's members announced so far, and the one being written.
  std::set<int> tested_;
  int testing_index_ = -1;
  // While an update unpacks the cabinet it rewrites: the members announced, and
  // those written whole.
  std::vector<std::string> earlier_;
  std::set<std::string> earlier_written_;
  std::map<std::string, std::int32_t> earlier_dates_;  // DOS date-time by name
  bool earlier_refused_ = false;
  // What the last run of the reader failed on, in words; empty when it did not.
  std::string reader_failure_;
};

}  // namespace quarno
