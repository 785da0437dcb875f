// TArkDir: construction, the archive list, type detection, the icon cache and the
// overwrite question.
#include "engine/ark_dir.hpp"

#include "engine/archive_kinds.hpp"
#include "engine/ark_ext.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// An ordinal no row has gives the same text as _WIT itself, so the name alone can't tell the two
// apart.
std::string SupportTypeName(SupportType type) {
  const ArchiveKind* kind = FindArchiveKind(type);
  return kind ? kind->Name : "_WIT";
}

namespace {

// The extension of the last component of a name, dot included; the last
// component ends at '/', '\' or ':' whichever comes last.
std::string LastComponentExt(const std::string& name) {
  // One pass from the end: a dot met before any separator starts the extension.
  for (size_t i = name.size(); i > 0; --i) {
    // Worked from the end: "a.tar.gz" gives ".gz", while "C:\v1.2\readme" meets the backslash
    // before any dot and gives "".
    const char c = name[i - 1];
    if (c == '.') return name.substr(i - 1);
    if (c == '/' || c == '\\' || c == ':') break;
  }
  return {};
}

}  // namespace

TArkDir::TArkDir() {
  TempFolder = GetTempFolder();
  FolderList.SetSorted(true);
  IconProvider = CreateIconProvider();
  about_.Add("Archive kit 1.0.26");
  about_.Add("One component for every archive type the program knows.");
  about_.Add("Use:");
  about_.Add("  ArkDir.SetArchiveName(\"/home/me/a.zip\");");
  about_.Add("  ArkDir.SetExtractTo(\"/home/me/out\"); ArkDir.SelectAll(); ArkDir.Extract();");
  about_.Add("  ArkDir.AddFiles().Add(\"/home/me/b.txt\"); ArkDir.Add();");
  // The vectors keep one blank element even when nothing is listed; ArchiveCount and ContentCount,
  // not the vector sizes, say how many entries are real.
  Archives.resize(1);
  Contents.resize(1);
  SetDefaultTreatAs();
}

TArkDir::~TArkDir() {
  // Adapters may still talk to the engine while they close; they go first.
  adapters_.clear();
  ark_ext_.reset();
  for (int i = 0; i < TempFolders.Count(); ++i) {
    if (DirectoryExists(TempFolders[i])) DeleteFolder(TempFolders[i]);
  }
}

void TArkDir::SetDefaultTreatAs() {
  for (const ArchiveKind& kind : ArchiveKinds()) {
    // Overwrites whatever the user edited into the list. Rows without an editable list (_Ext,
    // _WIT) are passed by, which also keeps their null Extensions from being assigned to a string.
    if (kind.TreatAs) this->*kind.TreatAs = kind.Extensions;
  }
}

// ---- properties ---------------------------------------------------------------

std::string TArkDir::ArchiveName() const {
  return ArchiveCount > 0 ? Archives[0].Name : std::string();
}

void TArkDir::SetArchiveName(const std::string& name) {
  ClearArchiveList();
  AddArchive(name);
}

SupportType TArkDir::ArchiveType() const { return ArchiveCount > 0 ? Archives[0].Type : _WIT; }

void TArkDir::SetArchiveType(SupportType type) {
  if (ArchiveCount > 0) Archives[0].Type = type;
}

// ExtFormats is a copy taken here, and type detection reads that copy. Archives already in the
// list keep the type they were given when added.
void TArkDir::SetArkExtScriptPath(const std::string& folder) {
  TArkExt& ext = ArkExt();
  ext.ScriptDirectory = folder;
  ext.LoadDefinitions();
  ExtFormats = ext.Supportformats;
}

bool TArkDir::Stop() const { return stop_ || Engine().stop; }

// Sets both this engine's flag and the run-wide one. Only a true value reaches an adapter, the one
// for the type of the archive at RangeStart; false just lowers the flags.
void TArkDir::SetStop(bool value) {
  stop_ = value;
  Engine().stop = value;
  // RangeStart is -1 until a range is set and can outlive a replaced list, so it is checked before
  // it indexes Archives.
  if (ArchiveCount > 0 && RangeStart >= 0 && RangeStart < ArchiveCount) {
    auto definition = FindAdapter(Archives[RangeStart].Type);
    if (definition) {
      // A lookup that creates nothing: an adapter not made yet has no work to cancel.
      auto it = adapters_.find(definition->Name);
      if (it != adapters_.end() && value) it->second->Cancel();
    }
  }
}

// ---- archive list -------------------------------------------------------------

void TArkDir::ClearArchiveList() {
  ArchiveCount = 0;
  ContentCount = 0;
  FullContentCount = 0;
  Archives.assign(1, ArcType{});
  Contents.assign(1, ContentType{});
  FullContents.ShareShown();
  FolderList.Clear();
}

int TArkDir::AddArchive(const std::string& file_name) {
  ArcType archive;
  archive.Name = file_name;
  archive.Type = GetArchiveTypeByExt(file_name);
  // The first archive takes the blank slot (size 1, count 0, no resize); the second finds size 1
  // and count 1, and the vector grows to 2.
  if (static_cast<int>(Archives.size()) <= ArchiveCount) Archives.resize(ArchiveCount + 1);
  Archives[ArchiveCount] = archive;
  ++ArchiveCount;
  return ArchiveCount - 1;
}

