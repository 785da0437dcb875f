// The main window's layout rules, kept apart from the widgets so they can be
// checked with plain numbers.
#pragma once

namespace quarno {

// The width of every tool control for a tool bar of the given width: an eighth
// of the bar less its tab, never below 64.
int ToolControlWidth(int tool_bar_width);

// A pane keeps its recorded share of the back panel: new = back x part / recorded back.
int KeepPaneRatio(int new_back, int recorded_part, int recorded_back);

}  // namespace quarno
