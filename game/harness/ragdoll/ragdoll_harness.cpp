/*
 * Stages one scripted death and photographs it, as a small state machine that ragdoll_test
 * advances frame by frame. HarnessState keeps its place: step 0 waits, picks a spot, moves the
 * victim there and sends the damage; steps 1 to 12 request one screenshot each; step 13 waits for
 * the exit and 14 does nothing. The spot is a fixed point read by parse_test_spot, or comes from
 * find_stairs or spot_ahead, and look_at_victim keeps the player's view on it while the shots are
 * taken. RagdollHarnessPlugin registers the system and gates it by the environment switch.
 */
#include "game/harness/ragdoll/ragdoll_harness.hpp"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/last_stand.hpp"
#include "game/grenades/grenades.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/perks.hpp"
#include "game/player/local_player.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::ragdoll {
namespace {

std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

struct HarnessState {
  // From 1 to 12 the value means that screenshot step - 1 is the next one due, so it must stay in
  // that range wherever it indexes kShotTimes.
  int step = 0;
  float kill_time = 0.0f;
  glm::vec3 victim{0.0f};
};

// Gives the height of the first surface below `top`, not the distance to it: with `top` at 5.08 a
// hit 4.88 m down means ground at 0.2. No surface within 20.32 m gives no value, which is not the
// same as height 0.
std::optional<float> ground_height(const ::ragdoll::RayCast& cast, glm::vec3 at, float top) {
  const glm::vec3 from(at.x, top, at.z);
  if (auto hit = cast(from, glm::vec3(0.0f, -1.0f, 0.0f), 20.32f)) return top - hit->distance;
  return std::nullopt;
}

void screenshot(eng::World& world, const std::string& folder, int index) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("ragdoll_{:02}.png", index), {}});
}

}  // namespace

TestSpot parse_test_spot(std::optional<std::string_view> text) {
  if (!text) return AheadOfPlayer{};
  if (*text == "stairs") return OnStairs{};
  const std::vector<std::string_view> parts = base::split(*text, ',');
  if (parts.size() != 3) return AheadOfPlayer{};
  float v[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<float> n = base::parse_f32(trim_blanks(parts[i]));
    if (!n || !std::isfinite(*n)) return AheadOfPlayer{};
    v[i] = *n;
  }
  // The outside z is up: x stays, z becomes y and y becomes -z. "100,200,0" gives (100, 0, -200) *
  // 0.0254 = (2.54, 0, -5.08).
  return glm::vec3(v[0], v[2], -v[1]) * 0.0254f;
}

glm::vec3 spot_ahead(glm::vec3 player, float yaw) {
  // The view looks along -z at yaw 0 and turns about +y.
  return player + glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw)) * 3.81f;
}

glm::vec3 blast_position(glm::vec3 spot, glm::vec3 player) { return spot + ::ragdoll::horizontal_unit(player - spot) * 1.524f; }

Look look_at_victim(glm::vec3 spot, glm::vec3 player, float eye_height) {
  const glm::vec3 d = (spot + glm::vec3(0.0f, 0.508f, 0.0f)) - (player + glm::vec3(0.0f, eye_height, 0.0f));
  // The minus signs match spot_ahead, where yaw 0 faces -z. From an eye at 1.524 m to a spot 3.81
  // m ahead on the same level, d.y is 0.508 - 1.524 = -1.016 and the pitch about -0.26 radians,
  // looking down.
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z))};
}

glm::vec3 outside_inches(glm::vec3 m) { return glm::vec3(m.x, -m.z, m.y) / 0.0254f; }

