// The records of the engine's state: one open archive, one archive member, and
// the option records that the operations read. Sizes are 64-bit in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/shared_name.hpp"
#include "platform/base/extracted_file.hpp"
#include "engine/support_type.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

// One open archive of the archive list.
struct ArcType {
  std::string Name;  // full file name
  SupportType Type = _WIT;
  // Set after each list: bytes of every file whose name starts with Name.
  std::int64_t Size = 0;
  // Set by a back-end when listing finds an encrypted member.
  bool HasEncrypted = false;
};

// One archive member of the member list.
struct ContentType {
  int IconIndex = 0;            // into the icon cache
  int Ratio = 0;                // per cent saved
  std::int64_t Position = 0;    // data start, for back-ends that read the file
  std::int64_t Size = 0;
  std::int64_t PackedSize = 0;
  TDateTime DateTime = 0;
  std::string Name;             // without folder
  // The shell's type name of the extension: one copy per type, shared by the
  // members of that type (no copy of the text per member).
  TSharedName TypeName;
  std::string CRC;              // hexadecimal digits, upper case
  // Folder inside the archive, '\'-separated, trailing '\': one copy per folder,
  // shared by the members listed one after another in it.
  TSharedName Path;
  TSharedName Archive;          // full file name of the archive that holds it
  bool Encrypted = false;
  bool Selected = false;

  // Path + Name: the member's full name inside its archive.
  std::string FullName() const { return Path + Name; }
  // The full name as messages show it; the stored one still selects and extracts.
  std::string ShownName() const;
};

// A stored member name as the user reads it: folders separated by '/', as the
// member list shows them. For messages only, never for what selects a member.
inline std::string ShownMemberName(std::string_view stored) { return BackslashesToSlashes(stored); }

inline std::string ContentType::ShownName() const { return ShownMemberName(FullName()); }

// Where a member of an extraction job lands: the member it is.
struct JobTarget {
  std::string archive;
  std::string who;  // as messages name it: "d1/same.txt in /x/a.zip"
};

// The extract options; copied whole into the engines of nested extraction.
struct ExtractOptionsType {
  std::string ExtractTo;          // target folder (file-system path)
  bool ExtractUsepath = true;     // restore member folders
  bool ExtractOverwrite = false;  // overwrite without asking
  bool ExtractNested = false;     // also unpack members that are archives
  bool NestedToFolders = false;   // each nested archive into "<member>_files"
  // Files no member may replace (the archives of the job), as the user named them:
  // a back-end that extracts an archive unlisted refuses such a member by name.
  TStringList KeepFiles;
  // Where the listed members of one job's extractions land, each with the
  // member it came from ("d1/same.txt in /x/a.zip"): no member of another
  // archive of the job (nor, without folders, another member of the same one)
  // replaces one. A job that extracts archive after archive shares one;
  // without it each extraction is a job of its own.
  std::shared_ptr<std::map<std::string, JobTarget>> JobTargets;
  // The job extracts more than one archive: an archive read whole is listed
  // first all the same, so that the places of its members are known.
  bool SeveralArchives = false;
  // The files the engine's own back-ends put in place in this job, by what they
  // are (links followed): no member of the job lands on one. Shared as
  // JobTargets is.
  std::shared_ptr<TExtractionRun> JobFiles;
};

struct AddOptionsType {
  int ArchiveIndex = 0;  // the archive of the list that receives the files
  std::string AddPassword;
  bool AddSubDir = false;
  bool AddUseEncrypt = false;
  bool AddUsePath = false;
  AddModeType AddMode;
  bool Convert = false;  // set by archive conversion
  TStringList AddFiles;  // files and masks to add
  std::string AddBaseDir;
  TStringList AddExclude;
  // Read by the zip adapter only.
  bool ForceDosNames = false;
  std::int64_t MaxVolumeSize = 0;
  std::int64_t MinFreeVolumeSize = 0;
  std::int64_t KeepFreeOnDisk1 = 0;
};

// What the zip adapter hands to the zip component when it makes a self-extractor.
struct SfxOptionsType {
  int ArchiveIndex = 0;
  std::string Caption;
  std::string CommandLine;
  std::string DefaultDir;
  std::string Icon;
  std::string Message;
  int OverwriteMode = 0;  // 0 confirm, 1 always, 2 never
  std::string StubPath;
  bool AskCmdLine = false;
  bool AskFiles = false;
  bool AutoRun = false;
  bool HideOverwriteBox = false;
  bool NoSuccessMsg = false;
};

}  // namespace quarno
