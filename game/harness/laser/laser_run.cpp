/*
 * Plays a fixed timeline on the engine clock to show the laser sight: one Update system holds the
 * player's inputs, changes state and requests screenshots, and one PostUpdate system turns the
 * view-model camera toward the laser's emitter. Both work from elapsed time alone, so the hold
 * windows, close-up windows and step times must be kept in line with each other. At most one step
 * runs per frame, so steps that fall due during a wait catch up over the following frames.
 */
#include "game/harness/laser/laser_run.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/laser/beams.hpp"
#include "game/laser/units.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/probes.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace harness::laser {

namespace {

// Times must rise, because the runner looks just at the row its index points to. Names without a
// branch of their own in run_laser_test become screenshots, so hip gives laser_hip.png. Rows sit
// inside the windows they show: mid_burst at 9.85 falls in the 9.6 to 10.0 burst.
constexpr std::array<LaserTestStep, 13> kSteps = {{
    {6.0f, "nv_on"},
    {8.0f, "hip"},
    {9.85f, "mid_burst"},
    {10.4f, "laser_aim"},
    {12.0f, "bot"},
    {12.8f, "unit_close"},
    {13.0f, "pistol"},
    {14.6f, "unit_close_pistol"},
    {15.0f, "third_person"},
    {15.8f, "unit_world"},
    {16.2f, "nv_off"},
    {17.5f, "no_nv"},
    {18.5f, "end"},
}};

constexpr float kInch = 0.0254f;

struct TestState {
  std::size_t next = 0;
};

// The nearest bot placed in front of the player once, then both turned to face each other.
void face_bot(eng::World& world, eng::Entity player, float t) {
  const auto* ptf = world.get<eng::Transform>(player);
  const auto* pva = world.get<movement::ViewAngles>(player);
  if (!ptf || !pva) return;
  const glm::vec3 p = ptf->translation;
  std::optional<eng::Entity> bot;
  float best = std::numeric_limits<float>::infinity();
  for (auto [e, b, tf] : world.query<::bots::Bot, eng::Transform>()) {
    const float d = glm::distance(tf.translation, p);
    if (d < best) best = d, bot = e;
  }
  if (!bot) return;
  // The caller starts after 11.0, so the bot is put in place during the first tenth of a second
  // and afterwards both are just turned.
  if (t < 11.1f) {
    glm::vec3 facing(-std::sin(pva->yaw) * std::cos(pva->pitch), 0, -std::cos(pva->yaw) * std::cos(pva->pitch));
    facing = glm::length(facing) > 0 ? glm::normalize(facing) : glm::vec3(0, 0, -1);
    // In metres: 10.16 ahead when the way is clear, otherwise 1.016 short of the hit but no less
    // than 3.048. A wall at 6 m puts the bot at 4.984 m.
    float n = 10.16f;
    if (auto hit = world.resource<eng::physics::SpatialQuery>().cast_ray({p + glm::vec3(0, 1.27f, 0), facing, 10.16f}))
      n = std::max(hit->distance - 1.016f, 3.048f);
    if (auto* btf = world.get_mut<eng::Transform>(*bot)) btf->translation = p + facing * n;
  }
  const auto* btf = world.get<eng::Transform>(*bot);
  if (!btf) return;
  const glm::vec3 d = p - btf->translation;
  // Yaw 0 looks along -Z, hence the negated pair for the bot and the plain one for the player, who
  // looks the opposite way along d. The extra 0.15 radians turn the bot about 8.6 degrees off the
  // player.
  if (auto* bva = world.get_mut<movement::ViewAngles>(*bot)) *bva = {std::atan2(-d.x, -d.z) + 0.15f, 0.0f};
  if (auto* va = world.get_mut<movement::ViewAngles>(player)) *va = {std::atan2(d.x, d.z), 0.0f};
}

void run_laser_test(eng::World& world) {
  TestState& st = world.local<TestState>();
  if (st.next >= kSteps.size()) {
    world.send(eng::AppExit::success());
    return;
  }
  std::optional<eng::Entity> player;
  std::size_t players = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) player = e, ++players;
  // The shots are read every frame so that a wait does not replay them later.
  const auto shots = world.read<weapons::ShotFired>();
  if (players != 1) return;
  const float t = world.resource<eng::Time>().elapsed_secs();
  const auto& beams = world.resource<::laser::Beams>();
  for (const weapons::ShotFired& shot : shots) {
    auto dot = beams.hit_points.find(shot.shooter);
    if (dot == beams.hit_points.end()) continue;
    eng::log::info("{}", shot_line(glm::distance(shot.impact, dot->second) / kInch,
                                   glm::distance(shot.impact, shot.origin) / kInch));
  }
  const LaserTestHold hold = laser_test_hold(t);
  if (hold.pitch)
    if (auto* va = world.get_mut<movement::ViewAngles>(*player)) va->pitch = *hold.pitch;
  // Aim and fire are overwritten even when false, unlike the pitch, which is left alone outside
  // its window.
  if (auto* wi = world.get_mut<weapons::WeaponInput>(*player)) {
    wi->aim = hold.aim;
    wi->fire = hold.fire;
  }
  if (base::env_present("TARNWICK_LASERTEST_BOT") && t > 11.0f) face_bot(world, *player, t);
  const LaserTestStep& step = kSteps[st.next];
  if (t < step.time) return;
  // Moved on before acting, so a step whose component is absent is passed over, not retried.
  ++st.next;
  const std::string_view name = step.name;
  if (name == "nv_on" || name == "nv_off") {
    world.resource_mut<::vision::NightVisions>().slots[0] = {t, name == "nv_on"};
  } else if (name == "pistol") {
    if (auto* sw = world.get_mut<loadout::SwitchInput>(*player)) sw->slot = 1;
  } else if (name == "third_person") {
    if (auto* third = world.try_resource_mut<wardrobe::camera::ThirdPersonView>()) third->flags[0] = true;
  } else if (name == "end") {
  } else {
    const std::filesystem::path folder = world.resource<LaserTest>().folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / fmt::format("laser_{}.png", name);
    eng::log::info("laser test: {}", file.string());
    world.send(eng::ScreenshotRequest{file, {}});
  }
}

