#include "game/netplay/lagcomp.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/netplay/records.hpp"

namespace netplay::lagcomp {

namespace ph = eng::physics;

void record(PoseHistory& h, const PoseSample& s) {
  if (!h.samples.empty() && !(s.time > h.samples.back().time)) return;
  h.samples.push_back(s);
  while (!h.samples.empty() && h.samples.front().time < s.time - kHistoryTicks) h.samples.pop_front();
}

PoseSample history_at(const PoseHistory& h, float t) {
  if (h.samples.empty()) {
    PoseSample none;
    none.stance = 255;
    return none;
  }
  if (t <= h.samples.front().time) return h.samples.front();
  if (t > h.samples.back().time) return h.samples.back();
  for (std::size_t i = 0; i + 1 < h.samples.size(); ++i) {
    const PoseSample& a = h.samples[i];
    const PoseSample& b = h.samples[i + 1];
    if (t < a.time || t > b.time) continue;
    const float f = std::clamp((t - a.time) / std::max(b.time - a.time, 0.0001f), 0.0f, 1.0f);
    if (glm::length(b.position - a.position) > 3.0f) return f < 0.5f ? a : b;
    PoseSample out;
    out.time = t;
    out.position = a.position + (b.position - a.position) * f;
    out.lean = a.lean + (b.lean - a.lean) * f;
    out.yaw = wrap_angle(a.yaw + wrap_angle(b.yaw - a.yaw) * f);
    out.stance = f < 0.5f ? a.stance : b.stance;
    return out;
  }
  return h.samples.back();
}

weapons::ShotRewind shot_rewind() {
  weapons::ShotRewind hook;
  hook.view_tick = [](const eng::World& world, eng::Entity shooter) -> std::optional<float> {
    if (const auto* r = world.get<Rewind>(shooter)) return r->view_tick;
    return std::nullopt;
  };
  hook.pose_at = [](const eng::World& world, eng::Entity pawn, float tick) -> std::optional<weapons::RewoundPose> {
    const auto* history = world.get<PoseHistory>(pawn);
    if (!history) return std::nullopt;
    const PoseSample s = history_at(*history, tick);
    return weapons::RewoundPose{s.position, s.yaw, s.lean, s.stance};
  };
  return hook;
}

float rewind_tick(std::uint32_t view_tick, float now, bool on) {
  if (!on) return now;
  return std::clamp(static_cast<float>(view_tick), now - kMaxRewindTicks, now);
}

std::optional<ph::RayHit> trace_rewound(const ph::CollisionWorld& world, const ph::Ray& ray,
                                        const ph::QueryFilter& filter, std::span<const RecordedPawn> pawns,
                                        float t) {
  std::unordered_set<std::uint64_t> present;
  for (const RecordedPawn& p : pawns)
    for (const HitboxShape& hb : p.hitboxes) present.insert((std::uint64_t(hb.entity.generation) << 32) | hb.entity.index);
  ph::QueryFilter world_filter = filter;
  world_filter.predicate = [&](ph::BodyEntity e) {
    if (present.contains((std::uint64_t(e.generation) << 32) | e.index)) return false;
    return !filter.predicate || filter.predicate(e);
  };
  std::optional<ph::RayHit> best = world.cast_ray(ray, world_filter);
  float best_distance = best ? best->distance : ray.max_distance;
  for (const RecordedPawn& p : pawns) {
    if (p.dead || !p.history) continue;
    const PoseSample s = history_at(*p.history, t);
    if (s.stance == 255) continue;
    const glm::quat turn = glm::angleAxis(s.yaw, glm::vec3(0, 1, 0));
    for (const HitboxShape& hb : p.hitboxes) {
      if (!hb.shape) continue;
      if (filter.predicate && !filter.predicate(hb.entity)) continue;
      ph::Pose pose{s.position + turn * hb.offset, turn * hb.rotation};
      ph::Ray limited = ray;
      limited.max_distance = best_distance;
      limited.solid = true;
      auto hit = ph::ray_against_shape(*hb.shape, pose, limited);
      if (hit && hit->distance < best_distance) {
        hit->entity = hb.entity;
        best = hit;
        best_distance = hit->distance;
      }
    }
  }
  return best;
}

std::optional<ph::RayHit> lagcomp_trace_shot(const eng::World& world, eng::Entity shooter, glm::vec3 origin,
                                             glm::vec3 direction, float max_distance, const ph::QueryFilter& filter) {
  const auto& spatial = world.resource<ph::SpatialQuery>();
  const ph::Ray ray{origin, direction, max_distance, true};
  const Rewind* rewind = world.is_alive(shooter) ? world.get<Rewind>(shooter) : nullptr;
  if (!rewind) return spatial.world().cast_ray(ray, filter);

  std::vector<std::vector<HitboxShape>> boxes;
  std::vector<RecordedPawn> pawns;
  for (auto [e, history, children, dead] :
       world.query<const PoseHistory, const eng::Children, const combat::Dead*>()) {
    auto& list = boxes.emplace_back();
    for (eng::Entity c : children) {
      if (!world.has<combat::Hitbox>(c)) continue;
      const ph::Collider* col = world.get<ph::Collider>(c);
      const eng::Transform* local = world.get<eng::Transform>(c);
      if (!col || !local) continue;
      list.push_back({c, &col->shape, local->translation, local->rotation});
    }
    pawns.push_back({e, &history, dead != nullptr, {}});
  }
  for (std::size_t i = 0; i < pawns.size(); ++i) pawns[i].hitboxes = boxes[i];
  auto hit = trace_rewound(spatial.world(), ray, filter, pawns, rewind->view_tick);
  if (hit && eng::log::enabled(eng::log::Level::Debug))
    for (const RecordedPawn& p : pawns)
      for (const HitboxShape& hb : p.hitboxes)
        if (hb.entity == hit->entity && !p.history->samples.empty())
          eng::log::log_to(eng::log::Level::Debug, {}, "lagcomp: a friend's shot hit {} rewound {} ms",
                           hb.entity.index, (p.history->samples.back().time - rewind->view_tick) / 60.0f * 1000.0f);
  return hit;
}

}  // namespace netplay::lagcomp
