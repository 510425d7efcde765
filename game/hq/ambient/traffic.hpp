#pragma once
// The hub's road traffic: the training level's road vehicles, sent down
// their roads by spawn group every few seconds, at most six at a time.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "game/hq/ambient/vehicles.hpp"

namespace hq::ambient {

struct RoadVehicle {
  std::string model, road;
  std::uint32_t group = 0;
};

struct Traffic {
  std::vector<RoadVehicle> vehicles;
  std::map<std::string, std::vector<PathNode>, std::less<>> roads;
  float next_spawn = 0;
};

// Marks every traffic vehicle.
struct OnRoad {};

// A spawn group: an optional "+" then digits, below 2^32, blanks around it trimmed.
std::optional<std::uint32_t> parse_spawn_group(std::string_view text);
bool road_table_has(const Traffic& traffic, std::string_view road);
// The road vehicles of the map (every script_vehicle but the helicopter)
// and the roads of at least two nodes they start on.
Traffic road_table(std::span<const drelk::MapEntity> entities, float now);
// How many vehicles a wave may add beside `on_road` already driving.
std::uint32_t traffic_free_slots(std::size_t on_road);
// A traffic vehicle on a copy of the road: its nodes' speeds cleared, the
// cruise speed from u in [0, 1) (30 to 50 miles an hour).
Vehicle traffic_vehicle(const std::vector<PathNode>& road, float now, float u);

}  // namespace hq::ambient