SupportType TArkDir::GetArchiveType(const std::string& file_name) const {
  return GetArchiveTypeByExt(file_name);
}

SupportType TArkDir::GetArchiveTypeByExt(const std::string& file_name) const {
  // The trailing blank on both sides keeps ".R0" from matching ".R00"; the dot
  // keeps ".GZ" from matching ".TGZ". No extension gives " ", found in any list.
  const std::string e = UpperCase(LastComponentExt(file_name)) + " ";
  for (const ArchiveKind& kind : ArchiveKinds()) {
    if (!kind.Extensions) continue;
    // The two branches differ in value category, so the result is a temporary copy, which the
    // reference keeps alive for this pass of the loop.
    const std::string& list = kind.TreatAs ? this->*kind.TreatAs : std::string(kind.Extensions);
    if (Pos(e, UpperCase(list) + " ") > 0) return kind.Type;
  }
  // Asked last, so a built-in kind wins an extension that an external definition also claims.
  if (Pos(e, UpperCase(ExtFormats) + " ") > 0) return _Ext;
  return _WIT;
}

int TArkDir::FindMemberIndex(const std::string& archive_name,
                             const std::string& full_member_name) const {
  // Walks from the end, so of several members with the same name the last listed is returned. Only
  // the shown members count; one that is in FullContents alone isn't found.
  for (int i = ContentCount - 1; i >= 0; --i) {
    const ContentType& member = Contents[i];
    if (SameText(member.Path + member.Name, full_member_name) &&
        SameText(member.Archive.str(), archive_name)) {
      return i;
    }
  }
  return -1;
}

// ---- icon cache ---------------------------------------------------------------

int TArkDir::GetIconIndex(const std::string& file_name) {
  const std::string e = LastComponentExt(file_name);
  // A listing meets the same extension many times running: the one found last is
  // tried first (taken only when it is this very extension at that place).
  if (icon_hint_ >= 0 && icon_hint_ < IconExtensions.Count() && IconExtensions[icon_hint_] == e) {
    return icon_hint_;
  }
  int index = IconExtensions.IndexOf(e);
  if (index < 0) {
    // TypeNames and IconExtensions run in parallel, one index serving both. Without a provider an
    // empty type name is still added to keep them in step.
    std::string type_name = IconProvider ? IconProvider->AddIcons(e) : std::string();
    TypeNames.Add(type_name);
    index = IconExtensions.Add(e);
  }
  icon_hint_ = index;
  return index;
}

// The extensions stay in place and only the type names are refilled in the same order, so an index
// handed out earlier still means the same extension.
void TArkDir::RebuildIconCache() {
  if (IconProvider) IconProvider->ClearIcons();
  TypeNames.Clear();
  for (int i = 0; i < IconExtensions.Count(); ++i) {
    TypeNames.Add(IconProvider ? IconProvider->AddIcons(IconExtensions[i]) : std::string());
  }
}

// ---- questions ----------------------------------------------------------------

bool TArkDir::OverwriteQuery(const std::string& file_name) {
  EngineGlobals& globals = Engine();
  if (ExtractOverwrite() || globals.overwrite_answer == kOverwriteYesToAll) return true;
  if (globals.overwrite_answer == kOverwriteNoToAll) return false;
  // An assigned handler replaces the dialog. Both flags start false, so a handler that sets
  // neither keeps the existing file and is asked again for the next one.
  if (OnCOverwrite) {
    bool overwrite = false;
    bool apply_to_all = false;
    OnCOverwrite(nullptr, file_name, overwrite, apply_to_all);
    if (apply_to_all) globals.overwrite_answer = overwrite ? kOverwriteYesToAll : kOverwriteNoToAll;
    return overwrite;
  }
  switch (MessageDlg("Overite " + file_name + "?", mtWarning,
                     TMsgDlgButtons{mbYes, mbNo, mbNoToAll, mbYesToAll}.WithDefault(mbNo))) {
    case mrYes:
      return true;
    case mrNoToAll:
      globals.overwrite_answer = kOverwriteNoToAll;
      return false;
    case mrYesToAll:
      globals.overwrite_answer = kOverwriteYesToAll;
      return true;
    default:
      // Any other result, No included, keeps the file and remembers nothing.
      return false;
  }
}

// ---- helpers for adapters -------------------------------------------------------

void TArkDir::Message(const std::string& text, int error_code) const {
  if (OnCMessage) OnCMessage(nullptr, error_code, text);
}

std::string TArkDir::MemberTargetPath(const std::string& folder, const ContentType& member,
                                      bool use_path) {
  // Path already ends in a backslash, so "docs\" and "a.txt" join as "docs\a.txt". Without
  // folders, members of different folders that share a name get the same target.
  return use_path ? SafeExtractPath(folder, member.Path + member.Name)
                  : SafeExtractName(folder, member.Name);
}

}  // namespace quarno
