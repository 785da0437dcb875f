// The zip adapter (type _Zip): carries the engine's range, selection and option
// records over to one TZipKit, runs the component's operation and turns its
// directory back into member records, events and messages. It also writes the
// encrypted zip wrapper (".czip") with the whole-file cipher.
//
// Operation codes: 1 list, 2 extract, 3 test, 4 add, 5 delete, 6 self-extractor,
// 7 encipher the first archive of the range into its ".czip" twin.
#pragma once

#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "engine/adapter_registry.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TZipKit;
struct ZipDirEntry;

inline constexpr OperationType _Encrypt = 7;

class TZipAdapter : public TArchiveAdapter {
 public:
  explicit TZipAdapter(TArkDir& engine);
  ~TZipAdapter() override;

  bool Run(TArkDir& engine, OperationType operation) override;
  void Cancel() override;
  bool TestsWholeUnlisted() const override { return true; }
  // The unzip library walks the directory itself and refuses, by name, a member
  // whose target leads to one of the job's archives.
  bool ExtractsUnlisted(const std::string& /*archive*/) const override { return true; }

  // Renames one member of a zip of the archive list (old and new full names
  // inside the archive, '\' or '/' separated), keeping its date; then the
  // component is made afresh and every archive listed again. False (with a
  // message) when the member is not there, the new name is taken, or the
  // rename fails. The engine's RenameMember hands its work here.
  bool RenameMember(TArkDir& engine, const std::string& archive_name,
                    const std::string& old_name, const std::string& new_name);

  // Declares that `zip` is the deciphered working copy of the encrypted
  // wrapper `wrapper`: after every change of the zip (add, delete, rename) the
  // wrapper is written again through the cipher with `keys`, so the changes
  // are not lost with the working copy. The encrypted-zip handler declares it
  // when it opens a wrapper.
  void SetCipherWrapper(const std::string& zip, const std::string& wrapper,
                        const CipherKeys& keys);
  void ClearCipherWrappers() { wrappers_.clear(); }

  // The component, made on first use with the engine's event bindings.
  TZipKit& Kit();

 private:
  bool List();
  bool Extract();
  // Every archive of the range whole, when nothing was listed.
  bool ExtractUnlisted();
  // The selected members of the list.
  bool ExtractSelected();
  bool Test();
  bool Add();
  bool AddVersions(const TStrings& files);
  bool Delete();
  bool MakeSfx();
  bool Encrypt();
  // Writes the wrapper of a changed working copy again; true when there is
  // none or it was written.
  bool WriteBackWrapper(const std::string& zip);
  // Counting the members a run loses; EndRun reports them, naming the archive,
  // and is false when any was lost or the library did not get through.
  void StartRun();
  // Members of the archive in the engine's list.
  int MemberCount(const std::string& archive) const;
  bool EndRun(const std::string& archive, const std::string& done, bool whole);
  // Names a member the library refused since it would replace one of the job's
  // archives (the engine's kept files), and which one.
  void RefuseKeptFile(const std::string& member);
  // Opens the kit on each archive in the engine's range that has selected
  // members, with those members as the kit's file patterns, and hands the archive
  // and the number of selected members to `run`. False when the kit could not
  // open an archive or `run` failed for one.
  bool ForEachWithSelected(
      const std::function<bool(const std::string& archive, int selected)>& run);

  struct Wrapper {
    std::string file;
    CipherKeys keys;
  };

  TArkDir& engine_;
  std::unique_ptr<TZipKit> kit_;
  std::map<std::string, Wrapper> wrappers_;
  int declined_overwrites_ = 0;
  // Of the current run: members refused, skipped or damaged (not those the
  // user chose to keep), and how many entries the library set out to do.
  std::vector<std::string> lost_members_;
  // Why each lost member was lost, as the library said it ("CRC error"),
  // and the library's last message, which names the member it skips next.
  std::vector<std::string> lost_reasons_;
  std::string last_message_;
  // Of the current run: what the library said of each entry whose local header
  // names it otherwise ("x: the local header names it y"). Such an entry is still
  // extracted or tested under its directory name, but the run fails.
  std::vector<std::string> misnamed_;
  int kept_refusals_ = 0;
  std::string running_archive_;  // the archive the library is extracting
  int64_t files_to_process_ = 0;
  // While a listing reads a directory: makes a member of each entry (the
  // component keeps no entries of its own).
  std::function<void(const ZipDirEntry&)> take_entry_;
  // Messages of the libraries that carry an error code, since the last reset.
  int error_messages_ = 0;
};

}  // namespace quarno
