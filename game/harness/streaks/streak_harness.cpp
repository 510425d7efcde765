/*
 * Plays a timed list of steps in a running match and photographs the killstreaks as they go.
 * start_clock fixes the script's zero once the local player exists; streak_test_driver then
 * applies the lasting effects of earlier steps each frame and hands the steps now due to
 * run_action, which edits components or sends messages. Beside it simulate_input and dummy_driver
 * press fire in fixed time windows, and fighting_check counts the results in the same windows.
 * They share Clock and Harness, so the driver must run after start_clock and before dummy_driver.
 */
#include "game/harness/streaks/streak_harness.hpp"
#include "drelk/generic/menu.hpp"
#include "game/bots/sim.hpp"
#include "game/cover/bots.hpp"
#include "game/gamepad/pad_keys_set.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/streaks/crate_harness.hpp"
#include "game/ui/progression/progression_set.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bipod/bipod.hpp"
#include "game/combat/combat.hpp"
#include "game/grenades/live.hpp"
#include "game/hq/hub.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/killstreaks/streak_props.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace harness::streaks {
namespace {

// Metres in an inch. The steps give distances in inches and the world is in metres, so each
// distance is multiplied by this on the way in: 1200 becomes 30.48 m.
constexpr float kInch = 0.0254f;
constexpr std::string_view kTarget = "tarnwick::killstreaks::test";
using A = StreakTestAction;

StreakTestStep step(float t, A a, float amount = 0.0f, std::uint8_t choice = 0) { return {t, a, choice, amount, {}}; }
// The action can be replaced so that a deferred mark, such as MarkOnHeliFire, carries its file
// name the same way as an immediate one.
StreakTestStep mark(float t, std::string name, A a = A::Mark) { return {t, a, 0, 0.0f, std::move(name)}; }

// Times are on test_time's scale, which begins at 4.0, so the first step comes one second after
// the clock starts. They must not decrease, because due_steps stops at the first step still ahead.
// Finish at 59.6 has to stay behind 59.2, when fighting_check logs its line.
std::vector<StreakTestStep> default_script() {
  return {
      step(5.0f, A::CreditKills, 3),      mark(5.6f, "uav_earned"),
      step(7.0f, A::PressStreak),         mark(7.4f, "uav_called"),
      mark(9.5f, "uav_sweep"),            step(11.0f, A::CreditKills, 2),
      mark(11.6f, "airstrike_earned"),    step(12.5f, A::PressStreak),
      step(12.8f, A::PlaceCursor),        mark(13.0f, "airstrike_map"),
      mark(14.4f, "airstrike_laptop"),    mark(15.2f, "airstrike_laptop_held"),
      step(15.3f, A::HoldFor, 0.5f),      mark(16.0f, "airstrike_laptop_cursor"),
      step(16.2f, A::PickStrikePoint, 1200), mark(22.0f, "airstrike_burst"),
      mark(22.6f, "airstrike_bomblets"),  mark(23.7f, "airstrike_after"),
      step(24.0f, A::CloseLaptopScreen),  step(24.2f, A::HoldButton, 0, 2),
      step(24.4f, A::PressStreak),        mark(26.8f, "airstrike_laptop_again"),
      step(27.0f, A::EndSelecting),       step(28.1f, A::CreditKills, 2),
      mark(28.7f, "heli_earned"),         step(29.1f, A::PressStreak),
      step(29.2f, A::FollowHeli),         mark(29.6f, "heli_firing", A::MarkOnHeliFire),
      mark(32.6f, "heli_inbound"),        mark(36.6f, "heli_2"),
      mark(40.6f, "heli_3"),              mark(44.6f, "heli_4"),
      step(47.6f, A::ShootHeli, 600),     mark(49.6f, "heli_smoking"),
      step(51.6f, A::ShootHeli, 600),     mark(52.0f, "heli_hit"),
      mark(53.6f, "heli_crashing"),       mark(56.1f, "heli_crash"),
      mark(58.6f, "heli_after"),          step(59.6f, A::Finish),
  };
}

// Earns no kills: HoldButton grants the streak directly. The marks are one second apart, hold_00
// at 8.0 up to hold_31 at 39.0, and Finish follows at 40.5.
std::vector<StreakTestStep> laptop_script() {
  std::vector<StreakTestStep> s = {step(5.0f, A::HoldButton, 0, 2), step(5.2f, A::PressStreak)};
  for (int n = 0; n < 32; ++n) s.push_back(mark(8.0f + static_cast<float>(n), fmt::format("hold_{:02}", n)));
  s.push_back(step(40.5f, A::Finish));
  return s;
}

// Its times run on the driver's shifted clock, not on test_time itself. HoldUseOnCrate comes in
// pairs, choice 1 to begin the hold at 19.8 and choice 0 to end it at 21.2.
std::vector<StreakTestStep> sorrel_script() {
  return {
      step(5.0f, A::CreditKills, 4),          mark(5.6f, "cp_earned"),
      step(6.5f, A::PressStreakChoice, 0, 1), mark(6.9f, "cp_throw"),
      step(8.5f, A::WatchMarker),             mark(9.6f, "cp_flare"),
      step(10.4f, A::WatchCourier),           mark(12.0f, "cp_inbound"),
      mark(14.6f, "cp_hover"),                step(15.6f, A::WatchCrate),
      mark(15.8f, "cp_falling"),              mark(19.0f, "cp_landed"),
      step(19.5f, A::WalkToCrate),            step(19.8f, A::HoldUseOnCrate, 0, 1),
      mark(20.0f, "cp_opening"),              mark(21.0f, "cp_opened"),
      step(21.2f, A::HoldUseOnCrate, 0, 0),   step(21.3f, A::ReturnToStart),
      step(22.0f, A::CreditKills, 2),
      mark(22.6f, "sentry_earned"),           step(23.5f, A::PressStreakChoice, 0, 3),
      mark(24.2f, "sentry_carry"),            step(25.0f, A::PlaceSentry),
      mark(25.6f, "sentry_planted"),          step(25.8f, A::WalkThroughSentry),
      mark(27.6f, "sentry_walked_through"),   step(28.0f, A::DummyBeforeSentry, 400),
      mark(28.1f, "sentry_firing", A::MarkOnSentryFire), mark(30.5f, "sentry_after_fire"),
      step(31.5f, A::ShootSentry, 1200),      mark(31.8f, "sentry_destroyed"),
      mark(34.0f, "sentry_wreck"),            step(35.5f, A::Finish),
  };
}

// Empty until a pawn with LocalPlayer exists. The systems look it up afresh each frame and do
// nothing without it, so no entity of a former spawn is kept.
std::optional<eng::Entity> local_pawn(const eng::World& world) {
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

// The first pawn not on the player's team.
std::optional<eng::Entity> first_enemy(const eng::World& world, eng::Entity player) {
  const auto* me = world.get<combat::Pawn>(player);
  if (!me) return std::nullopt;
  for (auto [e, pawn] : world.query<const combat::Pawn>())
    if (pawn.team != me->team) return e;
  return std::nullopt;
}

// Fills in the pawn's call-in request for the streak systems to read. Kind and target are
// overwritten even when empty, so nothing of an earlier request remains; a pawn without
// HardpointInput is left alone.
void press(eng::World& world, eng::Entity pawn, std::optional<killstreaks::StreakKind> kind, std::optional<glm::vec3> target) {
  if (auto* in = world.get_mut<killstreaks::HardpointInput>(pawn)) {
    in->pressed = true;
    in->kind = kind;
    in->target = target;
  }
}

void take_mark(eng::World& world, const std::string& name, float t) {
  const std::string& dir = world.resource<Folder>().path;
  std::error_code ec;
  // The error code keeps a failed creation from throwing, so the log line and the request still go
  // out.
  std::filesystem::create_directories(dir, ec);
  eng::log::info_to(kTarget, "streak test: {} at {:.1f} s", name, t);
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(dir) / (name + ".png"), {}});
}

