// Every picture fixture cut short at every length through its headers (and
// at steps beyond) either loads or raises one of the library's messages:
// never a crash, never an exception of another kind.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/streams.hpp"
#include "viewers/image/file_format_list.hpp"
#include "viewers/image/picture.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

TEST(TruncatedPictures, EveryCutGivesAPictureOrAMessage) {
  FileFormatList();
  const fs::path data = fs::path(QUARNO_SOURCE_DIR) / "tests/viewers/image/data";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    std::string ext = entry.path().extension().string();
    if (ext.size() < 2 || ext == ".pam" || ext == ".sh" || ext == ".pal") continue;
    const TPictureFormat* format = TPicture::FindFormat(ext.substr(1));
    if (!format || !format->GraphicClass->Create) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ++files;
    for (std::size_t cut = 0; cut < bytes.size(); cut += cut < 800 ? 1 : 97) {
      TStringStream stream(bytes.substr(0, cut));
      std::unique_ptr<TGraphic> graphic = format->GraphicClass->Create();
      try {
        graphic->LoadFromStream(stream);
      } catch (const Exception&) {
      } catch (const std::exception& e) {
        ADD_FAILURE() << "cut at " << cut << ": " << e.what();
      }
    }
  }
  EXPECT_GT(files, 40);
}

}  // namespace
}  // namespace quarno
