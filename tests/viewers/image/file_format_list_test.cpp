/*
 * Checks the registry that ties file extensions to graphic classes, together with the picture
 * registry behind TPicture::FindFormat that it keeps in step. Three tests read the process-wide
 * list returned by FileFormatList(), while the other two fill a list of their own and can count
 * its entries from zero. Registrations made through a local list still reach TPicture, as the q1
 * and q2 lookups show. The last test empties the shared list and relies on the next
 * FileFormatList() call to fill it again.
 */
#include "viewers/image/file_format_list.hpp"

#include <gtest/gtest.h>

#include "viewers/image/graphic_classes.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

TEST(FileFormatList, RegistersTheLibrarysRowsInOrder) {
  TFileFormatList& list = FileFormatList();
  // A failed size check has to stop the test here, because front() and back() on an empty list are
  // undefined.
  ASSERT_EQ(list.Extensions().size(), 39u);
  EXPECT_EQ(list.Extensions().front()->Extension, "bmp");
  EXPECT_EQ(list.Extensions().back()->Extension, "png");
  EXPECT_EQ(list.Classes().size(), 17u);
  const struct {
    const char* extension;
    const char* picture_description;  // what the picture registry got
    std::uint8_t kinds;
    // A class is identified by the address of the object its function returns, so the checks below
    // compare pointers, not contents.
    const TGraphicClass& (*graphic_class)();
  } rows[] = {
      {"vst", "Truevision images", 8, TargaGraphicClass},
      {"jpg", "JPG images", 8, JPEGImageClass},
      {"emf", "Windows enhanced meta files", 16, MetafileClass},
      {"tif", "PC TIF images", 12, TIFFGraphicClass},
      {"psd", "Photoshop images", 10, PSDGraphicClass},
      {"psp", "Paintshop Pro images", 24, PSPGraphicClass},
      {"dib", "Device independant Windows bitmaps", 8, BitmapClass},
  };
  for (const auto& r : rows) {
    const int index = list.FindExtension(r.extension);
    // FindExtension answers -1 for a miss, which must not reach the subscripts below.
    ASSERT_GE(index, 0) << r.extension;
    EXPECT_EQ(list.Extensions()[index]->FormatTypes, r.kinds) << r.extension;
    EXPECT_EQ(list.Extensions()[index]->Class->GraphicClass, &r.graphic_class()) << r.extension;
    const TPictureFormat* format = TPicture::FindFormat(r.extension);
    ASSERT_NE(format, nullptr) << r.extension;
    EXPECT_EQ(format->Description, r.picture_description);
    EXPECT_EQ(format->GraphicClass, &r.graphic_class());
  }
  // Count per class and the common description of the class entry.
  const auto& targa = *list.Classes()[list.FindGraphicClass(TargaGraphicClass())];
  // Five extensions share this one class entry, and Count rises once for each of them.
  EXPECT_EQ(targa.Count, 5);
  EXPECT_EQ(targa.Description, "Truevision images");
}

TEST(FileFormatList, LookupIsCaseBlind) {
  TFileFormatList& list = FileFormatList();
  EXPECT_EQ(list.FindExtension(""), -1);
  EXPECT_EQ(list.FindExtension("TgA"), list.FindExtension("tga"));
  // The equality above would also hold if both lookups missed with -1, so this line proves a real
  // hit.
  EXPECT_GE(list.FindExtension("TgA"), 0);
  EXPECT_EQ(list.FindExtension("xyz"), -1);
  EXPECT_NE(TPicture::FindFormat("JPEG"), nullptr);
}

TEST(FileFormatList, SecondRegistrationIsRefusedAndChangesNothing) {
  TFileFormatList list;
  list.RegisterFileFormat("png", "Portable network graphic images", "", 8, false, false, PNGGraphicClass());
  try {
    // PNG collides with the registered png whatever its case, and the message quotes the spelling
    // passed in. A different class is offered so that the last pointer check can tell which one
    // kept the extension.
    list.RegisterFileFormat("PNG", "", "", 8, false, false, TargaGraphicClass());
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Attempt to register PNG twice.");
  }
  ASSERT_EQ(list.Extensions().size(), 1u);
  // Still one class: the refused call must not leave an entry for the Targa class behind.
  EXPECT_EQ(list.Classes().size(), 1u);
  EXPECT_EQ(list.Extensions()[0]->Class->GraphicClass, &PNGGraphicClass());
  // An empty extension registers nothing anywhere.
  list.RegisterFileFormat("", "x", "y", 8, false, false, CUTGraphicClass());
  EXPECT_EQ(list.Extensions().size(), 1u);
}

TEST(FileFormatList, ReplaceMovesAnExtensionAndDropsEmptiedClasses) {
  TFileFormatList list;
  list.RegisterFileFormat("q1", "One", "", 8, false, false, CUTGraphicClass());
  list.RegisterFileFormat("q2", "", "", 8, false, false, CUTGraphicClass());
  // The fifth argument allows replacing. With it set, q1 leaves its old class, whose count falls
  // from 2 to 1, and no error is raised.
  list.RegisterFileFormat("q1", "Other", "", 8, true, false, PCDGraphicClass());
  EXPECT_EQ(list.Classes()[list.FindGraphicClass(CUTGraphicClass())]->Count, 1);
  EXPECT_EQ(TPicture::FindFormat("q1")->GraphicClass, &PCDGraphicClass());
  list.RegisterFileFormat("q2", "", "", 8, true, false, PCDGraphicClass());
  EXPECT_EQ(list.FindGraphicClass(CUTGraphicClass()), -1);
  // With the emptied class gone, the remaining one sits at index 0 and holds both q1 and q2.
  EXPECT_EQ(list.Classes()[0]->Count, 2);

  // Unregistering one extension, then a whole class; the picture registry
  // forgets a class with its last extension.
  list.UnregisterFileFormat("q1", PCDGraphicClass());
  EXPECT_EQ(list.FindExtension("q1"), -1);
  EXPECT_NE(TPicture::FindFormat("q2"), nullptr);
  list.UnregisterFileFormat("nothing", PCDGraphicClass());
  list.UnregisterFileFormat("", PCDGraphicClass());
  EXPECT_TRUE(list.Extensions().empty());
  EXPECT_TRUE(list.Classes().empty());
  EXPECT_EQ(TPicture::FindFormat("q2"), nullptr);
}

TEST(FileFormatList, ShutDownUnregistersAndTheNextLoadRegistersAgain) {
  // Fills the shared list first, so there is something to shut down even when this test runs
  // alone.
  FileFormatList();
  ShutDownFileFormats();
  EXPECT_EQ(TPicture::FindFormat("tga"), nullptr);
  EXPECT_EQ(TPicture::FindFormat("png"), nullptr);
  EXPECT_EQ(FileFormatList().Extensions().size(), 39u);
  EXPECT_NE(TPicture::FindFormat("tga"), nullptr);
}

}  // namespace
}  // namespace quarno