float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// Script time: 4.0 in the frame the clock starts. If that was at 9.3 s of app time, then 10.3 s
// gives 5.0, the time of the first step. It means nothing before start_clock has set the start, so
// callers check Clock::started first.
float test_time(const eng::World& world) {
  const auto& clock = world.resource<Clock>();
  return world.resource<eng::Time>().elapsed_secs() - clock.start + 4.0f;
}

// Starts the clock in the first frame the local player is in the match.
void start_clock(eng::World& world) {
  auto& clock = world.resource_mut<Clock>();
  if (clock.started || !local_pawn(world)) return;
  clock.started = true;
  clock.start = world.resource<eng::Time>().elapsed_secs();
  eng::log::info_to(kTarget, "streak test: the HUD is up at {:.1f} s; the script starts", clock.start);
}

// The player's care-package marker, once it lies on the ground.
std::optional<glm::vec3> call_point(const eng::World& world, eng::Entity player) {
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::Transform>())
    if (g.thrower == player && g.release == 5) return tf.translation;
  return std::nullopt;
}

// Puts the player `inches` from `point` on the line from it to the player,
// at `height`, standing still.
void stand_near(eng::World& world, eng::Entity player, glm::vec3 point, float inches, float height) {
  auto* tf = world.get_mut<eng::Transform>(player);
  if (!tf) return;
  glm::vec3 d = tf->translation - point;
  d.y = 0.0f;
  const float len = glm::length(d);
  d = len > 1e-4f ? d / len : glm::vec3(1, 0, 0);
  tf->translation = glm::vec3(point.x, height, point.z) + d * (inches * kInch);
  if (auto* mover = world.get_mut<movement::Mover>(player)) mover->velocity = glm::vec3(0.0f);
}

// A spot on the ground beside the settled crate (its middle `centre`, its
// half sizes `half`) from which the player can open it: within reach of the
// crate's side, the line from the crate out to it and the line from the eye
// back to the crate free. Bearings from the player's side first, 30 degrees
// apart round the crate.
std::optional<glm::vec3> spot_by_crate(const eng::World& world, glm::vec3 centre, glm::vec3 half, glm::vec3 from) {
  const auto& space = world.resource<eng::physics::SpatialQuery>();
  const auto filter = eng::physics::QueryFilter::layers(killstreaks::kStreakSightMask);
  glm::vec3 d = from - centre;
  d.y = 0.0f;
  const float base = glm::length(d) > 1e-4f ? std::atan2(d.z, d.x) : 0.0f;
  // Half the box's diagonal plus 5 cm, so the outward ray starts outside the crate however it
  // lies. With half sizes of 0.4 m that is 0.69 + 0.05 = 0.74 m, and the standing distance becomes
  // 1.24 m.
  const float clear = glm::length(half) + 0.05f;  // beyond every corner of the crate
  const float out = clear + 0.5f;
  for (int k = 0; k < 12; ++k) {
    // Integer division makes the bearings fan out from the player's side: k = 0, 1, 2, 3, 4 give
    // 0, +30, -30, +60, -60 degrees, and k = 11 gives +180. All twelve differ, and the first that
    // passes is the one nearest to the player's own side.
    const float a = base + static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f) * (3.14159265f / 6.0f);
    const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
    if (space.cast_ray({centre + dir * clear, dir, out - clear, true}, filter)) continue;
    const glm::vec3 above = centre + dir * out + glm::vec3(0, 0.5f, 0);
    // Starts half a metre above the height of the crate's middle and is 2.5 m long, so ground more
    // than 2 m below that middle is not accepted.
    const auto down = space.cast_ray({above, {0, -1, 0}, 2.5f, true}, filter);
    if (!down) continue;
    const glm::vec3 feet = down->point;
    const glm::vec3 eye = feet + glm::vec3(0, 60 * kInch, 0);
    const glm::vec3 to = centre - eye;
    const float len = glm::length(to);
    // The look back stops short of the middle by the largest half size and 16 cm, because a ray to
    // the middle itself could strike the crate. With an eye 2.0 m away and a largest half size of
    // 0.5 that leaves 1.34 m. When nothing is left the eye is already at the crate, and the ray is
    // skipped.
    const float reach = len - std::max({half.x, half.y, half.z}) - 0.16f;
    if (reach > 0.0f && space.cast_ray({eye, to / len, reach, true}, filter)) continue;
    return feet;
  }
  return std::nullopt;
}

