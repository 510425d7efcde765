/*
 * Steers the local player through the training base from the clock and the base's own state. Each
 * frame hqrun_drive picks a mode from the switch, stands the player in a trigger box, turns the
 * view to the nearest eligible target and sets the training fire flag to match. It keeps no state
 * of its own: the obstacle walk follows elapsed time and the deck run follows the base's
 * house_run. The small functions above it take plain values, so they can be tested without a
 * world.
 */
#include "game/harness/hq/drive.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/models/units.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/state/phase.hpp"
#include "game/ui/menu_set.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/build_world.hpp"

namespace harness::hq {
namespace {

// In walking order, 1.5 s each. The first trigger comes again at the end, and the walk stays
// there.
constexpr const char* kObstacleWalk[7] = {"obstacle_course_start", "start_course", "obstacleTraining_mantle",
                                          "obstacleTraining_prone", "obstacleTraining_sprint", "obstacle_course_end",
                                          "obstacle_course_start"};
// Indexed by the running stage; the last entry also serves any higher stage.
constexpr const char* kDeckStages[6] = {"area_two_one",  "area_two_two",  "area_two_three",
                                        "area_two_four", "area_two_five", "area_two_finish"};

// The value of TARNWICK_HQRUN, read each frame (not once for the process),
// so that each app of a process takes its own switch.
std::optional<std::string> drive_value() { return ::base::env_text("TARNWICK_HQRUN"); }

// A target must be nearly upright as well as up, so the view does not chase a board still rising.
// The deck run passes over friendly boards; the other modes take rifle and bullseye targets.
bool eligible(const ::hq::base::TrainingTarget& t, DriveMode mode) {
  if (!t.up || !(t.raise > 0.9f)) return false;
  if (mode == DriveMode::Deck) return t.kind == ::hq::base::TargetKind::Deck && t.name != "friendly";
  return t.kind == ::hq::base::TargetKind::Rifle || t.kind == ::hq::base::TargetKind::Bullseye;
}

}  // namespace

DriveMode drive_mode_from(std::string_view value) {
  if (value == "obstacle") return DriveMode::Obstacle;
  if (value == "deck") return DriveMode::Deck;
  return DriveMode::Range;
}

// At 9.6 s, 1.6 / 1.5 floors to 1, the second trigger; at 100 s the 61 is clamped to 6, the last.
// Clamping comes before the cast, as a negative float must not be turned into an index.
const char* obstacle_trigger_at(float t) {
  const float k = std::floor((t - 8) / 1.5f);
  return kObstacleWalk[static_cast<std::size_t>(std::clamp(k, 0.0f, 6.0f))];
}

// A box from (0, 0, 10) to (64, 32, 20) gives (32, 16, 10) in game inches, which is (0.8128,
// 0.254, -0.4064) in engine metres: game z becomes y, and game y becomes negative z.
glm::vec3 trigger_spot(const ::hq::base::Box& box) {
  return models::game_pos_to_engine((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.min.z);
}

std::optional<glm::vec3> hqrun_aim_point(const ::hq::base::Base& base, DriveMode mode, glm::vec3 eye) {
  std::optional<glm::vec3> best;
  float best_d = 0;
  for (const auto& t : base.targets) {
    if (!eligible(t, mode)) continue;
    const ::hq::base::Pose pose = ::hq::base::target_pose(t);
    // The centre of the bounds raised by 0.2032 m (8 inches), in the target's own space, so that
    // the pose's rotation carries the raised point along with the board.
    const glm::vec3 local = (t.bounds.min + t.bounds.max) * 0.5f + glm::vec3(0, 0.2032f, 0);
    const glm::vec3 point = pose.translation + pose.rotation * local;
    const float d = glm::length(point - eye);
    // The strict comparison keeps the earlier of two targets at equal distance.
    if (!best || d < best_d) best = point, best_d = d;
  }
  return best;
}

// Yaw 0 looks along negative z, and a point along negative x gives a yaw of pi/2. When both points
// coincide there is no direction, and {0, 0} is returned instead of dividing by zero.
std::pair<float, float> look_at_angles(glm::vec3 eye, glm::vec3 point) {
  glm::vec3 d = point - eye;
  const float len = glm::length(d);
  if (!(len > 0)) return {0, 0};
  d /= len;
  // Rounding can leave a unit vector's y just past 1, where asin gives NaN, hence the clamp.
  return {std::atan2(-d.x, -d.z), std::asin(std::clamp(d.y, -1.0f, 1.0f))};
}

std::string drive_run_text(const ::hq::base::Base& base) {
  const auto* run = std::get_if<::hq::base::Running>(&base.house_run);
  if (!run) return "idle";
  return fmt::format("stage {} popped {} queue {} hit {}/{}", run->stage, run->popped, run->queue.size(), run->enemy_hits,
                     run->needed);
}

}  // namespace harness::hq

namespace harness::hq {

using ::hq::base::Base;
using harness::hq::DriveMode;
using ::hq::base::Running;

void hqrun_drive(eng::World& world) {
  const std::optional<std::string> value = drive_value();
  if (!value || !world.has_resource<::hq::base::Base>()) return;
  std::optional<eng::Entity> player;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) {
    // With two local players there is no telling which to drive, so neither is moved.
    if (player) return;
    player = e;
  }
  if (!player) return;
  const auto& time = world.resource<eng::Time>();
  const float t = time.elapsed_secs();
  if (t < 8) return;
  const DriveMode mode = harness::hq::drive_mode_from(*value);
  const ::hq::base::Base& base = world.resource<::hq::base::Base>();

