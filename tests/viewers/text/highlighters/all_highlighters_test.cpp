// What every highlighter promises: any characters at all scan into tokens
// that cover the line without looping, an embedded 0 is an ordinary
// character, each class is registered, and the main window's set is found
// by file extension.
#include <random>

#include "platform/base/string_list.hpp"
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighter_lookup.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"
#include "viewers/text/highlighters/viewer_highlighters.hpp"

namespace quarno {
namespace {

// Checks the registered highlighter classes as a group and the set built for the main window. The
// two scanning tests loop over whatever HighlighterClasses holds when they run and make each
// object through its create function, so a newly registered class is tested without a change here.
// The other two call CreateViewerHighlighters first and then look at class names or at the
// languages found by extension.
TEST(AllHighlighters, RegisteredOnce) {
  QObject owner;
  CreateViewerHighlighters(&owner);
  std::vector<std::string> names;
  for (const auto& c : HighlighterClasses()) names.push_back(c.name);
  for (const char* name : {"TCodeJScriptHighlighter", "TCodeJavaHighlighter", "TCodeIniHighlighter",
                           "TCodeDfmHighlighter", "TCodeCssHighlighter", "TCodeCppHighlighter",
                           "TCodeGeneralHighlighter", "TCodeVBHighlighter", "TCodePHPHighlighter",
                           "TCodePerlHighlighter", "TCodePasHighlighter", "TCodeVBScriptHighlighter"}) {
    // Counting catches both a class that is absent and one registered twice.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
}

TEST(AllHighlighters, AnyTextScansWithoutGapsOrLoops) {
  // The fixed seed and plain remainders give the same lines on each run and with each standard
  // library, so a failure can be repeated.
  std::mt19937 random(25);
  const QString tricky[] = {
      QString("a") + QChar(0) + "b",  QString(QChar(0)), "/*", "(*", "{", "\"", "'", "#", "$^", "\\", "\r\n\r",
      "asm {", "#a \\", "<<<===>>>", "..."};
  for (const auto& c : HighlighterClasses()) {
    std::unique_ptr<TCodeCustomHighlighter> h(c.create(nullptr));
    for (int i = 0; i < 300; ++i) {
      QString line;
      // Lengths run from 0 to 39, so empty lines are tried too.
      const int length = int(random() % 40);
      // One line in three draws from codes below 0x3000; the rest stay below 256, where quotes,
      // brackets and control characters turn up far more often.
      for (int j = 0; j < length; ++j) line += QChar(char16_t(random() % (i % 3 == 0 ? 0x3000 : 256)));
      // Starts from an arbitrary range, which need not be one this highlighter would itself end a
      // line in.
      TCodeRange range = TCodeRange(random() % 9);
      testing::ScanLine(*h, line, range);
    }
    for (const QString& line : tricky) {
      h->ClearRange();
      TCodeRange range = h->RangeState();
      testing::ScanLine(*h, line, range);
      testing::ScanLine(*h, line, range);
    }
  }
}

TEST(AllHighlighters, EmbeddedZeroDoesNotEndTheLine) {
  for (const auto& c : HighlighterClasses()) {
    std::unique_ptr<TCodeCustomHighlighter> h(c.create(nullptr));
    h->ClearRange();
    TCodeRange range = h->RangeState();
    // The tokens cover the whole line; a 0 that starts a token is a token of
    // its own (a line start may take it into a longer token, as an INI key).
    const auto tokens = testing::ScanLine(*h, QString("x") + QChar(0) + "yz", range);
    // An assertion, not an expectation, because the next line reads the first token.
    ASSERT_GE(tokens.size(), 1u) << c.name;
    // A highlighter that takes the 0 into a longer first token skips the rest; for it only the
    // checks in ScanLine apply.
    if (tokens[0].text == "x") {
      ASSERT_GE(tokens.size(), 3u) << c.name;
      EXPECT_EQ(tokens[1].text, QString(QChar(0))) << c.name;
      EXPECT_EQ(tokens.back().text, "yz") << c.name;
    }
  }
}

TEST(AllHighlighters, MainWindowSetFoundByExtension) {
  QObject owner;
  CreateViewerHighlighters(&owner);
  TStringList list;
  CollectHighlighters(&owner, &list, false);
  // One fewer than the twelve classes named above: the table below reaches eleven languages, and
  // the general highlighter is not among them.
  ASSERT_EQ(list.Count(), 11);
  struct Case {
    const char* extension;
    const char* language;
  };
  const Case cases[] = {
      {".js", "Javascript"},   {".java", "Java"},        {".ini", "INI files"},    {".URL", "INI files"},
      {".iss", "INI files"},   {".dfm", "Form definitions"}, {".~dfm", "Form definitions"},
      {".css", "Cascading Stylesheets"}, {".c", "C++"},  {".h", "C++"},            {".hpp", "C++"},
      {".bas", "Visual Basic"}, {".php3", "PHP"},        {".inc", "ObjectPascal"}, {".pm", "Perl"},
      {".~pas", "ObjectPascal"}, {".vbs", "MS VBScript"}, {".txt", nullptr},
  };
  for (const Case& c : cases) {
    TCodeCustomHighlighter* h = FindHighlighterForExtension(&list, c.extension);
    // A null language means that no highlighter may claim the extension.
    if (!c.language) {
      EXPECT_EQ(h, nullptr) << c.extension;
    } else {
      ASSERT_NE(h, nullptr) << c.extension;
      EXPECT_EQ(h->LanguageName(), c.language) << c.extension;
    }
  }
  const auto* cpp = FindHighlighterForExtension(&list, ".cpp");
  EXPECT_EQ(cpp->DefaultAttribute(daComment)->Foreground(), clNavy);
}

}  // namespace
}  // namespace quarno
