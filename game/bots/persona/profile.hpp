#pragma once
// The bot player profile: measured habits of one opponent, read from the text
// file named by --bot-profile ("key = value" lines, "#" comments). While it
// is loaded every bot the match set-up makes plays like it, without persona.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"

namespace bots::persona {

struct PlayerProfile {
  using Value = std::optional<float>;
  Value reaction, fitts_a, fitts_b, gain_bias, gain_sd;
  std::array<Value, 3> strafe_press, strafe_pause, strafe_flip;  // close, mid, far
  Value ads_range;  // inches
  Value fight_crouch, dropshot, crouch_taps, fight_jumps, push;
  Value preferred_range;  // inches
  Value stillness, sprint, head_rate;
  friend bool operator==(const PlayerProfile&, const PlayerProfile&) = default;
};

// Parses a profile text; `unknown` hears each key with a valid number that
// is not a profile key.
PlayerProfile parse_player_profile(std::string_view text, const std::function<void(std::string_view key)>& unknown);

// "PlayerProfile { reaction: Some(0.22), ..., strafe_press: [Some(0.3), None, None], ... }"
std::string player_profile_debug(const PlayerProfile& p);

// A start-up system: reads the file of BotProfilePath, when the world has
// one, and inserts the profile (also when it sets nothing); an unreadable
// file is a warning.
void player_profile_load(eng::World& world);

}  // namespace bots::persona
