// Extracts one cabinet into a folder with the cabinet reader, as the engine's
// extract does (every member written by the reader, each file closed as it is
// done), so its speed can be timed against another extractor.
//   cabinet_extract_driver CABINET FOLDER
#include "bench/cabinet/cabinet_driver_main.hpp"
#include "formats/cabinet/cabinet_reader.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"

int main(int argc, char** argv) {
  return RunCabinetDriver(argv, argc == 3, "CABINET FOLDER",
                          [&](quarno::TStreamCabinetFileHandler& handler) {
    quarno::TCabinetReader reader;
    reader.FileHandler = &handler;
    const std::string folder = argv[2];
    reader.OnCopyFile = [&](quarno::TCabinetReader*, const std::string& name, std::int64_t,
                            std::uint16_t, std::uint16_t, std::uint16_t, int& action,
                            quarno::CabHandle&) {
      quarno::ForceDirectories(
          quarno::ExtractFilePath(quarno::SafeExtractPath(folder, name)));
      action = quarno::kCopyDefault;
    };
    reader.ExtractCabinet(argv[1], folder, 0);
  });
}
