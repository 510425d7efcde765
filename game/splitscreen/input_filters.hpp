#pragma once
// Input that must not reach the match while the headquarters hub or the
// campaign owns it: applied to the single local player's record after it is
// gathered (never in split screen).
#include "game/splitscreen/player_input.hpp"

namespace splitscreen {

struct HubFilterFacts {
  bool hub = false;            // the player is in the headquarters hub
  bool training_area = false;  // the player stands in one of the hub's training areas
  friend bool operator==(const HubFilterFacts&, const HubFilterFacts&) = default;
};
// In the hub the player walks and looks but uses no weapons outside the
// training areas; with the map editor open (`editor_open`) nothing reaches
// the match.
void apply_hub_filter(PlayerInput& input, const HubFilterFacts& facts, bool editor_open);

// While the campaign's script has taken the player's weapons away: no weapon keys.
void apply_campaign_filter(PlayerInput& input, bool weapons_taken);

}  // namespace splitscreen
