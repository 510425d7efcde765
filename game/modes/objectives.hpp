#pragma once
// The objective modes' shared frame: the record of the current mode's
// objectives (flags, bomb sites, the bomb, the headquarters, the round
// clock and result) that the HUD draws and the host mirrors, the run
// conditions every match and mode system runs under, the use flag of
// pawns, the hold that keeps planting or defusing pawns in place, the team
// announcer and the trigger boxes of map entities.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace audio {
struct Sfx;
}

namespace modes {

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
  std::int32_t planted_site = -1;
  glm::vec3 bomb_position{0.0f};
  std::uint32_t hq_state = 2;  // 0 up and neutral, 1 held, 2 no HQ
  float hq_offline_at = 0.0f;
  std::uint8_t hq_progress_team = kNone;
  float hq_progress = 0.0f;
  glm::vec3 hq_origin{0.0f}, hq_box_min{0.0f}, hq_box_max{0.0f};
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

// The team announcer's voice per team (two-letter prefixes; optional
// resource, the announcer is silent without it).
struct AnnouncerPrefixes {
  std::string allies;
  std::string axis;
  const std::string& of(std::uint8_t team) const { return team == kAxis ? axis : allies; }
};
// Inserts the prefixes of the map's two factions at the match start (none
// when the map's content did not load).
void insert_announcer_prefixes(eng::World& world);

// Run conditions.
bool in_match(const eng::World& world);
bool not_net_guest(const eng::World& world);
bool match_authority(const eng::World& world);
bool mode_is_dom(const eng::World& world);
bool mode_is_sd(const eng::World& world);
bool mode_is_koth(const eng::World& world);
bool mode_is_sab(const eng::World& world);

// Planting or defusing pawns do not walk, jump or sprint this tick.
void use_blocks_movement(eng::World& world);

// A notice for one team ("bomb_taken", ...); names beginning "mp_" are
// plain sound aliases, the others announcer lines.
struct Notice {
  std::uint8_t team = kNone;
  std::string name;
};
// The aliases the local team hears: "{prefix}_1mc_{name}" for announcer
// lines (only with prefixes), plain names for "mp_" sounds.
std::vector<std::string> announcer_aliases(std::span<const Notice> notices, std::uint8_t local_team,
                                           const AnnouncerPrefixes* prefixes);
void play_team_announcer(std::span<const Notice> notices, std::uint8_t local_team,
                         const AnnouncerPrefixes* prefixes, audio::Sfx* sfx);
// The team of the single local player's pawn, kNone without exactly one.
std::uint8_t local_team(const eng::World& world);

// The map's entities and brush-model bounds (inches) for the modes' set-ups.
struct MapEntities {
  std::vector<drelk::MapEntity> entities;
  std::vector<std::pair<glm::vec3, glm::vec3>> brush_bounds;
};
MapEntities map_entities_of(const eng::World& world);

// The trigger box of an entity (metres, engine axes, corners in order): its
// brush model's bounds moved by its origin when "model" names one ("*N"),
// else a cube of `default_inches` around the origin; none without an origin.
std::optional<std::pair<glm::vec3, glm::vec3>> trigger_box(const drelk::MapEntity& e,
                                                           std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds,
                                                           float default_inches);
// Whether p lies in the box grown by 8 in horizontally and 40 in vertically.
bool in_widened_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi);
// The first character of "script_label" that is not an underscore, upper-cased.
std::optional<std::uint32_t> entity_label(const drelk::MapEntity& e);
// Inches and outside-game axes to engine metres.
glm::vec3 game_to_engine(std::array<float, 3> p);

// Adds the four mode plugins over the shared record.
struct ModesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes
