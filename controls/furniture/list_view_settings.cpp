/*
 * Turns column widths and column order into comma-separated text and back. JoinNumbers writes the
 * text; ReadStoredWidths and ReadStoredOrder split it with Parts and check each number. They
 * differ in how they take bad input: widths are accepted one by one, while an order is taken whole
 * or not at all.
 */
#include "controls/furniture/list_view_settings.hpp"

#include <numeric>

#include "platform/base/strings.hpp"

namespace quarno {
namespace {

// Wider than any screen: such a "width" is damage, not a setting.
constexpr int kMaxStoredWidth = 32767;

// Keeps empty parts, so positions still match columns: "100,,50" gives three parts and "100,"
// gives two. An empty text gives one empty part.
std::vector<std::string> Parts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(numbers[i]);
  }
  return out;
}

std::vector<int> ReadStoredWidths(const std::string& text, std::vector<int> current) {
  if (text.empty()) return current;
  const std::vector<std::string> parts = Parts(text);
  for (std::size_t i = 0; i < parts.size() && i < current.size(); ++i) {
    int width = 0;
    // "120,x,-5" read over {100, 50, 80} gives {120, 50, 80}: only the first part is a usable
    // width. Parts beyond the last column are ignored.
    if (TryStrToInt(parts[i], width) && width >= 0 && width <= kMaxStoredWidth) current[i] = width;
  }
  return current;
}

std::optional<std::vector<int>> ReadStoredOrder(const std::string& text, int count) {
  if (count <= 0) return std::nullopt;
  std::vector<int> order(static_cast<std::size_t>(count));
  // Starting from the identity lets a short text name only the first places: "1,0" for three
  // columns gives {1, 0, 2}.
  std::iota(order.begin(), order.end(), 0);
  if (!text.empty()) {
    const std::vector<std::string> parts = Parts(text);
    for (std::size_t i = 0; i < parts.size() && i < order.size(); ++i) {
      if (!TryStrToInt(parts[i], order[i])) return std::nullopt;
    }
  }
  // Catches duplicates, including those a short text causes: "2" for three columns gives {2, 1, 2}
  // and is refused. With no duplicate and all values in range, the result must be a permutation.
  std::vector<bool> seen(order.size(), false);
  for (int column : order) {
    if (column < 0 || column >= count || seen[static_cast<std::size_t>(column)]) return std::nullopt;
    seen[static_cast<std::size_t>(column)] = true;
  }
  return order;
}

}  // namespace quarno
