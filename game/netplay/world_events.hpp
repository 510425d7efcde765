#pragma once
// One-off match events the host sends in game messages: the end of a round,
// the match winner's name, the damage a guest's pawn took (summed, at most
// ten messages a second), a placed charge going off, the XP awards of a
// guest's pawn, a called streak's
// notice, each guest's streak count and held kinds, and every airstrike;
// and what a guest does with them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "engine/core/world.hpp"
#include "game/killstreaks/airstrike.hpp"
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

// The airstrikes to announce: each strike whose start is not in `announced`
// (within 1 ms) joins it and is announced; starts older than 30 s leave
// `announced` first. The event times go as seconds from `now`, so a strike
// waiting its turn behind another is shown on the guests when it flies.
std::vector<msg::Airstrike> airstrike_announcements(std::vector<float>& announced,
                                                    std::span<const killstreaks::airstrike::Strike> strikes, float now,
                                                    const std::function<std::int16_t(std::optional<eng::Entity>)>& pawn_id);
// A guest's strike record from the host's announcement: it starts now, each
// event time now plus the sent time limited to 0..30 s; the flight line is
// the sent one made a horizontal unit (+x when it has no length).
killstreaks::airstrike::Strike strike_from_announcement(const msg::Airstrike& m, std::optional<eng::Entity> owner,
                                                        float now);

// Host system.
void host_world_events(eng::World& world);
// Guest: one game message from the host other than chat.
void guest_apply_world_event(eng::World& world, const GameMessage& message, float now);

}  // namespace netplay
