#pragma once
// The hub's developer driver (TARNWICK_HQRUN): the hub plays itself. The
// player is moved from trigger to trigger and the view turned onto the next
// target; while it has a target in its sights it raises the hub's training
// fire (hq::TrainingFire), and the player's input then fires on its own in
// a live-fire zone. Modes: "obstacle" walks the obstacle course, "deck"
// plays the shoot-house run, any other value stands at the rifle range.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/hq/base/base.hpp"

namespace harness::hq {

enum class DriveMode : std::uint8_t { Range, Obstacle, Deck };
DriveMode drive_mode_from(std::string_view value);

// The trigger the obstacle mode stands in at t seconds (t >= 8).
const char* obstacle_trigger_at(float t);
// The spot of a trigger box (game inches): centre in x and y at the floor, in engine metres.
glm::vec3 trigger_spot(const ::hq::base::Box& box);

// The aim point of the nearest eligible target to `eye` (engine metres), or none.
std::optional<glm::vec3> hqrun_aim_point(const ::hq::base::Base& base, DriveMode mode, glm::vec3 eye);
// Yaw and pitch (radians) that look from `eye` at `point`.
std::pair<float, float> look_at_angles(glm::vec3 eye, glm::vec3 point);

// The driver's run text for its log line.
std::string drive_run_text(const ::hq::base::Base& base);

}  // namespace harness::hq

namespace harness::hq {

// Moves the player, turns its view and raises the training fire while it
// aims (ahead of the training base's runs).
void hqrun_drive(eng::World& world);

// Adds the driver's system; it acts only with TARNWICK_HQRUN set.
struct HubDriveRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::hq
