#pragma once
// What the match turns into challenge progress for the local player: its
// kills (by weapon, stance, state, victim and frame), its call-ins, health,
// survival, sprinting and landings, and the round's and the match's result.
// Events are queued on ui::challenges::Counts for the completion system.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/generic/ui_zone.hpp"
#include "engine/core/entity.hpp"

namespace eng {
class App;
}

namespace ui::challenges {

// Track: the tracking systems, which queue the frame's challenge events on
// Counts (Update, the React phase). Complete: the completion that follows
// them; it writes the menus' state the unlock notices and the scope read
// after it.
enum class ChallengeSet : std::uint8_t { Track, Complete };

// Resource, back to its initial value at the start of every match. Fields
// marked "per life" restart while the local player is dead.
struct Tracking {
  std::vector<std::pair<float, std::uint8_t>> frag_releases;  // (time, release mode) of the last second
  std::vector<std::pair<eng::Entity, std::uint8_t>> objective_actors;  // 0 planting, 1 defusing
  std::set<eng::Entity> life_victims;                                   // per life
  float life_start = 0.0f;                                              // per life
  std::int32_t life_kills = 0;                                          // per life
  std::int32_t life_knife_kills = 0;                                    // per life
  std::int32_t air_kills = 0;                                           // per life
  std::int32_t low_health_kills = 0;                                    // per life
  std::int32_t recoveries = 0;                                          // per life
  bool hurt = false;                                                    // per life
  bool survivalist_done = false;                                        // per life
  bool extreme_cruelty_done = false;                                    // per life
  std::map<eng::Entity, std::pair<std::string, std::uint8_t>> last_damage;  // weapon, hit location
  std::set<eng::Entity> fastswap_victims;
  std::map<eng::Entity, float> penetration_hits;
  std::set<eng::Entity> match_victims;
  std::map<eng::Entity, std::int32_t> victim_kills;
  std::map<std::uint8_t, std::int32_t> streak_calls;
  std::optional<eng::Entity> last_killer;
  std::optional<eng::Entity> bomb_carrier;
  bool big_landing = false;
  float big_landing_time = 0.0f, big_landing_height = 0.0f;
  bool carpet_active = false;
  float carpet_start = 0.0f;
  std::int32_t carpet_kills = 0;
  std::int32_t mvp_kills = 0;
  std::int32_t deaths = 0;
  float sprint_inches = 0.0f;
  std::int32_t last_assists = 0;
  bool tango_down_done = false;
  bool round_result_seen = false;
  bool match_over_seen = false;
};

// The weapon's short name: its internal name up to the first underscore, ASCII lower-cased.
std::string weapon_short_name(std::string_view internal_name);

// Weapon reference name (cell 4) to weapon class group (cell 2) of the rows
// of "mp/statsTable.csv" whose trimmed group begins "weapon_" and is at
// least 7 characters and whose reference is not empty; a later row wins.
std::unordered_map<std::string, std::string> weapon_challenge_refs(const drelk::zone::generic::StringTable& table);

void challenge_tracking_register(eng::App& app);

}  // namespace ui::challenges
