#pragma once
// The headquarters hub's texts on the HUD: the use prompt of a station or a
// travel pad, the timer and stage line of a run under way, the notice of a
// finished run and, near a best-time board, that board's lines.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/reveal/reveal.hpp"

namespace hud {

// The hub's use key as the prompts name it.
inline constexpr const char* kHubUseKey = "F";

// "Press F to {action}" at a station; on a pad "Press F to travel to the
// {destination}"; none elsewhere. A station wins over a pad.
std::optional<std::string> hub_use_prompt_text(std::int32_t station, std::int64_t pad, std::uint32_t destination);
// The supply crate's prompt by the reveal's phase, near flag and call-in
// hold progress (0..1); none when it has nothing to say.
std::optional<std::string> hub_reveal_prompt(std::uint32_t phase, bool near, float hold);
// The revealed rewards, one a line ("NEW" after a first copy), by `name`.
std::string hub_reward_lines(std::span<const hq::reveal::RevealEntry> entries,
                             const std::function<std::string(const hq::reveal::RevealEntry&)>& name);

// The board within 400 inches (horizontally) of the player, nearest first,
// as its title and lines one a line; none when no board is that near.
std::optional<std::string> hub_board_text(std::span<const hq::base::BestTimesBoard> boards, glm::vec3 player_game);

void hud_hub_spawn(eng::World& world);
void hud_hub_update(eng::World& world);

}  // namespace hud
