/*
 * Holds the hub's station table and finds the station a position belongs to. station_in_reach
 * walks the rows to the first circle that contains the point, then passes that row and its
 * distance to nearest_station, which looks only at later rows. The answer is a row index, which
 * the HUD uses on the same table, so reordering rows changes what an index means.
 */
#include "game/hq/stations.hpp"

#include <glm/geometric.hpp>

namespace hq {
namespace {

constexpr HubStation kStations[] = {
    {"Loadouts", "edit your classes", "\"open\" \"pc_cac_popup\"", -508, -1025, 110},
    {"Combat Record", "view your Combat Record", "\"uiScript\" \"combatOpen\"", -310, -985, 95},
    {"Character", "choose your character", "\"open\" \"supply_character\"", -388, -830, 100},
    {"Quartermaster", "open Supply Drops", "\"open\" \"supply_drops\"", 66, -976, 90},
    {"Find a Game", "set up a match", "\"open\" \"private_match\"", 160, -1190, 130},
    {"Weapon Rack", "pick a class to shoot with", "\"open\" \"changeclass\"", 3198, -790, 90},
    {"Weapon Rack", "pick a class to shoot with", "\"open\" \"changeclass\"", 560, -110, 70},
};

float distance_to(const HubStation& s, glm::vec2 at) { return glm::length(at - glm::vec2(s.x, s.y)); }

}  // namespace

std::span<const HubStation> hub_stations_table() { return kStations; }

std::int32_t nearest_station(std::int32_t index, float distance, glm::vec2 at) {
  std::int32_t best = index;
  for (std::int32_t i = index + 1; i < static_cast<std::int32_t>(std::size(kStations)); ++i) {
    const float d = distance_to(kStations[i], at);
    // At (-350, -900) row 1 starts with 93.9, then row 2 wins with 79.6. A tie keeps the earlier
    // row.
    if (d <= kStations[i].radius && d < distance) best = i, distance = d;
  }
  return best;
}

std::optional<std::int32_t> station_in_reach(glm::vec2 at) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kStations)); ++i) {
    const float d = distance_to(kStations[i], at);
    if (d <= kStations[i].radius) return nearest_station(i, d, at);
  }
  return std::nullopt;
}

}  // namespace hq
