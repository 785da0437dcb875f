// Makes one cabinet of the given files with the cabinet writer, as the engine's
// add does (each file asked for with LZX window 21, stored under its bare name),
// so its speed and size can be set against another cabinet maker.
//   cabinet_create_driver CABINET FILE...
#include "bench/cabinet/cabinet_driver_main.hpp"
#include "formats/cabinet/cabinet_writer.hpp"
#include "platform/base/paths.hpp"

int main(int argc, char** argv) {
  return RunCabinetDriver(argv, argc >= 3, "CABINET FILE...",
                          [&](quarno::TStreamCabinetFileHandler& handler) {
    quarno::TCabinetWriter writer;
    writer.FileHandler = &handler;
    writer.OnNote = [](quarno::TCabinetWriter*, const std::string&) {};
    writer.Open(argv[1], "Disk", 0, 900000, 60);
    for (int i = 2; i < argc; ++i) {
      writer.AddFile(argv[i], quarno::ExtractFileName(argv[i]), quarno::MakeLzxCompression(21),
                     false);
    }
    writer.FlushCabinet(true);
    writer.Close();
  });
}
