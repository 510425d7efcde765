/*
 * Runs a timed table of steps against the clutter around the local player. `clutter_test` waits
 * for one camera and one local player, lets some frames pass, then takes the next due step: a
 * named action or a screenshot. The shoot step records where nearby pieces stand, and the exit
 * step compares them with where they are by then, so shoot must come before exit. Shots and the
 * blast go out as ordinary game messages; the results go to the log and the screenshot folder.
 */
#include "game/harness/clutter/clutter_scene.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/clutter/clutter.hpp"
#include "game/collision/layers.hpp"
#include "game/grenades/exploded.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/phase.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace harness::clutter {

namespace {

// `at` is in seconds from the script's start; `name` picks an action or else becomes the picture's
// file name.
struct Step {
  float at;
  const char* name;
};
// Times must ascend, because only the next entry is ever checked. "shoot", "blast" and "exit" have
// branches in `clutter_test`; a new name without a branch is taken as a screenshot.
constexpr std::array<Step, 9> kScript = {{{0.5f, "0_before"},
                                          {1.0f, "shoot"},
                                          {1.25f, "1_shot"},
                                          {2.5f, "2_settled"},
                                          {3.0f, "blast"},
                                          {3.2f, "3_blast"},
                                          {3.7f, "4_flying"},
                                          {6.0f, "5_settled"},
                                          {6.5f, "exit"}}};

// `start` stays empty until the warm-up frames have passed, and `watched` holds each nearby piece
// with its box centre at the time of the shooting.
struct TestState {
  std::uint32_t frames = 0;
  std::optional<double> start;
  std::size_t next = 0;
  std::vector<std::pair<eng::Entity, glm::vec3>> watched;
};

std::string vec_text(glm::vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

void screenshot(eng::World& world, const std::string& folder, const char* name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // An app that has not registered screenshot messages skips the request.
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{(std::filesystem::path(folder) / fmt::format("{}.png", name)).string(), {}});
}

void clutter_test(eng::World& world) {
  auto& st = world.local<TestState>();
  std::optional<glm::mat4> camera;
  std::size_t cameras = 0;
  for (auto [e, gt] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    ++cameras;
    camera = gt.matrix;
  }
  std::optional<eng::Entity> local;
  weapons::WeaponRef weapon;
  std::size_t locals = 0;
  // The weapon state is optional: a player without one is still counted, and the shots then carry
  // a default weapon reference.
  for (auto [e, ws] : world.query<const weapons::WeaponState*>(eng::With<movement::LocalPlayer>{})) {
    ++locals;
    local = e;
    if (ws) weapon = ws->stats;
  }
  if (cameras != 1 || locals != 1) return;
  // Only frames with exactly one camera and one local player count. The 120th of them starts the
  // script's clock.
  if (++st.frames < 120) return;
  const double now = world.resource<eng::RealTime>().elapsed_secs_f64();
  if (!st.start) st.start = now;
  // One step at most per call, so steps that have fallen due together run on successive frames.
  if (st.next >= kScript.size() || now - *st.start < kScript[st.next].at) return;
  const Step step = kScript[st.next++];
  const glm::vec3 eye = glm::vec3((*camera)[3]);
  // A camera looks along its negative Z axis, so the third column is negated; the fourth is its
  // position. Dividing by the length takes out any scale.
  glm::vec3 forward = -glm::vec3((*camera)[2]);
  const float fl = glm::length(forward);
  forward = fl > 0.0f ? forward / fl : glm::vec3(0, 0, -1);
  const std::string name = step.name;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();

  // Sends the shot as already landed at `to`. No ray is cast here, so whatever stands between the
  // eye and the target does not matter.
  auto shot = [&](glm::vec3 to, glm::vec3 normal, bool world_hit) {
    weapons::ShotFired s;
    s.weapon = weapon;
    s.shooter = *local;
    s.origin = eye;
    s.impact = to;
    s.normal = normal;
    s.hit_world = world_hit;
    world.send(s);
  };

  if (name == "shoot") {
    std::size_t count = 0;
    std::vector<std::pair<eng::Entity, glm::vec3>> targets;
    for (auto [e, c, tf, body] : world.query<::clutter::Clutter, eng::Transform, ::clutter::Body>()) {
      (void)c;
      const glm::vec3 centre = ::clutter::box_centre(tf, body);
      // Every piece nearer than 12 m is watched, even behind the player, since the blast may move
      // it. Only those within about 37 degrees of the view direction (cosine above 0.8) are shot,
      // with the impact put half a metre past the centre.
      if (glm::length(centre - eye) >= 12.0f) continue;
      st.watched.emplace_back(e, centre);
      const glm::vec3 d = glm::normalize(centre - eye);
      if (glm::dot(d, forward) > 0.8f) targets.emplace_back(e, centre + 0.5f * d);
    }
    for (const auto& [e, to] : targets) {
      shot(to, {0, 1, 0}, false);
      ++count;
    }
    spdlog::info("clutter test: shot {} pieces", count);
    // The horizontal direction to the right of the view: forward (0, 0, -1) gives (1, 0, 0). A
    // view straight up or down has none, so +X stands in.
    glm::vec3 right(-forward.z, 0.0f, forward.x);
    right = glm::length(right) > 0.0f ? glm::normalize(right) : glm::vec3(1, 0, 0);
    for (int i = 0; i < 15; ++i) {
      // Five columns by three rows, all left of and below the view's centre: h runs from -0.75 to
      // -0.35 and v from -0.35 to -0.19. For i = 7, h is -0.55 and v is -0.27.
      const float h = static_cast<float>(i % 5) * 0.1f - 0.75f, v = static_cast<float>(i / 5) * 0.08f - 0.35f;
      const glm::vec3 dir = glm::normalize(forward + h * right + glm::vec3(0, v, 0));
      // A ray that meets no world geometry within 60 m fires no shot.
      if (auto hit =
              spatial.cast_ray({eye, dir, 60.0f, true}, eng::physics::QueryFilter::layers(::collision::kMaskWorld)))
        shot(hit->point, hit->normal, true);
    }
  } else if (name == "blast") {
    // The height is dropped and the rest made unit length again, so the blast lands 3 m ahead
    // however far the view is tilted.
    glm::vec2 flat(forward.x, forward.z);
    flat = glm::length(flat) > 0.0f ? glm::normalize(flat) : glm::vec2(1, 0);
    ::grenades::Exploded blast;
    blast.weapon = "frag_grenade_mp";
    blast.attacker = *local;
    blast.position = eye + glm::vec3(3.0f * flat.x, -1.4f, 3.0f * flat.y);
    blast.radius = 256.0f;
    blast.inner_damage = 130.0f;
    blast.outer_damage = 50.0f;
    world.send(blast);
    spdlog::info("clutter test: blast at {}", vec_text(blast.position));
  } else if (name == "exit") {
    for (const auto& [e, c0] : st.watched) {
      // A piece may have been despawned or stopped being clutter since it was recorded; it is then
      // left out of the report.
      if (!world.is_alive(e) || !world.has<::clutter::Clutter>(e)) continue;
      const eng::Transform* tf = world.get<eng::Transform>(e);
      const ::clutter::Body* body = world.get<::clutter::Body>(e);
      if (!tf || !body) continue;
      const glm::vec3 c1 = ::clutter::box_centre(*tf, *body);
      // Shifts of up to 5 cm count as not having moved.
      if (glm::length(c1 - c0) <= 0.05f) continue;
      const eng::Name* n = world.get<eng::Name>(e);
      spdlog::info("clutter test: {} moved {:.2f} m, height {:.2f} -> {:.2f}", n ? n->value : "?",
                   glm::length(c1 - c0), c0.y, c1.y);
    }
    spdlog::info("clutter test: eye at {:.2f} m", eye.y);
    std::size_t marks = 0;
    for (auto [e, name_c, gt, vis, mat] :
         world.query<eng::Name, eng::GlobalTransform, const eng::InheritedVisibility*, const eng::MeshMaterial3d*>()) {
      if (name_c.value != "impact mark") continue;
      // Details are logged for the first five marks only, but all of them are counted.
      if (marks < 5) {
        const eng::Transform t = gt.compute_transform();
        spdlog::info("clutter test: {} at {} scale {} visible {} material {}", name_c.value, vec_text(t.translation),
                     vec_text(t.scale), vis ? vis->visible : false, mat != nullptr);
      }
      ++marks;
    }
    spdlog::info("clutter test: {} impact marks", marks);
    // Looks straight down from the eye and from 2 m to each side of it. A ray that finds nothing
    // within 10 m logs None.
    for (const auto& [ox, oz] : std::array<std::array<float, 2>, 5>{{{0, 0}, {2, 0}, {0, 2}, {-2, 0}, {0, -2}}}) {
      std::string result = "None";
      if (auto hit = spatial.cast_ray({eye + glm::vec3(ox, 0, oz), {0, -1, 0}, 10.0f, true},
                                      eng::physics::QueryFilter::layers(::collision::kMaskWorld))) {
        const auto surface = terrain::terrain_surface_at(world, hit->point);
        result = fmt::format("Some(({}, {}))", hit->distance,
                             surface ? fmt::format("Some(\"{}\")", *surface) : std::string("None"));
      }
      spdlog::info("clutter test: ground {},{}: {}", ox, oz, result);
    }
    world.send(eng::AppExit::success());
  } else {
    screenshot(world, world.resource<ClutterTest>().folder, step.name);
  }
}

}  // namespace

void add_clutter_test(eng::App& app, std::string folder) {
  app.insert_resource(ClutterTest{std::move(folder), true});
  // The script shoots the props from the spawn and photographs them.
  harness::skip_spawn_class_menu(app);
  app.add_systems(eng::Update, clutter_test).in_set(state::Step::Players);
}

void ClutterSceneRunPlugin::build(eng::App& app) {
  // The scene's shots and ground reports are cast against the collision world.
  eng::needs<ClutterSceneRunPlugin, eng::physics::PhysicsPlugin>(app);
  // The switch is read once, while the app is built; the physics need above is declared either
  // way.
  if (auto folder = base::env_text("TARNWICK_CLUTTERTEST")) add_clutter_test(app, *folder);
}

}  // namespace harness::clutter
