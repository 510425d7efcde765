/*
 * Maps engine time to a moment in the recorded match and poses the camera and object copies from
 * the snapshots around it. The slow-motion speed curve is integrated into a time table, which the
 * replay clock reads back by elapsed real time; without a table the clock runs at real speed. On
 * each run the camera system samples the history at that clock, picks one camera pose and then
 * updates the copies. The ridden camera pose and the map of copies live in the replay itself, so
 * both carry over from one run to the next.
 */
#include "game/killcam/replay.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/tunables.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/store.hpp"
#include "game/weapons/probes.hpp"

namespace killcam {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Pitch turns about the local x axis first, then yaw about world up, so the view never rolls.
glm::quat eye_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Returns quietly when the name is empty, a resource is absent or the model cannot be built; the
// ghost then stays an entity without a model.
void spawn_ghost_model(eng::World& world, eng::Commands& cmds, eng::Entity ghost, const std::string& model) {
  if (model.empty()) return;
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (!content || !content->zones || !meshes || !materials || !images || !ibp) return;
  auto built =
      models::spawn_zone_model(*content, model, {*meshes, *materials, *images, *ibp, models::asset_records_of(world)});
  if (!built) return;
  models::Skeleton skeleton;
  models::spawn_skeleton(cmds, skeleton, {std::nullopt, built, ghost, std::nullopt, true});
  cmds.entity(ghost).insert(std::move(skeleton));
}

}  // namespace

SlowMotion slowmo_tuning() {
  SlowMotion s;
  // The tunable has no upper limit, so the cap is here: above 1 the dip would become a speed-up.
  s.slowest = std::min(1.0f, std::max(0.05f, tune::get(tunable::kKillcamSlowmo)));
  // slowmo_speed divides by the width, so it must stay above zero.
  s.width = std::max(tune::get(tunable::kKillcamSlowmoWidth), 0.05f);
  return s;
}

// An inverted bell curve, lowest 0.05 s before the kill. With slowest 0.30 and width 0.35 the
// speed is 0.30 at the centre, about 0.74 at 0.35 s to either side, and close to 1 farther out.
float slowmo_speed(const SlowMotion& s, float kill_time, float t) {
  const float c = kill_time - 0.05f;
  const float x = (t - c) / s.width;
  return 1.0f - std::exp(-x * x) * (1.0f - s.slowest);
}

std::vector<float> killcam_slowmo_table(const SlowMotion& s, float start, float end, float kill_time) {
  std::vector<float> table{start};
  float t = start;
  // The last entry is the first at or past `end`, unless the size limit stops the loop earlier. A
  // start at or after `end` gives a single entry.
  while (t < end && table.size() < kTableMax) {
    t += slowmo_speed(s, kill_time, t) / kTableRate;
    table.push_back(t);
  }
  return table;
}

float replay_time(const Replay& r, float now) {
  // Times before the replay began show its first moment.
  const float e = std::max(0.0f, now - r.started_at);
  if (!r.time_table || r.time_table->empty()) return r.start + e;
  const auto& table = *r.time_table;
  const float x = e * kTableRate;
  const std::size_t i = x > 0.0f ? static_cast<std::size_t>(x) : 0;
  // Blends between neighbouring entries: 0.01 s of real time is x = 2.4, so 40% of the way from
  // entry 2 to entry 3.
  if (i + 1 < table.size()) return table[i] + (x - std::trunc(x)) * (table[i + 1] - table[i]);
  // Past the table, time runs on at real speed from the last entry, with no jump where the two
  // meet.
  return table.back() + e - static_cast<float>(table.size() - 1) / kTableRate;
}

float replay_speed(const Replay& r, float now) {
  if (!r.time_table) return 1.0f;
  return slowmo_speed(slowmo_tuning(), r.kill.time, replay_time(r, now));
}

float killcam_fov(float base, float ads_fov, float ads, bool scaled) {
  base = std::min(std::max(base, 10.0f), 120.0f);
  float zoom = std::max(ads_fov, 1.0f);
  if (scaled) {
    const float rad = zoom * kPi / 180.0f;
    // 0.6370703 is the tangent of half of 65 degrees, so at a base of 65 the zoom is unchanged; a
    // wider base widens it in proportion to the tangents.
    zoom = 2.0f * std::atan(std::tan(rad / 2.0f) / 0.6370703f * std::tan(base * kPi / 360.0f)) * 180.0f / kPi;
  }
  // Without an ADS field of view the blend is switched off, so the 1 degree floor on zoom never
  // shows.
  const float on = ads_fov > 0.0f ? 1.0f : 0.0f;
  return (base + on * ads * (zoom - base)) * kPi / 180.0f;
}

eng::Transform ride_camera(glm::vec3 position, glm::vec3 travel) {
  glm::vec2 h(travel.x, travel.z);
  eng::Transform tf;
  const float len = glm::length(h);
  // Purely vertical or non-finite travel has no usable heading, so the camera falls back to a
  // fixed offset along +z.
  if (len > 0.0f && std::isfinite(len)) {
    h /= len;
    tf.translation = position + glm::vec3(0.0f, 0.3556f, 0.0f) - 1.2192f * glm::vec3(h.x, 0.0f, h.y);
  } else {
    tf.translation = position + glm::vec3(0.0f, 0.3556f, 1.2192f);
  }
  const glm::vec3 look = position - tf.translation;
  tf.rotation = weapons::look_rotation(glm::length(look) > 0.0f ? glm::normalize(look) : glm::vec3(0, 0, -1));
  return tf;
}

