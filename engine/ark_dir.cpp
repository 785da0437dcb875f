// TArkDir: construction, the archive list, type detection, the icon cache and the
// overwrite question.
#include "engine/ark_dir.hpp"

#include "engine/ark_ext.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

std::string SupportTypeName(SupportType type) {
  static const char* const kNames[kSupportTypeCount] = {
      "_Zip", "_Rar", "_Cab", "_Arj", "_Lha", "_Tar", "_Tgz", "_Ace",
      "_Bz2", "_Bel", "_Gca", "_Bza", "_Rs",  "_Czip", "_Yz1", "_Uue",
      "_Xxe", "_B64", "_Pak", "_SArc", "_Zoo", "_Ext", "_Aks", "_WIT"};
  return type < kSupportTypeCount ? kNames[type] : "_WIT";
}

namespace {

// The extension of the last component of a name, dot included; the last
// component ends at '/', '\' or ':' whichever comes last.
std::string LastComponentExt(const std::string& name) {
  size_t start = name.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return {};
  return name.substr(dot);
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
  Archives.resize(1);
  Contents.resize(1);
  FullContents.resize(1);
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
  TreatAsZip = ".ZIP .PK3 .EXE .JAR .WSZ .WMZ";
  TreatAsRar =
      ".RAR .R00 .R01 .R02 .R03 .R04 .R05 .R06 .R07 .R08 .R09 .R10 .R11 .R12 .R13 .R14 .R15 "
      ".R16 .R17 .R18 .R19";
  TreatAsCab = ".CAB";
  TreatAsArj =
      ".ARJ .A00 .A01 .A02 .A03 .A04 .A05 .A06 .A07 .A08 .A09 .A10 .A11 .A12 .A13 .A14 .A15 "
      ".A16 .A17 .A18 .A19";
  TreatAsLha = ".LHA .LZH .LZS";
  TreatAsTar = ".TAR .A .LIB .DEB .RPM .CPIO";
  TreatAsTgz = ".Z .TAZ .TZ .GZ .TGZ";
  TreatAsAce =
      ".ACE .C00 .C01 .C02 .C03 .C04 .C05 .C06 .C07 .C08 .C09 .C10 .C11 .C12 .C13 .C14 .C15 "
      ".C16 .C17 .C18 .C19";
  TreatAsBz2 = ".BZ2 .BZ .TB2 .TBZ .TBZ2";
  TreatAsBel = ".BEL";
  TreatAsGca = ".GCA";
  TreatAsBza = ".BZA .GZA";
  TreatAsRs = ".RS";
  TreatAsCzip = ".CZIP";
  TreatAsYz1 = ".YZ1";
  TreatAsUue = ".UUE .UU .ENC";
  TreatAsXxe = ".XXE";
  TreatAsB64 = ".B64";
  TreatAsPak = ".PAK .WAD";
  TreatAsSArc = ".ARC";
  TreatAsZoo = ".ZOO";
  TreatAsAks = ".AKS";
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

void TArkDir::SetArkExtScriptPath(const std::string& folder) {
  TArkExt& ext = ArkExt();
  ext.ScriptDirectory = folder;
  ext.LoadDefinitions();
  ExtFormats = ext.Supportformats;
}

void TArkDir::SetStop(bool value) {
  stop_ = value;
  Engine().stop = value;
  if (ArchiveCount > 0 && RangeStart >= 0 && RangeStart < ArchiveCount) {
    auto definition = FindAdapter(Archives[RangeStart].Type);
    if (definition) {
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
  FullContents.assign(1, ContentType{});
  FolderList.Clear();
}

int TArkDir::AddArchive(const std::string& file_name) {
  ArcType archive;
  archive.Name = file_name;
  archive.Type = GetArchiveTypeByExt(file_name);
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
  struct Entry {
    const std::string* list;
    SupportType type;
  };
  const Entry order[] = {
      {&TreatAsZip, _Zip},   {&TreatAsAks, _Aks}, {&TreatAsCab, _Cab}, {&TreatAsRar, _Rar},
      {&TreatAsLha, _Lha},   {&TreatAsArj, _Arj}, {&TreatAsAce, _Ace}, {&TreatAsTar, _Tar},
      {&TreatAsTgz, _Tgz},   {&TreatAsBz2, _Bz2}, {&TreatAsBel, _Bel}, {&TreatAsGca, _Gca},
      {&TreatAsBza, _Bza},   {&TreatAsCzip, _Czip}, {&TreatAsRs, _Rs}, {&TreatAsYz1, _Yz1},
      {&TreatAsUue, _Uue},   {&TreatAsXxe, _Xxe}, {&TreatAsB64, _B64}, {&TreatAsPak, _Pak},
      {&TreatAsSArc, _SArc}, {&TreatAsZoo, _Zoo},
  };
  for (const Entry& entry : order) {
    if (Pos(e, UpperCase(*entry.list) + " ") > 0) return entry.type;
  }
  if (Pos(e, UpperCase(ExtFormats) + " ") > 0) return _Ext;
  return _WIT;
}

int TArkDir::FindMemberIndex(const std::string& archive_name,
                             const std::string& full_member_name) const {
  for (int i = ContentCount - 1; i >= 0; --i) {
    const ContentType& member = Contents[i];
    if (SameText(member.Path + member.Name, full_member_name) &&
        SameText(member.Archive, archive_name)) {
      return i;
    }
  }
  return -1;
}

// ---- icon cache ---------------------------------------------------------------

int TArkDir::GetIconIndex(const std::string& file_name) {
  const std::string e = LastComponentExt(file_name);
  int index = IconExtensions.IndexOf(e);
  if (index >= 0) return index;
  std::string type_name = IconProvider ? IconProvider->AddIcons(e) : std::string();
  TypeNames.Add(type_name);
  return IconExtensions.Add(e);
}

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
  if (OnCOverwrite) {
    bool overwrite = false;
    bool apply_to_all = false;
    OnCOverwrite(nullptr, file_name, overwrite, apply_to_all);
    if (apply_to_all) globals.overwrite_answer = overwrite ? kOverwriteYesToAll : kOverwriteNoToAll;
    return overwrite;
  }
  switch (MessageDlg("Overite " + file_name + "?", mtWarning,
                     TMsgDlgButtons{mbYes, mbNo, mbNoToAll, mbYesToAll})) {
    case mrYes:
      return true;
    case mrNoToAll:
      globals.overwrite_answer = kOverwriteNoToAll;
      return false;
    case mrYesToAll:
      globals.overwrite_answer = kOverwriteYesToAll;
      return true;
    default:
      return false;
  }
}

// ---- helpers for adapters -------------------------------------------------------

void TArkDir::Message(const std::string& text, int error_code) const {
  if (OnCMessage) OnCMessage(nullptr, error_code, text);
}

std::string TArkDir::MemberTargetPath(const std::string& folder, const ContentType& member,
                                      bool use_path) {
  return use_path ? SafeExtractPath(folder, member.Path + member.Name)
                  : SafeExtractName(folder, member.Name);
}

}  // namespace quarno
