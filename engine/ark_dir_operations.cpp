// TArkDir: the front-end operations the windows, the command line and scripts
// call. Each sets the range and runs Process, or builds on other operations.
#include "engine/archive_backup.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_globals.hpp"
#include "engine/engine_services.hpp"
#include "engine/open_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/open_document.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The folder all entries of an add (files, or masks such as "dir/*.*") lie in:
// the longest run of whole folders their absolute paths share, "" when none.
std::string EntriesFolder(const TStrings& entries) {
  std::string common;
  for (int i = 0; i < entries.Count(); ++i) {
    const std::string folder = ExtractFilePath(ExpandFileName(entries[i]));
    if (i == 0) {
      common = folder;
      continue;
    }
    size_t n = 0;
    while (n < common.size() && n < folder.size() && common[n] == folder[n]) ++n;
    common.resize(n);
    // Equal characters may end in the middle of a name, so the run is cut back to its last slash:
    // "/home/a/docs/" and "/home/a/down/" share "/home/a/do", which becomes "/home/a/".
    const size_t cut = common.rfind('/');
    common.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  return common;
}

}  // namespace

// Both bounds are inclusive indexes into Archives and are not checked here. They stay in
// RangeStart and RangeEnd, members that the other operations share.
bool TArkDir::List(int first, int last) {
  if (ArchiveCount == 0) return false;
  RangeStart = first;
  RangeEnd = last;
  return Process(_List);
}

bool TArkDir::Extract() { return ArchiveCount == 0 ? false : ExtractRange(0, ArchiveCount - 1); }

// The destination is settled before the range is touched, so a missing or uncreatable folder
// returns with the earlier range still in place.
bool TArkDir::ExtractRange(int first, int last) {
  if (ArchiveCount == 0) return false;
  if (ExtractTo().empty()) {
    Message("No folder to extract to is set.");
    return false;
  }
  if (!DirectoryExists(ExtractTo()) && !ForceDirectories(ExtractTo())) {
    Message("Cannot create the folder " + ExtractTo());
    return false;
  }
  // The delimiter is written back into the option itself, so later readers of ExtractTo() see the
  // changed form, not the caller's text.
  SetExtractTo(IncludeTrailingPathDelimiter(ExtractTo()));
  RangeStart = first;
  RangeEnd = last;
  return Process(_Extract);
}

bool TArkDir::Test() { return ArchiveCount == 0 ? false : TestRange(0, ArchiveCount - 1); }

bool TArkDir::TestRange(int first, int last) {
  if (ArchiveCount == 0) return false;
  RangeStart = first;
  RangeEnd = last;
  return Process(_Test);
}

bool TArkDir::Add() {
  if (ArchiveCount == 0) return false;
  // Unlike the other operations, an add takes no bounds: -1 in both means no range was set and
  // stands for the whole list. Any other range left by an earlier call, such as the 0 to 0 of
  // NewArchive, is used as it is.
  if (RangeStart == -1 && RangeEnd == -1) {
    RangeStart = 0;
    RangeEnd = ArchiveCount - 1;
  }
  // Stored names start below the folder the entries share, not the files: a
  // folder given whole keeps its layout however its files are spread (one that
  // holds a single subfolder keeps that subfolder's name). A base the caller set
  // (a conversion's temp folder) stays.
  struct BaseForThisAdd {
    explicit BaseForThisAdd(AddOptionsType& options) : options_(options), given_(options.AddBaseDir) {
      if (given_.empty()) options_.AddBaseDir = EntriesFolder(options_.AddFiles);
    }
    // Runs after Process has returned or thrown. Without it the folder worked out for this add
    // would look like a base set by the caller, and the next add would keep it although its files
    // may lie elsewhere.
    ~BaseForThisAdd() { options_.AddBaseDir = given_; }
    BaseForThisAdd(const BaseForThisAdd&) = delete;
    BaseForThisAdd& operator=(const BaseForThisAdd&) = delete;
    AddOptionsType& options_;
    const std::string given_;
  } base(AddOptions);
  return Process(_Add);
}

// With the content count at 0, loops bounded by it, such as the one in DeleteRange, meet no
// members of the archive listed before. The range is set to the first entry, so a following Add
// works on that one.
void TArkDir::NewArchive(const std::string& file_name) {
  SetArchiveName(file_name);
  ContentCount = 0;
  RangeStart = 0;
  RangeEnd = 0;
}

