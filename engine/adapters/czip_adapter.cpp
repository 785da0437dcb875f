#include "engine/adapters/czip_adapter.hpp"

#include <memory>

#include "engine/adapters/zip_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

bool TCzipAdapter::Run(TArkDir& engine, OperationType operation) {
  if (engine.ArchiveCount == 0) return false;
  // The keys come from the owner each time; none are kept from before.
  engine.Key1 = 0;
  engine.Key2 = 0;
  engine.Key3 = 0;
  if (engine.OnCCrytoEvent) engine.OnCCrytoEvent(nullptr, engine.Key1, engine.Key2, engine.Key3);

  int first = engine.RangeStart;
  int last = engine.RangeEnd;
  if (operation == _Add || operation == _Sfx) {
    // These work on one archive, the target of their options.
    int target = operation == _Add ? engine.AddOptions.ArchiveIndex : engine.SfxOptions.ArchiveIndex;
    if (target < 0 || target >= engine.ArchiveCount) target = engine.RangeStart;
    first = last = target;
  }
  for (int a = first; a <= last; ++a) {
    if (engine.Archives[a].Type != _Czip) continue;
    if (!OpenWrapper(engine, a)) return false;
  }
  // From here on the archive list holds the working zips.
  return engine.RunAdapter(_Zip, operation);
}

bool TCzipAdapter::OpenWrapper(TArkDir& engine, int index) {
  auto* zip = dynamic_cast<TZipAdapter*>(engine.AdapterFor(_Zip));
  const std::string wrapper = engine.Archives[index].Name;
  if (zip == nullptr) {
    engine.Message(ExtractFileName(wrapper) + ": zip archives are not supported in this build.");
    return false;
  }
  const CipherKeys keys{static_cast<uint16_t>(engine.Key1 & 0xFFFF),
                        static_cast<uint16_t>(engine.Key2 & 0xFFFF),
                        static_cast<uint16_t>(engine.Key3 & 0xFFFF)};
  try {
    CheckCipherKeys(keys);
    const std::string working =
        engine.NewTempFolder() + ChangeFileExt(ExtractFileName(wrapper), ".zip");
    // A wrapper that does not exist yet is made by the first add, from a new
    // working zip.
    if (FileExists(wrapper)) {
      DecryptFile(wrapper, working, keys.start_key, keys.multiplier, keys.addend);
    }
    zip->SetCipherWrapper(working, wrapper, keys);
    engine.Archives[index].Name = working;
    engine.Archives[index].Type = _Zip;
  } catch (const ECipherKeyError&) {
    engine.Message(ExtractFileName(wrapper) + ": no keys were given to decipher it.");
    return false;
  } catch (const Exception& e) {
    engine.Message(ExtractFileName(wrapper) + ": " + e.Message());
    return false;
  }
  return true;
}

namespace {
const AdapterRegistration kRegistration("encrypted-zip", {_Czip}, [](TArkDir&) {
  return std::make_unique<TCzipAdapter>();
});
}  // namespace

}  // namespace quarno
