/*
 * Reads and writes Qt properties as settings text, by name and without regard to letter case.
 * Sample supplies the scalar, set, list, component and nested-object kinds, and Margins is the
 * object nested in it. The fixture puts a Sample into a small tree of named objects; the tests
 * send text through the bridge and compare what reads back, and often the C++ member behind it as
 * well. The later tests turn to real Qt widgets, where names such as Left, Width and Font reach
 * the geometry and the font, the latter through an adaptor object handed to a callback.
 */
#include "platform/gui/property_bridge.hpp"

#include <clocale>
#include <map>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/base/strings.hpp"
#include "platform/gui/font_adaptor.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {

// Stands for a nested settings object, stored as its own properties.
class Margins : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QuarnoPersistent", "true")
  Q_PROPERTY(int Left MEMBER left)
  Q_PROPERTY(int Right MEMBER right)

 public:
  using QObject::QObject;
  int left = 1;
  int right = 2;
};

// A control with one property of every stored kind.
class Sample : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Count MEMBER count)
  Q_PROPERTY(qlonglong Big MEMBER big)
  Q_PROPERTY(QChar Letter MEMBER letter)
  Q_PROPERTY(bool Checked MEMBER checked)
  Q_PROPERTY(Align Alignment MEMBER alignment)
  Q_PROPERTY(Anchors Anchor READ GetAnchors WRITE SetAnchors)
  Q_PROPERTY(float Ratio MEMBER ratio)
  Q_PROPERTY(double Scale MEMBER scale)
  Q_PROPERTY(QString Text MEMBER text)
  Q_PROPERTY(QStringList Lines MEMBER lines)
  Q_PROPERTY(QObject* Buddy MEMBER buddy)
  Q_PROPERTY(quarno::Margins* Margin MEMBER margin)
  Q_PROPERTY(int Fixed READ Fixed)

 public:
  enum Align { taLeftJustify, taRightJustify, taCenter };
  // Puts the enumerator names into the meta-object, which is what lets text such as "taCenter" be
  // matched to a value at run time.
  Q_ENUM(Align)
  enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
  // The enumerators are powers of two so that a set is a sum of bits: [akRight,akLeft] is 4 + 1 =
  // 5. The order in the text is therefore lost, and the set reads back in declaration order.
  Q_DECLARE_FLAGS(Anchors, Anchor)
  Q_FLAG(Anchors)

  explicit Sample(QObject* parent = nullptr) : QObject(parent), margin(new Margins(this)) {}
  // The property has no WRITE part, so it serves as the read-only case that a write must refuse.
  int Fixed() const { return 5; }
  Anchors GetAnchors() const { return anchors; }
  void SetAnchors(Anchors value) { anchors = value; }

  int count = 0;
  qlonglong big = 0;
  QChar letter = 'a';
  bool checked = false;
  Align alignment = taLeftJustify;
  // Two plain enumerators joined with | would give an int; wrapping the first makes the result an
  // Anchors.
  Anchors anchors = Anchors(akLeft) | akTop;
  float ratio = 0;
  double scale = 0;
  QString text;
  QStringList lines;
  QObject* buddy = nullptr;
  Margins* margin;
};

namespace {

// Each test gets a fresh tree: Form1 holds Sample1 and Other, and Other holds Inner. The raw
// pointers are not deleted by hand, since form_ owns its children and theirs.
class PropertyBridgeTest : public ::testing::Test {
 protected:
  PropertyBridgeTest() {
    form_.setObjectName("Form1");
    sample_ = new Sample(&form_);
    sample_->setObjectName("Sample1");
    other_ = new QObject(&form_);
    other_->setObjectName("Other");
    // Inner hangs below Other and not below the form, so reaching it from the sample takes the
    // dotted path "Other.Inner".
    inner_ = new QObject(other_);
    inner_->setObjectName("Inner");
  }
  // Reads one property and expects that to succeed. A failure is noted under the property's name,
  // but the test goes on with whatever the string holds.
  std::string Text(std::string_view name) {
    std::string text;
    EXPECT_TRUE(GetPropertyText(*sample_, name, text)) << name;
    return text;
  }

