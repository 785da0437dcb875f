#include "engine/kind_limits.hpp"

#include "engine/adapter_registry.hpp"
#include "engine/archive_kinds.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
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

namespace {

const char* Verbed(OperationType operation) {
  switch (operation) {
    case _List: return "listed";
    case _Extract: return "extracted";
    case _Test: return "tested";
    case _Add: return "added to";
    case _Delete: return "deleted from";
    default: return "made into self-extractors";
  }
}

}  // namespace

std::string OperationRefusal(TArkDir& engine, const std::string& archive, OperationType operation) {
  const std::string ext = ExtractFileExt(archive);
  if (engine.ArkExt().CanDo(ext, operation)) return {};
  const SupportType type = engine.GetArchiveType(archive);
  const std::string kind = ext.empty() ? archive : UpperCase(ext) + " archives";
  if (type == _WIT || type == _Ext || !FindAdapter(type)) {
    return "no back-end for " + kind + " is built in.";
  }
  const std::string limit = KindLimit(archive, operation);
  if (!limit.empty()) return limit;
  // A back-end that drives an archiver library is there only when its library
  // is installed beside the program. Adding needs it too, unless the kind is
  // written by the program's own code.
  const std::string listed = "," + engine.ExtensionsOfType(type);
  const bool readable = engine.AvailableExtractTypes().find(listed) != std::string::npos;
  const bool writable = engine.AvailableAddTypes().find(listed) != std::string::npos;
  if (operation == _Add ? !readable && !writable : !readable) {
    return "the library that handles " + kind + " is not installed.";
  }
  const OperationType asked = operation == _Sfx && type != _Zip ? _Extract : operation;
  if (engine.CanDoOperation(type, asked)) return {};
  return kind + " cannot be " + Verbed(asked) + " here.";
}

}  // namespace quarno
