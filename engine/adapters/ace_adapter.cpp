/*
 * Lists, extracts and tests ACE archives through two libraries, one for listing and one for the
 * rest. Run marks the adapter and its engine as active, prepares both libraries and then walks the
 * engine's archive range. Listing fills the engine's Contents, from which extraction later picks
 * the selected members, while a test hands over whole archives. The second library's static
 * callbacks reach the engine through the active pointers, and the state callback leaves text that
 * Report sends ahead of the result. As these pointers and that text are shared by the process, ACE
 * operations must not overlap.
 */
#include "engine/adapters/ace_adapter.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/adapters/member_filling.hpp"
#include "engine/engine_globals.hpp"
#include "formats/ace/unace_v2.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

// The message the preparation and the "Extracting" state leave for the next
// result report; one for the whole process, as the library's callbacks are.
struct PendingMessage {
  std::string text;
  int code = 0;
};

PendingMessage& Pending() {
  static PendingMessage pending;
  return pending;
}

// Clears what an earlier file left, but not why the library could not be
// prepared: that reason is shown with every result until it is mended.
void ClearPending(const std::string& preparation_failure) {
  // The code goes back to 0 as well, so a kept failure reason is sent with code 0.
  Pending() = PendingMessage{};
  Pending().text = preparation_failure;
}

// The adapter whose operation is running; the library's callbacks carry no
// pointer of ours.
TAceAdapter*& Active() {
  // Returned by reference so that ActiveScope and the destructor can assign to the pointer itself.
  static TAceAdapter* active = nullptr;
  return active;
}

TArkDir*& ActiveEngine() {
  static TArkDir* engine = nullptr;
  return engine;
}

// Clears both pointers on every way out of Run, exceptions included. Scopes do not nest: the end
// of an inner one leaves null, not the outer adapter.
class ActiveScope {
 public:
  ActiveScope(TAceAdapter* adapter, TArkDir* engine) {
    Active() = adapter;
    ActiveEngine() = engine;
  }
  ~ActiveScope() {
    Active() = nullptr;
    ActiveEngine() = nullptr;
  }
};

// Fills the first %s and treats a null name as empty: "error writing %s" with "a.txt" gives "error
// writing a.txt". A description without %s comes back unchanged.
std::string Named(const std::string& description, const char* name) {
  std::string text = description;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name ? name : "");
  return text;
}

void ErrorBox(const std::string& text) { MessageDlg(text, mtError, TMsgDlgButtons{mbOK}); }

// Gives an empty string when the record has no file or the file no name, so callers may read the
// first character without a null check.
const char* FileNameOf(const AceCallbackRecord* record) {
  return record->File && record->File->Name ? record->File->Name : "";
}

}  // namespace

TAceAdapter::~TAceAdapter() {
  // Another adapter may be the active one, so the pointer is cleared just when it is this one.
  if (Active() == this) Active() = nullptr;
}

std::string TAceAdapter::ResultText(int code) {
  static const std::map<int, std::string> texts = {
      {0, "OK"},
      {1, "our of memory"},
      {2, "no files specified"},
      {3, "specified archive not found"},
      {4, "disk full"},
      {5, "could not open file"},
      {6, "read error"},
      {7, "write error"},
      {8, "invalid command line"},
      {9, "CRC error"},
      {10, "other error"},
      {11, "file already exists"},
      {255, "user terminate"}};
  auto it = texts.find(code);
  return it == texts.end() ? std::string() : it->second;
}

std::string TAceAdapter::ListErrorText(int code) {
  switch (code) {
    case 11: return "Ace Internal Error : File already Exists";
    case kAceEndOfArchive: return "Operation OK";
    case kAceMethodNotSupported: return "Ace Compress Method not support ";
    // What this system's own library reports besides.
    case kAceLibraryMissing: return "Unable to load unace.dll!";
    case kAceCannotOpen: return "Cannot open the archive";
    case kAceNotAnArchive: return "Not an ACE archive";
    case kAceBrokenArchive: return "The archive is broken";
    case kAceReadFailed: return "Cannot read the archive";
    case kAceNameTooLong: return "An entry's name is longer than 259 characters; it is not listed";
    default: return {};
  }
}

