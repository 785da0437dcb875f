// The engine's path to the archive types that the archiver libraries handle (RAR,
// ARJ, LHA, TAR, TGZ, BZ2, BEL, GCA, BZA, YZ1): one TArchiveFile drives the library
// of each archive's family; the adapter lists, extracts, tests, adds, deletes and
// makes self-extractors, and turns the libraries' return codes into messages.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "formats/archiver-libs/archive_file.hpp"

namespace quarno {

// The family for an archive's extension (".ARJ" and other unknown ones: content).
TArchiverType ArchiverFamilyOf(const std::string& file_name);
// The message for a library return code; empty for codes that have none.
std::string ArchiverReturnCodeText(int code);

class TArchiverLibAdapter : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override;
  void Cancel() override {}
  bool ExtractsUnlisted(const std::string& archive) const override;

  // The component, made on first use.
  TArchiveFile& ArchiveFile(TArkDir& engine);

 private:
  bool List(TArkDir& engine);
  bool Extract(TArkDir& engine);
  bool Test(TArkDir& engine);
  bool Add(TArkDir& engine);
  bool Delete(TArkDir& engine);
  bool MakeSfx(TArkDir& engine);
  void SelectArchive(TArkDir& engine, const std::string& name);
  // Sends the text of a failure's code; true, and nothing said, for success.
  bool Report(TArkDir& engine, int code);
  // Tells each member or file the library's output names as failed, with the
  // archive; sets the system's reason for the whole run. False when none is named.
  bool NameFailedMembers(TArkDir& engine, const std::string& archive, int code,
                         int& system_error);
  // An extraction's result: each member the library names is told with the archive;
  // true only when the code is 0.
  bool ReportExtraction(TArkDir& engine, const std::string& archive, int code);
  // Adding or deleting: the files or members named, else the archive, with what the
  // system said; true only when the code is 0.
  bool ReportWriting(TArkDir& engine, const std::string& archive, int code);
  // After a failed check: tells the members at fault by name; false when none is.
  bool NameDamagedMembers(TArkDir& engine, const std::string& archive);

  // The progress counter starts again, heading for `goal` bytes (0: not known: the
  // gauge then follows the bytes of the archive file the library has read).
  void StartProgress(std::int64_t goal);
  // The library's report of the archive file's bytes read, where no member's tell it.
  void ReadingReported(TArkDir& engine, const ArcExtractingInfo& info);

  std::unique_ptr<TArchiveFile> file_;
  // The member the library last reported, its size and the bytes of it counted.
  std::string last_progress_name_;
  // An add's files as the library names them; empty: every name counts.
  std::set<std::string> counted_only_;
  std::int64_t member_size_ = 0;
  std::int64_t member_counted_ = 0;
  // The gauge heads for the archive file's size, not the members' bytes: the job's
  // unpacked total was not known when the library first told how far it had read.
  bool reading_goal_ = false;
};

}  // namespace quarno