  // Declared first, so the services are up before the form is built and go away after it.
  ScopedGuiServices services_;
  QObject form_;
  Sample* sample_;
  QObject* other_;
  QObject* inner_;
};

TEST_F(PropertyBridgeTest, ScalarKindsRoundTripInTheirTextForms) {
  struct Case {
    const char* name;   // as a settings line would spell it
    const char* written;
    const char* read_back;
  };
  // The rows run in order on one sample, so the last Anchor and Buddy rows decide the checks after
  // the loop. Where the two texts differ, the second is the bridge's own form: "$10" is
  // hexadecimal and reads back as 16, and 0.00001 becomes 1E-5. The Big value does not fit in 32
  // bits, and Ratio must give 0.1 without the extra digits a float shows when widened to double.
  const Case cases[] = {
      {"count", "-42", "-42"},
      {"COUNT", "$10", "16"},
      {"Big", "9000000000", "9000000000"},
      {"Letter", "Z", "Z"},
      {"Checked", "True", "True"},
      {"checked", "false", "False"},
      {"Alignment", "taCenter", "taCenter"},
      {"alignment", "TARIGHTJUSTIFY", "taRightJustify"},
      {"Anchor", "[akRight,akLeft]", "[akLeft,akRight]"},
      {"Anchor", "[]", "[]"},
      {"Anchor", "[ akTop , akBottom ]", "[akTop,akBottom]"},
      {"Ratio", "0.1", "0.1"},
      {"Scale", "1.25", "1.25"},
      {"Scale", "1E20", "1E20"},
      {"Scale", "0.00001", "1E-5"},
      {"Scale", "100", "100"},
      {"Text", " spaced  ", " spaced  "},
      {"Buddy", "Other", "Other"},
      {"Buddy", "Other.Inner", "Other.Inner"},
      {"Buddy", "(null)", "(null)"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SetPropertyText(*sample_, c.name, c.written)) << c.name << " " << c.written;
    EXPECT_EQ(Text(c.name), c.read_back) << c.name << " " << c.written;
  }
  // Looks at the stored bits, 2 + 8 = 10, because a text comparison alone would miss an error made
  // the same way in both directions.
  EXPECT_EQ(sample_->anchors, Sample::Anchors(Sample::akTop) | Sample::akBottom);
  EXPECT_EQ(sample_->buddy, nullptr);
}

TEST_F(PropertyBridgeTest, TextThatIsNoValueLeavesThePropertyAlone) {
  // These values differ from the member defaults, so a refused write that still reset the property
  // to zero or false would show up below.
  sample_->count = 7;
  sample_->checked = true;
  sample_->alignment = Sample::taCenter;
  sample_->scale = 2.5;
  // Each text fails for its own reason: 99999999999 is a number but too large for an int,
  // "[akLeft,akNowhere]" starts with a valid member, and "[akLeft" lacks its closing bracket.
  const std::pair<const char*, const char*> bad[] = {
      {"Count", "seven"}, {"Count", "99999999999"}, {"Checked", "1"}, {"Checked", "yes"},
      {"Alignment", "taMiddle"}, {"Anchor", "[akLeft,akNowhere]"}, {"Anchor", "[akLeft"},
      {"Scale", "2,5"}, {"Scale", ""}, {"Letter", ""}, {"Buddy", "Missing"},
      {"Fixed", "6"},     // read-only
      {"NoSuch", "1"},
  };
  for (const auto& [name, text] : bad) {
    EXPECT_FALSE(SetPropertyText(*sample_, name, text)) << name << " " << text;
  }
  EXPECT_EQ(sample_->count, 7);
  EXPECT_TRUE(sample_->checked);
  EXPECT_EQ(sample_->alignment, Sample::taCenter);
  EXPECT_EQ(sample_->scale, 2.5);
  EXPECT_EQ(sample_->letter, QChar('a'));
}

TEST_F(PropertyBridgeTest, FloatsUseAPointWhateverTheLocale) {
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that saved points to.
  const std::string keep = saved ? saved : "C";
  // Gives null where the locale is not installed. The C locale then stays as it was, and just Qt's
  // default turns German.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // A default-constructed QLocale takes the current default, so this must come before setDefault.
  const QLocale qt_locale;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  sample_->scale = 3.75;
  EXPECT_EQ(Text("Scale"), "3.75");
  EXPECT_TRUE(SetPropertyText(*sample_, "Scale", "0.5"));
  EXPECT_EQ(sample_->scale, 0.5);
  EXPECT_FALSE(SetPropertyText(*sample_, "Scale", "0,25"));  // the locale's comma is no point
  EXPECT_EQ(sample_->scale, 0.5);
  // Both locales belong to the whole process and would leak into later tests. The checks above use
  // EXPECT, which does not leave the function, so a failed one still reaches these lines.
  QLocale::setDefault(qt_locale);
  std::setlocale(LC_NUMERIC, keep.c_str());
  if (!german) GTEST_LOG_(INFO) << "de_DE locale not installed; checked the C locale only";
}

TEST_F(PropertyBridgeTest, KindsAreReported) {
  EXPECT_EQ(PropertyKindOf(*sample_, "lines"), PropertyKind::kStringList);
  EXPECT_EQ(PropertyKindOf(*sample_, "Margin"), PropertyKind::kObject);
  // Buddy and Margin are both object pointers, yet Buddy is a reference written as a component
  // name, while Margin is an object with properties of its own.
  EXPECT_EQ(PropertyKindOf(*sample_, "Buddy"), PropertyKind::kComponent);
  // A bool counts as an enumeration, with the texts False and True.
  EXPECT_EQ(PropertyKindOf(*sample_, "checked"), PropertyKind::kEnumeration);
  EXPECT_EQ(PropertyKindOf(*sample_, "Anchor"), PropertyKind::kSet);
  EXPECT_EQ(PropertyKindOf(*sample_, "Nothing"), PropertyKind::kNone);
  EXPECT_EQ(PropertyName(*sample_, "CHECKED"), "Checked");
  std::string text;
  // Lists and nested objects have no single text form; they go through GetPropertyStrings and
  // WithPropertyObject.
  EXPECT_FALSE(GetPropertyText(*sample_, "Lines", text));
  EXPECT_FALSE(GetPropertyText(*sample_, "Margin", text));
}

TEST_F(PropertyBridgeTest, StringListsAndObjects) {
  EXPECT_TRUE(SetPropertyStrings(*sample_, "lines", {"one", "", "three"}));
  std::vector<std::string> lines;
  EXPECT_TRUE(GetPropertyStrings(*sample_, "Lines", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_FALSE(SetPropertyStrings(*sample_, "Text", {"x"}));

  // Shows that the callback ran; without it, the checks inside could be skipped unnoticed.
  bool visited = false;
  EXPECT_TRUE(WithPropertyObject(*sample_, "margin", [&](QObject& margin) {
    visited = true;
    // The objectName that every QObject inherits must not appear in the list.
    EXPECT_EQ(PublishedPropertyNames(margin), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_TRUE(SetPropertyText(margin, "left", "9"));
  }));
  EXPECT_TRUE(visited);
  EXPECT_EQ(sample_->margin->left, 9);
  EXPECT_FALSE(WithPropertyObject(*sample_, "Text", [](QObject&) {}));
}

TEST_F(PropertyBridgeTest, QtControlsAnswerToTheDesignNames) {
  QWidget window;
  auto* check = new QCheckBox(&window);
  auto* edit = new QLineEdit(&window);
  EXPECT_TRUE(SetPropertyText(*check, "Checked", "True"));
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(SetPropertyText(*edit, "Text", "C:\\Temp"));
  EXPECT_EQ(edit->text(), "C:\\Temp");
  std::string text;
  EXPECT_TRUE(GetPropertyText(*check, "checked", text));
  EXPECT_EQ(text, "True");

  // Position and size by the design's names, though Qt's own are read-only.
  auto* panel = new QWidget(&window);
  panel->setGeometry(5, 6, 70, 80);
  EXPECT_EQ(PropertyKindOf(*panel, "Width"), PropertyKind::kInteger);
  EXPECT_TRUE(GetPropertyText(*panel, "width", text));
  EXPECT_EQ(text, "70");
  EXPECT_TRUE(SetPropertyText(*panel, "Width", "150"));
  EXPECT_TRUE(SetPropertyText(*panel, "Height", "40"));
  EXPECT_TRUE(SetPropertyText(*panel, "Left", "-3"));
  EXPECT_TRUE(SetPropertyText(*panel, "TOP", "9"));
  // Each write changes one of the four numbers and keeps the others, so (5, 6, 70, 80) has become
  // (-3, 9, 150, 40).
  EXPECT_EQ(panel->geometry(), QRect(-3, 9, 150, 40));
  EXPECT_FALSE(SetPropertyText(*panel, "Width", "wide"));
  // This text and the two after it are valid integers; they are refused for their range, not their
  // spelling.
  EXPECT_FALSE(SetPropertyText(*panel, "Height", "-20"));
  EXPECT_FALSE(SetPropertyText(*panel, "Width", "2000000000"));
  EXPECT_FALSE(SetPropertyText(*panel, "Left", "-99999"));
  EXPECT_EQ(panel->geometry(), QRect(-3, 9, 150, 40));
  EXPECT_EQ(panel->size(), QSize(150, 40));
  EXPECT_EQ(PropertyKindOf(*sample_, "Width"), PropertyKind::kNone);  // not a widget
}

TEST_F(PropertyBridgeTest, FontAdaptorShowsAQFontAsTheLibraryFont) {
  QLabel label;
  QFont font("Courier New");
  font.setPointSize(10);
  font.setBold(true);
  label.setFont(font);
  ASSERT_EQ(PropertyKindOf(label, "Font"), PropertyKind::kObject);
  std::map<std::string, std::string> seen;
  EXPECT_TRUE(WithPropertyObject(label, "Font", [&](QObject& adaptor) {
    for (const std::string& name : PublishedPropertyNames(adaptor)) {
      std::string text;
      EXPECT_TRUE(GetPropertyText(adaptor, name, text)) << name;
      seen[name] = text;
    }
  }));
  // Seven names must be readable; five of them are compared by value below.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen["Name"], "Courier New");
  EXPECT_EQ(seen["Size"], "10");
  EXPECT_EQ(seen["Height"], "-13");  // 10 points at 96 dpi
  EXPECT_EQ(seen["Style"], "[fsBold]");
  EXPECT_EQ(seen["Charset"], "1");

  EXPECT_TRUE(WithPropertyObject(label, "font", [&](QObject& adaptor) {
    EXPECT_TRUE(SetPropertyText(adaptor, "Name", "MS Sans Serif"));
    EXPECT_TRUE(SetPropertyText(adaptor, "Size", "12"));
    // A set is written whole, so fsBold, which is not in the list, is switched off.
    EXPECT_TRUE(SetPropertyText(adaptor, "Style", "[fsItalic,fsUnderline]"));
    EXPECT_TRUE(SetPropertyText(adaptor, "Color", IntToStr(clHighlight).c_str()));
  }));
  EXPECT_EQ(label.font().family(), "MS Sans Serif");
  EXPECT_EQ(label.font().pointSize(), 12);
  EXPECT_FALSE(label.font().bold());
  EXPECT_TRUE(label.font().italic());
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.palette().color(label.foregroundRole()), QColor(10, 36, 106));
  WithPropertyObject(label, "Font", [&](QObject& adaptor) {
    std::string text;
    GetPropertyText(adaptor, "Color", text);
    EXPECT_EQ(text, IntToStr(clHighlight));  // the system colour, not its RGB
  });
  // Sizes no font has leave the font as it is.
  WithPropertyObject(label, "Font", [&](QObject& adaptor) {
    // The results are ignored, as what counts is that the 12 points set earlier survive. Among the
    // heights, -2147483648 has no positive counterpart in an int, so simply negating it would
    // overflow.
    for (const char* size : {"0", "-3", "1639", "2147483647"}) SetPropertyText(adaptor, "Size", size);
    for (const char* height : {"-2147483648", "2147483647", "-99999", "0"}) {
      SetPropertyText(adaptor, "Height", height);
    }
  });
  EXPECT_EQ(label.font().pointSize(), 12);
  // The design name draws with the DejaVu family that stands in for it.
  EXPECT_TRUE(QFontInfo(label.font()).family().startsWith("DejaVu"));
}

}  // namespace
}  // namespace quarno

#include "property_bridge_test.moc"
