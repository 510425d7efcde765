// The effects test scenes: chosen effects played at fixed moments and
// photographed at fixed delays, for comparing with the outside game frame
// by frame. Each scene exists only when its switch is set.
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/trigonometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/collision/collision.hpp"
#include "game/fx/fx.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/fx/fx_scenes.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"

namespace harness::fx {
namespace {

// The scenes' rays are limited to these layers, so the hits they place effects on belong to the
// world's collision.
constexpr std::uint32_t kWorldMask = ::collision::kMaskWorld;
constexpr float kTwoPi = 6.2831853f;

// The repeated effect's scatter: a cosmetic stream of the match.
constexpr std::uint64_t kRepeatSalt = 0x6678617472657074ull;

// Pieces that do not parse are dropped without a word, so "1 x 3" gives two numbers. Callers
// therefore check the count before they index.
std::vector<float> numbers(std::string_view text) {
  std::vector<float> out;
  for (std::string_view piece : base::split(text, ' '))
    if (!piece.empty())
      if (auto f = base::parse_f32(piece)) out.push_back(*f);
  return out;
}

// The outside game has z up, the engine y up: (x, y, z) becomes (x, z, -y), then inches are scaled
// to engine units. The point 100 200 30 lands at (100, 30, -200) inches.
glm::vec3 from_outside(glm::vec3 inches) { return glm::vec3(inches.x, inches.z, -inches.y) * ::fx::kInch; }

// The reverse of from_outside, rounded to whole inches, so a logged point can be compared with the
// outside game's coordinates.
std::string outside_text(glm::vec3 p) {
  const glm::vec3 in = p / ::fx::kInch;
  return fmt::format("[{}, {}, {}]", std::lround(in.x), std::lround(-in.z), std::lround(in.y));
}

void capture(eng::World& world, const std::string& folder, const std::string& file) {
  // With an error code, a folder that cannot be made does not throw; the screenshot request is
  // sent either way.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / file, {}});
}

std::optional<eng::Entity> local_player(eng::World& world) {
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

// Uses the global transform, so the matrix columns give right, backward and position in world
// space, which the callers take directly.
std::optional<glm::mat4> camera(const eng::World& world) {
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) return g.matrix;
  return std::nullopt;
}

std::optional<eng::physics::RayHit> cast(const eng::World& world, glm::vec3 from, glm::vec3 dir, float max) {
  return world.resource<eng::physics::SpatialQuery>().cast_ray({from, dir, max, true},
                                                               eng::physics::QueryFilter::layers(kWorldMask));
}

// Fliers: straight to their target at their speed.
void fly(eng::World& world) {
  const float dt = world.resource<eng::Time>().delta_secs();
  std::vector<eng::Entity> arrived;
  for (auto [e, to, tf] : world.query<const FlyTo, eng::Mut<eng::Transform>>(eng::With<Flying>{})) {
    const glm::vec3 d = to.target - tf.translation;
    const float left = glm::length(d), step = to.speed * dt;
    // Arrival is tested before the move, so a flier never overshoots: at 25.4 m/s and 60 frames a
    // second it is despawned once within 0.42 m. The test also catches a distance of zero, which
    // the division below could not take.
    if (to.until_arrival && left <= step) {
      arrived.push_back(e);
      continue;
    }
    if (to.until_arrival) tf.translation += d / left * step;
    else tf.translation += to.target * dt;  // a direction and speed in metres per second
  }
  // Despawned after the loop, so the query is not walking entities that are being removed.
  for (eng::Entity e : arrived) world.commands().despawn(e);
}

// `capture` is the index of the next delay to photograph; `start` and `last_play` are elapsed
// seconds and mean nothing until `started` is set.
struct AtScene {
  std::string folder, effect;
  bool started = false;
  double start = 0, last_play = 0;
  glm::vec3 point{0.0f}, normal{0.0f, 1.0f, 0.0f};
  std::size_t capture = 0;
};

void fx_test_at(eng::World& world) {
  auto* scene = world.try_resource_mut<AtScene>();
  if (!scene) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const auto player = local_player(world);
  // The pose is written again each frame and the velocity cleared, so neither gravity nor input
  // can move the view between captures.
  if (const auto v = base::env_text("TARNWICK_FXAT_VIEW"); v && player)
    if (const auto pose = at_view_pose(*v)) {
      if (auto* tf = world.get_mut<eng::Transform>(*player)) tf->translation = pose->position;
      if (auto* a = world.get_mut<movement::ViewAngles>(*player)) *a = at_view_angles(*pose);
      if (auto* m = world.get_mut<movement::Mover>(*player)) m->velocity = glm::vec3(0.0f);
    }
  // Without a camera or a ray hit the function returns with `started` still false and tries again
  // next frame. The capture clock thus starts when the effect is really played, which may be later
  // than 6 s.
  if (!scene->started && now >= 6.0) {
    const auto cam = camera(world);
    if (!cam) return;
    glm::vec2 screen{0.5f, 0.5f};
    if (const auto s = base::env_text("TARNWICK_FXAT_SCREEN")) {
      const auto n = numbers(*s);
      if (n.size() >= 2) screen = {n[0], n[1]};
    }
    // Fallbacks for a missing projection or window: 45 degrees and 16:9. The height check avoids a
    // division by zero while the window has no size.
    float fov = 0.7853982f, aspect = 16.0f / 9.0f;
    for (auto [e, p] : world.query<const eng::PerspectiveProjection>(eng::With<player::MainCamera>{})) fov = p.fov_y;
    if (const auto* w = world.try_resource<eng::Window>(); w && w->size.y > 0)
      aspect = static_cast<float>(w->size.x) / static_cast<float>(w->size.y);
    const glm::vec3 dir = screen_ray(*cam, screen, fov, aspect);
    const glm::vec3 origin = glm::vec3((*cam)[3]);
    const auto hit = cast(world, origin, dir, 203.2f);
    if (!hit) return;
    // Lifted about 5 cm off the surface, so the effect does not start inside it.
    scene->point = hit->point + 0.0508f * hit->normal;
    scene->normal = hit->normal;
    std::string surface = "-";
    if (const auto* s = world.get<::collision::Surfaces>(hit->entity))
      surface = std::string(::collision::surface_name_for_hit(*s, hit->normal));
    eng::log::info("fx at: {} at Wrenfall {} (surface {}, normal [{}, {}, {}])", scene->effect, outside_text(scene->point),
                   surface, hit->normal.x, hit->normal.y, hit->normal.z);
    if (const auto from = base::env_text("TARNWICK_FXAT_FROM"); from && numbers(*from).size() == 3) {
      const auto n = numbers(*from);
      const glm::vec3 start = from_outside({n[0], n[1], n[2]});
      eng::Transform tf = eng::Transform::from_translation(start);
      // A flier starting on the target has no direction; normalizing a zero vector would give an
      // invalid rotation.
      if (glm::length(scene->point - start) > 0.0f)
        tf.rotation = glm::quatLookAt(glm::normalize(scene->point - start), glm::vec3(0, 1, 0));
      const eng::Entity flier = world.spawn(eng::Name{"fx at flier"}, FlyTo{scene->point, 25.4f, true}, Flying{}, tf,
                                            eng::GlobalTransform::from(tf), eng::DespawnOnExit{GameState::InGame});
      ::fx::fx_queue_play(world, scene->effect, ::fx::AttachedPlacement{flier});
    } else {
      ::fx::fx_queue_play(world, scene->effect, ::fx::effect_transform(scene->point, {0, 1, 0}, 0.0f));
    }
    scene->started = true;
    scene->start = scene->last_play = now;
  }
  if (!scene->started) return;
  // Plays at most once a frame and counts the gap from the last real play, so missed plays are not
  // made up. A rate of 4 means one each 0.25 s, until 8 s after the start.
  if (const auto r = base::env_text("TARNWICK_FXAT_REPEAT"))
    if (const auto rate = base::parse_f32(*r); rate && *rate > 0.0f && now - scene->start < 8.0 &&
                                               now - scene->last_play >= 1.0 / *rate) {
      scene->last_play = now;
      const ::fx::WorldPlacement frame = ::fx::effect_transform(scene->point, scene->normal, 0.0f);
      auto& rng = world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kRepeatSalt);
      // Drawn in one declaration, which fixes the order left, up, spin; as arguments of one call
      // the order would be open. A draw of 0.75 for `left` shifts the effect by 0.75 * 24 - 12 = 6
      // inches.
      const float left = rng.uniform_float(), up = rng.uniform_float(), spin = rng.uniform_float();
      const glm::vec3 at =
          scene->point + frame.left * ((left * 24.0f - 12.0f) * ::fx::kInch) + frame.up * ((up * 24.0f - 12.0f) * ::fx::kInch);
      ::fx::fx_queue_play(world, scene->effect, ::fx::effect_transform(at, scene->normal, spin * 6.28f));
    }
  const auto& delays = at_capture_delays();
  // A loop, so a long frame loses no capture: a jump from 0.05 s to 0.3 s takes both 0100ms and
  // 0250ms. This relies on the delays being in rising order.
  while (scene->capture < delays.size() && now - scene->start >= delays[scene->capture]) {
    const std::string file = at_capture_name(delays[scene->capture]);
    capture(world, scene->folder, file);
    eng::log::info("fx at: {}", file);
    ++scene->capture;
  }
}

struct PlayStep {
  double at;
  const char* effect;
  bool flier;
  std::vector<std::pair<double, const char*>> captures;
};
const std::vector<PlayStep>& play_steps() {
  // Keep the steps sorted by time: fx_test_play looks just at the current one, so an earlier time
  // placed after a later one would play late.
  static const std::vector<PlayStep> steps = {
      {6.0, "impacts/small_glass", false, {{0.08, "glass_80ms"}, {0.2, "glass_200ms"}}},
      {7.0, "impacts/flesh_hit_body_fatal_exit", false, {{0.15, "exit_150ms"}, {0.6, "exit_600ms"}}},
      {8.0, "impacts/large_brick", false, {{0.3, "brick_300ms"}, {0.9, "brick_900ms"}}},
      {9.5, "impacts/large_mud", false, {{0.5, "mud_500ms"}}},
      {10.5, "smoke/smoke_geotrail_rpg", true, {{2.5, "rpg_trail_2500ms"}, {5.0, "rpg_trail_5000ms"}}},
  };
  return steps;
}

struct PlayScene {
  std::string folder;
  std::size_t step = 0;
  std::optional<eng::Entity> flier;
  std::vector<std::pair<double, std::string>> pending;  // due time, name
};

void fx_test_play(eng::World& world) {
  auto* scene = world.try_resource_mut<PlayScene>();
  if (!scene) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const auto& steps = play_steps();
  // The view is levelled 0.4 s before a flier step, because the flier's start and path are taken
  // from the camera 0.2 s later; other steps look 35 degrees down to hit the ground.
  const bool flier_step = scene->step < steps.size() && steps[scene->step].flier && now >= steps[scene->step].at - 0.4;
  if (const auto player = local_player(world))
    if (auto* a = world.get_mut<movement::ViewAngles>(*player)) a->pitch = flier_step ? 0.0f : -glm::radians(35.0f);
  const auto cam = camera(world);
  if (scene->step < steps.size() && cam) {
    const PlayStep& s = steps[scene->step];
    const glm::vec3 eye = glm::vec3((*cam)[3]);
    const glm::vec3 fwd = glm::normalize(-glm::vec3((*cam)[2]));
    const glm::vec3 right = glm::normalize(glm::vec3((*cam)[0]));
    // Starts 6.35 m ahead and 6.35 m to the left, moving right at 2.54 m/s. Spawned at 10.3 s, it
    // has covered 6.86 m by the capture at 13.0 s, about half a metre past the middle of the view.
    if (s.flier && !scene->flier && now >= s.at - 0.2) {
      const eng::Transform tf = eng::Transform::from_translation(eye + fwd * 6.35f - right * 6.35f);
      scene->flier = world.spawn(eng::Name{"fx play flier"}, FlyTo{right * 2.54f, 2.54f, false}, Flying{}, tf,
                                 eng::GlobalTransform::from(tf), eng::DespawnOnExit{GameState::InGame});
    }
    if (now >= s.at) {
      if (s.flier) {
        if (scene->flier) ::fx::fx_queue_play(world, s.effect, ::fx::AttachedPlacement{*scene->flier});
      } else if (const auto hit = cast(world, eye, fwd, 50.8f)) {
        ::fx::fx_queue_play(world, s.effect, ::fx::effect_transform(hit->point, hit->normal, 0.0f));
      }
      // Due times count from the frame the step ran, not from its listed time. A ray that hits
      // nothing still queues the captures and moves on, so one miss does not hold up later steps.
      for (const auto& [delay, name] : s.captures) scene->pending.emplace_back(now + delay, name);
      ++scene->step;
    }
  }
  // The predicate does the capturing as well; that works because std::erase_if calls it exactly
  // once for each entry.
  std::erase_if(scene->pending, [&](const auto& p) {
    if (p.first > now) return false;
    capture(world, scene->folder, p.second + ".png");
    eng::log::info("fx play: {}", p.second);
    return true;
  });
  // The last capture is due about 15.5 s (10.5 + 5.0); waiting for an empty list and 16.5 s leaves
  // time for it to be taken.
  if (scene->step >= steps.size() && scene->pending.empty() && now > 16.5) world.send(eng::AppExit::success());
}

}  // namespace