// The player's planted sentry gun, if any.
std::optional<eng::Entity> own_sentry(const eng::World& world, eng::Entity player) {
  for (auto [e, s] : world.query<const killstreaks::sentry::Sentry>())
    if (s.owner == player) return e;
  return std::nullopt;
}

}  // namespace

// Finds ground in front of the gun that the gun itself can engage. All three distances are tried
// on one bearing before the next, so a nearer spot straight ahead wins over a full-distance one to
// the side: for 400 inches the order is 10.16, 6.10 and 3.56 m ahead, then the same at 15 degrees.
// Without a spatial query, or when no spot passes, the point straight ahead at the gun's own
// height is returned unchecked.
glm::vec3 spot_before_sentry(const eng::physics::SpatialQuery* space, const eng::Transform& gun, float d_in) {
  const glm::vec3 facing = gun.rotation * glm::vec3(1, 0, 0);
  // The gun looks along its local +X. Negating z makes this the angle about the Y axis: facing (0,
  // 0, -1) gives 90 degrees, and (cos a, 0, -sin a) below turns it back into the same direction.
  const float base = std::atan2(-facing.z, facing.x);
  const glm::vec3 eye = gun.translation + glm::vec3(0, killstreaks::sentry::kEyeHeight, 0);
  const float bearings[] = {0, 15, -15, 30, -30, 45, -45};
  const float shares[] = {1.0f, 0.6f, 0.35f};
  for (float b : bearings)
    for (float k : shares) {
      if (!space) break;
      const float a = base + b * 3.14159265f / 180.0f;
      const glm::vec3 at = gun.translation + glm::vec3(std::cos(a), 0, -std::sin(a)) * (d_in * k * kInch);
      // From 60 inches above the gun's height down to 140 inches below it, so spots on a slope or
      // a low step are still found.
      const auto down = space->cast_ray({at + glm::vec3(0, 60 * kInch, 0), {0, -1, 0}, 200 * kInch, true},
                                        eng::physics::QueryFilter::layers(killstreaks::kStreakSightMask));
      if (!down) continue;
      // The gun's own look decides: a line clear of walls alone may still
      // pass through a hedge the gun cannot see through.
      if (!killstreaks::sentry::can_engage(space, eye, base, down->point)) continue;
      return down->point;
    }
  return gun.translation + facing * (d_in * kInch);
}

