// TArkDir, the archive engine: every supported archive kind behind one interface.
// It keeps the list of open archives, the member list with a selection mark on
// each member, the option records the operations read, the recent archives, the
// icon cache and the temp folders of the run. Every operation goes through
// Process, which hands it to the back-end adapter of the archive's type (see
// adapter_registry.hpp) or to an external-archiver definition (TArkExt).
//
// File-system paths (ExtractTo, temp folders, archive names) are native paths.
// Member paths inside archives keep backslash separators with a trailing '\'.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter_registry.hpp"
#include "engine/engine_events.hpp"
#include "engine/engine_records.hpp"
#include "engine/full_member_list.hpp"
#include "engine/icon_provider.hpp"
#include "engine/support_type.hpp"
#include "platform/base/archive_lock.hpp"
#include "platform/base/packed_names.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TArkExt;

// The path of a shell special folder (by its CSIDL number) with a trailing '/';
// "" when this system has no such place.
std::string GetSpecialFolderPath(int folder_id);

class TArkDir {
 public:
  static constexpr int RecentLimitDefault = 9;
  // How many archives deep nested extraction goes.
  static constexpr int MaxNestingDepth = 8;

  TArkDir();
  virtual ~TArkDir();
  TArkDir(const TArkDir&) = delete;
  TArkDir& operator=(const TArkDir&) = delete;

  // ---- events -------------------------------------------------------------
  TCMsgEvent OnCMessage;
  TCProgEvent OnCProgress;
  TCFoundEvent OnCArchiveFound;
  TCOverEvent OnCOverwrite;
  TCPwdEvent OnCPassword;
  TCCrytoEvent OnCCrytoEvent;

  // ---- published properties -----------------------------------------------
  bool ScriptShowLoadingLines = true;

  // Blank-separated extension lists (with dots), one per type.
  std::string TreatAsZip, TreatAsRar, TreatAsCab, TreatAsArj, TreatAsLha, TreatAsTar,
      TreatAsTgz, TreatAsAce, TreatAsBz2, TreatAsBel, TreatAsGca, TreatAsBza, TreatAsRs,
      TreatAsCzip, TreatAsYz1, TreatAsUue, TreatAsXxe, TreatAsB64, TreatAsPak, TreatAsSArc,
      TreatAsZoo, TreatAsAks;

  // Archive 0's name, or "" for an empty list. Setting it replaces the list by
  // that one archive, typed by its extension (the range is left as it is).
  std::string ArchiveName() const;
  void SetArchiveName(const std::string& name);
  // Archive 0's type, or _WIT for an empty list; setting it on an empty list
  // does nothing.
  SupportType ArchiveType() const;
  void SetArchiveType(SupportType type);

  const std::string& ExtractTo() const { return ExtractOptions.ExtractTo; }
  void SetExtractTo(const std::string& folder) { ExtractOptions.ExtractTo = folder; }
  bool ExtractUsepath() const { return ExtractOptions.ExtractUsepath; }
  void SetExtractUsepath(bool value) { ExtractOptions.ExtractUsepath = value; }
  bool ExtractOverwrite() const { return ExtractOptions.ExtractOverwrite; }
  void SetExtractOverwrite(bool value) { ExtractOptions.ExtractOverwrite = value; }

  AddModeType AddMode() const { return AddOptions.AddMode; }
  void SetAddMode(AddModeType mode) { AddOptions.AddMode = mode; }
  const std::string& AddPassword() const { return AddOptions.AddPassword; }
  void SetAddPassword(const std::string& password) { AddOptions.AddPassword = password; }
  bool AddUseEncrypt() const { return AddOptions.AddUseEncrypt; }
  void SetAddUseEncrypt(bool value) { AddOptions.AddUseEncrypt = value; }
  bool AddUsePath() const { return AddOptions.AddUsePath; }
  void SetAddUsePath(bool value) { AddOptions.AddUsePath = value; }
  bool AddSubDir() const { return AddOptions.AddSubDir; }
  void SetAddSubDir(bool value) { AddOptions.AddSubDir = value; }
  TStringList& AddFiles() { return AddOptions.AddFiles; }
  void SetAddFiles(const TStrings& files) { AddOptions.AddFiles.Assign(files); }
  const std::string& AddBaseDir() const { return AddOptions.AddBaseDir; }
  void SetAddBaseDir(const std::string& folder) { AddOptions.AddBaseDir = folder; }
  TStringList& AddExclude() { return AddOptions.AddExclude; }
  void SetAddExclude(const TStrings& masks) { AddOptions.AddExclude.Assign(masks); }

