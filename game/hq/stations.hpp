#pragma once
// The hub's stations: fixed spots on the training level where the use
// input runs a menu script (class editor, combat record, characters,
// supply drops, match set-up, class menu). Positions are game inches.
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec2.hpp>

namespace hq {

struct HubStation {
  const char* name;
  const char* action;  // "Press use to {action}"
  const char* script;  // menu script run in the context of "hq_pause"
  float x, y, radius;
};
std::span<const HubStation> hub_stations_table();

// The first station in table order within its radius of `at`, then any
// later one in reach that is strictly nearer; none when none is in reach.
std::optional<std::int32_t> station_in_reach(glm::vec2 at);
// The nearest station in reach among `index` and the stations after it.
std::int32_t nearest_station(std::int32_t index, float distance, glm::vec2 at);

}  // namespace hq
