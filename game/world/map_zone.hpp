#pragma once
// Where a map key's zone comes from and reading it: Harnak's own fastfile
// for base-game and user maps, the Sorrel install for Sorrel maps.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/world/sorrel_records.hpp"

namespace world {

using LoadClock = std::chrono::steady_clock;

// The Sorrel key of a map ("sorrel_" + key, or a key only Sorrel has), or none.
std::optional<std::string> lookup_sorrel_map(std::string_view key);
// The same against given install folders (tests); none for an absent one.
std::optional<std::string> lookup_sorrel_map_in(std::string_view key,
                                                const std::optional<std::filesystem::path>& harnak,
                                                const std::optional<std::filesystem::path>& sorrel);

// The converted Sorrel zone (game/world/map_zone_sorrel.cpp): its raw
// files also under the "sorrel_" key's names; with it, the map's source
// (`sorrel` set, the light-grid tweaks, glass panes and pane centres).
// No Sorrel install gives "no Sorrel install (set SORREL_PATH)".
struct SorrelMapZone {
  drelk::Zone zone;
  CurrentMapSource source;
};
base::Result<SorrelMapZone> load_sorrel_map_zone(std::string_view key);

// Harnak's zone of that name: read, inflated and parsed, then the line
// "parsed {}: {} assets, {} unresolved refs ({})" with the time since t0.
// Errors carry the load's fixed texts "loading {}: {}" and "parsing {}: {}".
base::Result<drelk::Zone> load_map_zone(const std::filesystem::path& install, LoadClock::time_point t0,
                                        std::string_view name);

// The time since t0 in the load lines' duration form ("2.41s", "640.5ms").
std::string elapsed_text(LoadClock::time_point t0);

}  // namespace world
