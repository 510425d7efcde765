#pragma once
// Input that must not reach the match while the headquarters hub or the
// campaign owns it: applied to the single local player's record after it is
// gathered (never in split screen).
#include "game/splitscreen/player_input.hpp"

namespace splitscreen {

struct HubFilterFacts {
  bool hub = false;            // the player is in the headquarters hub
  bool training_area = false;  // the player stands in one of the hub's training areas
  bool training_fire = false;  // the hub's driver has a target in its sights
  friend bool operator==(const HubFilterFacts&, const HubFilterFacts&) = default;
};
// In the hub the player walks and looks but uses no weapons outside the
// training areas; with the map editor open (`editor_open`) nothing reaches
// the match. The wheel (or a selection step of the pad) becomes the
// record's `hub_step` while the player has the game's focus (`focus`); the
// scroll itself is spent. In a training area under the training fire the
// aim button is taken away and the fire button is pressed and released on
// alternate frames (the record's `hub_fire_toggle` turns every hub frame),
// so the driver's shots go through the trigger as a player's do.
void apply_hub_filter(PlayerInput& input, const HubFilterFacts& facts, bool editor_open, bool focus);

// The hub's selection step of a frame: the wheel turned up -1 (the previous
// choice), down +1 (the next); else a selection step of the pad, up or left
// -1, down or right +1; else 0.
std::int8_t hub_selection_step(float scroll, const pads::device::PadNav& nav);

// The hub's choices: `count` of them, stepped through by `step` from
// `selected`, wrapping, passing over the choice `skip` that is the current
// one (negative: none). With no other choice to go to the selection stays.
std::uint32_t hub_select(std::uint32_t selected, int step, std::int64_t skip, std::uint32_t count = 6);

// While the campaign's script has taken the player's weapons away: no weapon keys.
void apply_campaign_filter(PlayerInput& input, bool weapons_taken);

}  // namespace splitscreen
