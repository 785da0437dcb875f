// Scanner speed of every highlighter on real files of its language found on
// this machine (Debian's own packages: /usr/include for C/C++, /usr/share/perl
// for Perl, the Free Pascal sources for Pascal, ...), and the worst rescan:
// typing "/*" on line 1 of a 200,000-line C file in the editor, which turns
// every following line into comment, then deleting it again.
//   build/release/bin/highlighter_scan_bench [--mb N]
// No other program scans with these rules, so the figures are absolute.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QStringList>

#include "viewers/text/editor_model.hpp"
#include "viewers/text/highlighters/cpp_highlighter.hpp"
#include "viewers/text/highlighters/css_highlighter.hpp"
#include "viewers/text/highlighters/dfm_highlighter.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"
#include "viewers/text/highlighters/ini_highlighter.hpp"
#include "viewers/text/highlighters/java_highlighter.hpp"
#include "viewers/text/highlighters/jscript_highlighter.hpp"
#include "viewers/text/highlighters/pascal_highlighter.hpp"
#include "viewers/text/highlighters/perl_highlighter.hpp"
#include "viewers/text/highlighters/php_highlighter.hpp"
#include "viewers/text/highlighters/vb_highlighter.hpp"
#include "viewers/text/highlighters/vbscript_highlighter.hpp"

namespace {

using namespace quarno;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system time during a run cannot distort a figure.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Up to `limit` bytes of the files under `roots` with one of `extensions`.
std::string Gather(const std::vector<const char*>& roots, const std::vector<const char*>& extensions,
                   std::size_t limit) {
  // The size is tested before each file and a file is taken whole, so the result can run past
  // `limit` by part of the last file. Later roots are read only while there is room left.
  std::string text;
  for (const char* root : roots) {
    std::error_code ec;
    // A root that does not exist gives the end iterator at once instead of throwing, so a language
    // missing on this machine simply yields an empty text.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         it != end && text.size() < limit; it.increment(ec)) {
      if (ec || !it->is_regular_file(ec)) continue;
      const std::string ext = it->path().extension().string();
      bool wanted = false;
      // The comparison is exact, with the leading dot and in the same case: ".h" takes "stdio.h"
      // but not "STDIO.H".
      for (const char* e : extensions) wanted = wanted || ext == e;
      if (!wanted) continue;
      std::ifstream in(it->path(), std::ios::binary);
      text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // Keeps the last line of a file without a final newline from running into the first line of
      // the next file.
      text += '\n';
    }
  }
  return text;
}

// Scans every line the way painting does (every token and its attribute).
double ScanMBps(TCodeCustomHighlighter& h, const QStringList& lines, std::size_t bytes) {
  const auto start = Clock::now();
  // A comment left open on one line carries over to the next, so the scan starts from a cleared
  // range and must feed the lines in order.
  h.ClearRange();
  std::size_t tokens = 0;
  for (int i = 0; i < lines.size(); ++i) {
    h.StartLine(lines[i], i);
    // The comparison adds 0 or 1, so this counts the tokens that have an attribute. Zero at the
    // end means the highlighter produced nothing to paint, and the speed printed for it says
    // little.
    for (; !h.IsLineEnd(); h.NextToken()) tokens += h.TokenAttribute() != nullptr;
  }
  const double seconds = SecondsSince(start);
  if (tokens == 0) std::printf("  (no tokens)\n");
  // Megabytes here are units of 1 << 20 bytes, measured on the UTF-8 text and not on the decoded
  // lines: 8,388,608 bytes in half a second give 16 MB/s.
  return double(bytes) / (1 << 20) / seconds;
}

// One row of the table in main. `make` returns a new object that the caller owns; being a
// function, it runs only for a language whose files were found.
struct Language {
  const char* name;
  std::function<TCodeCustomHighlighter*()> make;
  std::vector<const char*> roots;
  std::vector<const char*> extensions;
};

}  // namespace

