#pragma once
// The running match's rules that combat reads, as resources of the match's
// world: its mode and hardcore flag, its start time, the per-team respawn
// holds, whether the map editor is open and search and destroy's attacking
// side.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace eng {
class World;
}

namespace combat {

// Resource: the running match's mode number (0 war .. 6 third-person war)
// and its hardcore flag. Made by the combat plugin (war, not hardcore) and
// written by the match set-up as each match starts; kept after the match,
// so the front end still shows the last match's hardcore flag. Read by
// spawning, the damage rules, the modes, the HUD and the bots.
struct MatchRules {
  std::uint8_t mode = 0;
  bool hardcore = false;
};
// War and not hardcore while the world has no rules.
std::uint8_t match_mode(const eng::World& world);
bool match_hardcore(const eng::World& world);

// Resource: search and destroy's attacking side (1 makes team 1 the
// attackers, any other value team 0): written by the match set-up (team 0
// at every start) and search and destroy's rounds, read by spawning.
struct SdAttackingSide {
  std::uint8_t side = 0;
};
// 0 while the world has none.
std::uint8_t sd_attacking_side(const eng::World& world);
// Makes the resource if needed.
void set_sd_attacking_side(eng::World& world, std::uint8_t side);

// Mode numbers: 0 war, 1 free-for-all, 2 domination, 3 search and destroy,
// 4 headquarters, 5 sabotage, 6 third-person war.
inline constexpr std::uint8_t kModeFreeForAll = 1;
inline constexpr std::uint8_t kModeDomination = 2;
inline constexpr std::uint8_t kModeSearchDestroy = 3;
inline constexpr std::uint8_t kModeSabotage = 5;

// Resource: the start time (match time, seconds) of the running match,
// there while the match's state exists: inserted by the match set-up and a
// restart in place, removed with the match. Read for the respawn's and the
// class change's grace periods, the dropped weapons and the supply clock.
struct MatchStart {
  float time = 0.0f;
};
// None while the world has no match.
std::optional<float> match_start_time(const eng::World& world);

// Resource: the running match is over (its result is in), there from the
// end until a restart in place or the match's removal. The match stands
// frozen then: damage hurts nobody, so no kill, death or kill-feed line
// counts after the end (a grenade or a shot still on its way included).
struct MatchDecided {};
bool match_decided(const eng::World& world);

// Resource: the per-team respawn hold (0 Allies, 1 Axis; other teams are
// never held): while set, choosing a class does not bring a dead pawn of
// that team back at once. Written by the match set-up, the objective modes
// and an online guest's copy of the host's match; read by the class choice
// and the host's snapshot.
struct RespawnHolds {
  std::array<bool, 2> held{false, false};
};
// False for other teams and while the world has no holds.
bool respawn_held(const eng::World& world, std::uint8_t team);
// Sets one team's hold (other teams are ignored), making the resource if needed.
void set_respawn_held(eng::World& world, std::uint8_t team, bool held);

// Resource: the map editor is open (written by the editor as it opens and
// closes): the local player takes no damage then, and the editor's zone
// streaming and the input filter follow it.
struct MapEditorOpen {
  bool open = false;
};
// False while the world has no editor.
bool map_editor_open(const eng::World& world);

// Resource: match time of the last hostile damage (lowest float before
// any), written by the damage step and read by the respawn's grace period.
struct LastHostileDamage {
  float time = std::numeric_limits<float>::lowest();
};

// Maximum health in the world's match: 100, or 30 in a hardcore match.
float max_health(const eng::World& world);
inline constexpr float max_health_for(bool hardcore) { return hardcore ? 30.0f : 100.0f; }

}  // namespace combat