// With no archives this passes 0 to -1, which DeleteRange turns away before using it.
bool TArkDir::Delete() { return DeleteRange(0, ArchiveCount - 1); }

// Asks about each selected member first and runs Process only if some are still selected. With
// three selected, the answers Yes, No, Yes to all leave the first and third to be deleted.
// delete_declined_ lets a caller tell "nothing left to delete" from a failed deletion, as both
// return false.
bool TArkDir::DeleteRange(int first, int last) {
  delete_declined_ = false;
  if (ArchiveCount == 0) return false;
  bool ask = true;
  for (int i = 0; i < ContentCount && ask; ++i) {
    ContentType& member = Contents[i];
    if (!member.Selected) continue;
    // The question names the archive: the member of that name may be in any.
    switch (MessageDlg(Format("Are you sure want to delete %s from %s?", {member.Name, member.Archive.str()}),
                       mtWarning, TMsgDlgButtons{mbYes, mbNo, mbCancel, mbYesToAll}.WithDefault(mbNo))) {
      case mrYes:
        break;
      case mrYesToAll:
        ask = false;
        break;
      case mrCancel:
        // Cancel also takes back the members already answered with Yes, so nothing is deleted.
        SelectNone();
        ask = false;
        break;
      default:  // No, or the box was closed
        member.Selected = false;
        break;
    }
  }
  // This is reached as well when no member was selected to begin with, so delete_declined_ does
  // not prove that a question was shown.
  if (SelectedCount() == 0) {
    delete_declined_ = true;
    return false;
  }
  RangeStart = first;
  RangeEnd = last;
  return Process(_Delete);
}

bool TArkDir::MakeSfx() {
  if (ArchiveCount == 0) return false;
  const int index = SfxOptions.ArchiveIndex;
  if (index < 0 || index >= ArchiveCount) {
    Message("Invalid archive index " + IntToStr(index) + ".");
    return false;
  }
  RangeStart = index;
  RangeEnd = index;
  // The zip made from another kind only carries the files into the program: it
  // goes again once the program is made or has failed.
  std::string converted;
  if (Archives[index].Type != _Zip) {
    if (!EngineServices().Convert) {
      Message("Converting archives is not available.");
      return false;
    }
    const std::string zip = EngineServices().Convert(*this, index, _Zip);
    if (zip.empty()) return false;
    // The entry is pointed at the converted zip, because MakeZipSfx locks and processes whatever
    // Archives[index] names.
    Archives[index].Name = zip;
    Archives[index].Type = _Zip;
    converted = zip;
  }
  // A converted zip is throwaway, so keep_zip is false for it and no backup copy is made. A zip
  // that was the user's own is kept.
  const bool result = MakeZipSfx(index, converted.empty());
  // The zip may be gone already, since making the program erases it; only one still there needs
  // removing. If that fails the result is false, even when the program was made.
  if (!converted.empty() && FileExists(converted) && !DeleteFile(converted)) {
    Message("Cannot remove " + converted + ", made only for the self-extractor.");
    return false;
  }
  return result;
}

bool TArkDir::MakeZipSfx(int index, bool keep_zip) {
  // The zip is held from the copy until it is back: no other run rewrites it
  // in between.
  std::vector<TArchiveLock> locks;
  // The locks are declared before the backup and so are destroyed after it: the zip is still held
  // while the backup object is cleaned up.
  if (!LockForWriting({Archives[index].Name}, locks)) return false;
  if (!keep_zip) return Process(_Sfx);
  // Making the self-extractor erases the zip; a fresh copy brings it back beside
  // the program (or stands in for it when the operation fails half-way).
  TArchiveBackup backup(Archives[index].Name);
  // Only an existing zip that could not be copied stops the work here; when the file is missing
  // there is nothing to protect, and Process still runs.
  if (!backup.Made() && FileExists(Archives[index].Name)) {
    Message("Cannot make a backup copy of " + Archives[index].Name +
            (backup.Failure().empty() ? std::string() : " (" + backup.Failure() + ")") +
            "; nothing was changed.");
    return false;
  }
  const bool result = Process(_Sfx);
  backup.Finish();
  return result;
}