int main(int argc, char** argv) {
  int mb = 8;
  // Arguments are taken in pairs, so a last option without its value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mb")) mb = std::atoi(argv[i + 1]);
  }
  // Must come before QApplication, which picks its platform when it is constructed. The 0 keeps a
  // platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the editor model measures with fonts
  const std::size_t limit = std::size_t(mb) << 20;
  const std::vector<Language> languages = {
      {"C/C++", [] { return new TCodeCppHighlighter; }, {"/usr/include"}, {".h", ".hpp", ".c", ".cpp"}},
      {"Perl", [] { return new TCodePerlHighlighter; }, {"/usr/share/perl", "/usr/share/perl5"}, {".pm", ".pl"}},
      {"Pascal", [] { return new TCodePasHighlighter; }, {"/usr/share/fpcsrc", "/usr/lib/fpc"}, {".pas", ".pp", ".inc"}},
      {"JavaScript", [] { return new TCodeJScriptHighlighter; }, {"/usr/share/javascript", "/usr/share"}, {".js"}},
      {"CSS", [] { return new TCodeCssHighlighter; }, {"/usr/share"}, {".css"}},
      {"PHP", [] { return new TCodePHPHighlighter; }, {"/usr/share"}, {".php"}},
      {"Java", [] { return new TCodeJavaHighlighter; }, {"/usr/share", "/usr/lib/jvm"}, {".java"}},
      {"INI", [] { return new TCodeIniHighlighter; }, {"/etc", "/usr/share"}, {".ini", ".conf", ".desktop"}},
      {"Form text", [] { return new TCodeDfmHighlighter; }, {"/usr/share/fpcsrc"}, {".dfm", ".lfm"}},
      {"Visual Basic", [] { return new TCodeVBHighlighter; }, {"/usr/share"}, {".bas", ".vb"}},
      {"VBScript", [] { return new TCodeVBScriptHighlighter; }, {"/usr/share"}, {".vbs"}},
      {"Keyword list", [] {
         auto* h = new TCodeGeneralHighlighter;
         ApplyScriptEditorSettings(*h);
         return h;
       }, {"/usr/include"}, {".h"}},
  };
  std::printf("scanner speed, up to %d MB of real files per language:\n", mb);
  for (const Language& l : languages) {
    const std::string bytes = Gather(l.roots, l.extensions, limit);
    if (bytes.empty()) {
      std::printf("  %-13s no files of this language here\n", l.name);
      continue;
    }
    // Gather ends every file with a newline, so the split leaves one empty line at the end, which
    // the line count includes.
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    std::unique_ptr<TCodeCustomHighlighter> h(l.make());
    std::printf("  %-13s %7.1f MB/s over %.1f MB, %lld lines\n", l.name, ScanMBps(*h, lines, bytes.size()),
                double(bytes.size()) / (1 << 20), static_cast<long long>(lines.size()));
  }

  // The worst rescan: header lines without block comments, so a comment
  // opened on line 1 changes the range of every line after it.
  const std::string header = Gather({"/usr/include"}, {".h"}, std::size_t(64) << 20);
  QStringList code;
  for (const QString& line : QString::fromUtf8(header).split(u'\n')) {
    if (!line.contains(u"/*") && !line.contains(u"*/")) code += line;
  }
  // Without one line to copy, the fill loop below would never reach its size and never end.
  if (code.isEmpty()) code += "int x = 1;";
  // Copies of `code` follow this line until there are exactly 200,000. With 150,000 lines
  // gathered, the first round makes 150,001 and the second adds only 49,999.
  QStringList all{"int first_line;"};
  while (all.size() < 200000) all += code.mid(0, std::min<qsizetype>(code.size(), 200000 - all.size()));
  TCodeEditorModel model;
  TCodeCppHighlighter cpp;
  model.SetText(all.join(u'\n'));
  model.SetHighlighter(&cpp);
  model.SetCaretPos({1, 1});
  auto start = Clock::now();
  // The two keys go in as two commands, as in real typing. Only the second one opens the comment,
  // but the time covers both edits.
  model.ProcessCommand(ecChar, u'/');
  model.ProcessCommand(ecChar, u'*');
  const double open_ms = SecondsSince(start) * 1000;
  // Looks at the last line only: if its range is the comment's, the change has travelled through
  // the whole text. This also shows that the rescan was done inside the timed commands.
  const bool all_comment = model.Lines().GetRange(model.Lines().Count() - 1) == TCodeCppHighlighter::rsAnsiC;
  start = Clock::now();
  // The first deletion removes the "*" and so ends the comment; the second removes the "/" that is
  // left.
  model.ProcessCommand(ecDeleteLastChar);
  model.ProcessCommand(ecDeleteLastChar);
  const double close_ms = SecondsSince(start) * 1000;
  std::printf("rescan of %lld lines after typing \"/*\" on line 1: %.0f ms (%s); after deleting it: %.0f ms\n",
              static_cast<long long>(model.Lines().Count()), open_ms,
              all_comment ? "every line now in the comment" : "the comment closed early", close_ms);
  // `cpp` is declared after `model` and is destroyed first, so the model must let go of its
  // pointer before that.
  model.SetHighlighter(nullptr);
  return 0;
}