// Runs at the start of every accepted operation. The listing object is made once, but its
// handlers, the second library's setup and the failure reason are renewed each time, so an earlier
// failure does not stick.
void TAceAdapter::Prepare() {
  if (!ace_) ace_ = std::make_unique<TAceArchive>();
  preparation_failure_.clear();
  ace_->Path2UnAceDll = TArkDir::GetProgramFolder();
  // The handlers capture this; the adapter owns ace_, so they do not outlive it.
  ace_->OnList = [this](TAceArchive*, const AceHeaderRecord& header, bool) {
    MemberFacts facts;
    facts.StoredName = header.FileName;
    facts.Size = static_cast<std::int64_t>(header.UnpSize);
    facts.PackedSize = static_cast<std::int64_t>(header.PackSize);
    TDateTime when = 0;
    // A file time that cannot be converted leaves the date at its default instead of dropping the
    // member.
    if (TryFileDateToDateTime(header.FileTime, when)) facts.DateTime = when;
    facts.CRC = CrcText8(header.FileCRC);
    ContentType member = FillMember(engine_, facts, current_archive_);
    // Taken from the filled member, so it has to follow FillMember.
    member.Ratio = ZipRatio(member.PackedSize, member.Size);
    member.Encrypted = false;
    engine_.Contents.push_back(member);
    // Kept in step with the vector after each entry, because the progress handler divides by this
    // count.
    engine_.ContentCount = static_cast<int>(engine_.Contents.size());
  };
  ace_->OnProcessData = [this](TAceArchive*, const AceHeaderRecord& header, std::int64_t,
                               std::int64_t) {
    ++progress_calls_;
    if (!engine_.OnCProgress) return;
    const int count = std::max(engine_.ContentCount, 1);
    // Progress counts calls, not bytes: with 4 members the third call gives 300 / 4 = 75, and a
    // fifth would give 125 but is held at 100. The count is raised to at least 1 above, so an
    // empty list does not divide by zero.
    const std::int64_t completed = std::min<std::int64_t>(100, progress_calls_ * 100LL / count);
    engine_.OnCProgress(nullptr, header.FileName, static_cast<std::int64_t>(header.UnpSize),
                        completed);
  };
  // The end of a listing is no news, and would read as the job's verdict before a
  // later archive of the same job fails.
  ace_->OnError = [this](TAceArchive*, int code) {
    if (code != kAceEndOfArchive) engine_.Message(ListErrorText(code), 0);
  };

  if (LoadUnAceV2Dll("")) {
    // Starts from a zeroed record, so fields not set below hold nothing from an earlier run.
    init_ = AceInitDllRecord{};
    AceGlobalData& data = init_.GlobalData;
    data.MaxArchiveTestBytes = 0x1FFFF;
    data.MaxFileBufSize = 0x2FFFF;
    // One byte less than the buffer, 8191 of 8192, which leaves room for a closing NUL.
    data.CommentBufSize = sizeof comment_ - 1;
    data.CommentBuf = comment_;
    const std::string temp = PrivateTempBase();
    // Copied when the path and its NUL fit; a longer path leaves TempDir zeroed rather than cut
    // off.
    if (temp.size() < sizeof data.TempDir) std::memcpy(data.TempDir, temp.c_str(), temp.size() + 1);
    data.InfoCallbackProc = InfoCallback;
    data.ErrorCallbackProc = ErrorCallback;
    data.RequestCallbackProc = RequestCallback;
    data.StateCallbackProc = StateCallback;
    // init_ and comment_ are members, so the addresses handed over stay valid after Prepare
    // returns.
    const int result = UnAceV2InitDll()(&init_);
    if (result != 0) {
      preparation_failure_ = "Unable to initialize unace2.dll. Error code: " + IntToStr(result);
    }
  } else {
    preparation_failure_ = "Unable to load unace2.dll!";
  }
  // A failure does not stop the operation. Extract and Test still run and Report shows the reason
  // beside each result, while List does not use the second library at all.
  Pending().text = preparation_failure_;
}

bool TAceAdapter::Run(TArkDir& engine, OperationType operation) {
  // Relies on the enumeration's order. Within the range, whatever is neither _List nor _Extract
  // goes to Test.
  if (operation < _List || operation > _Test) {
    engine.Message("Function not avaliable");
    return false;
  }
  // Set before Prepare, so the callbacks find their engine from the first library call on.
  ActiveScope scope(this, &engine_);
  Prepare();
  switch (operation) {
    case _List: return List();
    case _Extract: return Extract();
    default: return Test();
  }
}

// Does not clear the pending text, so callers reset it with ClearPending before each library call.
// An extracted member thus yields "Extracting" with its name, then "OK".
void TAceAdapter::Report(int result) {
  if (!Pending().text.empty()) engine_.Message(Pending().text, Pending().code);
  engine_.Message(ResultText(result), result);
}

