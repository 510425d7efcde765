/*
 * Plays one script twice on the local pawn and moves the live-hands override from 1 to 2 between
 * the halves, so shots with the same phase time can be compared. Each frame live_hands_scenario
 * derives the phase and its time u from the clock, and the held keys, shot start and shot names
 * follow from u and the chosen scenes. The pawn is placed once, before the clock mark is taken,
 * and put back to that saved start when the second phase begins. RunState carries this from frame
 * to frame.
 */
#include "game/harness/first_person/live_hands_ab.hpp"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/collision/layers.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness::first_person {
namespace {

namespace ph = eng::physics;
constexpr float kPi = 3.14159265358979f;
constexpr float kInch = 0.0254f;
constexpr char kLog[] = "tarnwick::first_person::live_hands";

// Yaw 0 looks along -z, and a positive yaw turns towards -x: a quarter turn gives (-1, 0, 0).
glm::vec3 forward_of(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

template <class B>
void set_held(eng::ButtonInput<B>& input, B b, bool held) {
  // Acts only on a change, so a key held over many frames stays a single press.
  if (held && !input.pressed(b)) input.press(b);
  if (!held && input.pressed(b)) input.release(b);
}

// The start values are valid once placed is true. next_shot is on the app clock, not in phase
// time.
struct RunState {
  bool placed = false, phase_b = false, done = false;
  eng::Transform start_transform;
  float start_yaw = 0.0f, start_pitch = 0.0f, start_clock = 0.0f;
  float next_shot = 0.0f;
};

}  // namespace

// The wall is asked first here and for the shot start, so with both scenes set the wall's 7 s
// apply.
float scenario_phase_length(ScenarioScenes s) { return s.wall ? 7.0f : s.stairs ? 8.0f : 19.5f; }
float scenario_shot_start(ScenarioScenes s) { return s.wall ? 2.0f : s.stairs ? 0.5f : 4.0f; }

ScenarioInputs scenario_inputs(ScenarioScenes s, float u) {
  // Windows are half open: a key held from 1 to 4 is already up at u = 4.
  auto in = [u](float a, float b) { return u >= a && u < b; };
  ScenarioInputs out;
  // Stairs are asked first here, unlike in the phase length. With both scenes set the pawn walks
  // by the stairs keys, and its second walk is cut off at 7 s.
  if (s.stairs) {
    out.forward = in(1.0f, 4.0f) || in(4.5f, 7.5f);
  } else if (!s.wall) {
    out.forward = in(1.0f, 4.0f) || in(4.5f, 7.5f) || in(14.0f, 16.0f);
    out.sprint = in(14.0f, 16.0f);
    out.jump = in(16.5f, 16.55f);
    out.reload = in(11.5f, 11.55f);
    out.fire = in(10.0f, 11.0f);
    out.aim = in(6.0f, 8.0f);
  }
  return out;
}

// The width of five counts the point and the decimal, so 4.5 becomes 004.5 and the names of a
// phase sort by time.
std::string scenario_shot_name(bool phase_b, float u) { return fmt::format("{}_{:05.1f}.png", phase_b ? 'b' : 'a', u); }

int count_stair_rises(std::span<const float> h) {
  int rises = 0;
  for (std::size_t i = 1; i < h.size(); ++i) {
    const float d = h[i] - h[i - 1];
    // Steps of 8 in count, while a slope gaining 4 in per sample and any descent do not. An empty
    // or single-value span gives 0.
    if (d >= 5 * kInch && d < 14 * kInch) ++rises;
  }
  return rises;
}

std::optional<StairFoot> find_stairs(const ph::CollisionWorld& space, glm::vec3 position, float base) {
  const ph::QueryFilter filter = ph::QueryFilter::layers(::collision::kMaskWorldPlayerClip);
  std::optional<StairFoot> best;
  float best_distance = std::numeric_limits<float>::infinity();
  for (int i = -60; i <= 60; ++i)
    for (int j = -60; j <= 60; ++j) {
      // Offsets run from -60 to 60 steps of 16 in, which reaches 960 in, about 24.4 m, each way
      // along x and z.
      const glm::vec3 point = position + glm::vec3(i, 0, j) * (16 * kInch);
      const float distance = std::hypot(point.x - position.x, point.z - position.z);
      // Equal distances are still examined, so of several matches at the same distance, or several
      // headings at one point, the last one wins.
      if (best && distance > best_distance) continue;
      for (int k = 0; k < 8; ++k) {
        const float yaw = static_cast<float>(k) * kPi / 4.0f;
        const glm::vec3 dir = forward_of(yaw);
        const std::vector<float> heights = ::first_person::live_hands::ground_heights_along(point, dir, 0, 8, base, space, filter);
        // All eight heights must be present, and at least five of the seven gaps between them must
        // be stair rises, so a lone kerb does not pass.
        if (heights.size() != 8 || count_stair_rises(heights) <= 4) continue;
        // The foot is taken 24 in back from the matching point, on the approach side. The ray
        // starts 200 in above base and reaches 800 in down; if it meets no floor, this heading is
        // dropped.
        const glm::vec3 from(point.x - dir.x * 0.6096f, base + 5.08f, point.z - dir.z * 0.6096f);
        if (auto hit = space.cast_ray({from, {0, -1, 0}, 20.32f, true}, filter)) {
          best = StairFoot{hit->point, yaw};
          best_distance = distance;
        }
      }
    }
  return best;
}

std::optional<WallFacing> find_wall(const ph::CollisionWorld& space, glm::vec3 eye) {
  const ph::QueryFilter filter = ph::QueryFilter::layers(::collision::kMaskWorld);
  std::optional<WallFacing> best;
  for (int k = 0; k < 48; ++k) {
    // 48 headings of 7.5 degrees make one full turn.
    const float yaw = static_cast<float>(k) * 7.5f * kPi / 180.0f;
    const glm::vec3 dir = forward_of(yaw);
    const auto hit = space.cast_ray({eye, dir, 400 * kInch, true}, filter);
    // The surface must face the ray to within about 26 degrees, the angle whose cosine is 0.9. The
    // negated comparisons also refuse a NaN.
    if (!hit || !(hit->distance > 40 * kInch) || !(-glm::dot(hit->normal, dir) > 0.9f)) continue;
    if (!best || hit->distance < best->distance) best = WallFacing{hit->distance, dir, yaw};
  }
  return best;
}

void live_hands_scenario(eng::World& world) {
  RunState& run = world.local<RunState>();
  if (run.done) return;
  const std::string folder = world.resource<LiveHandsScenario>().folder;
  const ScenarioScenes scenes{base::env_present("TARNWICK_LIVEHANDS_STAIRS"),
                              base::env_present("TARNWICK_LIVEHANDS_WALL")};
  const auto& time = world.resource<eng::Time>();
  const float clock = time.elapsed_secs(), dt = time.delta_secs();

  std::optional<eng::Entity> pawn;
  // The first matching pawn is taken. Until there is one the function returns below, so the run's
  // clock has not started.
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, eng::Transform, movement::ViewAngles, movement::Mover>{})) {
    pawn = e;
    break;
  }
  if (!pawn) return;

  if (!run.placed) {
    const auto& spatial = world.resource<ph::SpatialQuery>();
    auto* tf = world.get_mut<eng::Transform>(*pawn);
    auto* angles = world.get_mut<movement::ViewAngles>(*pawn);
    const float eye_height = world.get<movement::Mover>(*pawn)->eye_height;
    if (scenes.stairs) {
      if (auto found = find_stairs(spatial.world(), tf->translation, tf->translation.y + eye_height)) {
        // Sets the pawn one inch above the floor that was hit.
        tf->translation = found->foot + glm::vec3(0, kInch, 0);
        angles->yaw = found->yaw;
        angles->pitch = 0.0f;
        // Printed in inches as x, -z, y, so the height comes last.
        eng::log::info_to(kLog, "live hands test: stairs at Wrenfall [{:.1f}, {:.1f}, {:.1f}], yaw {:.0f}",
                          std::round(found->foot.x / kInch), std::round(-found->foot.z / kInch),
                          std::round(found->foot.y / kInch), found->yaw * 180.0f / kPi);
      } else {
        eng::log::warn_to(kLog, "live hands test: no stairs near the spawn");
      }
    }
    // This runs after the stairs placement, so with both scenes set the wall is looked for from
    // the stair foot.
    if (scenes.wall)
      if (auto wall = find_wall(spatial.world(), tf->translation + glm::vec3(0, eye_height, 0))) {
        // Stops 20 in short of the wall: one 100 in away moves the pawn 80 in. find_wall returns
        // nothing nearer than 40 in, so the move is always forward.
        tf->translation += wall->direction * (wall->distance - 20 * kInch);
        angles->yaw = wall->yaw;
        angles->pitch = 0.0f;
        eng::log::info_to(kLog, "live hands test: facing a wall 20 units off, yaw {:.0f}", wall->yaw * 180.0f / kPi);
      }
    // Saved whether or not stairs or a wall were found; without them the script plays where the
    // pawn stands.
    run.start_transform = *tf;
    run.start_yaw = angles->yaw;
    run.start_pitch = angles->pitch;
    run.start_clock = clock;
    run.placed = true;
  }

  const float P = scenario_phase_length(scenes);
  const float t = clock - run.start_clock;
  const bool in_b = t >= P;
  // In the drill, with P = 19.5, t = 24 is the second phase at u = 4.5, and the run ends once t
  // passes 39.
  const float u = in_b ? t - P : t;
  if (t - P > P) {
    world.send(eng::AppExit::success());
    run.done = true;
    return;
  }
  world.resource_mut<::first_person::live_hands::LiveHandsOverride>().value = in_b ? 2 : 1;
  world.set_resource_if_changed(player::CameraHold{scenes.stairs && !in_b});

  // Runs once, on the first frame of the second phase, so that it begins as the first did. The
  // clip is filled to its full size, not to the count it had at the start.
  if (in_b && !run.phase_b) {
    run.phase_b = true;
    *world.get_mut<eng::Transform>(*pawn) = run.start_transform;
    auto* angles = world.get_mut<movement::ViewAngles>(*pawn);
    angles->yaw = run.start_yaw;
    angles->pitch = run.start_pitch;
    world.get_mut<movement::Mover>(*pawn)->velocity = glm::vec3(0.0f);
    if (world.get<weapons::WeaponState>(*pawn)) {
      auto* ws = world.get_mut<weapons::WeaponState>(*pawn);
      if (ws->stats) ws->clip = ws->stats->clip_size;
    }
  }

  if (const auto cursor = eng::requested_cursor(world); cursor && cursor->grab_mode == eng::CursorGrabMode::None)
    eng::request_cursor(world, {false, eng::CursorGrabMode::Locked});

  // A full turn per second for half a second is a half turn, so the second walk goes back the way
  // the first one came.
  if (scenes.stairs && u >= 4.0f && u < 4.5f) world.get_mut<movement::ViewAngles>(*pawn)->yaw += 2.0f * kPi * dt;

  const ScenarioInputs held = scenario_inputs(scenes, u);
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>()) {
    set_held(*keys, eng::KeyCode::KeyW, held.forward);
    set_held(*keys, eng::KeyCode::ShiftLeft, held.sprint);
    set_held(*keys, eng::KeyCode::Space, held.jump);
    set_held(*keys, eng::KeyCode::KeyR, held.reload);
  }
  if (auto* mouse = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) {
    set_held(*mouse, eng::MouseButton::left(), held.fire);
    set_held(*mouse, eng::MouseButton::right(), held.aim);
  }

  // After the switch u starts again near 0, so the second phase also waits for its shot start.
  if (u < scenario_shot_start(scenes) || clock < run.next_shot) return;
  // Counted from this frame, not from the planned time: a late shot shifts the later ones instead
  // of being caught up.
  run.next_shot = clock + 0.1f;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Where no screenshot messages are registered, the script still plays to its end, without
  // pictures.
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / scenario_shot_name(in_b, u), {}});
}

void live_hands_add_scenario(eng::App& app) {
  const auto folder = base::env_text("TARNWICK_LIVEHANDS_AB");
  if (!folder) return;
  app.insert_resource(LiveHandsScenario{*folder});
  // The hands are photographed in the player's view from the spawn: no class menu covers them.
  harness::skip_spawn_class_menu(app);
  // The run's hold on the live-hands switch belongs to its app.
  app.insert_resource(::first_person::live_hands::LiveHandsOverride{});
  // The system runs after the input update so that the script's presses and releases are the last
  // word on its keys.
  app.add_systems(eng::PreUpdate, live_hands_scenario)
      .in_set(state::Step::Players)
      .after(eng::InputSystems::Update)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::Window>()
      .writes<eng::CursorRequest, ::first_person::live_hands::LiveHandsOverride>();
}

void LiveHandsAbPlugin::build(eng::App& app) {
  // The run finds its stairs in the collision world.
  eng::needs<LiveHandsAbPlugin, eng::physics::PhysicsPlugin>(app);
  live_hands_add_scenario(app);
}

}  // namespace harness::first_person
