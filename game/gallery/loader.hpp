#pragma once
// The gallery's loader-thread side: which game it shows, the zones it
// visits, and one zone's load into the characters it holds.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/gallery/discovery.hpp"

namespace gallery {

enum class Game : bool { Harnak, Grenmark };

// Grenmark for exactly "peskar" or "grenmark"; Harnak for any other value or none.
Game gallery_game_from(std::optional<std::string_view> value);

// The Harnak zones the gallery visits: the default map and two more
// multiplayer maps, then the single-player levels, in order.
std::span<const std::string_view> harnak_gallery_zones();

// The game's built-in zones in their order, kept to those named exactly by
// one piece of the comma-separated `filter` (no trimming) when there is one.
std::vector<std::string> gallery_zone_list(Game game, std::optional<std::string_view> filter);

struct ZoneOutcome {
  drelk::Zone zone;  // Grenmark: converted to the base game's records
  std::vector<Character> characters;
  std::vector<drelk::Zone> extra_zones;  // Grenmark: loaded and converted, in name order
};

// One zone read from the installed game with every asset, and its
// characters; the install, fastfile and zone readers' errors come back as they are.
base::Result<ZoneOutcome> gallery_load_zone(Game game, std::string_view zone_name);

}  // namespace gallery