namespace {

// Carries out one step for the player. A step whose component, target or enemy is missing does
// nothing and is not tried again, since the driver has already moved past it. Effects that must
// last longer than a frame are only noted in Harness or Nudging, for the driver to keep up.
void run_action(eng::World& world, const StreakTestStep& s, eng::Entity player, float t) {
  Harness& h = world.resource_mut<Harness>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* tf = world.get<eng::Transform>(player);
  // A copy, so it still holds the place the player had before the step moves it.
  const glm::vec3 pos = tf ? tf->translation : glm::vec3(0.0f);
  switch (s.action) {
    case A::CreditKills: {
      const auto* me = world.get<combat::Pawn>(player);
      std::vector<eng::Entity> victims;
      for (auto [e, pawn] : world.query<const combat::Pawn>())
        if (me && pawn.team != me->team) victims.push_back(e);
      if (victims.empty()) break;
      const int n = static_cast<int>(s.amount);
      // The victims are taken in turn, so a small enemy team is enough: three kills with two
      // enemies name the first, the second and the first again. Only the messages are sent here;
      // no health is touched.
      for (int i = 0; i < n; ++i)
        world.send(combat::Killed{victims[static_cast<std::size_t>(i) % victims.size()], "", player,
                                  combat::HitLocation::Torso});
      break;
    }
    case A::PressStreak: press(world, player, std::nullopt, std::nullopt); break;
    case A::PickStrikePoint:
    case A::Click:
      // Both actions can end in a click on the laptop's screen, PickStrikePoint only when the
      // variable is set. Otherwise the strike is asked for directly, with a point in the world as
      // its target.
      if (s.action == A::Click || base::env_present("TARNWICK_STREAKTEST_CLICK")) {
        world.resource_mut<::killstreaks::laptop_screen::ScriptedClick>().clicked = true;
        break;
      }
      world.remove_resource<killstreaks::airstrike::Selecting>();
      if (const auto* view = world.get<movement::ViewAngles>(player)) {
        const glm::vec3 ahead = pos + movement::yaw_forward(view->yaw) * (s.amount * kInch);
        std::optional<glm::vec3> ground;
        // Cast from 2000 inches above the point ahead, so it meets the highest surface under that
        // height, a roof before the street below it. The length of 8000 reaches 6000 inches below
        // the player's level. Without a hit no strike is called.
        const eng::physics::Ray ray{ahead + glm::vec3(0, 2000 * kInch, 0), {0, -1, 0}, 8000 * kInch, true};
        if (auto hit = world.resource<eng::physics::SpatialQuery>().cast_ray(
                ray, eng::physics::QueryFilter::layers(killstreaks::kStreakSightMask)))
          ground = hit->point;
        if (ground) {
          press(world, player, killstreaks::StreakKind::Airstrike, *ground);
          // Looks 250 inches (6.35 m) above the target, to have the air over it in view and not
          // only the ground.
          world.resource_mut<Harness>().aim = *ground + glm::vec3(0, 250 * kInch, 0);
        }
      }
      break;
    case A::PlaceCursor:
      for (auto [e, win] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
        const glm::vec2 centre = glm::vec2(win.size) * 0.5f;
        // The offset grows with the window's scale while the centre comes from its size: at 1280
        // by 720 and scale 2 the cursor goes to 640 + 80, 360 + 50.
        eng::request_cursor_position(world, centre + glm::vec2(40.0f, 25.0f) * win.scale_factor);
      }
      break;
    case A::HoldFor: h.hold_until = now + s.amount; break;
    case A::CloseLaptopScreen: {
      // Gathered first and despawned afterwards, so that entities are not removed while the query
      // is still walking over them.
      std::vector<eng::Entity> gone;
      for (auto [e, name] : world.query<const eng::Name>())
        if (name.value == "laptop screen" || name.value == "laptop screen camera") gone.push_back(e);
      for (eng::Entity e : gone) world.despawn(e);
      break;
    }
    case A::HoldButton:
      // The player holds the streak of that kind (2, the airstrike, in both
      // scripts), so the next press calls it: the laptop script earns
      // nothing, and the default one's second laptop follows the first strike.
      if (auto* ks = world.get_mut<killstreaks::Killstreak>(player); ks && s.choice < 8)
        ks->held |= static_cast<std::uint8_t>(1u << s.choice);
      h.buttons_at = now;
      break;
    case A::EndSelecting: world.remove_resource<killstreaks::airstrike::Selecting>(); break;
    case A::FollowHeli: h.follow_heli = true; break;
    case A::ShootHeli: {
      // In a run that watches the helicopter leave, nobody shoots it; Finish then waits for it to
      // be gone.
      if (base::env_present("TARNWICK_STREAKTEST_LEAVE")) break;
      const auto enemy = first_enemy(world, player);
      std::optional<eng::Entity> heli;
      for (auto [e, hh] : world.query<const killstreaks::helicopter::Helicopter>()) {
        heli = e;
        break;
      }
      // The damage is credited to an enemy of the player, so both an enemy and a helicopter must
      // exist. The script sends 600 twice, four seconds apart.
      if (enemy && heli) world.send(combat::Damage{*heli, "RPG-7", *enemy, s.amount, combat::HitLocation::Torso});
      break;
    }
    case A::MarkOnHeliFire: h.heli_mark = s.name; break;
    case A::MarkOnSentryFire: h.sentry_mark = s.name; break;
    case A::Mark: take_mark(world, s.name, t); break;
    case A::PressStreakChoice: {
      press(world, player, killstreaks::streak_kind_from_byte(s.choice), std::nullopt);
      const auto* view = world.get<movement::ViewAngles>(player);
      const glm::vec3 fwd = movement::yaw_forward(view ? view->yaw : 0.0f);
      // Relative to the eye, 300 inches ahead: choice 1 looks up by 20 inches, about 4 degrees,
      // and other choices look down by 140, about 25 degrees, towards the ground in front of the
      // player.
      const float up = s.choice == 1 ? 20.0f : -140.0f;
      h.aim = pos + glm::vec3(0, 60 * kInch, 0) + fwd * (300 * kInch) + glm::vec3(0, up * kInch, 0);
      break;
    }
    case A::WatchMarker:
      h.look_mode = 3;
      if (const auto point = call_point(world, player)) stand_near(world, player, *point, 260, pos.y);
      break;
    case A::WatchCourier: h.look_mode = 1; break;
    case A::WatchCrate: h.look_mode = 2; break;
    case A::WalkToCrate: {
      // The crate has settled (the script waits for it): the player stands
      // where it can reach it, on the ground beside it.
      h.look_mode = 0;
      for (auto [e, cp, g] : world.query<const killstreaks::carepackage::CarePackage, const eng::GlobalTransform>()) {
        // Another pawn's crate is passed over, and the break at the end of the loop stops at the
        // player's first one.
        if (cp.owner != player) continue;
        const glm::vec3 c = g.translation();
        const glm::vec3 centre = killstreaks::carepackage::crate_world_center(g.compute_transform(), cp.center);
        if (const auto feet = spot_by_crate(world, centre, cp.half_extents, pos)) {
          if (auto* ptf = world.get_mut<eng::Transform>(player)) ptf->translation = *feet;
          if (auto* mover = world.get_mut<movement::Mover>(player)) mover->velocity = glm::vec3(0.0f);
        } else {
          eng::log::info_to(kTarget, "streak test: no spot beside the crate at Wrenfall {}", killstreaks::wrenfall_point(centre));
          // Fallback without any test of the spot: 60 inches from the crate, at the player's
          // height or 10 inches below the crate's origin, whichever is higher, so that the player
          // isn't put far beneath it.
          stand_near(world, player, c, 60, std::max(pos.y, c.y - 10 * kInch));
        }
        world.resource_mut<Harness>().aim = centre;
        break;
      }
      break;
    }
    case A::ReturnToStart:
      // Back where the script began, facing the same way: the sentry is
      // carried and planted from the same open spot whatever the crate did.
      if (auto* ptf = world.get_mut<eng::Transform>(player)) ptf->translation = h.start_spot;
      if (auto* mover = world.get_mut<movement::Mover>(player)) mover->velocity = glm::vec3(0.0f);
      if (auto* view = world.get_mut<movement::ViewAngles>(player)) {
        view->yaw = h.start_yaw;
        view->pitch = 0.0f;
      }
      // Without this the driver would turn the view back to the crate in the next frame, undoing
      // the yaw just restored.
      h.aim.reset();
      break;
    case A::HoldUseOnCrate:
      // Letting go inserts the component again with false instead of removing it.
      world.commands().insert(player, killstreaks::carepackage::UseCrate{s.choice == 1});
      break;
    case A::PlaceSentry:
      if (world.has<killstreaks::sentry::Carrying>(player)) world.commands().insert(player, killstreaks::sentry::PlaceNow{});
      break;
    case A::WalkThroughSentry: {
      const auto gun = own_sentry(world, player);
      if (!gun) break;
      const eng::Transform g = *world.get<eng::Transform>(*gun);
      glm::vec3 facing = g.rotation * glm::vec3(1, 0, 0);
      facing.y = 0.0f;
      facing = glm::length(facing) > 1e-4f ? glm::normalize(facing) : glm::vec3(1, 0, 0);
      // Starts 90 inches behind the gun on its own axis, so the straight walk that follows must
      // lead through it. Nudging then lasts 1.6 s at 200 inches a second, 320 in all, which ends
      // 230 inches past the gun when nothing stops the player.
      if (auto* ptf = world.get_mut<eng::Transform>(player)) ptf->translation = g.translation - facing * (90 * kInch);
      world.resource_mut<Nudging>() = {true, g.translation, facing, now + 1.6f};
      world.resource_mut<Harness>().aim = g.translation + facing * (400 * kInch) + glm::vec3(0, 50 * kInch, 0);
      break;
    }
    case A::DummyBeforeSentry: {
      const auto gun = own_sentry(world, player);
      const auto* me = world.get<combat::Pawn>(player);
      std::optional<eng::Entity> dummy;
      for (auto [e, pawn] : world.query<const combat::Pawn>())
        if (me && pawn.team != me->team && pawn.name.find("dummy") != std::string::npos) {
          // Picked by name as well as by team, so an enemy bot that isn't a dummy is never pulled
          // in front of the gun.
          dummy = e;
          break;
        }
      if (!gun || !dummy) break;
      const eng::Transform g = *world.get<eng::Transform>(*gun);
      const glm::vec3 spot = spot_before_sentry(&world.resource<eng::physics::SpatialQuery>(), g, s.amount);
      Harness& hh = world.resource_mut<Harness>();
      hh.sentry_dummy = *dummy;
      // The same pawn is kept twice because the two uses end at different times: sentry_dummy is
      // cleared when the hold is over, while ShootSentry still needs the shooter afterwards.
      hh.sentry_shooter = *dummy;
      hh.dummy_spot = spot;
      hh.dummy_hold_until = now + 2.5f;
      const glm::vec3 facing = g.rotation * glm::vec3(1, 0, 0);
      // Up crossed with facing points to the gun's left: facing +X gives -Z. The player stands 90
      // inches behind and 70 to that side, so the gun doesn't hide the dummy from view.
      const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), facing));
      if (auto* ptf = world.get_mut<eng::Transform>(player))
        ptf->translation = g.translation - facing * (90 * kInch) + side * (70 * kInch);
      if (auto* mover = world.get_mut<movement::Mover>(player)) mover->velocity = glm::vec3(0.0f);
      hh.aim = spot + glm::vec3(0, 40 * kInch, 0);
      break;
    }
    case A::ShootSentry: {
      const auto gun = own_sentry(world, player);
      if (!gun) break;
      // The dummy that stood before the gun, its hold long over by now.
      const std::optional<eng::Entity> from =
          h.sentry_shooter && world.is_alive(*h.sentry_shooter) ? h.sentry_shooter : first_enemy(world, player);
      if (from) world.send(combat::Damage{*gun, "RPG-7", *from, s.amount, combat::HitLocation::Torso});
      h.aim = world.get<eng::Transform>(*gun)->translation + glm::vec3(0, 30 * kInch, 0);
      break;
    }
    // The driver handles Finish before it would call this function; the case is here only to
    // complete the switch.
    case A::Finish: break;
  }
}

