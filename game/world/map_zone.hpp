#pragma once
// Where a map key's zone comes from and reading it: Harnak's own fastfile
// for base-game and user maps, the Sorrel install for Sorrel maps.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "tosvik/convert/convert.hpp"

namespace world {

using LoadClock = std::chrono::steady_clock;

// The Sorrel key of a map ("sorrel_" + key, or a key only Sorrel has), or none.
std::optional<std::string> lookup_sorrel_map(std::string_view key);
// The same against given install folders (tests); none for an absent one.
std::optional<std::string> lookup_sorrel_map_in(std::string_view key,
                                                const std::optional<std::filesystem::path>& harnak,
                                                const std::optional<std::filesystem::path>& sorrel);

// The converted Sorrel zone (game/world/map_zone_sorrel.cpp): its raw
// files also under the "sorrel_" key's names, and the light-grid tweaks,
// glass panes and pane centres of the map published. No Sorrel install
// gives "no Sorrel install (set SORREL_PATH)".
base::Result<drelk::Zone> load_sorrel_map_zone(std::string_view key);

// What the Sorrel map's level script asks of model lighting.
struct LightGridTweaks {
  bool enabled = false;
  float intensity = 1.0f;
  float contrast = 0.0f;
};
// The values of the last Sorrel map load, each copied under its own lock.
LightGridTweaks light_grid_tweaks();
std::vector<tosvik::GlassPiece> sorrel_glass_panes();
std::vector<std::array<float, 3>> sorrel_glass_centres();

// A raw file's copy under the prefixed key's name ("/k" becomes "/sorrel_k"), or none.
std::optional<drelk::ZoneAsset> sorrel_rawfile_alias(std::string_view key, const drelk::ZoneAsset& asset);
// Each pane's centre: the mean of its points, (0, 0, 0) for none.
std::vector<std::array<float, 3>> glass_pane_centres(const std::vector<tosvik::GlassPiece>& panes);

// Harnak's zone of that name: read, inflated and parsed, then the line
// "parsed {}: {} assets, {} unresolved refs ({})" with the time since t0.
// Errors carry the load's fixed texts "loading {}: {}" and "parsing {}: {}".
base::Result<drelk::Zone> load_map_zone(const std::filesystem::path& install, LoadClock::time_point t0,
                                        std::string_view name);

// The time since t0 in the load lines' duration form ("2.41s", "640.5ms").
std::string elapsed_text(LoadClock::time_point t0);

}  // namespace world
