#pragma once
// Kill streaks in a networked match. The host runs every streak; a guest
// asks for its own through game messages (its choice, the airstrike laptop
// opening and closing, a call-in). The host never takes a guest's word for
// it: a call-in is carried out only when the guest's pawn holds that kind,
// has no request waiting, and (for the airstrike) names a target on the
// map's ground.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/netplay/message.hpp"

namespace netplay {

// A guest's choice as the host takes it: kinds below 5, neighbouring
// repeats dropped, the rest sorted ascending and cut to three.
std::vector<killstreaks::StreakKind> streak_choice_from_guest(std::span<const std::uint8_t> kinds);

// How far (metres) a guest's airstrike target may lie from the ground the
// host finds below it.
inline constexpr float kStrikeTargetSlack = 2.0f;
// The host's target for a guest's airstrike: the ground height below the
// claimed point nearest to its height and within the slack, or none when the
// point is not finite or no such ground is below it (off the map, in the air,
// under the ground). `ground` holds the heights of upward-facing hits found
// straight down through (x, z).
std::optional<glm::vec3> strike_target_on_ground(glm::vec3 claimed, std::span<const float> ground);

// The kind a guest's call-in calls: the kind asked for when the pawn holds
// it, else the highest one held; none when nothing is held.
std::optional<killstreaks::StreakKind> call_in_kind(const killstreaks::Killstreak& streaks, const msg::CallIn& call);
// Why the host refuses a guest's call-in; none when it takes it: only an
// airstrike without a target on the map is refused. `target` is the ground
// check's answer for the message's target (unused for other kinds).
std::optional<std::string_view> call_in_refusal(const killstreaks::Killstreak& streaks, const msg::CallIn& call,
                                                const std::optional<glm::vec3>& target);

// Host: one streak message of a guest from the inbox (CallIn, StreakChoice,
// AirstrikeSelecting); false for any other message.
bool host_streak_request(eng::World& world, std::int16_t player, const GameMessage& message, float now);

// Guest system: the local pawn's laptop, choice and call-ins go to the host.
void guest_streak_requests(eng::World& world);

}  // namespace netplay
