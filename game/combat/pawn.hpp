#pragma once
// Pawns: every body of a match that moves, holds a weapon, is shot and dies.
// One entity with the pawn bundle and five hit-location children, made by
// spawn_pawn (a network guest's puppets, made from the host's word, take
// the hit locations alone: spawn_hitboxes); hitbox_pose places the hit
// locations for a stance and lean.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/hitbox.hpp"
#include "game/match/records/team.hpp"

namespace eng {
class Commands;
}

namespace combat {

using Team = match::Team;

struct Pawn {
  std::string name;  // also the entity's engine name
  std::uint32_t kills = 0;
  std::uint32_t deaths = 0;
  std::uint32_t spare = 0;  // 0 at spawn; combat neither reads nor writes it
  std::uint32_t id = 0;     // process-wide serial, from 1
  Team team = Team::Allies;
  friend bool operator==(const Pawn&, const Pawn&) = default;
};

struct Health {
  float hp = 100.0f;
  float last_hit = -100.0f;  // match time of the last damage taken
  friend bool operator==(const Health&, const Health&) = default;
};

inline constexpr float kInch = 0.0254f;

// Event (world.trigger): a pawn begins a life, just after spawn_pawn's
// commands are applied or the moment the respawn stands it up again. What a
// life starts with beyond combat's own bundle comes from the features that
// watch it: the weapons hand the pawn its fresh weapon state.
struct LifeStarted {
  eng::Entity pawn;
};

// Same side: equal ids in free-for-all (mode 1), equal teams in every other mode.
bool same_side(const Pawn& a, const Pawn& b, std::uint8_t mode);

// Where a pawn enters: metres, y up, yaw in radians.
using SpawnPlace = std::array<float, 4>;

// Queues the pawn bundle and its five hit locations, then LifeStarted, and
// returns the pawn. The serial number is taken now, not when the commands
// are applied.
eng::Entity spawn_pawn(eng::Commands& commands, std::string_view name, Team team, SpawnPlace place);

// Queues the five hit-location children of the pawn `pawn`, as spawn_pawn
// gives them.
void spawn_hitboxes(eng::Commands& commands, eng::Entity pawn);

// The serial number the next spawn_pawn will hand out (for tests).
std::uint32_t peek_next_pawn_id();

// A hit location's transform relative to its pawn. Stance 0 standing,
// 1 crouching, anything else prone; lean -1..1.
eng::Transform hitbox_pose(HitLocation location, std::uint8_t stance, float lean);

}  // namespace combat
