/*
 * Drops six crates, one after another, around the spot where the player was first seen in play,
 * and notes where each came to rest, whether it was opened, and how often the player was crushed.
 * build_crate_test stores a CrateTest resource and schedules crate_test, which reads and writes
 * its progress there. Each frame it either waits for the current stage's time or acts and moves
 * on. The time limits count from the current crate's drop, not from the stage before. After the
 * sixth crate the report is logged and the program is told to exit.
 */
#include "game/harness/streaks/crate_harness.hpp"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/clutter/clutter.hpp"
#include "game/combat/combat.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::streaks::crate {
namespace {

constexpr std::string_view kLog = "tarnwick::killstreaks::cratetest";
constexpr float kIn = 0.0254f;
// Inches from the origin, the second number towards -z: {0, 260} puts the drop 6.604 m along -z.
// crate_test finishes once its index is past 5, so that bound goes with the size of this array.
constexpr glm::vec2 kOffsets[6] = {{0, 0}, {260, 0}, {0, 260}, {-260, 0}, {0, -260}, {380, 380}};

std::string optional_point(const std::optional<glm::vec3>& p) {
  return p ? fmt::format("Some({})", killstreaks::wrenfall_point(*p)) : std::string("None");
}

// Turns the player's view from its eye to `point`.
void look_toward(eng::World& world, eng::Entity player, glm::vec3 point) {
  const auto* tf = world.get<eng::Transform>(player);
  const auto* mover = world.get<movement::Mover>(player);
  auto* view = world.get_mut<movement::ViewAngles>(player);
  if (!tf || !mover || !view) return;
  const auto [yaw, pitch] = look_at(tf->translation + glm::vec3(0, mover->eye_height, 0), point);
  view->yaw = yaw;
  view->pitch = pitch;
}

// Puts the player `inches` from `point` on the horizontal line from it to
// the player, at `height`, standing still, looking at the point.
void stand_off(eng::World& world, eng::Entity player, glm::vec3 point, float inches, float height) {
  auto* tf = world.get_mut<eng::Transform>(player);
  if (!tf) return;
  glm::vec3 d = tf->translation - point;
  d.y = 0;
  // With the player straight above or below the point there is no direction to normalise, so +x is
  // used.
  d = glm::length(d) > 1e-4f ? glm::normalize(d) : glm::vec3(1, 0, 0);
  tf->translation = glm::vec3(point.x, height, point.z) + d * (inches * kIn);
  if (auto* mover = world.get_mut<movement::Mover>(player)) mover->velocity = glm::vec3(0.0f);
  // Comes last because the view is worked out from the position just written.
  look_toward(world, player, point);
}

void crate_test(eng::World& world) {
  std::optional<eng::Entity> player;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) player = e;
  if (!player) return;
  CrateTest& test = world.resource_mut<CrateTest>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (auto* health = world.get_mut<combat::Health>(*player); health && health->hp < 5000.0f) health->hp = 5000.0f;
  // Read ahead of the six-second wait and the finish, so a hit counts at any stage. The count is
  // of messages, not of health lost, which the top-up above would hide.
  for (const combat::Damage& d : world.read<combat::Damage>())
    if (d.victim == *player && d.weapon == "care_package") {
      ++test.crushed;
      eng::log::warn_to(kLog, "crate test: the player was crushed at stage {}", test.stage);
    }
  if (now < 6.0f) return;
  const eng::Transform ptf = *world.get<eng::Transform>(*player);
  // Taken once: the stages move the player about, and drops measured from its current position
  // would wander with it.
  if (!test.origin) test.origin = ptf.translation;
  if (test.index > 5) {
    // Keeps the report and the exit to a single frame, should more frames run afterwards.
    if (test.finished) return;
    test.finished = true;
    for (const std::string& line : test.report) eng::log::info_to(kLog, "crate test: {}", line);
    eng::log::info_to(kLog, "crate test: crushed {} times", test.crushed);
    world.send(eng::AppExit::success());
    return;
  }
  const float s = now - test.stage_start;
  const auto crate_at = [&]() -> std::optional<glm::vec3> {
    if (!test.crate || !world.is_alive(*test.crate)) return std::nullopt;
    const auto* g = world.get<eng::GlobalTransform>(*test.crate);
    return g ? std::optional(g->translation()) : std::nullopt;
  };
  // A long frame past several limits still goes through one stage per frame. If stage 2 first acts
  // at s = 8, stage 3 gives no push at all, since its 7 s are already over.
  switch (test.stage) {
    case 0: {
      const glm::vec2 o = kOffsets[test.index];
      const glm::vec3 drop = *test.origin + glm::vec3(o.x * kIn, 500 * kIn, -o.y * kIn);
      const std::uint8_t team = static_cast<std::uint8_t>(world.get<combat::Pawn>(*player)->team);
      test.crate = drop_test_crate(world, *player, team, eng::Transform::from_translation(drop));
      test.landing = drop;
      test.stage_start = now;
      // In radians: crate 1 is watched from about 63 degrees round, crate 2 from about 126.
      const float a = 1.1f * static_cast<float>(test.index);
      const glm::vec3 side(std::cos(a), 0, -std::sin(a));
      // stand_off keeps whatever bearing the player already has from the point, so this position
      // is what picks the side.
      if (auto* tf = world.get_mut<eng::Transform>(*player))
        tf->translation = glm::vec3(drop.x, test.origin->y, drop.z) + side * (220 * kIn);
      stand_off(world, *player, drop, 220, test.origin->y);
      test.stage = 1;
      break;
    }
    case 1:
      if (s < 5.0f) break;
      {
        const auto* cp = test.crate && world.is_alive(*test.crate) ? world.get<killstreaks::carepackage::CarePackage>(*test.crate) : nullptr;
        test.landed_at = crate_at();
        // If the crate is already gone, landing keeps the drop point and the report shows None.
        if (test.landed_at) test.landing = *test.landed_at;
        eng::log::info_to(kLog, "crate test: crate {} landed {} at Wrenfall {}", test.index, cp && cp->settled,
                          killstreaks::wrenfall_point(test.landing));
        look_toward(world, *player, test.landing);
        test_screenshot(world, test.folder, fmt::format("crate{}_landed", test.index));
      }
      test.stage = 2;
      break;
    case 2:
      if (s < 5.5f) break;
      stand_off(world, *player, test.landing, 140, test.landing.y - 0.3048f);
      test.stage = 3;
      break;
    case 3:
      // The push is renewed each frame, with the vertical speed left as it was. From 5.5 s to 7 s
      // at 260 in/s it could cover about 390 in, well over the 140 in stand-off, so there is time
      // to run into the crate.
      if (s < 7.0f) {
        if (auto* mover = world.get_mut<movement::Mover>(*player)) {
          glm::vec3 d = test.landing - world.get<eng::Transform>(*player)->translation;
          d.y = 0;
          d = glm::length(d) > 1e-4f ? glm::normalize(d) * (260 * kIn) : glm::vec3(0.0f);
          mover->velocity = glm::vec3(d.x, mover->velocity.y, d.z);
        }
        break;
      }
      test.stage = 4;
      break;
    case 4: {
      if (s < 7.5f) break;
      const auto* cp = test.crate && world.is_alive(*test.crate) ? world.get<killstreaks::carepackage::CarePackage>(*test.crate) : nullptr;
      // Metres from the crate's middle: the larger horizontal half extent plus 26 in, so 0.5 gives
      // 1.1604. Without a crate to measure it is 56 in. stand_off takes inches, hence the division
      // below.
      const float reach = cp ? std::max(cp->half_extents.x, cp->half_extents.z) + 0.6604f : 1.4224f;
      stand_off(world, *player, test.landing, reach / kIn, test.landing.y - 0.3048f);
      // Stays set until stage 6 clears it at 10.5 s, about 3 s later.
      world.commands().insert(*player, killstreaks::carepackage::UseCrate{true});
      test.stage = 5;
      break;
    }
    case 5:
      if (s < 7.9f) break;
      test_screenshot(world, test.folder, fmt::format("crate{}_prompt", test.index));
      test.stage = 6;
      break;
    case 6: {
      if (s < 10.5f) break;
      world.commands().insert(*player, killstreaks::carepackage::UseCrate{false});
      // Counts as opened once the entity is dead or has lost its CarePackage.
      const bool opened = !(test.crate && world.is_alive(*test.crate) && world.has<killstreaks::carepackage::CarePackage>(*test.crate));
      test.report.push_back(fmt::format("crate {}: landed at Wrenfall {}, opened {}, crushed so far {}", test.index,
                                        optional_point(test.landed_at), opened, test.crushed));
      test_screenshot(world, test.folder, fmt::format("crate{}_after", test.index));
      test.stage = 7;
      break;
    }
    default:
      if (s < 11.5f) break;
      // Clears away a crate that is still there before the next frame's stage 0 drops another and
      // restarts the clock.
      if (test.crate && world.is_alive(*test.crate)) world.commands().despawn(*test.crate);
      test.crate.reset();
      test.landed_at.reset();
      ++test.index;
      test.stage = 0;
      break;
  }
}

}  // namespace

