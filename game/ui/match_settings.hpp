#pragma once
// The console-style settings the outside game's in-match and HUD menus read
// (teams, mode, limits, score bar, bomb timer, hardcore), kept current from
// the running match, and a small record of match figures beside the menus'
// state; the display names of the game modes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"

namespace ui {

// A side's faction key and localization key (without "@") for the map's
// faction word of that side (0 allies, 1 axis); none known gives the side's default.
struct FactionKeys {
  std::string_view faction, name;
  friend bool operator==(const FactionKeys&, const FactionKeys&) = default;
};
FactionKeys faction_keys(std::uint8_t side, std::string_view word);

// "war", "dm", "dom", "sd", "koth", "sab", "war3p" by mode number ("war" past the table).
std::string_view game_mode_key(std::uint8_t mode);
// The mode's display name ("Team Deathmatch", ...), a key outside the table
// unchanged; "HC " in front with the hardcore flag.
std::string game_mode_display_name(std::string_view key, bool hardcore);

// Resource: the match figures, rewritten whole every frame of a match and
// cleared when the match ends; the menus' expressions read the match from
// them (ui::StateContext). The show-scores flag itself is the menus' state's
// `scoreboard_visible`.
struct MatchFigures {
  bool player_known = false;
  std::uint64_t player_value = 0;
  // The local player's side (0 allies, 1 axis) while it plays on one.
  std::optional<std::uint8_t> team;
  std::string player_name;
  std::vector<std::int32_t> scores;  // every player's score times 10, highest first
  std::array<std::uint32_t, 2> team_scores{};
  std::int32_t player_score = 0;
  float time_left = 0.0f;
  bool valid = false;       // written by a match: the menus answer the in-match functions
  bool match_over = false;  // the intermission
  bool scoreboard = false;
  bool menu_open = false;  // a menu is open, the main player's or a split-screen player's
  bool free_for_all = false;
};

// Every frame of a match while the menus' state exists and the HUD is shown.
void match_menu_settings(eng::World& world);
void match_menu_settings_register(eng::App& app);

}  // namespace ui
