// The picture library and the hex viewer: a fixture picture decoded through
// the registry, and the hex grid over a small sample file in several states.
#include <QLabel>
#include <QPixmap>

#include <fstream>
#include <string>

#include "platform/base/temp_folder.hpp"
#include "tests/gallery/gallery.hpp"
#include "tests/support/build_paths.hpp"
#include "viewers/hex/hex_editor.hpp"
#include "viewers/image/picture.hpp"

namespace quarno {
namespace {

// Builds two kinds of picture: fixture images decoded by TPicture and enlarged eight times in a
// label, and THexEditor views of one generated file. SampleFile writes the bytes, HexShot loads
// them into a read-only editor of fixed size, and the later shots change its selection, markers,
// data or display before handing it over.
std::unique_ptr<QWidget> PictureShot(const char* fixture) {
  TPicture picture;
  picture.LoadFromFile(std::string(QUARNO_SOURCE_DIR) + "/tests/viewers/image/data/" + fixture);
  const QImage image = picture.Graphic()->ToQImage();
  auto label = std::make_unique<QLabel>();
  // Nearest-neighbour enlargement, so the decoded pixels can be checked by eye.
  label->setPixmap(QPixmap::fromImage(image.scaled(image.size() * 8)));
  label->setAlignment(Qt::AlignCenter);
  label->resize(image.width() * 8 + 16, image.height() * 8 + 16);
  return label;
}

QUARNO_GALLERY_SHOT("TBitmap-rgb24", [] { return PictureShot("rgb24.bmp"); });
QUARNO_GALLERY_SHOT("TBitmap-rle8", [] { return PictureShot("pal8.rle"); });
QUARNO_GALLERY_SHOT("TIcon-alpha", [] { return PictureShot("alpha.ico"); });
QUARNO_GALLERY_SHOT("TJPEGImage", [] { return PictureShot("photo.jpg"); });

std::string SampleFile() {
  const std::string name = PrivateTempBase() + "gallery-sample.bin";
  std::string bytes = "Quarno hex viewer sample\r\n";
  // The cast keeps the low eight bits: i = 6 gives 233, i = 7 gives 270 and so 14. As 37 is odd,
  // no value repeats within the 200.
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  bytes += "EBCDIC: \xC8\x85\x93\x93\x96";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its name is returned.
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

std::unique_ptr<THexEditor> HexShot() {
  auto editor = std::make_unique<THexEditor>();
  TFont font = editor->EditorFont();
  font.SetHeight(-13);
  editor->SetEditorFont(font);
  editor->SetAutoCaretMode(false);
  editor->SetReadOnlyView(true);
  editor->resize(720, 260);
  editor->LoadFromFile(SampleFile());
  return editor;
}

QUARNO_GALLERY_SHOT("THexEditor", [] { return std::unique_ptr<QWidget>(HexShot()); });

QUARNO_GALLERY_SHOT("THexEditor-selection-markers", [] {
  auto editor = HexShot();
  // Offset 20 lies in the word "sample" and 45 among the generated bytes, so the selection crosses
  // the end of the text.
  editor->SetSelStart(20);
  editor->SetSelEnd(45);
  editor->SetMarker(1, 2);
  editor->SetMarker(7, 5);
  return std::unique_ptr<QWidget>(std::move(editor));
});

QUARNO_GALLERY_SHOT("THexEditor-changed-bytes", [] {
  auto editor = HexShot();
  THexCaretState caret;
  // Offsets 3 to 5 are neighbours and 40 stands alone.
  for (int p : {3, 4, 5, 40}) editor->Data().ChangeByte(p, '#', caret, false, false);
  editor->update();
  return std::unique_ptr<QWidget>(std::move(editor));
});

QUARNO_GALLERY_SHOT("THexEditor-ebcdic-decimal", [] {
  auto editor = HexShot();
  editor->SetTranslation(ttEBCDIC);
  editor->SetOffsetDisplay(odDec);
  // The file's 239 bytes make 30 rows of eight, the last with seven.
  editor->SetBytesPerLine(8);
  return std::unique_ptr<QWidget>(std::move(editor));
});

}  // namespace
}  // namespace quarno