eng::Transform streak_camera(glm::vec3 victim, float victim_yaw, std::optional<glm::vec3> gun) {
  const glm::vec3 target = victim + glm::vec3(0.0f, 1.016f, 0.0f);
  eng::Transform tf;
  // The 2 m threshold exceeds the 1.5 m step, so the camera always stops short of the target.
  if (gun && glm::distance(*gun, target) > 2.0f) {
    // Just off the gun towards the victim, clear of the gun's own model.
    tf.translation = *gun + 1.5f * glm::normalize(target - *gun);
  } else {
    tf.translation = victim + glm::angleAxis(victim_yaw, glm::vec3(0, 1, 0)) * glm::vec3(1.778f, 1.524f, 3.81f);
  }
  const glm::vec3 look = target - tf.translation;
  tf.rotation = weapons::look_rotation(glm::length(look) > 0.0f ? glm::normalize(look) : glm::vec3(0, 0, -1));
  return tf;
}

void killcam_camera(eng::World& world) {
  const bool orbit = world.has_resource<ReplayOrbit>();
  auto& kc = world.resource_mut<Killcam>();
  if (!kc.replay) return;
  Replay& r = *kc.replay;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& history = world.resource<record::History>();
  const auto sample = record::sample_or_newest(history, replay_time(r, now));
  if (!sample) return;

  // Once the explosive can no longer be interpolated, the last override stays and the camera holds
  // that pose.
  if (r.explosive)
    if (auto obj = record::interpolate_object(*sample, *r.explosive)) {
      glm::vec3 d = obj->displacement;
      // An object at rest gives no direction of travel, so its own forward axis stands in.
      if (!(glm::length(d) > 0.0f)) d = obj->rotation * glm::vec3(0, 0, -1);
      r.camera_override = ride_camera(obj->position, d);
    }

  std::optional<eng::Transform> camera;
  std::optional<float> fov;
  // The first match wins: ridden explosive, streak gun, then the killer's eye. A ride sets no
  // field of view, so the projections are left as they are.
  if (r.camera_override) {
    camera = *r.camera_override;
  } else if (r.streak_kill) {
    if (auto victim = record::interpolate_pawn(*sample, r.kill.victim)) {
      camera = streak_camera(victim->position, victim->view_yaw,
                             r.streak_source ? record::interpolate_streak(*sample, *r.streak_source) : std::nullopt);
      fov = player::player_fov(world) * kPi / 180.0f;
    }
  } else if (auto killer = record::interpolate_pawn(*sample, r.kill.attacker)) {
    eng::Transform tf;
    tf.translation = killer->position + glm::vec3(0.0f, killer->eye_height, 0.0f);
    tf.rotation = eye_rotation(killer->view_yaw, killer->view_pitch);
    camera = tf;
    const auto& applied = settings::settings_of(world);
    fov = killcam_fov(player::player_fov(world), killer->weapon ? killer->weapon->ads_zoom_fov : 0.0f, killer->ads,
                      applied.ads_fov_scaled);
  }
  // Replaces only the pose; a field of view chosen above still applies.
  if (orbit)
    if (auto victim = record::interpolate_pawn(*sample, r.kill.victim)) {
      eng::Transform tf;
      tf.translation = victim->position + glm::angleAxis(victim->view_yaw, glm::vec3(0, 1, 0)) *
                                              glm::vec3(1.778f, 1.524f, 3.81f);
      const glm::vec3 look = victim->position + glm::vec3(0.0f, 1.016f, 0.0f) - tf.translation;
      // The camera offset is fixed and never zero, so this normalize needs no guard.
      tf.rotation = weapons::look_rotation(glm::normalize(look));
      camera = tf;
    }
  if (camera)
    for (auto [e, tf] : world.query<eng::Mut<eng::Transform>>(eng::With<player::MainCamera>{}, eng::Without<Ghost>{}))
      tf = *camera;
  if (fov) {
    for (auto [e, proj] :
         world.query<eng::Mut<eng::PerspectiveProjection>>(eng::With<player::MainCamera>{}, eng::Without<Ghost>{}))
      proj.fov_y = *fov;
    for (auto [e, proj] : world.query<eng::Mut<eng::PerspectiveProjection>>(eng::With<player::ViewModelCamera>{}))
      proj.fov_y = *fov;
  }

  // Copies of the recorded grenades and explosives.
  eng::Commands cmds = world.commands();
  // Both frames are searched, so an object present in only one of them still gets its copy.
  for (const record::Frame* f : {sample->before, sample->after})
    for (const record::ObjectSnap& o : f->objects) {
      if (r.ghosts.contains(o.object)) continue;
      const eng::Entity ghost =
          cmds.spawn(eng::Name{"killcam ghost"}, Ghost{}, eng::Transform{}, eng::Visibility::Inherited).id();
      spawn_ghost_model(world, cmds, ghost, o.model);
      // Recorded even if no model was built, so each object is tried once per map entry.
      r.ghosts[o.object] = ghost;
    }
  for (const auto& [object, ghost] : r.ghosts) {
    eng::Transform tf;
    if (auto at = record::interpolate_object(*sample, object)) {
      tf.translation = at->position;
      tf.rotation = at->rotation;
    } else {
      // A copy with no recorded place now is parked far away, not despawned, and comes back if its
      // object can be interpolated again.
      tf.translation = glm::vec3(-10000.0f);
    }
    cmds.entity(ghost).insert(tf);
  }
}

}  // namespace killcam
