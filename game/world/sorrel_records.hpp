#pragma once
// Where the current map came from, and what a Sorrel map's load reads
// beside its zone: the light-grid tweaks of its level script, its glass
// panes and their centres.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"

namespace world {

struct LightGridTweaks {
  bool enabled = false;
  float intensity = 1.0f;
  float contrast = 0.0f;
};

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

// The mean of each pane's points; (0, 0, 0) for a pane without points.
std::vector<std::array<float, 3>> glass_pane_centres(const std::vector<GlassPane>& panes);

// Resource: the current map's source, inserted afresh by every map load with
// the map's other resources at its end. The load hands its own value to its
// stages and its model-lighting request; the systems after the load (the
// glass panes, the props) read this one. A Harnak map has `sorrel` false and nothing else.
struct CurrentMapSource {
  bool sorrel = false;
  LightGridTweaks light_grid;
  std::vector<GlassPane> glass_panes;
  std::vector<std::array<float, 3>> glass_centres;  // one per pane
};

// A copy of a raw file under the name the "sorrel_" map key leads to: the
// first "/" + key in its name becomes "/sorrel_" + key. None for other assets.
std::optional<drelk::ZoneAsset> sorrel_rawfile_alias(std::string_view key, const drelk::ZoneAsset& asset);

}  // namespace world