bool TAceAdapter::List() {
  // A listing replaces the old one as a whole; entries from all archives of the range then gather
  // in the same vector.
  engine_.Contents.clear();
  engine_.ContentCount = 0;
  engine_.FolderList.Clear();
  progress_calls_ = 0;
  int result = 0;
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    // Set before ListArchive, because the OnList handler stamps each member with it.
    current_archive_ = engine_.Archives[i].Name;
    ace_->Archivefilename = current_archive_;
    result = ace_->ListArchive();
  }
  engine_.ContentCount = static_cast<int>(engine_.Contents.size());
  // Success here is the end-of-archive code, not 0, so an empty range, which leaves result at 0,
  // returns false.
  return result == kAceEndOfArchive;
}

// Works from the Contents of an earlier listing and calls the library once per selected member, so
// each one gets its own result message.
bool TAceAdapter::Extract() {
  bool ok = true;
  const std::string target = engine_.ExtractTo();
  // The target is the same for every member, so one that is too long ends the operation before the
  // first file.
  if (target.size() > kUnAceMaxText) {
    engine_.Message("Nothing is extracted: the target folder " + target +
                    " is longer than 255 characters");
    return false;
  }
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    const std::string archive = engine_.Archives[i].Name;
    current_archive_ = archive;
    for (int k = 0; k < engine_.ContentCount; ++k) {
      const ContentType member = engine_.Contents[k];
      // Contents covers several archives, so members are matched to the current one by archive
      // name.
      if (!member.Selected || member.Archive != archive) continue;
      if (engine_.Stop()) return false;
      const std::string name = member.FullName();
      // Just this member is left out, but the operation as a whole then returns false. The size is
      // counted in bytes.
      if (name.size() > kUnAceMaxText) {
        engine_.Message(member.ShownName() + " is not extracted: its name is longer than 255 characters");
        ok = false;
        continue;
      }
      ClearPending(preparation_failure_);
      // The last argument is the reverse of the engine's setting: it is true when stored paths are
      // not to be used.
      const int result = UnAceV2Extract(archive, name, target, !engine_.ExtractUsepath());
      Report(result);
      ok = ok && result == 0;
      // Other failures go on to the next member; this one ends all remaining archives too.
      if (result == kUnAceUserTerminate) return false;
    }
  }
  return ok;
}

// Needs no listing: each archive goes to the library whole and gets one report. A failed archive
// does not keep the later ones from being tested.
bool TAceAdapter::Test() {
  bool ok = true;
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    current_archive_ = engine_.Archives[i].Name;
    ClearPending(preparation_failure_);
    const int result = UnAceV2Test(current_archive_);
    Report(result);
    ok = ok && result == 0;
  }
  return ok;
}

// ---- callbacks of the second library ----------------------------------------------

int TAceAdapter::InfoCallback(AceCallbackRecord*) { return 0; }

// Shows a box for each reported error and answers 0 for the codes it knows, 2 for unknown ones and
// for a null record. The record's kind decides whether the archive's or the member's name goes
// into the text.
int TAceAdapter::ErrorCallback(AceCallbackRecord* record) {
  if (!record) return 2;
  std::string description;
  int answer = 0;
  switch (record->Kind) {
    case kAceCallbackGlobal:
      switch (record->Code) {
        case kAceErrorMemory: description = "not enough memory"; break;
        case 518: description = "could not detect available space on network drive"; break;
        default: description = "unknown"; answer = 2;
      }
      ErrorBox("Error: " + description);
      return answer;
    case kAceCallbackArchive:
      switch (record->Code) {
        case kAceErrorArchiveAv: description = "AV of archive %s invalid"; break;
        case kAceErrorArchiveOpen: description = "could not open archive %s for reading"; break;
        case kAceErrorArchiveRead: description = "error reading from archive %s"; break;
        case kAceErrorArchiveBroken: description = "archive %s is broken"; break;
        case kAceErrorNoFiles: description = "no files specified"; break;
        case kAceErrorNotAce: description = "file is not an ACE archive"; break;
        case kAceErrorVersion:
          description = "this Dll version is not able to handle the archive";
          break;
        default: description = "unknown %s"; answer = 2;
      }
      ErrorBox(Named(description, record->ArchiveName));
      return answer;
    case kAceCallbackArchivedFile:
      switch (record->Code) {
        case kAceErrorNameIsFolder:
          description = "could not extract %s: name used by directory";
          break;
        case kAceErrorWrite: description = "error writing %s"; break;
        case kAceErrorOpenWrite: description = "error opening %s for writing"; break;
        case kAceErrorMethod:
          description = "compression method not known to this Dll version";
          break;
        case kAceErrorNoSpace: description = "not enough space to extract %s"; break;
        case kAceErrorCreate: description = "creation of %s failed (write-protection?)"; break;
        case kAceErrorUnsafeName:
          description = "%s would be written outside the target folder";
          break;
        case 591: description = "%s is encrypted: decryption is not available here"; break;
        default: description = "unknown %s"; answer = 2;
      }
      ErrorBox(Named(description, FileNameOf(record)));
      return answer;
    default:
      // For an unknown kind the real file name is preferred, with the member's name as the
      // fallback.
      ErrorBox(Named("unknown %s", record->RealFileName ? record->RealFileName
                                                         : FileNameOf(record)));
      return 2;
  }
}

