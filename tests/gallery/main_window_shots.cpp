// The splash, the main window empty and with a listed zip in each view style,
// and each page of its view pane showing a member.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QImage>
#include <QTreeWidget>

#include "app/dialog_commands.hpp"
#include "app/main_form.hpp"
#include "app/splash_form.hpp"
#include "app/view_pane.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "platform/base/temp_folder.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/gallery/gallery.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

// The window stores its settings when it closes; the shots keep theirs apart
// from the user's.
void PrivateSettings() {
  // Being static, the folder is made once and shared by the windows of one run. The final 1 in
  // setenv replaces a value already in the environment.
  static const std::string folder = CreateUniqueTempFolder("gallery-settings");
  setenv("QUARNO_CONFIG_HOME", folder.c_str(), 1);
}

// A small folder and a zip of it made by the zip peer ("" without the peer).
const std::string& SampleFolder() {
  static const std::string folder = [] {
    const std::string root = CreateUniqueTempFolder("gallery-zip");
    // The name is joined on without a separator, so root has to end in a slash.
    const std::string files = root + "project/";
    fs::create_directories(files + "src");
    fs::create_directories(files + "docs");
    std::ofstream(files + "src/main.cpp") << "#include <cstdio>\n\nint main() {\n  std::puts(\"hello\");\n  return 0;\n}\n";
    std::ofstream(files + "docs/readme.txt") << "Quarno sample archive\n\nThree files and two folders.\n";
    std::ofstream(files + "docs/index.htm")
        << "<html><body><h2>Sample page</h2><p>A <b>web</b> member of the archive.</p></body></html>";
    // The length 24 is given because the literal holds zero bytes, at which a plain C string would
    // stop. With the 200 filler bytes the file is 224 long.
    std::ofstream(files + "tool.bin", std::ios::binary)
        << std::string("\x7f" "ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0>\0\1\0\0\0", 24) << std::string(200, '\x90');
    QImage image(160, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y) {
      // Red grows with x and green with y: the corner at 159, 99 gets 253 and 252, with blue fixed
      // at 160.
      for (int x = 0; x < 160; ++x) image.setPixel(x, y, qRgb(x * 255 / 160, y * 255 / 100, 160));
    }
    image.save(QString::fromStdString(files + "docs/logo.png"), "PNG");
    return files;
  }();
  return folder;
}

const std::string& SampleZip() {
  static const std::string zip = [] {
    const std::string files = SampleFolder();
    // Running inside the folder stores member names relative to it, and writing to its parent
    // keeps the zip out of its own input.
    const std::string command = "cd '" + files + "' && zip -q -r -X ../sample.zip . >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? files + "../sample.zip" : std::string();
  }();
  return zip;
}

std::unique_ptr<TMainForm> Window() {
  // Goes before the form is constructed, so that the variable is already set by then.
  PrivateSettings();
  DialogCommands().Associations = nullptr;  // no offer over the shots
  auto window = std::make_unique<TMainForm>();
  window->resize(900, 640);
  return window;
}

QUARNO_GALLERY_SHOT("TSplashForm", [] {
  auto splash = std::make_unique<TSplashForm>();
  splash->SetProgress(50);
  return std::unique_ptr<QWidget>(std::move(splash));
});

QUARNO_GALLERY_SHOT("TMainForm-empty", [] {
  auto window = Window();
  window->show();
  window->ShellExplorerListView1()->SetDirectory(SampleFolder());
  return std::unique_ptr<QWidget>(std::move(window));
});

// The window shown with the sample open: it opens its archive once on screen.
std::unique_ptr<TMainForm> ShownOnSample(std::unique_ptr<TMainForm> window) {
  window->SetCommandLineArchive(SampleZip());
  window->show();
  // Settle in the gallery's main lasts only about 50 ms and knows nothing of archives, so the wait
  // for the first paint is made here.
  testing::WaitFor([&window] { return window->FirstPaintDone(); });
  return window;
}

std::unique_ptr<QWidget> ListedZip(int style) {
  auto window = Window();
  // Set before the window opens its archive. The numbers 0 to 3 are large icons, small icons, list
  // and details, as the shots below name them.
  window->SetViewStyle(style);
  return ShownOnSample(std::move(window));
}

QUARNO_GALLERY_SHOT("TMainForm-archive-largeicons", [] { return ListedZip(0); });
QUARNO_GALLERY_SHOT("TMainForm-archive-smallicons", [] { return ListedZip(1); });
QUARNO_GALLERY_SHOT("TMainForm-archive-list", [] { return ListedZip(2); });
QUARNO_GALLERY_SHOT("TMainForm-archive-details", [] { return ListedZip(3); });

std::unique_ptr<QWidget> Viewing(const char* member) {
  auto window = ShownOnSample(Window());
  TArkListView* list = window->ArkListView1();
  for (int row = 0; row < list->RowCount(); ++row) {
    // Compares the bare file name, without src/ or docs/. If no row matches, nothing is selected
    // or viewed, no error is raised, and the shot is still taken.
    if (list->CellText(row, TArkListView::kNameColumn) == member) {
      // ViewSelected takes no row, so the choice reaches it only through the selection made first.
      list->SetRowSelected(row, true);
      window->ViewSelected();
    }
  }
  return window;
}

QUARNO_GALLERY_SHOT("TMainForm-view-text", [] { return Viewing("main.cpp"); });
QUARNO_GALLERY_SHOT("TMainForm-view-picture", [] { return Viewing("logo.png"); });
QUARNO_GALLERY_SHOT("TMainForm-view-hexa", [] { return Viewing("tool.bin"); });
QUARNO_GALLERY_SHOT("TMainForm-view-webbrowser", [] { return Viewing("index.htm"); });

}  // namespace
}  // namespace quarno
