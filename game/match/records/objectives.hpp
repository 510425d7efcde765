#pragma once
// The record of the current mode's objectives (flags, bomb sites, the bomb,
// the headquarters, the round clock and result) that the modes fill, the
// bots steer to, the HUD draws and the host mirrors, and the use flag of
// pawns holding their use input toward an objective.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace match {

inline constexpr std::uint8_t kAllies = 0, kAxis = 1, kNone = 2;

// A domination flag.
struct Flag {
  std::uint32_t label = 'A';
  std::uint8_t capturing = kNone;
  float progress = 0.0f;
  glm::vec3 position{0.0f};
  float radius = 4.064f;
  float height = 3.2512f;
  bool contested = false;
  std::uint8_t owner = kNone;
  friend bool operator==(const Flag&, const Flag&) = default;
};

// A bomb site (search and destroy) or target (sabotage).
struct BombSite {
  std::uint32_t label = 'A';
  glm::vec3 trigger_min{0.0f};
  glm::vec3 trigger_max{0.0f};
  glm::vec3 position{0.0f};
  bool destroyed = false;
  std::uint8_t owner = kNone;
  friend bool operator==(const BombSite&, const BombSite&) = default;
};

struct UseProgress {
  eng::Entity pawn;
  float progress = 0.0f;
  bool defusing = false;
  friend bool operator==(const UseProgress&, const UseProgress&) = default;
};

// Resource for the life of the app; each mode's set-up fills its fields.
struct Objectives {
  std::vector<Flag> flags;
  std::vector<BombSite> sites;
  std::vector<UseProgress> use_progress;
  std::uint32_t bomb_state = 2;  // 0 not planted, 1 planted, 2 no bomb
  float detonate_at = 0.0f;
  std::optional<eng::Entity> carrier;
  std::int32_t planted_site = -1;  // index into sites of the planted bomb's site, -1 while none
  glm::vec3 bomb_position{0.0f};
  std::uint32_t hq_state = 2;  // 0 up and neutral, 1 held, 2 no HQ
  float hq_offline_at = 0.0f;
  std::uint8_t hq_progress_team = kNone;
  float hq_progress = 0.0f;
  glm::vec3 hq_origin{0.0f}, hq_box_min{0.0f}, hq_box_max{0.0f};
  // Kept for the world state's HQ flag byte, which carries it to guests:
  // the headquarters never sets it (always 0) and nothing reads it.
  std::uint8_t hq_spare = 0;
  std::uint8_t hq_owner = kNone;
  float timer_end = 0.0f;
  std::uint8_t timer_kind = 2;  // 0 round clock, 1 bomb fuse, 2 none
  std::string result_key;
  std::uint8_t result_team = kNone;
  std::string result_text;
  bool overtime = false;
  std::uint8_t attacking_team = kNone;
  friend bool operator==(const Objectives&, const Objectives&) = default;
};

// The reset every match start makes before a mode fills the record.
void reset_objectives(Objectives& o);

// The seconds left on the clock a bomb mode shows (never below 0): the
// planted bomb's fuse, else the running round clock; none in a mode without
// a bomb or while no clock runs (sabotage's overtime), where the match's own
// clock is the one to show.
std::optional<float> objective_clock_left(const Objectives& o, float now);

// Set while the pawn holds its use input toward an objective.
struct UseObjective {
  bool value = false;
  friend bool operator==(const UseObjective&, const UseObjective&) = default;
};

}  // namespace match
