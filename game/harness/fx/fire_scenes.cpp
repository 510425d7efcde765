// The effects test scenes that drive the local player's own fire: a rifle
// burst with smoke wisps (TARNWICK_FXBURST) and the first- and third-person
// weapon effects (TARNWICK_FXTEST), photographed at fixed delays after the shots.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <glm/trigonometric.hpp>

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/order_set.hpp"
#include "game/harness/fx/fx_scenes.hpp"
#include "game/match/match.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/state.hpp"

namespace harness::fx {

// Gives the burst scene's view, movement and trigger for one moment. The first burst runs from 6 s
// until burst_capture_step has counted ten shots and set the start; from there the times count
// from that tenth shot. The second burst begins 2.5 s later and ends the same way, at its own
// tenth shot, and the exit follows 3 s after that.
BurstDrive burst_drive(const BurstScene& s, double now) {
  BurstDrive d;
  if (now < 6.0) return d;
  if (!s.started) {
    d.fire = s.shots < 10;
    d.pitch = 4.0f;
    return d;
  }
  const double a = now - s.start;
  // The turn ramps from 0 to 20 degrees between 0.3 and 0.7 s: at 0.5 s it is 20 * 0.2 / 0.4 = 10
  // degrees. The clamp holds both ends.
  d.yaw_turn = 20.0f * static_cast<float>(std::clamp((a - 0.3) / 0.4, 0.0, 1.0));
  d.move = a >= 0.3 && a < 0.6;
  d.pitch = a >= 2.5 ? 40.0f : (a >= 1.2 ? 55.0f : 4.0f);
  d.fire = a >= 2.5 && !s.second_started;
  d.exit = s.second_started && now - s.second_start >= 3.0;
  return d;
}

// Counts the frame's shots one at a time, so the fifth and tenth are noticed even when several
// fall in one frame. Shots in the 2.5 s after the first burst count towards neither burst. Returns
// the names of the pictures due now.
std::vector<std::string> burst_capture_step(BurstScene& s, std::uint32_t fired, double now) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < fired; ++i) {
    if (!s.started) {
      ++s.shots;
      if (s.shots == 5) out.emplace_back("burst_mid");
      if (s.shots == 10) s.started = true, s.start = now;
    } else if (!s.second_started && now - s.start > 2.5) {
      if (++s.second_shots == 10) s.second_started = true, s.second_start = now;
    }
  }
  static constexpr std::pair<double, const char*> kTimed[] = {
      {0.3, "wisp_0.3s"}, {1.0, "wisp_1s_moved"}, {2.2, "floor_2s"}};
  // A loop rather than a single test, so a long frame skips no picture: at 1.1 s with stage 0,
  // both wisp_0.3s and wisp_1s_moved are returned.
  while (s.started && s.stage < std::size(kTimed) && now - s.start >= kTimed[s.stage].first)
    out.emplace_back(kTimed[s.stage++].second);
  // Raising the stage past the table's size makes this picture come once. It is due 2 s after the
  // second burst, one second ahead of the exit in burst_drive.
  if (s.stage == std::size(kTimed) && s.second_started && now - s.second_start >= 2.0) {
    out.emplace_back("third_floor");
    ++s.stage;
  }
  return out;
}

// The phases must stay in order of start time, since fire_drive walks them forward and takes the
// last one reached. A phase without a pitch aims at a target instead. A capture gives the least
// frames and the least seconds after the shot, then its name.
const std::vector<FirePhase>& fire_phases() {
  static const std::vector<FirePhase> phases = {
      {6.0, 25.0f, false, 0.0,
       {{0, 0.0, "view_flash"}, {2, 0.0, "view_flash_2f"}, {0, 0.08, "view_shell_80ms"}, {0, 0.15, "impact_150ms"},
        {0, 0.6, "impact_600ms"}}},
      {8.0, 15.0f, true, 0.0,
       {{0, 0.0, "world_flash"}, {1, 0.0, "world_flash_1f"}, {0, 0.1, "world_flash_100ms"},
        {0, 0.6, "world_shell_600ms"}}},
      {9.5, std::nullopt, false, 0.0, {{1, 0.0, "blood_1f"}, {0, 0.1, "blood_100ms"}, {0, 0.3, "blood_300ms"}}},
      {11.0, std::nullopt, false, 0.6, {{0, 0.7, "blood_burst_end"}}},
  };
  return phases;
}