  // Moves the player only when further than 0.762 m (30 inches) from the spot, so one already
  // standing there is not reset each frame. A trigger the map lacks is passed over. The velocity
  // is cleared with the move, or the old motion would carry on from the new place.
  auto place = [&](const char* trigger) {
    auto it = base.triggers.find(trigger);
    if (it == base.triggers.end()) return;
    const glm::vec3 spot = harness::hq::trigger_spot(it->second);
    const auto* tf = world.get<eng::Transform>(*player);
    if (!tf || glm::length(tf->translation - spot) <= 0.762f) return;
    world.get_mut<eng::Transform>(*player)->translation = spot;
    if (auto* mover = world.get_mut<movement::Mover>(*player)) mover->velocity = glm::vec3(0);
  };

  // The walk neither aims nor touches the training fire flag.
  if (mode == DriveMode::Obstacle) {
    place(harness::hq::obstacle_trigger_at(t));
    return;
  }
  if (mode == DriveMode::Deck) {
    const auto* run = std::get_if<::hq::base::Running>(&base.house_run);
    // While a stage has popped targets and its queue is not empty, the player stays put to shoot;
    // otherwise he is placed at the trigger for the current stage, or at the first one when no run
    // is on.
    const bool waiting = run && run->popped && !run->queue.empty();
    if (!waiting) place(run ? kDeckStages[std::min<std::uint32_t>(run->stage, 5)] : kDeckStages[0]);
  } else {
    place("rifleTraining_stall");
  }

  const auto* tf = world.get<eng::Transform>(*player);
  const auto* mover = world.get<movement::Mover>(*player);
  if (!tf) return;
  const glm::vec3 eye = tf->translation + glm::vec3(0, mover ? mover->eye_height : 0.0f, 0);
  const auto aim = harness::hq::hqrun_aim_point(base, mode, eye);
  // The flag follows the aim both ways: it drops in the frame the last eligible target is gone.
  if (auto& fire = world.init_resource<::hq::TrainingFire>(); fire.on != aim.has_value()) fire.on = aim.has_value();
  if (aim)
    if (auto* view = world.get_mut<movement::ViewAngles>(*player)) {
      const auto [yaw, pitch] = harness::hq::look_at_angles(eye, *aim);
      view->yaw = yaw;
      view->pitch = pitch;
    }

  // Twice a second, in whichever frame crosses the mark.
  if (std::floor(t / 0.5f) != std::floor((t - time.delta_secs()) / 0.5f)) {
    // Counts every kind of target, friendly boards too, so the line can show some standing and
    // still no aim.
    std::size_t standing = 0;
    for (const auto& target : base.targets)
      if (target.up && target.raise > 0.9f) ++standing;
    const glm::vec3 at = base.player_pos.value_or(glm::vec3(0));
    eng::log::info("hqrun: armed {} at {:.0f} {:.0f} {:.0f} standing {} aim {} {} range {} hits {} shots",
                   ::hq::hub_armed(world), at.x, at.y, at.z, standing, aim.has_value(), harness::hq::drive_run_text(base),
                   base.range_hits, base.range_shots);
  }
}

void HubDriveRunPlugin::build(eng::App& app) {
  // The drive where it ran as the head of the training base's chain: after
  // the base's frame, before its runs.
  app.add_systems(eng::Update, hqrun_drive)
      .in_set(state::Step::Hub)
      .after(::hq::HubSet::Frame)
      .after(::ui::MenuSet::Hub)
      .before(::hq::HubSet::Runs)
      .run_if(::hq::hub_active)
      .reads<::hq::HubActive>()
      .reads<::hq::HubArmed>()
      .reads<eng::Time, eng::Visibility, eng::physics::Collider, eng::physics::ColliderDisabled, world::ScriptBrushPart>()
      // It stands the player at the spot (stopping it) and turns the view.
      .writes<movement::Mover, movement::ViewAngles>()
      .writes<::hq::TrainingFire>()
      .writes<eng::Transform, ::hq::base::Base>();
}

}  // namespace harness::hq
