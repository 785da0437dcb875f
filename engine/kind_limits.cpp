#include "engine/kind_limits.hpp"

#include "engine/archive_kinds.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The limits of the kind whose default extensions (or limited part of them)
// hold the extension; null when the kind may do whatever its back-end offers.
const KindLimits* FindLimits(const std::string& extension) {
  for (const ArchiveKind& kind : ArchiveKinds()) {
    const KindLimits& limits = kind.Limits;
    if (limits.Writes && limits.Tests && limits.Extracts) continue;
    if (ExtensionListHolds(limits.Only ? limits.Only : kind.Extensions, extension)) return &limits;
  }
  return nullptr;
}

}  // namespace

std::string KindLimit(const std::string& archive, OperationType operation) {
  const std::string extension = ExtractFileExt(archive);
  const KindLimits* limits = FindLimits(extension);
  if (!limits) return {};
  const std::string kind = UpperCase(extension.substr(1)) + " archives";
  const bool writing = operation == _Add || operation == _Delete;
  if (writing && !limits->Writes) return kind + " can be read but not written.";
  if (operation == _Test && !limits->Tests) return kind + " can be read but not tested.";
  if (operation == _Extract && !limits->Extracts) return kind + " can be listed but not extracted.";
  return {};
}

}  // namespace quarno
