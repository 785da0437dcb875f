#include "engine/archive_kinds.hpp"

#include <algorithm>
#include <string_view>

#include "engine/ark_dir.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

constexpr std::array<bool, 6> kAll = {1, 1, 1, 1, 1, 1};
constexpr std::array<bool, 6> kReads = {1, 1, 1, 0, 0, 0};
constexpr std::array<bool, 6> kUntested = {1, 1, 0, 0, 0, 0};
// Rewritten whole by their back-ends here: members are added and deleted.
constexpr std::array<bool, 6> kRewrites = {1, 1, 1, 1, 1, 0};
constexpr std::array<bool, 6> kNone = {0, 0, 0, 0, 0, 0};

// Read here, never written: their libraries read only.
constexpr KindLimits kReadOnly = {false, true, true};
// Written by the program's own code, with no test.
constexpr KindLimits kNoTest = {true, false, true};
constexpr KindLimits kReadUntested = {false, false, true};

std::vector<ArchiveKind> BuiltInKinds() {
  // Zip comes first (self-extractors end in .EXE); the rest keep the order in
  // which lists edited by users have always been searched.
  return {
      {_Zip, "_Zip", ".ZIP .PK3 .EXE .JAR .WSZ .WMZ", &TArkDir::TreatAsZip, kAll, "UNZDLL.DLL",
       "ZIPDLL.DLL"},
      {_Aks, "_Aks", ".AKS", &TArkDir::TreatAsAks, kUntested, "", nullptr, {}, false},
      // The cabinet writer makes new cabinets and adds to old ones; it deletes nothing.
      {_Cab, "_Cab", ".CAB", &TArkDir::TreatAsCab, {1, 1, 1, 1, 0, 0}, "", ""},
      {_Rar, "_Rar",
       ".RAR .R00 .R01 .R02 .R03 .R04 .R05 .R06 .R07 .R08 .R09 .R10 .R11 .R12 .R13 .R14 .R15 "
       ".R16 .R17 .R18 .R19",
       &TArkDir::TreatAsRar, kReads, "UNRAR32.DLL", nullptr, kReadOnly},
      {_Lha, "_Lha", ".LHA .LZH .LZS", &TArkDir::TreatAsLha, kAll, "UNLHA32.DLL", "UNLHA32.DLL"},
      {_Arj, "_Arj",
       ".ARJ .A00 .A01 .A02 .A03 .A04 .A05 .A06 .A07 .A08 .A09 .A10 .A11 .A12 .A13 .A14 .A15 "
       ".A16 .A17 .A18 .A19",
       &TArkDir::TreatAsArj, kReads, "UNARJ32J.DLL", nullptr, kReadOnly},
      {_Ace, "_Ace",
       ".ACE .C00 .C01 .C02 .C03 .C04 .C05 .C06 .C07 .C08 .C09 .C10 .C11 .C12 .C13 .C14 .C15 "
       ".C16 .C17 .C18 .C19",
       &TArkDir::TreatAsAce, kReads, "UNACE.DLL", nullptr, kReadOnly},
      // Packages and old Unix kinds: the tar back-end would rewrite them as tar or
      // gzip files under the same name.
      {_Tar, "_Tar", ".TAR .A .LIB .DEB .RPM .CPIO", &TArkDir::TreatAsTar, kRewrites, "TAR32.DLL",
       "TAR32.DLL", {false, true, true, ".A .LIB .DEB .RPM .CPIO"}},
      {_Tgz, "_Tgz", ".Z .TAZ .TZ .GZ .TGZ", &TArkDir::TreatAsTgz, kRewrites, "TAR32.DLL",
       "TAR32.DLL", {false, true, true, ".Z .TAZ .TZ"}},
      {_Bz2, "_Bz2", ".BZ2 .BZ .TB2 .TBZ .TBZ2", &TArkDir::TreatAsBz2, kRewrites, "BZ2LIB.DLL",
       "BZ2LIB.DLL"},
      {_Bel, "_Bel", ".BEL", &TArkDir::TreatAsBel, kReads, "UNBEL32.DLL", nullptr},
      {_Gca, "_Gca", ".GCA", &TArkDir::TreatAsGca, kReads, "UNGCA32.DLL", nullptr},
      {_Bza, "_Bza", ".BZA .GZA", &TArkDir::TreatAsBza, {1, 1, 1, 1, 1, 0},
       "BGA32.DLL BZ2LIB.DLL", "BGA32.DLL BZ2LIB.DLL"},
      {_Czip, "_Czip", ".CZIP", &TArkDir::TreatAsCzip, kUntested, "", nullptr, kNoTest},
      // The block-sorting back-end adds; it neither deletes nor tests.
      {_Rs, "_Rs", ".RS", &TArkDir::TreatAsRs, {1, 1, 0, 1, 0, 0}, "", "", kNoTest},
      {_Yz1, "_Yz1", ".YZ1", &TArkDir::TreatAsYz1, kReads, "YZ1.DLL", "YZ1.DLL"},
      // UU files are written by encoding the files added.
      {_Uue, "_Uue", ".UUE .UU .ENC", &TArkDir::TreatAsUue, {1, 1, 0, 1, 0, 0}, "", "", kNoTest},
      {_Xxe, "_Xxe", ".XXE", &TArkDir::TreatAsXxe, kUntested, "", nullptr, kReadUntested},
      {_B64, "_B64", ".B64", &TArkDir::TreatAsB64, kUntested, "", nullptr, kReadUntested},
      {_Pak, "_Pak", ".PAK .WAD", &TArkDir::TreatAsPak, kUntested, "", nullptr, kReadUntested},
      {_SArc, "_SArc", ".ARC", &TArkDir::TreatAsSArc, kUntested, "", nullptr, kReadUntested},
      // Its reader lists only.
      {_Zoo, "_Zoo", ".ZOO", &TArkDir::TreatAsZoo, {1, 0, 0, 0, 0, 0}, "", nullptr,
       {false, false, false}, false},
      // Whatever an external-archiver definition claims; no extension of its own.
      {_Ext, "_Ext", nullptr, nullptr, kNone, nullptr, nullptr, {}, false},
      {_WIT, "_WIT", nullptr, nullptr, kNone, nullptr, nullptr, {}, false},
  };
}