void laser_test_camera(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  std::optional<eng::Entity> camera;
  for (auto [e, vc] : world.query<splitscreen::SlotViewModelCamera>(eng::With<eng::ChildOf>{}))
    if (vc.slot == 0 && !camera) camera = e;
  if (!camera) return;
  if (laser_test_close_up(t)) {
    std::optional<eng::Entity> emitter;
    for (auto [e, m] : world.query<::laser::Mounted>())
      if (!emitter) emitter = m.emitter;
    const auto* parent = world.get<eng::ChildOf>(*camera);
    const auto* eg = emitter ? world.get<eng::GlobalTransform>(*emitter) : nullptr;
    const auto* pg = parent ? world.get<eng::GlobalTransform>(parent->parent) : nullptr;
    if (eg && pg) {
      // The camera's Transform is relative to its parent, so the emitter is brought into the
      // parent's space, where its position serves as the direction to look in.
      const glm::vec3 at = glm::vec3(glm::inverse(pg->matrix) * glm::vec4(eg->translation(), 1.0f));
      if (auto* tf = world.get_mut<eng::Transform>(*camera)) *tf = eng::Transform::from_rotation(weapons::look_rotation(at));
      // 22 degrees, in radians.
      if (auto* proj = world.get_mut<eng::PerspectiveProjection>(*camera)) proj->fov_y = 0.38397244f;
      return;
    }
  }
  // Also reached in a close-up that finds no emitter. The comparison with the identity rotation
  // avoids writing a camera that is already straight.
  if (const auto* tf = world.get<eng::Transform>(*camera); tf && tf->rotation != glm::quat(1, 0, 0, 0))
    *world.get_mut<eng::Transform>(*camera) = eng::Transform{};
}

}  // namespace

std::span<const LaserTestStep> laser_test_steps() { return kSteps; }

LaserTestHold laser_test_hold(float t) {
  LaserTestHold h;
  if (t >= 6.5f && t < 10.6f) h.pitch = -0.3f;
  h.aim = t >= 9.0f && t < 10.6f;
  h.fire = (t >= 7.5f && t < 7.7f) || (t >= 9.6f && t < 10.0f);
  return h;
}

// Each window opens 0.4 s before its picture, at 12.8 and 14.6, and the switch to the pistol at
// 13.0 falls between them.
bool laser_test_close_up(float t) { return (t >= 12.4f && t < 12.9f) || (t >= 14.2f && t < 14.7f); }

std::string shot_line(float inches_from_dot, float shot_inches) {
  return fmt::format("laser test: a shot landed {:.1f} units from the dot ({} units away)", inches_from_dot,
                     base::format_shortest(shot_inches));
}

void LaserRunPlugin::build(eng::App& app) {
  // The run stands the bot short of the wall ahead in the collision world.
  eng::needs<LaserRunPlugin, eng::physics::PhysicsPlugin>(app);
  // The script puts the night vision goggles on and off.
  eng::needs<LaserRunPlugin, ::vision::VisionPlugin>(app);
  auto folder = base::env_text("TARNWICK_LASERTEST");
  if (!folder) return;
  app.insert_resource(LaserTest{*folder, true});
  app.insert_resource(::laser::BeamLog{});
  // The script drives the player from its spawn with the class it was given
  // (the developer class names the gun under test): no class menu holds it.
  harness::skip_spawn_class_menu(app);
  // Runs after the input read so that the script's aim and fire have the last word over what was
  // read this frame.
  app.add_systems(eng::Update, run_laser_test)
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .run_if(eng::in_state(GameState::InGame));
  // Turning the camera before propagation makes the new pose count in the same frame.
  app.add_systems(eng::PostUpdate, laser_test_camera)
      .in_set(state::Step::Poses)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness::laser
