// One row per archive kind: its name, its default extensions, the engine list a
// user may edit for it, what its back-end can do and which libraries it needs.
// Detection, the capability test, the lists of readable and writable kinds, the
// limits of read-only kinds and the copying of lists between engines all walk
// these rows, so a new kind is one row here, one format folder and one adapter.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/support_type.hpp"

namespace quarno {

class TArkDir;

// What a kind may not do whatever its back-end offers: reading a package and
// writing it back as a tar would destroy it, some kinds have no test.
struct KindLimits {
  bool Writes = true;  // add, delete
  bool Tests = true;
  bool Extracts = true;
  // The extensions the limits cover (upper case, dotted, blank separated); all of
  // the kind's default extensions when null.
  const char* Only = nullptr;
};

struct ArchiveKind {
  SupportType Type;
  const char* Name;  // the enumeration value's name, "_Zip"
  // The default extensions (upper case, dotted, blank separated, the default
  // first); null for the kinds no extension names (_Ext, _WIT).
  const char* Extensions;
  // The engine's editable copy of Extensions; null when the engine has none
  // (the kind is then detected by its default extensions).
  std::string TArkDir::*TreatAs;
  // The back-end's operations 1..6: list, extract, test, add, delete, sfx.
  std::array<bool, 6> Can;
  // Libraries (blank separated) that must all be beside the program for the kind
  // to be read or written; "" for kinds read or written by the program's own
  // code, null for kinds never read or written that way.
  const char* ReadLibraries;
  const char* WriteLibraries;
  KindLimits Limits;
  // Whether the kind's extensions are among those the program offers to open
  // ("Support"); scripts and listing-only kinds are not.
  bool Offered = true;
};

// Every kind, in detection order: the first whose extension list holds an
// archive's extension gives its type. Kinds added by AddArchiveKind come after
// the built-in ones and before _Ext and _WIT.
const std::vector<ArchiveKind>& ArchiveKinds();
// The kind's row, or null for an ordinal no row has.
const ArchiveKind* FindArchiveKind(SupportType type);

// Adds a kind of an ordinal no built-in row has (a row of the same ordinal is
// replaced); for kinds built outside the engine, and tests.
void AddArchiveKind(const ArchiveKind& kind);
void RemoveArchiveKind(SupportType type);

// Adds a kind for the life of the object.
class ScopedArchiveKind {
 public:
  explicit ScopedArchiveKind(const ArchiveKind& kind) : type_(kind.Type) { AddArchiveKind(kind); }
  ~ScopedArchiveKind() { RemoveArchiveKind(type_); }
  ScopedArchiveKind(const ScopedArchiveKind&) = delete;
  ScopedArchiveKind& operator=(const ScopedArchiveKind&) = delete;

 private:
  SupportType type_;
};

// The default extensions of every offered kind, by enumeration ordinal (the
// order stored settings hold), blank separated.
std::string DefaultSupportList();

// True when `extension` (dotted, any case) is one of the blank-separated `list`.
bool ExtensionListHolds(const char* list, const std::string& extension);

}  // namespace quarno
