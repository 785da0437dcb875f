// Packs files into an LZH archive with the codec, the way an archive writer does:
// each file read, its CRC-16 taken, its bytes compressed straight into the archive
// behind a level-0 header that is filled in afterwards (stored instead when they
// do not shrink). For timing the codec as a
// whole process against other archivers (lzh_vs_peers.sh).
//
//   lzh_pack_driver -lh5-|-lh6-|-lh7- ARCHIVE FILE...
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/libs/unlha32/codec/lzh_encoder.hpp"
#include "tests/platform/libs/unlha32/codec/lzh_test_archive.hpp"

using namespace quarno;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: lzh_pack_driver -lh5-|-lh6-|-lh7- ARCHIVE FILE...\n";
    return 2;
  }
  const std::string tag = argv[1];
  lzh::Method method;
  if (tag == "-lh5-")
    method = lzh::Method::Lh5;
  else if (tag == "-lh6-")
    method = lzh::Method::Lh6;
  else if (tag == "-lh7-")
    method = lzh::Method::Lh7;
  else {
    std::cerr << "unknown method " << tag << "\n";
    return 2;
  }
  std::FILE* archive = std::fopen(argv[2], "wb");
  if (!archive) {
    std::perror(argv[2]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::perror(argv[i]);
      return 1;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    std::string name = argv[i];
    name = name.substr(name.rfind('/') + 1).substr(0, 200);
    const std::uint16_t crc = testing::LzhCrc16(data);
    const long header_at = std::ftell(archive);
    std::string header = testing::LzhLevel0Header(name, tag, 0, 0, crc);
    std::fwrite(header.data(), 1, header.size(), archive);
    lzh::Encoder encoder(method, [&](const std::uint8_t* bytes, std::size_t size) {
      return std::fwrite(bytes, 1, size, archive) == size;
    });
    if (!encoder.Write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()) ||
        !encoder.Finish()) {
      std::cerr << "cannot write " << argv[2] << "\n";
      return 1;
    }
    const auto size = static_cast<std::uint32_t>(data.size());
    std::fseek(archive, header_at, SEEK_SET);
    if (encoder.PackedSize() < data.size()) {
      header = testing::LzhLevel0Header(name, tag, size,
                                        static_cast<std::uint32_t>(encoder.PackedSize()), crc);
      std::fwrite(header.data(), 1, header.size(), archive);
      std::fseek(archive, 0, SEEK_END);
    } else {
      // Bytes that do not shrink are stored, as archivers do.
      header = testing::LzhLevel0Header(name, "-lh0-", size, size, crc);
      std::fwrite(header.data(), 1, header.size(), archive);
      std::fwrite(data.data(), 1, data.size(), archive);
      std::fflush(archive);
      if (ftruncate(fileno(archive), std::ftell(archive)) != 0) {
        std::perror(argv[2]);
        return 1;
      }
    }
  }
  std::fputc(0, archive);
  return std::fclose(archive) == 0 ? 0 : 1;
}
