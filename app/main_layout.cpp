/*
 * Sizes tool controls and panes with integer arithmetic that drops fractions.
 */
#include "app/main_layout.hpp"

#include <algorithm>

namespace quarno {

int ToolControlWidth(int tool_bar_width) { return std::max((tool_bar_width - 17) / 8, 64); }

int KeepPaneRatio(int new_back, int recorded_part, int recorded_back) {
  if (recorded_back <= 0) return recorded_part;
  // Multiplying as long long avoids int overflow; 1000 * 200 / 800 gives 250.
  return static_cast<int>(static_cast<long long>(new_back) * recorded_part / recorded_back);
}

}  // namespace quarno