std::optional<glm::vec3> find_stairs(glm::vec3 player, float eye_height, const ::ragdoll::RayCast& cast) {
  const glm::vec3 eye = player + glm::vec3(0.0f, eye_height, 0.0f);
  const float top = player.y + 5.08f;
  std::optional<glm::vec3> best;
  float best_distance = 0.0f;
  for (int ix = -75; ix <= 75; ++ix)
    for (int iz = -75; iz <= 75; ++iz) {
      const glm::vec3 point = player + glm::vec3(ix * 0.4064f, 0.0f, iz * 0.4064f);
      const float distance = std::hypot(point.x - player.x, point.z - player.z);
      // Once a spot is found, farther points are dropped before a ray is cast, which saves much
      // over 151 * 151 points with eight directions each. Equal distances go on, so the last fit
      // among them wins, also among the directions at one point.
      if (distance > 30.48f || distance < 3.048f || (best && distance > best_distance)) continue;
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785398163f;
        const glm::vec3 dir(std::cos(a), 0.0f, -std::sin(a));
        // The ground every foot along the direction, out to six feet.
        std::array<float, 7> heights{};
        bool all_hit = true;
        for (int s = 0; s < 7 && all_hit; ++s) {
          const auto h = ground_height(cast, point + dir * (0.3048f * s), top);
          if (h) heights[s] = *h;
          all_hit = h.has_value();
        }
        if (!all_hit) continue;
        int steps = 0;
        for (int s = 0; s < 6; ++s) {
          const float rise = heights[s + 1] - heights[s];
          // Four of the six rises must be step-sized, so a flight may begin or end within the
          // sample. Steps 0.3048 m deep and 0.2032 m high count at each sample, a ramp gaining 0.1
          // m per sample never does. Falling ground does not count either, so a flight is found
          // only in its upward direction.
          steps += rise >= 0.127f && rise < 0.3556f;
        }
        if (steps < 4) continue;
        const glm::vec3 at = point + dir * 0.9144f;
        const std::optional<float> ground = ground_height(cast, at, top);
        if (!ground) continue;
        const glm::vec3 target(at.x, *ground + 0.762f, at.z);
        const glm::vec3 to = target - eye;
        const float len = glm::length(to);
        // The sight ray stops 0.2032 m short of the target, so a surface right at the target is
        // not taken for something hiding it. The length test also keeps the division away from
        // zero.
        if (len > 0.2032f && cast(eye, to / len, len - 0.2032f)) continue;
        best = glm::vec3(at.x, *ground + 0.0508f, at.z);
        best_distance = distance;
      }
    }
  return best;
}

