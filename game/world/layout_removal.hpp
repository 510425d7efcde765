#pragma once
// Whether the current map's layout removes a stock model: a layout line
// "@hide:<name> x y z ..." removes the map's own model of exactly that name
// whose origin lies less than 2 inches from the line's position. The map
// load reads the list once per load (the host's layout when a guest plays
// it) and hands it to its stages and, as a resource, to the systems after it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/layout/layout_text.hpp"

namespace world {

struct LayoutRemoval {
  std::string name;
  std::array<float, 3> position{};  // inches, outside-game axes
};

// The "@hide:" entries of a layout text, in line order.
std::vector<LayoutRemoval> layout_removals(std::string_view layout_text);

// The current map's removals, as the map load read them: a resource.
struct LayoutRemovals {
  std::vector<LayoutRemoval> list;
};
// The current map's layout's removals, read now (no `synced`: no override),
// from the layout a campaign mission has when `campaign_running`.
LayoutRemovals map_layout_removals(const layout::SyncedLayout* synced, bool campaign_running);

// True when `removals` removes a model of exactly this name (case-sensitive)
// at this origin (inches, outside-game axes).
bool layout_removes_model(const LayoutRemovals& removals, std::string_view model_name,
                          const std::array<float, 3>& origin);

}  // namespace world