std::vector<ArchiveKind>& Kinds() {
  static std::vector<ArchiveKind> kinds = BuiltInKinds();
  return kinds;
}

}  // namespace

const std::vector<ArchiveKind>& ArchiveKinds() { return Kinds(); }

const ArchiveKind* FindArchiveKind(SupportType type) {
  for (const ArchiveKind& kind : Kinds()) {
    if (kind.Type == type) return &kind;
  }
  return nullptr;
}

void AddArchiveKind(const ArchiveKind& kind) {
  std::vector<ArchiveKind>& kinds = Kinds();
  RemoveArchiveKind(kind.Type);
  // Before the two rows no extension names, so it is detected like the others.
  auto at = std::find_if(kinds.begin(), kinds.end(),
                         [](const ArchiveKind& row) { return row.Type == _Ext; });
  kinds.insert(at, kind);
}

void RemoveArchiveKind(SupportType type) {
  std::vector<ArchiveKind>& kinds = Kinds();
  std::erase_if(kinds, [type](const ArchiveKind& row) { return row.Type == type; });
}

std::string DefaultSupportList() {
  std::vector<const ArchiveKind*> offered;
  for (const ArchiveKind& kind : Kinds()) {
    if (kind.Offered && kind.Extensions) offered.push_back(&kind);
  }
  std::stable_sort(offered.begin(), offered.end(),
                   [](const ArchiveKind* a, const ArchiveKind* b) { return a->Type < b->Type; });
  std::string joined;
  for (const ArchiveKind* kind : offered) {
    if (!joined.empty()) joined += " ";
    joined += kind->Extensions;
  }
  return joined;
}

bool ExtensionListHolds(const char* list, const std::string& extension) {
  if (!list || extension.size() < 2) return false;
  const std::string wanted = UpperCase(extension);
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    if (rest.substr(0, blank) == wanted) return true;
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  return false;
}

}  // namespace quarno
