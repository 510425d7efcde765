#pragma once
// First-person arms that match the local player's character: Harnak's
// view hands by the key's kind, Grenmark's view arms by faction and
// variant, each with the zone that holds them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/wardrobe/catalogue.hpp"

namespace wardrobe {

enum class ArmsSource : std::uint8_t {
  ReadHarnak = 0,    // a Harnak zone must be read for them
  ReadGrenmark = 1,  // a Grenmark zone must be read
  Present = 2,       // in the character's own zone set, or the map's zones
};

struct ArmsChoice {
  std::vector<std::string> candidates;  // model names, most wanted first
  ZoneSet zone_set;
  ArmsSource source = ArmsSource::Present;
  friend bool operator==(const ArmsChoice&, const ArmsChoice&) = default;
};

// "viewmodel_<faction>_<variant>_arms" for the preferred variant, then the
// five variants in order ("standard", "flak", "armor", "camo", "utility")
// without the preferred one.
std::vector<std::string> arms_candidates(std::string_view faction, std::string_view preferred);

ArmsChoice choose_arms(const CharacterDef& row, std::string_view map_key);

// Whether a read is needed for the arms (sources 0 and 1).
inline bool arms_need_read(const ArmsChoice& arms) { return arms.source != ArmsSource::Present; }

}  // namespace wardrobe
