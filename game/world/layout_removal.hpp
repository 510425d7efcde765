#pragma once
// Whether the current map's layout removes a stock model: a layout line
// "@hide:<name> x y z ..." removes the map's own model of exactly that name
// whose origin lies less than 2 inches from the line's position. The removal
// list is read once per map (and again when the host's layout arrives) and
// cached process-wide; any thread may ask.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace world {

struct LayoutRemoval {
  std::string name;
  std::array<float, 3> position{};  // inches, outside-game axes
};

// The "@hide:" entries of a layout text, in line order.
std::vector<LayoutRemoval> layout_removals(std::string_view layout_text);

// True when the current map's layout removes a model of exactly this name
// (case-sensitive) at this origin (inches, outside-game axes).
bool layout_removes_model(std::string_view model_name, const std::array<float, 3>& origin);

}  // namespace world
