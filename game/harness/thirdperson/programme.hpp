#pragma once
// The third-person animation test: an extra pawn, the actor, is spawned on
// a free stretch of the map and driven through a fixed programme of moves
// while its body's feet, bone turns and clips are measured; the numbers go
// to the log, "feet.csv" and a screenshot series, then the program quits.
// This header holds the programme and the pure parts of the harness.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace harness::thirdperson {

// On the actor: the yaw it faced when spawned (radians).
struct Actor {
  float heading = 0.0f;
};

struct Step {
  std::string_view name;
  float start = 0, seconds = 0;
  float forward = 0, right = 0;
  float heading_offset = 0;  // degrees
  float turn = 0;            // degrees of the shaped extra turn
  bool crouch = false, sprint = false, aim = false;
};

inline constexpr std::array<Step, 13> STEPS{{
    {"idle", 0.0f, 1.0f, 0, 0, 0, 0, false, false, false},
    {"walk", 1.0f, 1.6f, 1, 0, 0, 0, false, false, true},
    {"run", 2.6f, 1.6f, 1, 0, 0, 0, false, false, false},
    {"sprint", 4.2f, 1.2f, 1, 0, 0, 0, false, true, false},
    {"stop", 5.4f, 1.2f, 0, 0, 0, 0, false, false, false},
    {"turn", 6.6f, 2.0f, 0, 0, 0, 100, false, false, false},
    {"about face", 8.6f, 1.2f, 0, 0, 0, 180, false, false, false},
    {"crouch run", 9.8f, 1.6f, 1, 0, 180, 0, true, false, false},
    {"crouch stop", 11.4f, 1.0f, 0, 0, 180, 0, true, false, false},
    {"stand running", 12.4f, 1.4f, 1, 0, 180, 0, false, false, false},
    {"backpedal", 13.8f, 1.6f, -1, 0, 180, 0, false, false, false},
    {"strafe", 15.4f, 1.6f, 0, -1, 90, 0, false, false, false},
    {"stop", 17.0f, 1.2f, 0, 0, 90, 0, false, false, false},
}};
inline constexpr float kProgrammeEnd = 18.2f;
inline constexpr float kLeadIn = 1.5f;

// The row that drives programme time t (row 0 before the start).
std::size_t drive_step(float t);
// The row measured at t: none before the start or from the end on.
std::optional<std::size_t> measure_step(float t);
// The extra turn (degrees) of row `row` at programme time t.
float turn_extra_degrees(std::size_t row, float t);
// The view yaw moved towards `target` the short way, by at most `max_step`.
float yaw_toward(float yaw, float target, float max_step);

// A spot: position (metres, engine axes) and heading (radians).
struct Spot {
  glm::vec3 position{0.0f};
  float heading = 0.0f;
};
// TARNWICK_TPANIM_AT: comma-separated numbers x, y, z, yaw in the outside
// game's inches, axes and degrees; pieces that are no number are dropped,
// numbers past the fourth ignored; none with fewer than four.
std::optional<Spot> parse_spot(std::string_view text);

// Distance of the first hit of a ray (origin, unit direction, maximum), none without one.
using RayCast = std::function<std::optional<float>(glm::vec3, glm::vec3, float)>;
struct SpotChoice {
  Spot spot;
  float room = 0.0f;  // metres
};
// The candidate and heading (16 steps of 22.5 degrees) with the most
// walkable, open room ahead; ties go to the later. `candidates` is not empty.
SpotChoice search_spot(std::span<const glm::vec3> candidates, const RayCast& ray);
// The open room ahead of one candidate and heading, before the walkable check.
float room_ahead(glm::vec3 candidate, float heading, const RayCast& ray);

// The step summary's sorted picks.
float slide_median(std::vector<float> samples);
float pop_p90(std::vector<float> pops);
std::string step_summary(std::string_view name, const std::vector<float>& slides, const std::vector<float>& pops,
                         std::size_t frames);

// One feet.csv row's fields after the prefix and foot pairs.
struct CsvTail {
  float speed = 0, clip_time = 0;
  glm::vec3 pelvis{0}, left{0}, right{0};  // in the root's frame, inches
  float root_scale = 1;
};
std::string csv_row(float t, std::string_view step, std::string_view feet, const CsvTail& tail);

}  // namespace harness::thirdperson
