// Opens a generated source file of --mb megabytes in the editor with a
// highlighter attached, pages down --screens screens painting each one, and
// opens a single line of 1 MB; prints the times and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/base/atomic_file.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/editor_model.hpp"
#include "viewers/text/editor_painter.hpp"

namespace {

using quarno::TCodeEditorModel;
using Clock = std::chrono::steady_clock;

// Counts in double, so fractions of a millisecond survive for the short paint times.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark that never falls, so a reading taken
// after a model is gone still includes what that model used at its peak.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A window of 100 x 40 characters that paints into an image.
class ImageView : public quarno::TCodeEditView {
 public:
  int ClientWidth() const override { return 900; }
  int ClientHeight() const override { return 640; }
  bool Focused() const override { return true; }
  // Requests to repaint or scroll are dropped, so nothing is drawn except by PaintScreen and each
  // timed step paints exactly once.
  void InvalidateRect(const quarno::TRect&) override {}
  void ScrollPixels(int) override {}
  void UpdateNow() override {}
  void SetScrollBars(const std::optional<quarno::TCodeScrollInfo>&,
                     const std::optional<quarno::TCodeScrollInfo>&) override {}
  void PlaceCaret(int, int, bool) override {}
};

// Repaints the full image each time, with no partial update, so the cost does not depend on what
// changed.
void PaintScreen(TCodeEditorModel& model, QImage& image) {
  QPainter painter(&image);
  quarno::TCodeEditPainter(model, painter, true).Paint({0, 0, image.width(), image.height()});
}

// Repeats whole blocks of 120 bytes and 8 lines, so the text ends up to one block beyond `bytes`;
// the extra room reserved avoids a reallocation there. One megabyte takes 8,739 blocks, which is
// 1,048,680 bytes.
std::string SourceText(std::size_t bytes) {
  const std::string block =
      "{ A comment that runs over\n  two lines }\nvar count\nbegin\n"
      "  if count then\n\tcount := count + 42;\n  message := 'done';\nend\n";
  std::string text;
  text.reserve(bytes + block.size());
  while (text.size() < bytes) text += block;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int mb = 50, screens = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mb")) mb = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--screens")) screens = std::atoi(argv[i + 1]);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The process id in the name keeps two runs at the same time from sharing a folder.
  const auto dir = std::filesystem::temp_directory_path() / ("quarno-text-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string big = (dir / "big.pas").string(), wide = (dir / "wide.txt").string();
  quarno::WriteFileAtomically(big, SourceText(std::size_t(mb) << 20));
  quarno::WriteFileAtomically(wide, std::string(1 << 20, 'w') + "\n");
  // Read after both files are written, so the figure printed later is only the growth of the peak
  // beyond this point.
  const long base_kb = PeakKb();

  // Both models below hold the address of this view, so it is declared outside their blocks and
  // outlives them.
  ImageView view;
  QImage image(view.ClientWidth(), view.ClientHeight(), QImage::Format_RGB32);
  {
    TCodeEditorModel model;
    model.SetView(&view);
    quarno::testing::TCodeSampleHighlighter highlighter;
    // Attached before the file is loaded, so that the open time includes scanning every line.
    model.SetHighlighter(&highlighter);
    auto start = Clock::now();
    model.Lines().LoadFromFile(big);
    const double open_ms = MsSince(start);
    // The first paint falls between two timings and counts towards neither opening nor paging.
    PaintScreen(model, image);
    start = Clock::now();
    int painted = 0;
    // A short file runs out of pages before `screens` is reached, so `painted` holds the number of
    // screens really done.
    for (; painted < screens && model.TopRow() + model.VisibleRows() <= model.Lines().Count(); ++painted) {
      model.ProcessCommand(quarno::ecPageDown);
      PaintScreen(model, image);
    }
    // A file that fits on one screen paints no further page; the 1 avoids dividing by zero.
    const double page_ms = MsSince(start) / std::max(1, painted);
    start = Clock::now();
    model.ProcessCommand(quarno::ecEditorBottom);
    PaintScreen(model, image);
    const double bottom_ms = MsSince(start);
    std::printf("file: %d MB, %d lines\n", mb, model.Lines().Count());
    std::printf("open (read, split, decode, scan every line's range): %.0f ms, %.1f ms per MB\n", open_ms,
                open_ms / mb);
    std::printf("page down and paint: %.3f ms per screen over %d screens of %d rows\n", page_ms, painted,
                model.VisibleRows());
    std::printf("jump to the end and paint: %.2f ms\n", bottom_ms);
    // The highlighter is destroyed before the model, so it is detached first.
    model.SetHighlighter(nullptr);
  }
  std::printf("peak memory: %.0f MB above the %.0f MB at start (%.1f bytes per byte of file)\n",
              (PeakKb() - base_kb) / 1024.0, base_kb / 1024.0, (PeakKb() - base_kb) * 1024.0 / (double(mb) * (1 << 20)));
  {
    // A fresh model without a highlighter, so these times hold no scanning. Unlike above, the open
    // time includes the first paint.
    TCodeEditorModel model;
    model.SetView(&view);
    auto start = Clock::now();
    model.Lines().LoadFromFile(wide);
    PaintScreen(model, image);
    const double open_ms = MsSince(start);
    start = Clock::now();
    // Moves behind the 1,048,576th character, so the paint has to reach far into the line, and the
    // typed character is added at its end.
    model.ProcessCommand(quarno::ecLineEnd);
    PaintScreen(model, image);
    model.ProcessCommand(quarno::ecChar, u'!');
    PaintScreen(model, image);
    const double end_ms = MsSince(start);
    std::printf("1 MB single line: open and paint %.1f ms; go to its end, type and paint %.1f ms\n", open_ms,
                end_ms);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
