#pragma once
// One-off match events the host sends in game messages: the end of a round,
// the match winner's name, the damage a guest's pawn took (summed, at most
// ten messages a second) and a placed charge going off; and what a guest does
// with them. Awards and kill streaks travel in the same messages; the game
// has neither yet, so the host sends none and a guest drops them.
#include <cstdint>
#include <map>

#include "engine/core/world.hpp"
#include "game/netplay/message.hpp"

namespace netplay {

// What the host has summed for one guest since its last damage message.
struct DamageAccumulator {
  float amount = 0.0f;
  std::int16_t attacker = -1;
  std::uint8_t location = 0;
  float next_send = 0.0f;
};

// The damage-feedback step on its own: adds the frame's hits to each
// victim's sum, then sends what is due (returned as player number and
// message).
struct DamageHit {
  std::int16_t player = -1;  // the victim's player number
  float amount = 0.0f;
  std::int16_t attacker = -1;
  std::uint8_t location = 0;
};
std::vector<std::pair<std::int16_t, msg::Damaged>> damage_feedback(std::map<std::int16_t, DamageAccumulator>& sums,
                                                                   const std::vector<DamageHit>& hits, float now);

// Host system.
void host_world_events(eng::World& world);
// Guest: one game message from the host other than chat.
void guest_apply_world_event(eng::World& world, const GameMessage& message, float now);

}  // namespace netplay
