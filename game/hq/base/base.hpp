#pragma once
// The hub's training base: the training level's pop-up targets, trigger
// volumes, doors and clips turned into a rifle range, position pop-ups, an
// obstacle course and a timed shoot-house run with best times. One resource,
// `Base`, built from the level's entities when the hub match starts.
//
// Positions compared here are the outside game's inches and axes (x, y
// horizontal, z up); target geometry for drawing and hits is engine metres.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/random.hpp"
#include "drelk/entity/entity.hpp"

namespace hq::base {

enum class TargetKind : std::uint8_t { Deck = 0, Position = 1, Rifle = 2, Bullseye = 3 };
const char* target_kind_name(TargetKind kind);

struct Box {
  glm::vec3 min{0}, max{0};
};

struct TrainingTarget {
  glm::quat rest_rotation{1, 0, 0, 0};
  std::string name;
  std::optional<std::string> link_name;
  std::uint64_t model = 0;
  Box bounds;  // metres, engine axes
  glm::vec3 pivot{0};
  glm::vec3 pivot_angles{0};  // pitch, yaw, roll degrees
  float fall_angle = -90;
  glm::vec3 origin{0};
  float raise = 0;
  float raised_at = std::numeric_limits<float>::infinity();
  bool up = false;
  TargetKind kind = TargetKind::Deck;
};

struct PositionTrigger {
  Box box;  // game inches
  std::string target;
};

// A rest transform for a brush model, or none: the brush model is taken away.
struct BrushOverride {
  std::optional<std::pair<glm::vec3, glm::quat>> rest;
};

struct IdleRun {};
struct GetReady {
  float go_at = 0;
};
struct Running {
  std::vector<std::size_t> queue, friendlies;
  std::uint32_t stage = 0;
  float started_at = 0;
  std::uint32_t shots = 0;
  float next_pop = 0;
  std::uint32_t needed = 0, enemy_hits = 0;
  bool popped = false;
};
using HouseRun = std::variant<IdleRun, GetReady, Running>;

// A sound alias to play at a point (engine metres).
struct SoundAt {
  std::string alias;
  glm::vec3 at{0};
};

struct Base {
  std::optional<std::size_t> current_rifle;
  std::uint32_t range_hits = 0, range_shots = 0;
  float next_pop_at = 0;
  bool range_active = false;
  std::vector<TrainingTarget> targets;
  std::vector<PositionTrigger> position_triggers;
  std::vector<std::size_t> hits;
  std::vector<float> house_best, course_best;
  std::optional<std::string> notice;
  float notice_until = 0;
  std::string notice_logged;  // the notice the log showed last, logged once while it stays
  HouseRun house_run;
  std::optional<glm::vec3> player_pos;  // game inches
  bool course_running = false, course_prone = false, course_sprint = false;
  float course_started_at = 0;
  std::map<std::uint64_t, BrushOverride> overrides;
  std::map<std::string, Box> triggers;  // game inches
  std::map<std::string, std::vector<std::string>> link_lists;
  std::map<std::string, float> position_cooldown;
  float now = 0;
  bool fired = false;
  bool best_loaded = false;
  // Sounds the frame's steps asked for, played and emptied by the systems.
  std::vector<SoundAt> sounds;
  ::base::ChaCha12Rng rng{0x68715f62617365ull};
  float uniform() { return rng.uniform_float(); }
};

// The sample and training level's short name, which prefixes its sound aliases.
inline constexpr const char* kLevelShortName = "drillyard";
std::string target_sound(std::string_view which);  // "_target_up_metal", "_buzzer", "_target_up"


// Engine metres to game inches (x, -z, y) / 0.0254.
glm::vec3 engine_to_game(glm::vec3 p);

// Builds the base from the map's entities and its brush-model boxes (game
// inches, indexed by brush-model number); `targets_up` starts every
// non-bullseye target standing (TARNWICK_HQTARGETS).
Base base_from_entities(std::span<const drelk::MapEntity> entities, std::span<const Box> brush_boxes, bool targets_up);

// The player is in the named trigger (box enlarged by 4 inches, inclusive).
bool in_trigger(const Base& base, std::string_view name);
// The player lies in the rifle range or the shoot house (game inches).
bool in_live_fire_zone(glm::vec3 game_pos);

struct Pose {
  glm::vec3 translation{0};
  glm::quat rotation{1, 0, 0, 0};
};
Pose target_pose(const TrainingTarget& target);

// The segment (engine metres) meets the target's bounds enlarged by 3 inches
// in the target's current frame.
bool segment_hits_target(const TrainingTarget& target, glm::vec3 from, glm::vec3 to);

// The frame's steps over the base, in the order the systems run them.
void register_hits(Base& base, std::span<const std::pair<glm::vec3, glm::vec3>> local_paths);
void range_step(Base& base);
// `armed`: the player stands in a live-fire zone.
void position_pops_step(Base& base, bool armed);
void targets_animate_step(Base& base, float dt);
void raise_target(Base& base, std::size_t index);

// ---- timed runs and best times ----

// "m:ss.s": whole minutes, then the seconds zero-padded to four characters.
std::string run_time_text(float seconds);
// Inserted after every entry not greater than it; at most five kept; the
// index (0: a new best).
std::size_t best_times_insert(std::vector<float>& list, float time);
// The best times' place in the player's stats (stats 7800 + 10 course + k,
// k 0..4, in whole milliseconds): best_times_store and best_times_load in
// ui/hub_menus.hpp.

std::vector<std::string> best_time_lines(std::span<const float> list);
// The shoot house's bonus for a shot count: 0.2 s for each of the 15 shots beyond 20, none from 35.
float house_accuracy_bonus(std::uint32_t shots);

// Run ends: (course, time) to store. Empty when nothing finished this frame.
struct Finished {
  std::uint32_t course = 0;
};
std::optional<Finished> course_step(Base& base);
std::optional<Finished> house_step(Base& base, bool armed_now);

struct BestTimesBoard {
  std::string title;
  float x = 0, y = 0, z = 0;
  std::vector<std::string> lines;
};
// Resource: what the HUD shows of the training base this frame (empty
// outside the hub), written by the base's frame.
struct HubHudShare {
  std::optional<std::string> timer, line, notice;
  std::vector<BestTimesBoard> boards;
};
// What the HUD shows for this frame; clears an expired notice from the base.
HubHudShare hud_share_step(Base& base);

}  // namespace hq::base