  // Points the external-archiver definitions at a folder and loads them.
  void SetArkExtScriptPath(const std::string& folder);

  // Whether this operation, or the whole run, was asked to stop. Each operation
  // starts without its own request; the run's request (SetStop(true) of any
  // engine) holds until SetStop(false) withdraws it.
  bool Stop() const;
  void SetStop(bool value);

  const TStringList& About() const { return about_; }

  // ---- state --------------------------------------------------------------
  std::vector<ArcType> Archives;
  int ArchiveCount = 0;
  std::vector<ContentType> Contents;
  int ContentCount = 0;
  // The whole list of the last listing, which FilterByMask narrows Contents from.
  TFullMemberList FullContents{Contents};
  int FullContentCount = 0;
  int RangeStart = -1;
  int RangeEnd = -1;
  TStringList RecentArchives;
  int RecentLimit = RecentLimitDefault;
  TStringList FolderList;  // sorted
  std::string TempFolder;
  TStringList TempFolders;
  TStringList TypeNames;
  TStringList IconExtensions;
  std::shared_ptr<TIconProvider> IconProvider;
  std::string ProgIdPrefix = "Quarno.";
  std::string ExtFormats;
  int Key1 = 0, Key2 = 0, Key3 = 0;
  TStringList ScriptParams;
  TStringList ScriptParamsSpare;
  std::string ScriptArgument;
  bool VersionControl = false;
  int Tag = 0;

  ExtractOptionsType ExtractOptions;
  AddOptionsType AddOptions;
  SfxOptionsType SfxOptions;

  // ---- archive list -------------------------------------------------------
  void ClearArchiveList();
  int AddArchive(const std::string& file_name);
  SupportType GetArchiveType(const std::string& file_name) const;
  SupportType GetArchiveTypeByExt(const std::string& file_name) const;
  void SetDefaultTreatAs();
  int FindMemberIndex(const std::string& archive_name, const std::string& full_member_name) const;

  // ---- folders ------------------------------------------------------------
  // The engine's temp base: a folder inside the per-user private temp base.
  static std::string GetTempFolder();
  // A new empty folder inside the temp base, remembered for deletion.
  std::string NewTempFolder();
  static std::string GetProgramFolder();
  static std::string GetWindowsFolder();
  static std::string GetDesktopFolder();
  // Deletes a folder with everything in it, but only inside the temp base.
  bool DeleteFolder(const std::string& path);
  // Files matching a mask ("/dir/*.txt"), optionally in every sub-folder too; a
  // name without '*' or '?', or one that is a file, takes that very file alone.
  // The archive being added to is never among them; a file that cannot be read
  // is reported, left out and counted, so the add does not end as a success.
  std::unique_ptr<TStringList> FindFiles(const std::string& mask, bool recurse) const;
  // The same files handed to `take` one by one as found, for an add of many
  // files that keeps them its own way.
  // `take_empty_folder`, when given, gets each empty subfolder a search of every
  // file ("*", "*.*") walks into, for the kinds that store folders.
  void FindFilesEach(const std::string& mask, bool recurse,
                     const std::function<void(const std::string&)>& take,
                     const std::function<void(const std::string&)>& take_empty_folder = {}) const;
  // An add without folders (AddUsePath off) stores each file by its name alone:
  // of the files that would take one name (told apart by case when
  // `case_apart`), the first stays and each later one is named with it, taken
  // out of `files` and counted as left out, so the add does not end as a success.
  void LeaveOutSameNames(TStringList& files, bool case_apart) const;
  void LeaveOutSameNames(PackedNames& files, bool case_apart) const;
  // Whether the name leads to the archive the add options point at.
  bool IsAddTarget(const std::string& path) const;

  // ---- icon cache ---------------------------------------------------------
  int GetIconIndex(const std::string& file_name);
  void RebuildIconCache();

  // ---- questions ----------------------------------------------------------
  // Asked by the back-ends before they overwrite a file on extraction.
  bool OverwriteQuery(const std::string& file_name);

  // ---- member-name helpers (pure; backslash rules of archive names) ----------
  static std::string SlashesToBackslashes(const std::string& text);
  static std::string ReplaceChar(const std::string& text, char from, char to);
  static std::string AppendSlash(const std::string& text);
  static std::string RemoveSlash(const std::string& text);
  static std::string RemoveExtension(const std::string& text);
  static std::string RemoveDrive(const std::string& text);
  static std::string CommonPathPrefix(const std::string& a, const std::string& b);
  static std::string SlashesToDashes(const std::string& text);

  // ---- dispatcher ---------------------------------------------------------
  bool Process(OperationType operation);
  bool CanDoOperation(SupportType type, OperationType operation);
  std::string DefaultExtension(SupportType type) const;
  // The type's extensions as a comma list without dots ("ZIP,PK3,EXE,...").
  std::string ExtensionsOfType(SupportType type) const;
  std::string AvailableExtractTypes() const;
  std::string AvailableAddTypes() const;
  // The external-archiver definitions, made on first use.
  TArkExt& ArkExt();
  // Runs the adapter registered for the type over the current range (adapters
  // use it to hand work to each other); false when none is built in.
  bool RunAdapter(SupportType type, OperationType operation);
  // The engine's instance of the adapter registered for the type, made on first
  // use; null when none is registered.
  TArchiveAdapter* AdapterFor(SupportType type);
  // Waits until no other run rewrites any of these archives and takes their
  // locks into `locks` (held until they go). False when one stayed taken for the
  // whole wait or its lock's name is held by something else (said, naming the
  // archive), or the run was stopped meanwhile.
  // Every operation that rewrites an archive holds its lock from reading the
  // old archive to putting the new one in its place.
  bool LockForWriting(std::vector<std::string> archives, std::vector<TArchiveLock>& locks);
  // Whether Extract() on the one archive in hand, not listed, does what it does
  // after a listing that selected every member: its back-end takes the archive
  // whole, no overwrite is asked about member by member and no nested archive is
  // looked for among the members. Saves reading the archive twice.
  bool ExtractsUnlisted();

  // ---- front-end operations ---------------------------------------------------
  // Each runs Process over its range and returns its result (false when the
  // archive list is empty).
  bool List(int first, int last);
  bool Extract();
  bool ExtractRange(int first, int last);
  bool Test();
  bool TestRange(int first, int last);
  // Whether the archive at `index` can be tested whole without listing it first
  // (its back-end, not an external definition, says so).
  bool TestsWholeUnlisted(int index);
  bool Add();
  void NewArchive(const std::string& file_name);
  bool Delete();
  // Deletes the selected members of the archives first..last of the list.
  bool DeleteRange(int first, int last);
  // Whether the last Delete found nothing left to delete because the user
  // kept every member it asked about (or cancelled).
  bool DeleteDeclined() const { return delete_declined_; }
  // A zip's self-extractor; another kind goes by way of a zip made for it,
  // which is removed again (the archive's name in the list stays the zip's).
  bool MakeSfx();
  // Extracts every member of the archive (-1: of all) into a new temp folder,
  // which it returns; `extracted` (when given) tells whether all came out.
  std::string ExtractToTempFolder(int archive_index, bool open, bool* extracted = nullptr);
  // The three below return true only when every step was done, the last one
  // (opening the folder or file) included; each failure is said through the
  // message event.
  bool CheckOut(int archive_index, int shortcut_location, bool only_registered,
                int shortcut_limit, const std::string& group_name,
                const std::string& target_folder);
  bool Install(const std::string& setup_file_name, int archive_index);
  // Cancelling the update is the user's choice, not a failure.
  bool HotEdit(const std::string& member_name, int archive_index);
  // Runs the script file of archive 0 because the user opened it as a script.
  // The only way a script runs from a file: listing, extracting or testing one
  // never runs it.
  bool OpenScript();
  // False when the folder or file could not be opened, with the reason said.
  bool OpenFolder(const std::string& folder);
  bool OpenFile(const std::string& file, const std::string& parameters);