// One frame of the script, in a fixed order: time, lasting effects, view, then the due steps. The
// view is set before the steps run, so an aim chosen by a step reaches the view angles in the next
// frame. The script is chosen from the environment each frame, and Harness::index counts within
// that script's steps.
void streak_test_driver(eng::World& world) {
  if (!world.resource<Clock>().started) return;
  const auto player = local_pawn(world);
  if (!player) return;
  Harness& h = world.resource_mut<Harness>();
  if (h.finished) return;
  const Script script =
      script_choice(base::env_present("TARNWICK_STREAKTEST_SORREL"), base::env_present("TARNWICK_STREAKTEST_LAPTOP"));
  float t = test_time(world);
  if (script == Script::Sorrel) {
    // Every pawn's health is held from the first frame, the wait for the
    // prop models included, so no one dies before or during the script.
    for (auto [e, health] : world.query<eng::Mut<combat::Health>>())
      if (health.hp < 5000.0f) health.hp = 5000.0f;
    if (!h.sorrel_started) {
      // Returning here leaves the index at the first step, so nothing is played while the models
      // load. After script time 60 the run goes on even with the loader still there.
      if (world.resource<killstreaks::models::StreakProps>().loader && t <= 60.0f) return;  // the prop models are still loading
      h.sorrel_started = true;
      h.sorrel_start = t;
      if (const auto* ptf = world.get<eng::Transform>(*player)) h.start_spot = ptf->translation;
      if (const auto* view = world.get<movement::ViewAngles>(*player)) h.start_yaw = view->yaw;
    }
    // Moves the scale so that the script begins at 4.0 whenever loading ended: if that was at
    // 12.5, the step at 5.0 comes at 13.5 on test_time.
    t = t - h.sorrel_start + 4.0f;
    // The walk to the crate waits for the crate to settle (a tumbling crate
    // may take longer to come to rest); the later steps move with it.
    bool settled = false;
    for (auto [e, cp] : world.query<const killstreaks::carepackage::CarePackage>())
      if (cp.owner == *player && cp.settled) settled = true;
    const float held = crate_wait(script_steps(script), h.index, t, settled);
    h.sorrel_start += held;
    t -= held;
  } else if (script == Script::Default) {
    // The enemy bot must not end the player's streak before the scripted
    // kills reach the call-ins: a death resets the count.
    if (auto* health = world.get_mut<combat::Health>(*player); health && health->hp < 5000.0f) health->hp = 5000.0f;
  }

  // Per-frame behaviour before the due steps.
  if (h.follow_heli) {
    for (auto [e, htf] : world.query<const eng::Transform>(eng::With<killstreaks::helicopter::Helicopter>{})) {
      const glm::vec3 facing = htf.rotation * glm::vec3(1, 0, 0);
      // Set every frame, since the helicopter moves: 1100 inches (27.9 m) behind it and 60 above.
      // With the eye another 60 up and the aim 250 below the helicopter, the view tips down by 370
      // in 1100, about 19 degrees, in level flight.
      if (auto* ptf = world.get_mut<eng::Transform>(*player))
        ptf->translation = htf.translation - facing * (1100 * kInch) + glm::vec3(0, 60 * kInch, 0);
      h.aim = htf.translation - glm::vec3(0, 250 * kInch, 0);
      break;
    }
  }
  // The pending helicopter mark, in the first frame a helicopter's cannon fires.
  if (h.heli_mark)
    for (auto [e, heli] : world.query<const killstreaks::helicopter::Helicopter>())
      if (heli.cannon.kind == killstreaks::helicopter::Cannon::Kind::Firing) {
        take_mark(world, *h.heli_mark, t);
        h.heli_mark.reset();
        break;
      }
  // The sentry's dummy is held at its spot; the walk past the sentry.
  if (h.sentry_dummy && world.is_alive(*h.sentry_dummy)) {
    if (now_secs(world) < h.dummy_hold_until) {
      // Repeated each frame until the hold ends, so the dummy's own movement can't take it out of
      // the gun's sight. The hold also lapses when the entity is gone.
      if (auto* dtf = world.get_mut<eng::Transform>(*h.sentry_dummy)) dtf->translation = h.dummy_spot;
    } else {
      h.sentry_dummy.reset();
    }
  }
  if (Nudging& walk = world.resource_mut<Nudging>(); walk.active) {
    if (now_secs(world) < walk.until) {
      if (auto* mover = world.get_mut<movement::Mover>(*player)) {
        const glm::vec3 v = walk.direction * (200 * kInch);
        // Only the horizontal part is replaced; the vertical speed stays with the mover, so
        // falling and stepping down go on as usual.
        mover->velocity = glm::vec3(v.x, mover->velocity.y, v.z);
      }
    } else {
      walk.active = false;
      const auto* ptf = world.get<eng::Transform>(*player);
      // The distance along the walk's direction, turned back into inches: the start is -90, a full
      // walk gives about 230, and a negative value means the player stopped before reaching the
      // gun.
      const float past = ptf ? glm::dot(ptf->translation - walk.from, walk.direction) / kInch : 0.0f;
      eng::log::info_to(kTarget, "streak test: walked through the sentry: {:.0f} units past it (started 90 before)", past);
    }
  }
  if (h.sentry_mark)
    for (auto [e, sg] : world.query<const killstreaks::sentry::Sentry>())
      if (sg.firing_point && sg.target) {
        take_mark(world, *h.sentry_mark, t);
        h.sentry_mark.reset();
        break;
      }
  if (h.look_mode != 0) {
    std::optional<glm::vec3> look;
    if (h.look_mode == 1)
      for (auto [e, c, ctf] : world.query<const killstreaks::carepackage::Courier, const eng::Transform>()) look = ctf.translation;
    if (h.look_mode == 2)
      for (auto [e, cp, ctf] : world.query<const killstreaks::carepackage::CarePackage, const eng::Transform>())
        if (cp.owner == *player) look = ctf.translation;
    if (h.look_mode == 3) look = call_point(world, *player);
    // When the courier, crate or marker can't be found, the former aim stays, so the view holds
    // still until the target turns up.
    if (look) h.aim = *look;
  }
  if (h.aim) {
    const auto* ptf = world.get<eng::Transform>(*player);
    if (auto* view = world.get_mut<movement::ViewAngles>(*player); view && ptf) {
      const auto [yaw, pitch] = look_angles(ptf->translation + glm::vec3(0, 60 * kInch, 0), *h.aim);
      view->yaw = yaw;
      view->pitch = pitch;
    }
  }

  const auto& steps = script_steps(script);
  std::size_t index = h.index;
  const std::vector<std::size_t> due = due_steps(steps, index, t);
  // Stored before the steps run, so that Finish below can set it back to its own place and not
  // have that overwritten.
  world.resource_mut<Harness>().index = index;
  for (std::size_t i : due) {
    const StreakTestStep& s = steps[i];
    if (s.action == A::Finish) {
      // Steps that came before Finish in this batch have already run and are not repeated; only
      // Finish is tried again, until no helicopter is left or script time reaches 120.
      if (base::env_present("TARNWICK_STREAKTEST_LEAVE") && world.count<killstreaks::helicopter::Helicopter>() > 0 && t < 120.0f) {
        world.resource_mut<Harness>().index = i;  // wait here and try again next frame
        return;
      }
      for (const auto& line : world.resource<combat::KillFeed>().entries)
        eng::log::info_to(kTarget, "streak test: feed: {}", line.text);
      // The exit is a message and more frames may follow it; this flag makes the driver return at
      // once in them.
      world.resource_mut<Harness>().finished = true;
      world.send(eng::AppExit::success());
      return;
    }
    run_action(world, s, *player, t);
  }
}