// Returns the folder even when the extraction failed; only the optional flag tells whether it came
// out whole. An archive_index of -1 takes all archives. The extract options and the selection are
// changed and not put back.
std::string TArkDir::ExtractToTempFolder(int archive_index, bool open, bool* extracted) {
  const std::string folder = NewTempFolder();
  SetExtractTo(folder);
  SetExtractUsepath(true);
  SetExtractOverwrite(true);
  SelectAll();
  const bool whole = archive_index == -1 ? ExtractRange(0, ArchiveCount - 1)
                                         : ExtractRange(archive_index, archive_index);
  if (extracted) *extracted = whole;
  if (open) OpenFolder(folder);
  return folder;
}

// Extracts one archive without its folders, then makes shortcuts to the files in the target. A
// failed extraction does not stop the shortcuts, but the final result is then false.
bool TArkDir::CheckOut(int archive_index, int shortcut_location, bool only_registered,
                       int shortcut_limit, const std::string& group_name,
                       const std::string& target_folder) {
  SetExtractTo(target_folder);
  SetExtractUsepath(false);
  SetExtractOverwrite(true);
  ExtractOptions.ExtractNested = false;
  ExtractOptions.NestedToFolders = false;
  SelectAll();
  bool whole = ExtractRange(archive_index, archive_index);

  std::string group;
  try {
    group = IncludeTrailingPathDelimiter(SafeExtractPath(SpecialFolderPath(CSIDL_PROGRAMS),
                                                         group_name));
  } catch (const Exception& e) {
    Message(e.Message());
    return false;
  }
  if (!ForceDirectories(group)) {
    Message("Cannot create the folder " + group);
    return false;
  }
  const TEngineServices& services = EngineServices();
  if (!services.CreateShortcut) {
    Message("Making shortcuts is not available.");
    return false;
  }
  const std::string target = IncludeTrailingPathDelimiter(ExtractTo());
  int made = 0;
  TSearchRec rec;
  int status = FindFirst(target + "*", faReadOnly | faHidden | faSysFile | faArchive, rec);
  // A limit of 0 means no limit. Only shortcuts that were made count: with a limit of 2, a file
  // that is passed over or fails does not use up a place.
  while (status == 0 && (shortcut_limit == 0 || made < shortcut_limit)) {
    if ((rec.Attr & faDirectory) == 0) {
      const std::string extension = ExtractFileExt(rec.Name);
      // Without the service no type counts as registered, so only_registered then leaves every
      // file without a shortcut.
      const bool registered =
          services.IsRegisteredFileType && services.IsRegisteredFileType(extension);
      if (!only_registered || registered) {
        if (services.CreateShortcut(*this, target + rec.Name, shortcut_location, group_name)) {
          ++made;
        } else {
          Message("Cannot make a shortcut to " + target + rec.Name);
          whole = false;
        }
      }
    }
    status = FindNext(rec);
  }
  FindClose(rec);
  // OpenFolder comes first in the condition, so the group is shown even when something before it
  // failed.
  return OpenFolder(group) && whole;
}

// Extracts to a new temp folder, opens the setup from there and waits for the user to confirm that
// it is done. The log, if one was written, is opened last, and its opening decides the result.
bool TArkDir::Install(const std::string& setup_file_name, int archive_index) {
  bool extracted = false;
  const std::string folder = ExtractToTempFolder(archive_index, false, &extracted);
  std::string setup;
  try {
    setup = SafeExtractPath(folder, setup_file_name);
  } catch (const Exception& e) {
    Message(e.Message());
    return false;
  }
  // A setup that did not come out whole, or that nothing would run, is not
  // waited for.
  if (!extracted || !FileExists(setup)) {
    Message(ShownMemberName(setup_file_name) + " was not extracted; nothing was installed.");
    return false;
  }
  if (!OpenFile(setup, "")) return false;
  const TEngineServices& services = EngineServices();
  if (services.StartInstallMonitor) services.StartInstallMonitor();
  // This box is what holds the code back until the installation is over; the monitor must not be
  // finished before it is closed.
  ShowMessage("Press <OK> when completed install");
  if (services.FinishInstallMonitor) {
    const std::string log = folder + "log.txt";
    services.FinishInstallMonitor(log);
    if (FileExists(log)) return OpenFile(log, "");
  }
  return true;
}

