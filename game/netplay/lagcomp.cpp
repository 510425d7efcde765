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
       world.query<const PoseHistory, const eng::Children, const movement::Dead*>()) {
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
