// A window's collapsed splitter and tool bar written through form storage and
// read back into new controls: both come back collapsed and expand to the
// sizes they had.
#include <gtest/gtest.h>

#include "controls/furniture/splitter.hpp"
#include "controls/furniture/tool_bar.hpp"
#include "controls/storage/props_storage.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/controls/storage/settings_fixture.hpp"

namespace quarno {
namespace {

// A window with a bar on top, a pane on the left, a splitter and a client.
struct Window {
  Window() {
    widget.resize(500, 300);
    layout = new TAlignLayout(&widget);
    bar = new TfxToolBar(&widget);
    bar->SetEdgeBorders(0);
    bar->SetBarHeight(26);
    pane = new QWidget(&widget);
    pane->resize(150, 10);
    splitter = new TfxSplitter(&widget);
    splitter->SetMinSize(1);
    layout->AddWidget(bar, alTop);
    layout->AddWidget(pane, alLeft);
    layout->AddWidget(splitter, alLeft);
    layout->AddWidget(new QWidget(&widget), alClient);
    layout->Realign();
  }
  QWidget widget;
  TAlignLayout* layout;
  TfxToolBar* bar;
  QWidget* pane;
  TfxSplitter* splitter;
};

// The properties a window's form storage lists, in its order.
const std::pair<const char*, const char*> kStored[] = {
    {"Splitter", "Maximized"}, {"Splitter", "RestorePos"}, {"Bar", "Height"}, {"Bar", "Maximized"}};

QObject& Control(Window& w, const std::string& name) {
  return name == "Splitter" ? static_cast<QObject&>(*w.splitter) : static_cast<QObject&>(*w.bar);
}

TEST(StoredState, CollapsedPanesComeBackCollapsedAndExpandToTheirSizes) {
  testing::AppGuard app;
  ScopedGuiServices services;
  testing::SettingsFolder settings;
  {
    Window before;
    before.splitter->SetMaximized(true);
    before.bar->SetMaximized(false);
    ASSERT_EQ(before.pane->width(), 1);
    TRegIniFile reg("\\Software\\Quarno\\Main");
    TPropsStorage storage(reg, "Form");
    for (const auto& [component, property] : kStored) {
      ASSERT_TRUE(storage.StoreProperty(Control(before, component), property,
                                        std::string(component) + "_" + property));
    }
    EXPECT_EQ(reg.ReadString("Form", "Bar_Height", ""), "26") << "the expanded height";
    EXPECT_EQ(reg.ReadString("Form", "Splitter_RestorePos", ""), "150");
  }
  Window after;
  TRegIniFile reg("\\Software\\Quarno\\Main");
  TPropsStorage storage(reg, "Form");
  for (const auto& [component, property] : kStored) {
    storage.LoadProperty(Control(after, component), property, std::string(component) + "_" + property);
  }
  EXPECT_TRUE(after.splitter->Maximized());
  EXPECT_EQ(after.pane->width(), 1);
  EXPECT_FALSE(after.bar->Maximized());
  EXPECT_EQ(after.bar->height(), 10);
  after.splitter->SetMaximized(false);
  after.bar->SetMaximized(true);
  EXPECT_EQ(after.pane->width(), 150);
  EXPECT_EQ(after.bar->height(), 26);
}

}  // namespace
}  // namespace quarno