bool TArkDir::HotEdit(const std::string& member_name, int archive_index) {
  // The member is extracted without paths and looked for directly in the HotEdit folder, so a name
  // with a separator is refused.
  if (member_name.find_first_of("\\/") != std::string::npos) {
    Message("File with path, cannot HotEdit");
    return false;
  }
  if (archive_index < 0 || archive_index >= ArchiveCount) return false;
  const std::string folder = IncludeTrailingPathDelimiter(TempFolder + "HotEdit");
  std::string file;
  try {
    file = SafeExtractName(folder, member_name);
  } catch (const Exception& e) {
    Message(e.Message());
    return false;
  }
  SetExtractOverwrite(true);
  SetExtractUsepath(false);
  SetExtractTo(folder);
  // Extract below runs over all archives, so the selection alone limits it to this member of this
  // archive.
  SelectNone();
  SelectByName(member_name, Archives[archive_index].Name);
  Engine().overwrite_answer = kOverwriteYesToAll;
  if (SelectedCount() == 0) {
    Message("Internal error - File not exists!");
    return false;
  }
  // The user is told to edit the file in the folder just opened: without
  // either, there is nothing to edit and nothing to put back.
  if (!Extract() || !FileExists(file) || !OpenFolder(folder)) {
    if (!FileExists(file)) Message(member_name + " was not extracted.");
    DeleteFile(file);
    RemoveDir(ExcludeTrailingPathDelimiter(folder));
    return false;
  }
  const std::string text =
      "Hot Edit\r\n--------------------------------------\r\nFile is now located at :\r\n" +
      folder +
      "\r\n--------------------------------------\r\nWhen you finished editing, press "
      "<OK>.\r\nArchive will then be updated.\r\nIf you don`t want to save changes, press "
      "<Cancel>.";
  // Stays true on Cancel: choosing not to save is not reported as a failure.
  bool updated = true;
  if (MessageDlg(text, mtWarning, mbOKCancel) == mrOk) {
    if (FileExists(file)) {
      AddOptions.ArchiveIndex = archive_index;
      SetAddUseEncrypt(false);
      // Without this the entry could carry folders of the temp path instead of the bare name it
      // was extracted under.
      SetAddUsePath(false);
      SetAddMode(AddModeType{});
      AddOptions.AddFiles.Clear();
      AddOptions.AddFiles.Add(file);
      updated = Add();
    } else {
      Message(file + " is gone; the archive was not updated.");
      updated = false;
    }
  } else {
    ShowMessage(file + " is deleted, update ABORT");
  }
  DeleteFile(file);
  RemoveDir(ExcludeTrailingPathDelimiter(folder));
  return updated;
}

// Looks at the first archive only and calls the interpreter directly, not through Process, so
// exceptions are handled here. An EAbort ends the script without a message; other ones are shown.
bool TArkDir::OpenScript() {
  if (ArchiveCount == 0) return false;
  if (Archives[0].Type != _Aks) {
    Message(ExtractFileName(Archives[0].Name) + " is not a script.");
    return false;
  }
  TArchiveAdapter* interpreter = AdapterFor(_Aks);
  if (!interpreter) {
    Message("Scripts cannot be run: the script interpreter is not built in.");
    return false;
  }
  RangeStart = 0;
  RangeEnd = 0;
  try {
    return interpreter->Run(*this, _List);
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    Message(e.Message());
    return false;
  }
}

// A service set by the front end takes over completely: its result is returned as it is, and the
// message below belongs to the built-in way alone.
bool TArkDir::OpenFolder(const std::string& folder) {
  if (EngineServices().OpenFolder) return EngineServices().OpenFolder(*this, folder);
  if (OpenDocument(folder)) return true;
  Message("Cannot open " + folder);
  return false;
}

// Parameters matter only without the service: then a non-empty text goes to OpenWithParameters,
// and an empty one opens the document plainly.
bool TArkDir::OpenFile(const std::string& file, const std::string& parameters) {
  if (EngineServices().OpenFile) return EngineServices().OpenFile(*this, file, parameters);
  if (!parameters.empty()) return OpenWithParameters(*this, file, parameters);
  if (OpenDocument(file)) return true;
  Message("Cannot open " + file);
  return false;
}

}  // namespace quarno
