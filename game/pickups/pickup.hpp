#pragma once
// Weapons lying on the ground: the rules for dropping, pruning, taking and
// draining them (the pickup component is in
// game/pickups/records/dropped_weapons.hpp).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/pickups/records/dropped_weapons.hpp"
#include "game/weapons/stats.hpp"

namespace pickups {

inline constexpr float kDropLifetime = 60.0f;
inline constexpr float kNoDropsAfterStart = 15.0f;
inline constexpr std::size_t kPickupsKept = 15;
inline constexpr float kSwapReach = 3.2512f;  // 128 in from the eye
inline constexpr float kOwnDropGrace = 1.0f;

// "m16_mp 30+90": the record's name, a blank, the clip, "+", the reserve.
std::string ground_weapon_label(const pickups::Pickup& pickup);
template <class Range>
std::vector<std::string> ground_weapon_labels(const Range& pickups) {
  std::vector<std::string> out;
  for (const pickups::Pickup& p : pickups) out.push_back(ground_weapon_label(p));
  return out;
}

// The weapon name of a spec: the text before its first colon.
std::string_view spec_weapon_name(std::string_view spec);

// Half-length of a pickup's box by weapon class: pistols 6 in, sub-machine
// guns 12 in, everything else 18 in (metres).
float pickup_box_half_length(std::int32_t weapon_class);

// The pickups to despawn before one more is dropped: with 16 or more, the
// farthest from every pawn until 15 are left. `positions` are the pickups',
// `pawns` the pawns'; returns indices into `positions`.
std::vector<std::size_t> prune_dropped_weapons(std::span<const glm::vec3> positions, std::span<const glm::vec3> pawns);

// The swap score of a pickup seen from `eye` looking along `view` (unit):
// inches away plus 128 per unit of (1 - cosine); none when out of reach or
// at the eye. Lower is better.
std::optional<float> pickup_score(glm::vec3 eye, glm::vec3 view, glm::vec3 pickup);

// Whether a pawn at `pawn` stands over a pickup at `pickup` for draining:
// within 36 in on each horizontal axis, the pickup from 18 in above to 88 in
// below the pawn's feet.
bool over_pickup(glm::vec3 pawn, glm::vec3 pickup);
// Cartridges a reserve of `reserve` (of at most `max_ammo`) takes from a
// pickup holding `clip` + `reserve`.
std::uint32_t scavenge_take(std::uint32_t max_ammo, std::uint32_t reserve, std::uint32_t clip_left,
                            std::uint32_t reserve_left);

// The velocity of a dropped weapon: the pawn's own plus a short toss along
// its facing and three draws `r` in [-1, 1) (m/s).
glm::vec3 drop_velocity(glm::vec3 pawn_velocity, float yaw, float r1, float r2, float r3);

}  // namespace pickups
