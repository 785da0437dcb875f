/*
 * Checks the drawing of single thumbnails and their way into the list view. MakeThumbnail is
 * tested by probing pixels for one known colour, with pictures and icons painted entirely in it.
 * In the list, painting requests thumbnails, a thread makes them, and the event loop brings the
 * results back to the items. The last part checks that results arriving after a change of folder
 * are dropped.
 */
#include "shell/shell_thumb_thread.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "shell/shell_explorer_list_view.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// The pixel tests compare this colour exactly, so it has to differ from the frame and background
// colours.
const QColor kPicture(200, 30, 30);

std::string SavePicture(const ShellSandbox& box, const std::string& name, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kPicture);
  // Saved as PNG, which is lossless, so the colour comes back unchanged.
  std::string path = box.Root() + "/vol/" + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

TEST(Thumbnails, PicturesFitTheBoxIconsStayUnscaledAndTheFrameIsAlwaysThere) {
  ShellSandbox box;
  ThumbColors colors;
  const QSize box_size(60, 80);
  struct Probe {
    QPoint at;
    bool picture;
  };
  struct Case {
    const char* what;
    QSize picture;  // empty: no picture file
    bool with_icon;
    std::vector<Probe> probes;
  };
  // The small picture covers x 14 to 43 and y 24 to 53, and the probes sit on two of its corners
  // and just outside. The wide one keeps its shape: 58 wide gives 58 * 400 / 600, about 38 high,
  // from row 20 to row 57.
  const Case cases[] = {
      // 30 x 30 fits: drawn as it is at (14, 24).
      {"small picture", QSize(30, 30), false, {{{14, 24}, true}, {{43, 53}, true}, {{13, 24}, false}, {{14, 23}, false}}},
      // 600 x 400: stretched into left 0, top 20, right 58, bottom 58.
      {"wide picture", QSize(600, 400), false, {{{10, 20}, true}, {{57, 57}, true}, {{10, 19}, false}, {{10, 58}, false}}},
      // No picture: the icon, centred as it is.
      {"icon", QSize(), true, {{{29, 39}, true}, {{5, 5}, false}}},
      {"nothing", QSize(), false, {{{29, 39}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a picture size the path leads to a text file, which cannot be decoded, so the icon
    // or nothing is drawn.
    std::string path = c.picture.isEmpty() ? box.Write("/vol/plain.txt", "not a picture")
                                           : SavePicture(box, "p.png", c.picture);
    QImage icon;
    if (c.with_icon) {
      icon = QImage(32, 32, QImage::Format_RGB32);
      icon.fill(kPicture);
    }
    QImage thumb = MakeThumbnail(path, icon, box_size, colors);
    ASSERT_EQ(thumb.size(), box_size);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(thumb.pixelColor(p.at) == kPicture, p.picture) << p.at.x() << "," << p.at.y();
    }
    // The last pixel of a 60 x 80 image; the frame is expected in all cases, even the empty one.
    EXPECT_EQ(thumb.pixelColor(59, 79), QColor(Qt::black));  // the outer frame's corner
    EXPECT_EQ(thumb.pixelColor(1, 1), colors.highlight);
  }
}

TEST(Thumbnails, TheListShowsThemAndDropsTheOnesOfAFolderItLeft) {
  ShellSandbox box;
  SavePicture(box, "one.png", QSize(30, 30));
  box.MakeDir("/vol/other");
  TShellExplorerListView list;
  list.resize(400, 400);
  list.SetAutoRefreshType(rtNone);
  list.SetViewStyleEx(gvsThumb);
  list.SetDirectory(box.Root() + "/vol");
  list.show();
  list.grab();  // painting asks for the rows on screen
  // Looks the item up anew on each call instead of keeping a pointer to it.
  auto entry = [&] {
    for (int i = 0; i < list.ItemCount(); ++i) {
      if (list.ItemList.GetItem(i)->GetPath() == box.Root() + "/vol/one.png") return list.ItemList.GetItem(i);
    }
    // The cast gives both return statements the same type, which the lambda needs.
    return static_cast<TShellItemData*>(nullptr);
  };
  ASSERT_NE(entry(), nullptr);
  testing::WaitFor([&] { return entry()->ThumbIndex != 0; });
  // Index 0 means no thumbnail yet. The wait ends on any other value, so a negative one fails
  // here.
  ASSERT_GT(entry()->ThumbIndex, 0);
  EXPECT_EQ(entry()->Pending & kPendingThumbnail, 0);
  QPixmap shown = list.Model()->data(list.Model()->index(list.ItemList.IndexOf(entry()), 0), Qt::DecorationRole)
                      .value<QPixmap>();
  EXPECT_EQ(shown.toImage().pixelColor(20, 30), kPicture);

  // A folder left while its thumbnails are made: none of them reaches the
  // new list, not even for entries of the same name.
  box.MakeDir("/vol/pictures");
  // The files in /vol/other share the names but hold text, so a picture appearing there can come
  // only from the folder left behind.
  for (int i = 0; i < 20; ++i) {
    std::string name = "p" + std::to_string(i) + ".png";
    SavePicture(box, "pictures/" + name, QSize(900, 700));
    box.Write("/vol/other/" + name, "no picture");
  }
  list.SetDirectory(box.Root() + "/vol/pictures");
  list.grab();
  // No events are handled between the two folder changes, so results for the first folder meet a
  // list that already shows the second.
  list.SetDirectory(box.Root() + "/vol/other");
  while (!list.ThumbThread()->Idle()) QThread::msleep(5);
  // The wait above sleeps without handling events; results still queued are delivered here.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  for (int i = 0; i < list.ItemCount(); ++i) {
    int index = list.ItemList.GetItem(i)->ThumbIndex;
    // As a size_t a negative index becomes huge, so this one check covers both ends of the range.
    ASSERT_LT(static_cast<size_t>(index), list.ThumbImages().size());
    EXPECT_NE(list.ThumbImages()[static_cast<size_t>(index)].toImage().pixelColor(29, 39), kPicture);
  }
}

}  // namespace
}  // namespace quarno