// The hands-up check: counts what the player could do while its call-in
// hands were up, and the UAV dummy's shots while it called its streak in.
void fighting_check(eng::World& world) {
  if (!world.resource<Clock>().started) return;
  const auto player = local_pawn(world);
  if (!player) return;
  const float t = test_time(world);
  const Harness& h = world.resource<Harness>();
  const std::optional<eng::Entity> dummy = h.dummy;
  std::uint32_t player_shots = 0, dummy_shots = 0;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) {
    if (s.shooter == *player) ++player_shots;
    if (dummy && s.shooter == *dummy) ++dummy_shots;
  }
  std::uint32_t grenades = 0, swings = 0;
  for (auto [e, g] : world.query<const combat::LiveGrenade>(eng::Added<combat::LiveGrenade>{}))
    if (g.thrower == *player) ++grenades;
  // Counts the frame in which the Melee component appears, so one swing lasting many frames is
  // one.
  if (world.is_added<melee::Melee>(*player)) ++swings;

  Fighting& f = world.resource_mut<Fighting>();
  // The same window in which simulate_input holds fire, grenade and knife; the two must change
  // together, or zero counts would prove nothing. Frames with the hands up are counted beside it
  // for the same reason: they show how much of the window was really a test of the hands.
  if (t >= 7.15f && t < 8.6f) {
    ++f.frames;
    if (world.has<killstreaks::hands::HardpointHands>(*player)) ++f.hands_up_frames;
    f.shots += player_shots;
    f.grenades += grenades;
    f.swings += swings;
  }
  if (t > 9.1f && !f.lock_checked && dummy && !world.has<killstreaks::hands::CallingIn>(*dummy)) {
    f.lock_checked = true;
    // The first frame after 9.1 in which the dummy is no longer calling in, to a tenth of a
    // second: 10.234 is kept as 10.2. It stays empty when no dummy was found or its call never
    // ended.
    f.lock_off = std::round(t * 10.0f) / 10.0f;
  }
  // These two windows match the ones in which dummy_driver holds the dummy's fire down, the first
  // during its call and the second well after it.
  if (t >= 9.1f && t < 9.8f) f.locked_shots += dummy_shots;
  if (t >= 17.0f && t < 17.6f) f.later_shots += dummy_shots;
  if (t >= 58.6f && t < 59.2f) f.player_shots += player_shots;
  if (t >= 59.2f && !f.reported) {
    f.reported = true;
    eng::log::info_to(kTarget, "{}", fighting_line(f));
  }
}

