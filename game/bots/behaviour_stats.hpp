#pragma once
// The bots' behaviour statistics of simulation runs (TARNWICK_SIM): how bots
// move, look, aim, stop, fight and crouch, by behaviour and look source,
// reported every 5 s beside the brain's cost; and the look-source
// statistics (TARNWICK_LOOKSRC): how far running bots look off their path.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"

namespace bots {

// What the statistics read of one bot in one frame.
struct BotSample {
  eng::Entity entity;
  Behaviour behaviour = Behaviour::Hunt;
  std::string look_source, move_source;
  std::uint8_t peek_state = 2;
  bool has_destination = false;
  Engagement engagement = Engagement::None;
  bool target_visible = false;  // the engagement's target is in the memory and in sight
  float react_until = 0.0f;
  std::uint8_t stuck_count = 0;
  glm::vec3 velocity{0.0f};
  bool mantling = false, on_ground = true, crouched = false;
  float yaw = 0.0f, pitch = 0.0f;
  glm::vec2 move_axes{0.0f};
  bool jump = false, fire = false, ads = false;
  // Filled on sampling ticks only.
  bool wall = false;     // the view meets the map within 2.54 m
  bool exposed = false;  // the nearest navigation point is open
};

struct BehaviourStats {
  struct Looks {
    std::uint32_t count = 0, up = 0, down = 0, wall = 0;
  };
  struct Ads {
    float moving = 0, moving_ads = 0, still = 0, still_ads = 0;
  };
  struct Moving {
    float total = 0, sideways = 0, diagonal = 0, over_90 = 0, backwards = 0;
  };
  float next_sample = 0.0f, next_report = 0.0f;
  bool report_started = false;
  std::map<std::string, Looks> looks;
  std::map<std::string, Ads> ads;
  std::map<std::string, Moving> moving;
  std::map<std::string, std::vector<float>> stops;
  std::unordered_map<eng::Entity, std::pair<std::string, float>> open_stop;
  std::map<std::string, std::uint32_t> stuck;
  std::map<std::string, std::uint32_t> jumps;
  std::unordered_map<eng::Entity, std::pair<glm::vec2, std::uint8_t>> last_move;
  std::unordered_map<eng::Entity, bool> last_jump, last_climb;
  std::uint32_t samples = 0, crouched = 0, crouched_exposed = 0;
  float travel_time = 0, blocked_time = 0;
  std::uint32_t key_changes = 0;
  float fight_time = 0, in_view_time = 0, firing_time = 0, reacting_time = 0, no_target_time = 0;
};

// Whether the five-second report is due at `now`. The first frame only starts
// the period, so the first report covers five seconds like every other one
// (and the brain's one-off set-up frame is spread over them, not read as a
// frame's cost).
bool behaviour_report_due(BehaviourStats& stats, float now);
// Adds one bot's frame; `sample` on the four-a-second sampling ticks.
void behaviour_stats_add(BehaviourStats& stats, const BotSample& bot, float now, float dt, bool sample);

// The six behaviour lines: looks, aiming, moving, stops, fights and the
// last summary (the two cost lines go between aiming and moving).
struct BehaviourLines {
  std::string looks, ads, moving, stops, fights, summary;
};
BehaviourLines behaviour_report_lines(const BehaviourStats& stats);

// Systems.
void behaviour_statistics(eng::World& world);
void look_source_statistics(eng::World& world);

struct LookSourceStat {
  std::uint32_t count = 0;
  float angle_sum = 0.0f;
  std::uint32_t over_45 = 0;
};
// Adds a bot running at `velocity` (too slow a bot is left out).
void look_source_add(std::map<std::string, LookSourceStat>& stats, Behaviour behaviour, const std::string& look_source,
                     glm::vec3 velocity, float yaw);
// "look sources: ..." with every label's share, mean angle and share above 45 degrees.
std::string look_source_line(const std::map<std::string, LookSourceStat>& stats);

}  // namespace bots
