// Hands the engine's zip-only tools (spanning, joining, undoing a
// self-extractor, renaming members in place) to the zip component. The engine
// does not link the component; the zip back-end installs these calls when the
// program starts.
#include <memory>
#include <string>

#include "engine/adapters/zip_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "engine/name_truncation.hpp"
#include "engine/spanning.hpp"
#include "formats/zip/zip_kit.hpp"

namespace quarno {
namespace {

// A component for one call: no boxes of its own, messages to the engine.
std::unique_ptr<TZipKit> MakeZipKit(TArkDir& engine) {
  auto kit = std::make_unique<TZipKit>();
  kit->Unattended = true;
  kit->OnMessage = [&engine](TZipKit*, int code, const std::string& text) {
    engine.Message(text, code);
  };
  return kit;
}

bool InstallZipEngineServices() {
  TZipSpanServices& calls = ZipSpanServices();
  calls.WriteSpan = [](TArkDir& engine, const std::string& source, const std::string& target,
                       std::int64_t max_volume, std::int64_t min_free, std::int64_t keep_free) {
    auto kit = MakeZipKit(engine);
    kit->MaxVolumeSize = max_volume;
    kit->MinFreeVolumeSize = min_free;
    kit->KeepFreeOnDisk1 = static_cast<int>(keep_free);
    return kit->WriteSpan(source, target) == 0;
  };
  calls.ReadSpan = [](TArkDir& engine, const std::string& source, std::string& target) {
    return MakeZipKit(engine)->ReadSpan(source, target) == 0;
  };
  calls.SfxToZip = [](TArkDir& engine, const std::string& sfx_file) {
    auto kit = MakeZipKit(engine);
    kit->SetZipFileName(sfx_file);
    return kit->SfxToZip() == 0;
  };
  RegisterMemberRenamer(_Zip, [](TArkDir& engine, int archive_index, const std::string& old_name,
                                 const std::string& new_name) {
    if (archive_index < 0 || archive_index >= static_cast<int>(engine.Archives.size())) return false;
    auto* zip = dynamic_cast<TZipAdapter*>(engine.AdapterFor(_Zip));
    return zip != nullptr &&
           zip->RenameMember(engine, engine.Archives[archive_index].Name, old_name, new_name);
  });
  return true;
}

const bool installed = InstallZipEngineServices();

}  // namespace
}  // namespace quarno