// Answers next-volume, overwrite and password requests: 0 agrees, 1 declines, and 2 is given for
// an unknown request or when no engine is active.
int TAceAdapter::RequestCallback(AceCallbackRecord* record) {
  TArkDir* engine = ActiveEngine();
  if (!record || !engine) return 2;
  if (record->Kind == kAceCallbackArchive && record->Code == kAceRequestNextVolume) return 0;
  if (record->Kind == kAceCallbackArchivedFile && record->Code == kAceRequestOverwrite) {
    const std::string name = FileNameOf(record);
    // The engine's overwrite answer for the whole operation comes first.
    if (engine->ExtractOverwrite() || Engine().overwrite_answer == kOverwriteYesToAll) return 0;
    // Comes second, so an engine set to overwrite wins even over a "no to all" answer.
    if (Engine().overwrite_answer == kOverwriteNoToAll) return 1;
    // The engine's own query is used when a handler is set; otherwise a message box asks, with No
    // as its default.
    if (engine->OnCOverwrite) return engine->OverwriteQuery(name) ? 0 : 1;
    return MessageDlg("overwrite existing file " + name, mtConfirmation,
                      TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)) == mrYes
               ? 0
               : 1;
  }
  if (record->Kind == kAceCallbackArchivedFile && record->Code == kAceRequestPassword) {
    // The password is asked for, never guessed.
    const std::string name = FileNameOf(record);
    std::string password;
    bool given = false;
    if (engine->OnCPassword) {
      engine->OnCPassword(nullptr, record->ArchiveName ? record->ArchiveName : "", name,
                          password);
      // An event has no cancel result, so an empty password counts as not given, just as in the
      // dialog below.
      given = !password.empty();
    } else {
      given = InputQuery("Password", "Please Enter password for " + name, password) &&
              !password.empty();
    }
    if (!given) return 1;
    // The size must stay below the buffer's, since the copy adds a NUL: a buffer of 16 bytes takes
    // at most 15.
    if (!record->Password || password.size() >= record->PasswordSize) {
      engine->Message("The password for " + name + " is too long");
      return 1;
    }
    std::memcpy(record->Password, password.c_str(), password.size() + 1);
    return 0;
  }
  ErrorBox("unknown request");
  return 2;
}

// A stop request is checked at every state report and answered with 2; anything else lets the
// library go on with 0.
int TAceAdapter::StateCallback(AceCallbackRecord* record) {
  TArkDir* engine = ActiveEngine();
  if (!record) return 0;
  if (engine && engine->Stop()) return 2;
  if (record->Kind == kAceCallbackArchivedFile && record->Code == kAceStateStartFile &&
      record->Operation == 3) {
    // Kept rather than sent, because Report sends it with the result once the library has
    // returned. It replaces the text ClearPending put there.
    Pending().text = std::string("Extracting ") + FileNameOf(record);
    Pending().code = 0;
  } else if (record->Kind == kAceCallbackCrc && record->Code == kAceStateCrc && !record->CrcOk) {
    ErrorBox("CRC-check error");
    // The box says what went wrong; the job's messages say which member it was.
    if (engine && *FileNameOf(record)) {
      engine->Message("CRC error: " + ShownMemberName(FileNameOf(record)) + " in " +
                      (record->ArchiveName ? record->ArchiveName : ""));
    }
  }
  return 0;
}

namespace {

// The factory binds each adapter to the engine that asked for it, which the adapter then holds by
// reference.
AdapterRegistration registration("ace", {_Ace}, [](TArkDir& engine) {
  return std::make_unique<TAceAdapter>(engine);
});

}  // namespace

}  // namespace quarno
