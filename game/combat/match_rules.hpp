#pragma once
// The running match's rules that combat reads: its mode number, the hardcore
// flag, search and destroy's attacking side, the match's start time and
// whether the map editor is open. The match set-up (and the
// search-and-destroy mode for the side) sets them; they are process-wide so
// spawning and the damage rules read them without a world.
#include <cstdint>
#include <optional>

namespace combat {

// Mode numbers: 0 war, 1 free-for-all, 2 domination, 3 search and destroy,
// 4 headquarters, 5 sabotage, 6 third-person war.
inline constexpr std::uint8_t kModeFreeForAll = 1;
inline constexpr std::uint8_t kModeDomination = 2;
inline constexpr std::uint8_t kModeSearchDestroy = 3;
inline constexpr std::uint8_t kModeSabotage = 5;

std::uint8_t match_mode();
void set_match_mode(std::uint8_t mode);
bool match_hardcore();
void set_match_hardcore(bool hardcore);
// 1 makes team 1 the attackers, any other value team 0.
std::uint8_t sd_attacking_side();
void set_sd_attacking_side(std::uint8_t side);

// Start time (match time, seconds) of the running match's state; none
// while no match state exists. Read for the respawn's grace period.
std::optional<float> match_start_time();
void set_match_start_time(std::optional<float> time);

// The per-team respawn hold (0 Allies, 1 Axis; other teams are never held):
// while set, choosing a class does not bring a dead pawn of that team back
// at once. Written by the match rules, the objective modes and the online guest.
bool respawn_held(std::uint8_t team);
void set_respawn_held(std::uint8_t team, bool held);

// Whether the map editor is open: the local player takes no damage then.
bool map_editor_open();
void set_map_editor_open(bool open);

// Maximum health now: 100, or 30 in a hardcore match.
float max_health();
inline constexpr float max_health_for(bool hardcore) { return hardcore ? 30.0f : 100.0f; }

}  // namespace combat