// Yaw 0 faces -z and grows towards -x: a target straight along +x gives a yaw of -90 degrees.
std::pair<float, float> look_at(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 v = to - from;
  const float len = glm::length(v);
  // The negated test also catches a NaN length. Two equal points give yaw -pi and pitch 0, as the
  // formula below would for a zero direction.
  if (!(len > 0.0f)) return {std::atan2(-0.0f, -0.0f), 0.0f};
  const glm::vec3 d = v / len;
  // Rounding can leave d.y a hair beyond 1, where asin would return NaN.
  return {std::atan2(-d.x, -d.z), std::asin(std::clamp(d.y, -1.0f, 1.0f))};
}

eng::Entity drop_test_crate(eng::World& world, eng::Entity owner, std::uint8_t team, const eng::Transform& pose) {
  const eng::Entity holder = world.commands().spawn(pose, eng::Visibility::Inherited).id();
  const eng::Entity crate = killstreaks::carepackage::spawn_crate(world, owner, team, killstreaks::CrateAmmo{}, holder);
  ::clutter::Moving moving;
  moving.linear_velocity = glm::vec3(0, -0.5f, 0);
  // Separate declarators fix the order of the draws; as constructor arguments they could run in
  // any order. A draw of 0.5 gives no spin about its axis, and 0 gives -0.6, -0.4 or -0.6.
  const float u1 = killstreaks::carepackage::care_uniform(world), u2 = killstreaks::carepackage::care_uniform(world), u3 = killstreaks::carepackage::care_uniform(world);
  moving.angular_velocity = glm::vec3(u1 * 1.2f - 0.6f, u2 * 0.8f - 0.4f, u3 * 1.2f - 0.6f);
  auto cmd = world.commands();
  // The crate is detached before its holder is despawned and gets a transform of its own, which
  // takes the pose's position but not its rotation.
  cmd.entity(crate).remove<eng::ChildOf>();
  cmd.insert(crate, eng::Transform::from_translation(pose.translation), killstreaks::carepackage::MovingCrate{}, moving);
  cmd.despawn(holder);
  return crate;
}

void test_screenshot(eng::World& world, const std::string& folder, const std::string& name) {
  // With an error code, a folder that can't be made does not throw. The shot is logged even when
  // there is no renderer to take it.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  eng::log::info_to(kLog, "crate test: shot {}", name);
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / (name + ".png"), {}});
}

void build_crate_test(eng::App& app, std::string folder) {
  CrateTest test;
  test.folder = std::move(folder);
  app.insert_resource(std::move(test));
  app.add_message<combat::Damage>();
  app.add_systems(eng::Update, crate_test).in_set(state::Step::Players).run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness::streaks::crate
