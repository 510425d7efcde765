/*
 * Turns the marked lines of a layout text into names with positions in inches, and tests a model
 * against that list. The layout is read when the list is made, so the tests themselves read no
 * file.
 */
#include "game/world/layout_removal.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "game/state/current_map.hpp"
#include "game/layout/layout_text.hpp"

namespace world {

namespace {

constexpr std::string_view kHidePrefix = "@hide:";

}  // namespace

std::vector<LayoutRemoval> layout_removals(std::string_view layout_text) {
  std::vector<LayoutRemoval> out;
  for (const auto& line : layout::layout_parse_text(layout_text)) {
    if (!line.name.starts_with(kHidePrefix)) continue;
    // Undoes the parser's change of axes and units: the text 100 200 300 parses to (2.54, 7.62,
    // -5.08) and comes back as (100, 200, 300).
    out.push_back({line.name.substr(kHidePrefix.size()),
                   {line.position.x / 0.0254f, line.position.z / -0.0254f, line.position.y / 0.0254f}});
  }
  return out;
}

LayoutRemovals map_layout_removals(const layout::SyncedLayout* synced, bool campaign_running) {
  LayoutRemovals out;
  const std::string key = layout::map_name_normalize(state::current_map_name(), campaign_running);
  if (auto text = layout::read_map_layout(synced, key)) out.list = layout_removals(*text);
  return out;
}

bool layout_removes_model(const LayoutRemovals& removals, std::string_view model_name,
                          const std::array<float, 3>& origin) {
  for (const LayoutRemoval& removal : removals.list) {
    if (removal.name != model_name) continue;
    const double dx = double(removal.position[0]) - origin[0], dy = double(removal.position[1]) - origin[1],
                 dz = double(removal.position[2]) - origin[2];
    // A model too far from this entry is still tried against the next, as one name may be listed
    // at several positions.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 2.0) return true;
  }
  return false;
}

}  // namespace world