// Needs exactly five numbers, so a piece that fails to parse rejects the whole text. Yaw is
// shifted by a quarter turn and pitch changes sign: "0 0 0 270 10" gives yaw 180 and pitch -10.
std::optional<AtViewPose> at_view_pose(std::string_view text) {
  const auto n = numbers(text);
  if (n.size() != 5) return std::nullopt;
  return AtViewPose{from_outside({n[0], n[1], n[2]}), n[3] - 90.0f, -n[4]};
}

movement::ViewAngles at_view_angles(const AtViewPose& pose) {
  return {glm::radians(pose.yaw), glm::radians(pose.pitch)};
}

// Builds the ray on a plane one unit ahead of the camera, then rotates it; mat3 leaves out the
// camera's position. With a 90 degree fov and aspect 2, the point (0.75, 0.5) gives (1, 0, -1), 45
// degrees to the right.
glm::vec3 screen_ray(const glm::mat4& camera, glm::vec2 screen, float fov_y, float aspect) {
  const float t = std::tan(fov_y / 2.0f);
  const glm::vec3 local{(2.0f * screen.x - 1.0f) * t * aspect, (1.0f - 2.0f * screen.y) * t, -1.0f};
  return glm::normalize(glm::mat3(camera) * local);
}

const std::vector<double>& at_capture_delays() {
  static const std::vector<double> d = {0.1, 0.25, 0.45, 0.7, 1, 3, 6, 9, 10, 11, 12};
  return d;
}

