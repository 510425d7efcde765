/*
 * Reads and writes the match's rules through the world, where each resource may be absent: a
 * reader then answers with a fixed default, and a setter makes the resource first.
 */
#include "game/combat/match_rules.hpp"

#include "engine/core/world.hpp"

namespace combat {
bool respawn_held(const eng::World& world, std::uint8_t team) {
  const auto* holds = world.try_resource<RespawnHolds>();
  // The range check comes before the index, as the array has two places.
  return holds && team < 2 && holds->held[team];
}
void set_respawn_held(eng::World& world, std::uint8_t team, bool held) {
  if (team >= 2) return;
  // Mutable access is taken only when the value differs, so repeating a setting does not touch the
  // resource.
  if (world.init_resource<RespawnHolds>().held[team] != held) world.resource_mut<RespawnHolds>().held[team] = held;
}

std::uint8_t match_mode(const eng::World& world) {
  const auto* rules = world.try_resource<MatchRules>();
  return rules ? rules->mode : 0;
}
bool match_hardcore(const eng::World& world) {
  const auto* rules = world.try_resource<MatchRules>();
  return rules && rules->hardcore;
}
std::uint8_t sd_attacking_side(const eng::World& world) {
  const auto* side = world.try_resource<SdAttackingSide>();
  return side ? side->side : 0;
}
void set_sd_attacking_side(eng::World& world, std::uint8_t side) {
  if (world.init_resource<SdAttackingSide>().side != side) world.resource_mut<SdAttackingSide>().side = side;
}
std::optional<float> match_start_time(const eng::World& world) {
  const auto* start = world.try_resource<MatchStart>();
  // A match started at time 0 is thus distinct from no match.
  return start ? std::optional<float>(start->time) : std::nullopt;
}
// Being there is the whole message; the resource has no fields.
bool match_decided(const eng::World& world) { return world.has_resource<MatchDecided>(); }
bool map_editor_open(const eng::World& world) {
  const auto* editor = world.try_resource<MapEditorOpen>();
  return editor && editor->open;
}
float max_health(const eng::World& world) { return max_health_for(match_hardcore(world)); }

}  // namespace combat