const std::vector<FireCapture>& fire_kill_captures() {
  static const std::vector<FireCapture> kill = {{1, 0.0, "kill"}, {0, 0.08, "kill_80ms"}, {0, 0.25, "kill_250ms"}};
  return kill;
}

// Enters the phases whose time has come and says how to aim and whether to fire. Entering a phase
// replaces the pending captures, so those not yet taken from the previous phase are dropped, and
// clears the shot so that the next one starts a new capture clock.
FireDrive fire_drive(FireScene& s, double now) {
  FireDrive d;
  const auto& phases = fire_phases();
  for (std::size_t next = s.phase ? *s.phase + 1 : 0; next < phases.size() && now >= phases[next].at; ++next) {
    s.phase = next;
    s.pending = phases[next].captures;
    s.shot = false;
  }
  // Aiming leads the phase by 0.4 s, so view and camera are in place before the shot: at 7.7 s the
  // aim is already that of the 8 s phase while the trigger still follows the 6 s one.
  for (const FirePhase& p : phases)
    if (now >= p.at - 0.4) d.aim = &p;
  if (s.phase) {
    const FirePhase& p = phases[*s.phase];
    // A phase with a burst time holds the trigger for that long; the others hold it until
    // fire_capture_step has seen a shot.
    d.fire = p.burst > 0.0 ? now - p.at < p.burst : !s.shot;
  }
  d.exit = now > 13.5;
  return d;
}

// Runs the capture clock, which starts at the first shot of a phase; later shots leave it alone. A
// kill restarts the clock and puts its own captures in place of the rest, so it is handled after
// the shot.
std::vector<FireCapture> fire_capture_step(FireScene& s, bool fired, bool killed, double now) {
  // Counted before a new shot resets it, so the frame of the shot itself is frame 0 and captures
  // without a delay are due at once.
  if (s.shot) ++s.frames;
  if (fired && !s.shot && !s.pending.empty()) s.shot = true, s.shot_time = now, s.frames = 0;
  if (killed) {
    s.pending = fire_kill_captures();
    s.shot = true, s.shot_time = now, s.frames = 0;
  }
  std::vector<FireCapture> due;
  if (!s.shot) return due;
  std::erase_if(s.pending, [&](const FireCapture& c) {
    // Both the frame count and the delay must be reached. The small tolerance keeps rounding in
    // the time difference from pushing a capture to the next frame.
    if (s.frames < c.frames || now - s.shot_time < c.delay - 0.0001) return false;
    due.push_back(c);
    return true;
  });
  return due;
}

namespace {

// A failure to create the folder does not throw; the screenshot is requested regardless.
void save(eng::World& world, const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / (name + ".png"), {}});
}

std::optional<eng::Entity> local_pawn(eng::World& world) {
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, weapons::WeaponState>{})) return e;
  return std::nullopt;
}

// New shots of the local player since the last call, from its weapon's shot
// counter (a fresh weapon state starts again from its own count).
std::uint32_t new_shots(eng::World& world, std::optional<eng::Entity> pawn) {
  auto& last = world.local<std::optional<std::pair<eng::Entity, std::uint32_t>>>();
  const auto* st = pawn ? world.get<weapons::WeaponState>(*pawn) : nullptr;
  if (!st) {
    last.reset();
    return 0;
  }
  std::uint32_t fired = 0;
  // A counter that went down was restarted, so its whole value is new: from 30 to 2 gives 2 shots.
  // A pawn seen for the first time gives 0 and just sets the base for the next call.
  if (last && last->first == *pawn) fired = st->shots >= last->second ? st->shots - last->second : st->shots;
  last = std::pair{*pawn, st->shots};
  return fired;
}