// Rounds, since a product such as 0.7 * 1000 may fall just under the whole number, and pads to
// four digits so that names below 10 s sort by time.
std::string at_capture_name(double delay_s) { return fmt::format("{:04}ms.png", std::lround(delay_s * 1000.0)); }

void add_test_harness(eng::App& app) {
  bool any = false;
  if (const auto v = base::env_text("TARNWICK_FXAT")) {
    AtScene s;
    s.folder = *v;
    s.effect = base::env_text("TARNWICK_FXAT_EFFECT").value_or("");
    app.insert_resource(std::move(s));
    // Runs after the input is read, so the pose it writes stands over that frame's input.
    app.add_systems(eng::Update, fx_test_at)
        .in_set(state::Step::Players)
        .after(player::InputSet::Read)
        .run_if(eng::in_state(GameState::InGame));
    any = true;
  }
  if (const auto v = base::env_text("TARNWICK_FXPLAY")) {
    PlayScene s;
    s.folder = *v;
    app.insert_resource(std::move(s));
    app.add_systems(eng::Update, fx_test_play)
        .in_set(state::Step::Players)
        .after(player::InputSet::Read)
        .run_if(eng::in_state(GameState::InGame));
    any = true;
  }
  // Called on its own and not as `any || ...`, which would skip the fire scenes once another scene
  // was on.
  if (add_fire_scenes(app)) any = true;
  if (!any) return;
  // The scenes fire the player's gun from the spawn and photograph the effects: no class menu covers them.
  harness::skip_spawn_class_menu(app);
  // Headless runs have no renderer to take the captures; the requests then go unread.
  app.add_message<eng::ScreenshotRequest>();
  // One mover serves both scenes that spawn fliers; with none alive its query is empty.
  app.add_systems(eng::Update, fly).in_set(state::Step::Players).run_if(eng::in_state(GameState::InGame));
}

// The switches are read once, while the app is built; changing a variable later has no effect.
void FxScenesPlugin::build(eng::App& app) {
  // The fliers' paths and landing spots are cast against the collision world.
  eng::needs<FxScenesPlugin, eng::physics::PhysicsPlugin>(app);
  add_test_harness(app);
}

}  // namespace harness::fx
