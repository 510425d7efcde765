/*
 * Gathers the map's script vehicles and the roads they follow into one table, then supplies the
 * free slot count and freshly set up vehicles for spawning from it. Vehicles refer to roads by
 * target name, so several can share one road.
 */
#include "game/hq/ambient/traffic.hpp"

#include <limits>

#include "base/ascii.hpp"

namespace hq::ambient {

// Accepts "+12" as 12; "-1", "1a" and blank text give none.
std::optional<std::uint32_t> parse_spawn_group(std::string_view text) {
  text = ::base::trim_ascii(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit value can't overflow on long input.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool road_table_has(const Traffic& traffic, std::string_view road) { return traffic.roads.find(road) != traffic.roads.end(); }

Traffic road_table(std::span<const drelk::MapEntity> entities, float now) {
  Traffic traffic;
  for (const auto& e : entities) {
    if (drelk::ent_classname(e) != "script_vehicle" || drelk::ent_get(e, "vehicletype") == "blackhawk") continue;
    const auto model = drelk::ent_get(e, "model");
    const auto target = drelk::ent_get(e, "target");
    const auto group_text = drelk::ent_get(e, "script_vehiclespawngroup");
    const auto group = group_text ? parse_spawn_group(*group_text) : std::nullopt;
    if (!model || !target || !group || !drelk::ent_origin(e)) continue;
    if (!road_table_has(traffic, *target)) {
      auto road = build_vehicle_path(entities, *target);
      if (road.size() >= 2) traffic.roads.emplace(*target, std::move(road));
    }
    // Listed even when its road had fewer than two nodes, so check road_table_has before using the
    // road.
    traffic.vehicles.push_back({*model, *target, *group});
  }
  traffic.next_spawn = now + 1;
  return traffic;
}

// The comparison keeps the unsigned subtraction from wrapping when more than 6 are on the road.
std::uint32_t traffic_free_slots(std::size_t on_road) { return on_road <= 6 ? static_cast<std::uint32_t>(6 - on_road) : 0; }

Vehicle traffic_vehicle(const std::vector<PathNode>& road, float now, float u) {
  Vehicle v;
  v.nodes = road;
  for (PathNode& node : v.nodes) {
    // Changes the vehicle's own copy; the shared road keeps its speeds.
    node.has_speed = 0;
    node.speed = 0;
  }
  // With u at 0.5 this is 40 * 17.6 * 0.0254, about 17.9 m/s.
  v.speed = v.target_speed = (30.0f + 20.0f * u) * 17.6f * 0.0254f;
  v.hold_until = now;
  if (v.nodes.size() >= 2) v.yaw = heading(v.nodes[0].position, v.nodes[1].position);
  return v;
}

}  // namespace hq::ambient