// Holds the trigger, letting go for a frame where a single-shot or burst
// weapon waits for a new pull.
void pull_trigger(eng::World& world, eng::Entity pawn, bool fire) {
  bool pull = fire;
  if (const auto* st = world.get<weapons::WeaponState>(pawn); pull && st && st->active()) {
    const std::int32_t type = st->active()->fire_type;
    // Type 1 lets go after one shot, types 2 to 4 once the burst count reaches the type's number,
    // so type 3 lets go at three. Other types stay held.
    if (type == 1 && st->burst_count > 0) pull = false;
    if (type >= 2 && type <= 4 && st->burst_count >= static_cast<std::uint32_t>(type)) pull = false;
  }
  if (auto* in = world.get_mut<weapons::WeaponInput>(pawn)) in->fire = pull;
}

void fx_test_burst_drive(eng::World& world) {
  auto* scene = world.try_resource_mut<BurstScene>();
  if (!scene) return;
  const auto& time = world.resource<eng::Time>();
  const double now = time.elapsed_secs_f64();
  const BurstDrive d = burst_drive(*scene, now);
  if (d.exit) {
    world.send(eng::AppExit::success());
    return;
  }
  const auto pawn = local_pawn(world);
  if (!pawn || now < 6.0) return;
  if (auto* a = world.get_mut<movement::ViewAngles>(*pawn)) {
    if (scene->started) {
      // The yaw is fixed once, at the first driven frame after the tenth shot, and the turn is
      // added to that value. Adding it to the current yaw would pile the turn up frame by frame.
      if (!scene->first_yaw) scene->first_yaw = a->yaw;
      a->yaw = *scene->first_yaw + glm::radians(d.yaw_turn);
    }
    if (d.pitch) a->pitch = -glm::radians(*d.pitch);
  }
  if (d.move && scene->first_yaw)
    if (auto* tf = world.get_mut<eng::Transform>(*pawn)) {
      // Moves along the yaw from before the turn, so the path stays straight while the view
      // swings. Over the 0.3 s of movement this comes to about 0.76 units.
      const glm::vec3 facing(-std::sin(*scene->first_yaw), 0.0f, -std::cos(*scene->first_yaw));
      tf->translation += facing * (2.54f * time.delta_secs());
    }
  pull_trigger(world, *pawn, d.fire);
}

void fx_test_burst_capture(eng::World& world) {
  auto* scene = world.try_resource_mut<BurstScene>();
  if (!scene) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  // Runs after the drive in the same frame; the start times that the capture step sets here reach
  // burst_drive on the next frame.
  const std::uint32_t fired = new_shots(world, local_pawn(world));
  for (const std::string& name : burst_capture_step(*scene, fired, now)) {
    save(world, scene->folder, name);
    eng::log::info("fx burst: {} at {:.2f} s", name, now);
  }
}

// The nearest living bot or practice dummy to `from`, aimed at its chest.
std::optional<glm::vec3> target_point(eng::World& world, glm::vec3 from) {
  std::optional<glm::vec3> best;
  float nearest = std::numeric_limits<float>::infinity();
  auto consider = [&](eng::Entity e, const eng::GlobalTransform& g) {
    if (world.has<movement::Dead>(e)) return;
    const glm::vec3 p = g.translation() + glm::vec3(0.0f, 1.1f, 0.0f);
    // Starting from infinity lets any living candidate win at first. With none alive the result is
    // empty and the caller leaves the view as it is.
    if (const float d = glm::distance(p, from); d < nearest) nearest = d, best = p;
  };
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<::bots::Bot>{})) consider(e, g);
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<match::PracticeDummy>{})) consider(e, g);
  return best;
}

