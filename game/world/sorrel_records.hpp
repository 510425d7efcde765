#pragma once
// Process-wide values a Sorrel map load publishes: the light-grid tweaks of
// its level script, its glass panes and their centres. Each has its own
// lock; a Harnak map load leaves them as they are (readers check
// current_map_is_sorrel).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "drelk/zone/zone.hpp"

namespace world {

struct LightGridTweaks {
  bool enabled = false;
  float intensity = 1.0f;
  float contrast = 0.0f;
};
base::Guarded<LightGridTweaks>& light_grid_tweaks();

// A glass pane of a Sorrel map: its outline in Harnak inches and axes, the
// level-zone material, one texture coordinate per outline point, the plane's
// normal (Harnak axes) and its thickness in inches.
struct GlassPane {
  std::vector<std::array<float, 3>> outline;
  std::optional<std::uint32_t> material;
  std::vector<std::array<float, 2>> texture_coordinates;
  std::array<float, 3> normal{};
  float thickness = 0.0f;
};
base::Guarded<std::vector<GlassPane>>& sorrel_glass_panes();
base::Guarded<std::vector<std::array<float, 3>>>& sorrel_glass_centres();

// The mean of each pane's points; (0, 0, 0) for a pane without points.
std::vector<std::array<float, 3>> glass_pane_centres(const std::vector<GlassPane>& panes);

// A copy of a raw file under the name the "sorrel_" map key leads to: the
// first "/" + key in its name becomes "/sorrel_" + key. None for other assets.
std::optional<drelk::ZoneAsset> sorrel_rawfile_alias(std::string_view key, const drelk::ZoneAsset& asset);

}  // namespace world