  // ---- selection ----------------------------------------------------------
  void SelectAll();
  void SelectNone();
  void SelectByName(const std::string& full_name, const std::string& archive_name);
  // Marks the members at these places of the list; places past it are passed by.
  void SelectByIndex(const std::vector<int>& indexes);
  void SelectByMask(const std::string& mask, const std::string& archive_name);
  int SelectedCount() const;
  int SelectedCountIn(const std::string& archive_name) const;
  void FilterByMask(const std::string& mask, bool this_folder_only);
  void ClearAddFiles();

  // ---- helpers for adapters -------------------------------------------------
  // Sends a message through OnCMessage when it is assigned.
  void Message(const std::string& text, int error_code = 0) const;
  // Where a member of the member list lies under a folder (file-system path),
  // with or without its folders; raises EUnsafePath for names that would leave it.
  static std::string MemberTargetPath(const std::string& folder, const ContentType& member,
                                      bool use_path);

  // How deep in nested extraction this engine works (0 for a top-level one).
  int NestingDepth = 0;

 private:
  // Asked of each file of an add in turn: false (and said, and counted) for one
  // whose name alone is that of a file before it.
  std::function<bool(const std::string&)> SameNameKeeper(bool case_apart) const;
  // A file as the system knows it, whatever name leads to it.
  struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  // What a search passes by without a word: the archive being added to and its
  // lock file, by what they are where they exist, and by where they would be (a
  // link to them leads nowhere until they are made).
  struct Skipped {
    std::vector<FileId> files;
    std::vector<std::string> places;
  };
  // FindFilesEach, passing by what `skipped` holds.
  void FindFilesInto(const std::string& mask, bool recurse, const Skipped& skipped,
                     const std::function<void(const std::string&)>& take,
                     const std::function<void(const std::string&)>& take_empty_folder) const;
  // One search of FindFilesInto: the mask (or exact name) each folder is read
  // with, and whether subfolders are walked.
  struct FolderSearch {
    const std::string& pattern;
    bool is_mask;
    bool recurse;
    const Skipped& skipped;
    const std::function<void(const std::string&)>& take;
    const std::function<void(const std::string&)>& take_empty_folder;
  };
  // The files of one folder ("" for the current one, else ending in '/') into
  // search.take; the subfolders to walk next into `subfolders`. A subfolder of
  // the search (not its first folder) that holds nothing goes to
  // search.take_empty_folder.
  void SearchFolder(const std::string& folder, bool first, const FolderSearch& search,
                    std::vector<std::string>& subfolders) const;
  // Tells a link whose file cannot be reached as left out, with the reason.
  void TellBrokenLink(const std::string& path, const Skipped& skipped) const;
  bool RunOneGroup(SupportType type, OperationType operation, bool external);
  // Takes out of the selection each member whose file would replace one that
  // a member of another archive of the job (in `taken`, by target) was
  // extracted to, or without folders another member of the same archive,
  // naming both. False when any was. With folders, two members of one archive
  // in one place are left to the back-end, which alone can tell them apart.
  bool HoldBackSameNames(std::map<std::string, JobTarget>& taken);
  // MakeSfx once the archive at index is a zip; keep_zip brings the zip back
  // after the self-extractor took it.
  bool MakeZipSfx(int index, bool keep_zip);
  void UpdateArchiveSizes();
  void ExtractNestedArchives();

  bool stop_ = false;
  bool delete_declined_ = false;
  // Where GetIconIndex found the last extension.
  int icon_hint_ = -1;
  // Files an add found but could not read, since the operation began.
  mutable int files_left_out_ = 0;
  TStringList about_;
  std::unique_ptr<TArkExt> ark_ext_;
  std::map<std::string, std::unique_ptr<TArchiveAdapter>> adapters_;
};

// What to hand the add for a path the user named: a folder stands for the files
// in it ("folder/*.*", which also takes names without a dot; the add walks its
// subfolders when asked), anything else is the path as it is.
std::string AddEntryFor(const std::string& path);

}  // namespace quarno