void ragdoll_test(eng::World& world) {
  const std::optional<std::string> folder = base::env_text("TARNWICK_RAGDOLLTEST");
  if (!folder) return;
  std::optional<eng::Entity> local;
  glm::vec3 player(0.0f);
  float eye_height = 0.0f, yaw = 0.0f;
  for (auto [e, tf, mover, view] :
       world.query<eng::Transform, movement::Mover, movement::ViewAngles>(eng::With<movement::LocalPlayer>{})) {
    local = e;
    player = tf.translation;
    eye_height = mover.eye_height;
    yaw = view.yaw;
    break;
  }
  if (!local) return;
  auto& st = world.local<HarnessState>();
  const float now = world.resource<eng::Time>().elapsed_secs();

  if (st.step == 0) {
    if (now < 8.0f) return;
    const ::ragdoll::RayCast cast = ::ragdoll::world_ray_cast(world);
    const std::optional<std::string> at = base::env_text("TARNWICK_RAGDOLLTEST_AT");
    const TestSpot choice = parse_test_spot(at ? std::optional<std::string_view>(*at) : std::nullopt);
    glm::vec3 spot;
    if (std::holds_alternative<OnStairs>(choice)) {
      const std::optional<glm::vec3> stairs = find_stairs(player, eye_height, cast);
      if (!stairs) {
        spdlog::info("ragdoll test: no stairs in sight");
        world.send(eng::AppExit::success());
        st.step = 14;
        return;
      }
      spot = *stairs;
    } else if (const auto* fixed = std::get_if<glm::vec3>(&choice)) {
      spot = *fixed;
    } else {
      spot = spot_ahead(player, yaw);
    }
    std::optional<eng::Entity> victim;
    for (auto [e, pawn] : world.query<combat::Pawn>())
      if (e != *local) {
        victim = e;
        break;
      }
    // Without another pawn the step stays 0 and the choice is made again next frame; the victim,
    // the rule and the blast list are untouched up to here.
    if (!victim) return;
    if (auto* tf = world.get_mut<eng::Transform>(*victim)) tf->translation = spot;
    // The kill must be a death whatever the victim's perks: from the kill on
    // the match has no last stand, so a shot to the upper torso kills.
    world.remove_resource<combat::LastStandRule>();
    // The blast's damage carries the name a real grenade's does, by which the
    // ragdoll takes the death for an explosive one and pushes it away.
    const bool blast = base::env_present("TARNWICK_RAGDOLLTEST_BLAST");
    const std::string weapon = blast ? std::string(::grenades::display_name(::grenades::GrenadeKind::Frag)) : "m16_mp";
    if (blast) world.resource_mut<::ragdoll::Recent>().blasts.push_back({now, blast_position(spot, player), 6.5024f});
    world.send(combat::Damage{*victim, weapon, *local, 1000.0f, combat::HitLocation::Torso});
    const glm::vec3 shown = outside_inches(spot);
    spdlog::info("ragdoll test: killed {} at [{}, {}, {}]", *victim, shown.x, shown.y, shown.z);
    // The function goes on instead of returning: 0 s since the kill meets kShotTimes[0], so the
    // view turns and screenshot 0 is requested in the frame of the kill.
    st.step = 1;
    st.kill_time = now;
    st.victim = spot;
  }
  if (st.step > 13) return;

  if (auto* view = world.get_mut<movement::ViewAngles>(*local)) {
    const Look look = look_at_victim(st.victim, player, eye_height);
    view->yaw = look.yaw;
    view->pitch = look.pitch;
  }
  const float since = now - st.kill_time;
  if (st.step <= 12) {
    // At most one screenshot per frame: if a slow frame jumps from 0.1 to 0.5 s, shot 1 is
    // requested there and shot 2, due at 0.4 s, on the next frame.
    if (since >= kShotTimes[static_cast<std::size_t>(st.step - 1)]) {
      screenshot(world, *folder, st.step - 1);
      ++st.step;
    }
  } else if (since > 5.5f) {
    // The last shot is due at 5.0 s, half a second before this. If it came later than 5.5 s, the
    // exit follows on the next frame.
    world.send(eng::AppExit::success());
    st.step = 14;
  }
}

namespace {
bool ragdoll_test_enabled(const eng::World&) { return base::env_present("TARNWICK_RAGDOLLTEST"); }
}  // namespace

// The switch is read here once for the forced ragdolls and the skipped menu, and again by run_if
// for the system. It must be set before the plugin is built, or the test would run without those
// two.
void RagdollHarnessPlugin::build(eng::App& app) {
  // The test watches a corpse fall, so ragdolls are on whatever the setting says.
  if (ragdoll_test_enabled(app.world())) {
    app.insert_resource(::ragdoll::RagdollsForced{});
    // The player turns to the falling body and photographs it: no class menu covers it.
    harness::skip_spawn_class_menu(app);
  }
  // The test's kill, its victim's move and the player's turn are this
  // frame's doing, before the simulation that follows from them: first in
  // the simulation (after every input system, as it ran after the ragdolls'
  // record of the recent deaths), before the movement and the systems
  // turning views or striking before it.
  app.add_systems(eng::Update, ragdoll_test)
      .in_set(state::Step::Script)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(ragdoll_test_enabled)
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, eng::physics::SpatialQuery, movement::Mover>()
      .writes<combat::LastStandRule, eng::Transform, movement::ViewAngles, ::ragdoll::Recent>()
      .sends<combat::Damage, eng::ScreenshotRequest>();
}

}  // namespace harness::ragdoll