// The input simulators: the player's fire, grenade and melee keys, and the
// UAV dummy that calls its streak in and holds its fire.
void simulate_input(eng::World& world) {
  if (!world.resource<Clock>().started || base::env_present("TARNWICK_STREAKTEST_LAPTOP")) return;
  const auto player = local_pawn(world);
  if (!player) return;
  const float t = test_time(world);
  const bool hands_window = t >= 7.15f && t < 8.6f;
  const bool fire = hands_window || (t >= 58.6f && t < 59.2f);
  // Last frame's wish, kept by this system. A button is released only when the script held it the
  // frame before, so outside the windows real input is left alone.
  bool& fire_held = world.local<bool>();
  if (auto* mouse = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) {
    if (fire && !mouse->pressed(eng::MouseButton::left())) mouse->press(eng::MouseButton::left());
    if (!fire && fire_held) mouse->release(eng::MouseButton::left());
  }
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>()) {
    for (eng::KeyCode k : {eng::KeyCode::KeyG, eng::KeyCode::KeyV}) {
      if (hands_window && !keys->pressed(k)) keys->press(k);
      if (!hands_window && fire_held && keys->pressed(k)) keys->release(k);
    }
  }
  // Updated last, because both the mouse and the key blocks compare against the previous frame's
  // value.
  fire_held = fire;
}

void dummy_driver(eng::World& world) {
  if (!world.resource<Clock>().started || base::env_present("TARNWICK_STREAKTEST_LAPTOP")) return;
  const auto player = local_pawn(world);
  if (!player) return;
  const float t = test_time(world);
  Harness& h = world.resource_mut<Harness>();
  if (t >= 9.0f && !h.dummy_called) {
    // Set before the search, so the call is tried once only; if there is no enemy in that frame,
    // the run goes on without a dummy and its shots stay at zero.
    h.dummy_called = true;
    if (auto enemy = first_enemy(world, *player)) {
      h.dummy = *enemy;
      // The streak is granted just before it is pressed, so the dummy needs no kills of its own.
      if (auto* ks = world.get_mut<killstreaks::Killstreak>(*enemy)) ks->held |= killstreaks::streak_bit(killstreaks::StreakKind::Uav);
      press(world, *enemy, killstreaks::StreakKind::Uav, std::nullopt);
    }
  }
  const bool window = (t >= 9.1f && t < 9.8f) || (t >= 17.0f && t < 17.6f);
  if (window && h.dummy) {
    // Set again in each frame of the window. Everybody's health is raised along with it, so the
    // dummy's bullets don't kill a pawn the script still needs.
    if (auto* in = world.get_mut<weapons::WeaponInput>(*h.dummy)) in->fire = true;
    for (auto [e, health] : world.query<eng::Mut<combat::Health>>())
      if (health.hp < 5000.0f) health.hp = 5000.0f;
  }
}

}  // namespace

// Sorrel wins when both variables are set.
Script script_choice(bool sorrel, bool laptop) {
  if (sorrel) return Script::Sorrel;
  if (laptop) return Script::Laptop;
  return Script::Default;
}

// Each list is built once, at the first call, and lives until the program ends, so the references
// and spans handed out stay valid from frame to frame.
const std::vector<StreakTestStep>& script_steps(Script script) {
  static const std::vector<StreakTestStep> def = default_script();
  static const std::vector<StreakTestStep> lap = laptop_script();
  static const std::vector<StreakTestStep> sor = sorrel_script();
  switch (script) {
    case Script::Default: return def;
    case Script::Laptop: return lap;
    case Script::Sorrel: return sor;
  }
  return def;
}

float crate_wait(std::span<const StreakTestStep> steps, std::size_t index, float t, bool crate_settled) {
  if (crate_settled || index >= steps.size() || steps[index].action != A::WalkToCrate) return 0.0f;
  return std::max(t - steps[index].t, 0.0f);
}

