#include "game/world/layout_removal.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/guarded.hpp"
#include "game/state/current_map.hpp"
#include "game/layout_text/layout_text.hpp"

namespace world {

namespace {

constexpr std::string_view kHidePrefix = "@hide:";

// The list and what it was built for: the current map's change count and
// the layout override's change count (a host's layout for the same map
// arrives without a change of map).
struct Cache {
  std::uint32_t map_changes = 0;
  std::uint32_t override_changes = 0;
  std::vector<LayoutRemoval> removals;
};

base::SharedGuarded<Cache>& cache() {
  static base::SharedGuarded<Cache> c;
  return c;
}

}  // namespace

std::vector<LayoutRemoval> layout_removals(std::string_view layout_text) {
  std::vector<LayoutRemoval> out;
  for (const auto& line : map_editor::layout::layout_parse_text(layout_text)) {
    if (!line.name.starts_with(kHidePrefix)) continue;
    out.push_back({line.name.substr(kHidePrefix.size()),
                   {line.position.x / 0.0254f, line.position.z / -0.0254f, line.position.y / 0.0254f}});
  }
  return out;
}

bool layout_removes_model(std::string_view model_name, const std::array<float, 3>& origin) {
  const std::uint32_t map_changes = state::current_map_changes();
  const std::uint32_t override_changes = map_editor::layout::layout_override_changes();
  bool fresh = false;
  {
    auto r = cache().read();
    fresh = !r.poisoned() && r->map_changes == map_changes && r->override_changes == override_changes;
  }
  if (!fresh) {
    // Read and parse outside the lock; a concurrent rebuild stores the same.
    std::vector<LayoutRemoval> removals;
    const std::string key = map_editor::layout::map_name_normalize(state::current_map_name());
    if (auto text = map_editor::layout::read_map_layout(key)) removals = layout_removals(*text);
    auto w = cache().write();
    if (!w.poisoned()) *w = Cache{map_changes, override_changes, std::move(removals)};
  }
  auto r = cache().read();
  if (r.poisoned()) return false;
  for (const LayoutRemoval& removal : r->removals) {
    if (removal.name != model_name) continue;
    const double dx = double(removal.position[0]) - origin[0], dy = double(removal.position[1]) - origin[1],
                 dz = double(removal.position[2]) - origin[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 2.0) return true;
  }
  return false;
}

}  // namespace world