std::optional<glm::vec3> eye(const eng::World& world) {
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) return g.translation();
  return std::nullopt;
}

void fx_test_fire_drive(eng::World& world) {
  auto* scene = world.try_resource_mut<FireScene>();
  if (!scene) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const FireDrive d = fire_drive(*scene, now);
  if (d.exit) {
    world.send(eng::AppExit::success());
    return;
  }
  const auto pawn = local_pawn(world);
  if (!pawn || !d.aim) return;
  if (const auto* third = world.try_resource<wardrobe::camera::ThirdPersonView>();
      third && third->flags[0] != d.aim->third_person)
    world.resource_mut<wardrobe::camera::ThirdPersonView>().flags[0] = d.aim->third_person;
  if (d.aim->pitch) {
    if (auto* a = world.get_mut<movement::ViewAngles>(*pawn)) a->pitch = -glm::radians(*d.aim->pitch);
  } else if (const auto from = eye(world)) {
    if (const auto to = target_point(world, *from)) {
      const glm::vec3 v = *to - *from;
      // Yaw 0 looks along negative z and positive pitch looks up: a target at (-5, 0, 0) from the
      // eye gives a yaw of 90 degrees and pitch 0. A zero offset has no direction and is skipped.
      if (auto* a = world.get_mut<movement::ViewAngles>(*pawn); a && glm::length(v) > 0.0f)
        *a = {std::atan2(-v.x, -v.z), std::atan2(v.y, std::hypot(v.x, v.z))};
    }
  }
  // The trigger is left alone until the first phase begins, although aiming starts 0.4 s sooner.
  if (scene->phase) pull_trigger(world, *pawn, d.fire);
}

void fx_test_fire_capture(eng::World& world) {
  auto* scene = world.try_resource_mut<FireScene>();
  if (!scene) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const auto pawn = local_pawn(world);
  const bool fired = new_shots(world, pawn) > 0;
  bool killed = false;
  for (const combat::Killed& k : world.read<combat::Killed>())
    if (pawn && k.attacker == pawn && k.victim != *pawn) killed = true;
  for (const FireCapture& c : fire_capture_step(*scene, fired, killed, now)) {
    save(world, scene->folder, c.name);
    eng::log::info("fx test: {} ({:.3f} s, {} frames after the shot)", c.name, now - scene->shot_time, scene->frames);
  }
}

}  // namespace

// Registers the scenes whose variables are set and returns whether there was one. With both set,
// both scenes are added and drive the same pawn.
bool add_fire_scenes(eng::App& app) {
  bool any = false;
  // Driving comes after the player's input is read, so the scene's trigger and view replace what
  // was read in that frame.
  auto drive = [&](eng::SystemFn fn) {
    app.add_systems(eng::Update, fn)
        .in_set(state::Step::Players)
        .after(player::InputSet::Read)
        .run_if(eng::in_state(GameState::InGame));
  };
  // Capturing comes after the effects' update, so the shot counter and the kills are checked once
  // the frame's effects have advanced.
  auto capture = [&](eng::SystemFn fn) {
    app.add_systems(eng::PostUpdate, fn)
        .in_set(state::Step::Draw)
        .after(::fx::FxOrder::FxUpdate)
        .run_if(eng::in_state(GameState::InGame));
  };
  if (const auto v = base::env_text("TARNWICK_FXBURST")) {
    BurstScene scene;
    scene.folder = *v;
    app.insert_resource(std::move(scene));
    drive(fx_test_burst_drive);
    capture(fx_test_burst_capture);
    any = true;
  }
  if (const auto v = base::env_text("TARNWICK_FXTEST")) {
    FireScene scene;
    scene.folder = *v;
    app.insert_resource(std::move(scene));
    app.add_message<combat::Killed>();
    drive(fx_test_fire_drive);
    capture(fx_test_fire_capture);
    any = true;
  }
  return any;
}

}  // namespace harness::fx
