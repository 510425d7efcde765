#pragma once
// Gamepad look and aim assist: each local slot's pawn turns with the pad's
// look stick; for pad players the turn slows over an enemy, the view
// follows a tracked enemy while the player moves or turns, and pressing the
// aim button snaps the view onto a nearby enemy for at most 0.3 s.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/movement/mover.hpp"

namespace gamepad::assist {

// An angle difference brought into [-pi, pi).
float wrap_angle(float a);

// Where an enemy is from the eye: its box distance (the angular offset in
// half-sizes of a 1.016 m by 1.7272 m box at the target) and the view
// angles that look at its aim point; none outside 0.4064..101.6 m.
struct Sight {
  float box = 0.0f;
  float yaw_to = 0.0f, pitch_to = 0.0f;
  float distance = 0.0f;
};
std::optional<Sight> sight_of(glm::vec3 eye, float yaw, float pitch, glm::vec3 aim_point);

// The turn-rate factor over a target at box distance b (none: no target).
float slowdown(std::optional<float> box, float ads);

struct Enemy {
  eng::Entity entity;
  glm::vec3 aim_point{0.0f};
};

// What a frame of one slot brings.
struct Frame {
  bool assist = false;           // aim assist on and the slot is on a pad
  glm::vec2 move{0.0f};          // move stick
  glm::vec2 look{0.0f};          // look stick (x right, y up)
  float deflection = 0.0f;       // look stick's, 0..1
  bool aim_held = false, aim_pressed = false;
  float ads = 0.0f;
  float aim_sensitivity = 1.0f;
  float zoom_ratio = 1.0f;       // current field of view / hip field of view
  float look_sensitivity = 1.0f;
  bool invert = false;
  float dt = 0.0f, now = 0.0f;
  glm::vec3 eye{0.0f};
};

// The per-pawn memory.
struct Record {
  std::optional<eng::Entity> tracked;
  float tracked_yaw = 0.0f, tracked_pitch = 0.0f;
  std::optional<eng::Entity> snap;
  float snap_deadline = 0.0f;
};

// A clear line from the eye towards an aim point, `length` metres long.
using LineClear = std::function<bool(glm::vec3 eye, glm::vec3 aim_point, float length)>;

// One frame of look and assist for a slot; debug lines it would write go to `log`.
void pad_aim_step(Record& record, movement::ViewAngles& view, const Frame& frame, std::span<const Enemy> enemies,
                  const LineClear& clear, std::vector<std::string>* log = nullptr);

void pad_aim(eng::World& world);

struct AssistPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace gamepad::assist
