/*
 * Fits an axis-aligned box around each reflection probe by casting rays into the map's collision,
 * then writes the box into the parameters of the world materials that use the probe.
 * fit_probe_boxes runs as an Update system and gathers probe centres from the materials, which
 * distinct_centres merges and fit_probe_box measures through a ray callback. The fitted boxes are
 * then matched back to materials by centre. The system keeps the name of the last map it finished,
 * so the work is done once per map change.
 */
#include "game/probe_parallax/probe_parallax.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/physics/plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/collision/layers.hpp"
#include "game/probe_parallax/order_set.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/world/world_material.hpp"

namespace probe_parallax {

namespace {

constexpr const char* kTarget = "tarnwick::probe_parallax";
constexpr float kReach = 40.0f;

bool env_is_one(const char* name) {
  const auto v = base::env_text(name);
  return v && *v == "1";
}

float sq(glm::vec3 v) { return glm::dot(v, v); }

}  // namespace

void fit_probe_boxes(eng::World& world) {
  std::optional<std::string>& done = world.local<std::optional<std::string>>();
  const std::string map = state::current_map_name();
  // The name is stored only at the end of a full pass, so each early return below leaves the map
  // to be tried again on a later frame.
  if (map.empty() || (done && *done == map)) return;
  const bool debug = env_is_one("TARNWICK_REFLDEBUG");
  if (!atmos::climate::climate_showcase_preset(world) || !(env_is_one("TARNWICK_PROBEBOX") || debug)) return;
  auto* materials = world.try_resource_mut<eng::Assets<world::WorldMaterial>>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (!materials) return;

  std::vector<glm::vec3> all;
  std::vector<eng::AssetId> ids;
  materials->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
    ids.push_back(id);
    if (const world::WorldParams p = world::world_params_of(m); p.probe_center.w > 0.5f) all.push_back(glm::vec3(p.probe_center));
  });
  const std::vector<glm::vec3> centres = distinct_centres(all);
  const RayCast cast = [&](glm::vec3 o, glm::vec3 d, float max) -> std::optional<float> {
    const auto hit = spatial.cast_ray({o, d, max, true}, eng::physics::QueryFilter::layers(collision::kMaskWorld));
    return hit ? std::optional(hit->distance) : std::nullopt;
  };
  // Collision counts as present once a downward ray from at least one centre hits something within
  // 40 m. Fitting before that would give 40 m extents on all sides and still mark the map as done.
  bool ready = false;
  for (const glm::vec3& c : centres)
    if (cast(c, {0, -1, 0}, kReach)) {
      ready = true;
      break;
    }
  if (!ready) return;

  const auto t0 = std::chrono::steady_clock::now();
  std::vector<FittedBox> boxes;
  for (const glm::vec3& c : centres) boxes.push_back(fit_probe_box(c, cast));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::size_t changed = 0;
  for (eng::AssetId id : ids) {
    const world::WorldMaterial* m = materials->get(id);
    if (!m) continue;
    world::WorldParams p = world::world_params_of(*m);
    bool touched = false;
    if (p.probe_center.w >= 0.5f)
      for (const FittedBox& b : boxes)
        if (b.fitted && sq(b.centre - glm::vec3(p.probe_center)) < 0.0001f) {
          p.probe_box_min = glm::vec4(b.lo, 1.0f);
          p.probe_box_max = glm::vec4(b.hi, 0.0f);
          touched = true;
          ++changed;
          break;
        }
    // The debug flag goes on every material, including those without a probe or with a probe that
    // got no box.
    if (debug) p.probe_box_max.w = 1.0f, touched = true;
    if (touched) world::set_world_params(*materials->get_mut(id), p);
  }
  const auto fitted = std::count_if(boxes.begin(), boxes.end(), [](const FittedBox& b) { return b.fitted; });
  eng::log::info_to(kTarget, "probe boxes: {} of {} probes fitted, {} materials, {:.1f} ms", fitted, centres.size(),
                    changed, ms);
  done = map;
}

FittedBox fit_probe_box(glm::vec3 c, const RayCast& cast) {
  static constexpr std::array<glm::vec3, 6> kAxes = {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                                     glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
  std::array<float, 6> extent{};
  for (int a = 0; a < 6; ++a) {
    const glm::vec3 d = kAxes[a];
    // Two unit vectors across d, without branches on its direction.
    const float s = d.z >= 0.0f ? 1.0f : -1.0f;
    // s takes the sign of d.z, so s + d.z is at least 1 in magnitude and the division cannot be by
    // zero: for d = (0, 0, -1) it is -2 and aa is 0.5.
    const float aa = -1.0f / (s + d.z);
    const float b = d.x * d.y * aa;
    const glm::vec3 t1(1.0f + s * d.x * d.x * aa, s * b, -s * d.x);
    const glm::vec3 t2(b, s + d.y * d.y * aa, -d.y);
    std::array<float, 9> depth{};
    int k = 0;
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) {
        glm::vec3 dir = d + 0.3f * (float(i) * t1 + float(j) * t2);
        const float len = std::sqrt(sq(dir));
        dir = len > 0.0f && std::isfinite(len) ? dir / len : glm::vec3(0, 1, 0);
        const std::optional<float> hit = cast(c, dir, kReach);
        // The hit distance is projected onto the axis, so all nine rays striking a flat wall 5 m
        // ahead give 5, however slanted they are.
        depth[k++] = hit ? glm::dot(dir, d) * *hit : kReach;
      }
    std::sort(depth.begin(), depth.end());
    // Up to six nearer hits and two deeper ones are ignored. With the floor 0.4 m below and a wall
    // 5 m ahead, three rays stop at depth 1.33 and six at 5, so the sorted seventh is 5.
    extent[a] = depth[6];
  }
  FittedBox box;
  box.centre = c;
  if (std::count_if(extent.begin(), extent.end(), [](float e) { return e < 0.05f; }) >= 2) return box;
  box.fitted = true;
  // Odd entries of kAxes point the negative way and even ones the positive way; reordering the
  // table would swap the corners.
  box.lo = c - glm::vec3(extent[1], extent[3], extent[5]);
  box.hi = c + glm::vec3(extent[0], extent[2], extent[4]);
  return box;
}

std::vector<glm::vec3> distinct_centres(std::span<const glm::vec3> centres) {
  std::vector<glm::vec3> out;
  // Each centre is compared with those already kept, and the first of a close group stands for it:
  // x = 1, 1.005, 1.02 keeps 1 and 1.02.
  for (const glm::vec3& c : centres)
    if (std::none_of(out.begin(), out.end(), [&](const glm::vec3& o) { return sq(o - c) < 0.0001f; })) out.push_back(c);
  return out;
}

void ProbeParallaxPlugin::build(eng::App& app) {
  // A reflection probe's box is fitted to the room measured in the collision world.
  eng::needs<ProbeParallaxPlugin, eng::physics::PhysicsPlugin>(app);
  app.add_systems(eng::Update, fit_probe_boxes)
      .after(atmos::climate::ClimateSet::Climate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(probe_parallax::ProbeParallaxOrder::FitProbeBoxes);
}

}  // namespace probe_parallax