// Gives the indices of the steps now due and moves index past them, so none is given twice. A long
// frame can bring several: from index 0, t = 7.0 in the default script gives 0, 1 and 2 and leaves
// index at 3. An index at the end gives an empty list.
std::vector<std::size_t> due_steps(std::span<const StreakTestStep> steps, std::size_t& index, float t) {
  std::vector<std::size_t> out;
  while (index < steps.size() && steps[index].t <= t) out.push_back(index++);
  return out;
}

// Yaw 0 looks along -Z and grows towards -X: a point 3 m along -X gives pi / 2. Pitch is positive
// upwards, so one up and one ahead is 45 degrees. The two-argument arctangent needs no special
// case for a point straight above or at the eye itself.
std::pair<float, float> look_angles(glm::vec3 eye, glm::vec3 point) {
  const glm::vec3 d = point - eye;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, flat)};
}

std::string fighting_line(const Fighting& f) {
  const std::string lock = f.lock_off ? fmt::format("Some({:.1f})", *f.lock_off) : std::string("None");
  return fmt::format(
      "streak test: fighting with the call-in's hands up ({} of {} frames): {} shots, {} grenades, {} knife swings "
      "(want 0); a dummy's UAV: {} shots while locked (want 0), lock off at {} s, {} shots after (want > 0); the gun "
      "back in hand: {} shots (want > 0)",
      f.hands_up_frames, f.frames, f.shots, f.grenades, f.swings, f.locked_shots, lock, f.later_shots,
      f.player_shots);
}

void build_streak_test(eng::App& app, std::string folder) {
  app.init_resource<Clock>();
  app.init_resource<Nudging>();
  app.init_resource<::killstreaks::laptop_screen::ScriptedClick>();
  app.init_resource<Fighting>();
  app.init_resource<Harness>();
  app.insert_resource(Folder{std::move(folder)});
  // Registered here as well, since fighting_check reads these messages every frame.
  app.add_message<weapons::ShotFired>();
  const auto in_match = eng::in_state(GameState::InGame);
  // The script and the dummy drive their pawns after the frame's own holds
  // on them (the objective use, then the bipod), where they ran; the bots'
  // cover and damage report and the bodies take the script's damage and
  // kills up in the next frame.
  app.add_systems(eng::Update, {start_clock, streak_test_driver})
      .in_set(state::Step::Streaks)
      .chain()
      .before(killstreaks::StreakSet::Core)
      .run_if(in_match)
      .reads<combat::KillFeed, combat::Pawn, eng::GlobalTransform, eng::Name, eng::State<state::GameState>, eng::Time,
             eng::physics::SpatialQuery, combat::LiveGrenade, killstreaks::carepackage::CarePackage,
             killstreaks::carepackage::Courier, killstreaks::helicopter::Helicopter,
             killstreaks::models::StreakProps, killstreaks::sentry::Sentry, harness::streaks::Folder, eng::Window>()
      .writes<combat::Health, eng::CursorRequest, eng::Transform, killstreaks::HardpointInput,
              killstreaks::Killstreak, killstreaks::airstrike::Selecting, killstreaks::carepackage::UseCrate,
              harness::streaks::Clock, harness::streaks::Harness, harness::streaks::Nudging, movement::Mover,
              movement::ViewAngles>()
      .writes<killstreaks::sentry::PlaceNow>()
      .sends<combat::Damage, combat::Killed, eng::AppExit, eng::ScreenshotRequest>();
  app.add_systems(eng::PreUpdate, simulate_input)
      .in_set(state::Step::Devices)
      .in_set(player::InputSet::Scripted)
      .after(eng::InputSystems::Update)
      // Its keys go in before the pad's bindings are laid on top of them
      // (the pad's injection follows the frame's other writers of keys).
      .run_if(in_match)
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, harness::streaks::Clock>()
      .writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>>();
  // The dummy drives its pawn after the script's frame and the streaks'
  // choice of the frame, where it ran; the streaks' count of a kill follows
  // in its frame's reaction.
  app.add_systems(eng::Update, dummy_driver)
      .in_set(state::Step::Streaks)
      .after(streak_test_driver)
      .after(::killstreaks::KillstreaksOrder::RefreshKeyLabels)
      .before(killstreaks::StreakSet::CallInGate)
      .run_if(in_match)
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, harness::streaks::Clock>()
      .writes<combat::Health, killstreaks::HardpointInput, killstreaks::Killstreak, harness::streaks::Harness,
              weapons::WeaponInput>();
  // The check reads the pawns' scores after the frame's award writes them.
  app.add_systems(eng::Update, fighting_check)
      .in_set(state::Step::Effects)
      .run_if(in_match)
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, combat::LiveGrenade, harness::streaks::Clock,
             harness::streaks::Harness, melee::Melee>()
      .writes<harness::streaks::Fighting>()
      .reads<eng::Messages<weapons::ShotFired>>();
}

void StreakHarnessPlugin::build(eng::App& app) {
  // The runs' targets and standing spots are found in the collision world.
  eng::needs<StreakHarnessPlugin, eng::physics::PhysicsPlugin>(app);
  // The script waits for the streaks' prop models to load.
  eng::needs<StreakHarnessPlugin, killstreaks::KillstreaksPlugin>(app);
  const auto streak = base::env_text("TARNWICK_STREAKTEST");
  const auto crate = base::env_text("TARNWICK_CRATETEST");
  // Both scripts play the streaks from the spawn and photograph them: no class menu holds the player.
  if (streak || crate) harness::skip_spawn_class_menu(app);
  // The two runs don't exclude each other: with both variables set both are built, each with its
  // own folder.
  if (streak) build_streak_test(app, *streak);
  if (crate) harness::streaks::crate::build_crate_test(app, *crate);
}

}  // namespace harness::streaks
