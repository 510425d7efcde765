// simulate_ragdolls: samples waiting bodies, builds their ragdolls when they
// are due, steps every ragdoll, writes the poses and reports its own cost
// under TARNWICK_PERF.
#include <chrono>
#include <unordered_map>

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/ragdoll/solver.hpp"
#include "game/ragdoll/systems.hpp"

namespace ragdoll {
namespace {

// Figures gathered since the last report. The two maxima are tracked separately, so they may come
// from different frames.
struct PerfRecord {
  std::size_t most_awake = 0;
  float total_ms = 0.0f;
  float last_report = 0.0f;
  std::uint32_t runs = 0;
  std::size_t most_ragdolls = 0;
};

// Looks up one bone per particle through kParticleTable. A single missing bone or global transform
// gives no result at all, so a caller never gets a set with some particles left at the origin.
std::optional<Points> particle_bone_positions(const eng::World& world, const models::Skeleton& skeleton) {
  Points out{};
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    const auto bone = models::skeleton_bone_entity(skeleton, kParticleTable[i].bone);
    const auto* g = bone ? world.get<eng::GlobalTransform>(*bone) : nullptr;
    if (!g) return std::nullopt;
    out[i] = g->translation();
  }
  return out;
}

// The body's local transform, under its parent's global transform when it has one.
glm::mat4 body_world_transform(const eng::World& world, eng::Entity body) {
  const auto* local = world.get<eng::Transform>(body);
  const glm::mat4 m = local ? local->to_matrix() : glm::mat4(1.0f);
  // One level up is enough, because the parent's global matrix already contains its own ancestors.
  // A parent without a global transform leaves the local matrix as the answer.
  if (const auto* parent = world.get<eng::ChildOf>(body))
    if (const auto* g = world.get<eng::GlobalTransform>(parent->parent)) return g->matrix * m;
  return m;
}

// The result has one entry per bone in the order of skeleton.bones, so a parent index means the
// same in both lists. One bone without a global transform fails the whole capture, since skipping
// it would shift the later indices.
std::optional<std::vector<CapturedBone>> capture_bones(const eng::World& world, const models::Skeleton& skeleton) {
  std::unordered_map<eng::Entity, std::size_t> index;
  for (std::size_t i = 0; i < skeleton.bones.size(); ++i) index.emplace(skeleton.bones[i].entity, i);
  std::vector<CapturedBone> out;
  out.reserve(skeleton.bones.size());
  for (const models::SkeletonBone& b : skeleton.bones) {
    const auto* g = world.get<eng::GlobalTransform>(b.entity);
    if (!g) return std::nullopt;
    CapturedBone c{b.name, std::nullopt, g->matrix};
    // A bone whose parent entity is not in the skeleton keeps an empty parent index.
    if (const auto* up = world.get<eng::ChildOf>(b.entity))
      if (auto it = index.find(up->parent); it != index.end()) c.parent = it->second;
    out.push_back(std::move(c));
  }
  return out;
}

// Pose and bones are paired by index, up to the end of the shorter list. Only rotation and
// translation are overwritten.
void write_pose(eng::World& world, const Ragdoll& r, const models::Skeleton& skeleton, eng::Entity body) {
  const std::vector<eng::Transform> pose = ragdoll_pose(r, body_world_transform(world, body));
  for (std::size_t i = 0; i < pose.size() && i < skeleton.bones.size(); ++i) {
    auto* tf = world.get_mut<eng::Transform>(skeleton.bones[i].entity);
    if (!tf) continue;
    tf->rotation = pose[i].rotation;
    tf->translation = pose[i].translation;
  }
}

// The bodies are listed first, so that nothing is changed while the query is being walked. A body
// that fails at one of the steps below keeps its Pending and is tried again on the next run.
void start_due_ragdolls(eng::World& world, float now, const RayCast& cast) {
  std::vector<eng::Entity> bodies;
  for (auto [e, pending, skeleton, tf] : world.query<Pending, models::Skeleton, eng::Transform>()) bodies.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : bodies) {
    const auto& skeleton = *world.get<models::Skeleton>(e);
    const std::optional<Points> positions = particle_bone_positions(world, skeleton);
    if (!positions) continue;
    auto* pending = world.get_mut<Pending>(e);
    if (pending->start_at > now) {
      // Each waiting frame replaces the sample, so the one left when the body falls due is recent,
      // and inherited_velocities can compare it with the positions of that moment.
      pending->sample = Sample{now, *positions};
      continue;
    }
    auto bones = capture_bones(world, skeleton);
    if (!bones) continue;
    BuildInput in;
    in.positions = *positions;
    // The ray gives a distance but the callback returns a ground height: a ray from y = 1.5 that
    // hits after 1.2 gives 0.3. The lifted points go into start alone, while positions keeps the
    // pose as it was read.
    in.start = lift_out_of_ground(*positions, [&](glm::vec3 from, float length) -> std::optional<float> {
      if (auto hit = cast(from, glm::vec3(0.0f, -1.0f, 0.0f), length)) return from.y - hit->distance;
      return std::nullopt;
    });
    in.velocities = inherited_velocities(pending->sample, now, *positions);
    in.impulses = pending->impulses;
    in.bones = std::move(*bones);
    in.body_world = body_world_transform(world, e);
    in.now = now;
    std::optional<Ragdoll> built = build_ragdoll(in);
    if (!built) continue;
    // Trading Pending for Ragdoll takes the body out of the query above, so it is built only once.
    cmds.entity(e).remove<Pending>();
    cmds.entity(e).insert(std::move(*built));
  }
}

}  // namespace

// The returned function holds a plain pointer to the SpatialQuery resource and must not be used
// after that resource is gone. Without the resource each ray misses, so ragdolls fall freely until
// the life cap puts them to sleep.
RayCast world_ray_cast(const eng::World& world) {
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();
  if (!spatial) return [](glm::vec3, glm::vec3, float) { return std::optional<WorldHit>(); };
  return [spatial](glm::vec3 origin, glm::vec3 dir, float length) -> std::optional<WorldHit> {
    auto hit = spatial->cast_ray({origin, dir, length, true}, eng::physics::QueryFilter::layers(kWorldLayers));
    if (!hit) return std::nullopt;
    return WorldHit{hit->distance, hit->normal};
  };
}

void simulate_ragdolls(eng::World& world) {
  // Taken before the due ragdolls are started, so the reported cost includes building them.
  const auto started = std::chrono::steady_clock::now();
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  const RayCast cast = world_ray_cast(world);

  start_due_ragdolls(world, now, cast);

  std::vector<eng::Entity> ragdolls;
  for (auto [e, r, skeleton, tf] : world.query<Ragdoll, models::Skeleton, eng::Transform>()) ragdolls.push_back(e);
  auto cmds = world.commands();
  std::size_t awake = 0;
  for (eng::Entity e : ragdolls) {
    Ragdoll& r = *world.get_mut<Ragdoll>(e);
    const auto& skeleton = *world.get<models::Skeleton>(e);
    const bool animated = world.has<models::AnimPlayer>(e);
    if (!r.asleep) {
      advance_ragdoll(r, dt, now, cast);
      // When this advance has just put the ragdoll to sleep, the branch below writes its last pose
      // instead, which avoids writing it twice.
      if (!r.asleep) write_pose(world, r, skeleton, e);
    }
    if (r.asleep) {
      // One write is enough for a sleeping body without an animator. A body with a parent keeps
      // its animator, so its pose is written again each frame.
      if (r.asleep_posed && !animated) continue;
      write_pose(world, r, skeleton, e);
    } else {
      ++awake;
    }
    r.asleep_posed = r.asleep;
    // A sleeping corpse needs no animator: its pose stays as written.
    if (r.asleep && animated && !world.has<eng::ChildOf>(e)) cmds.entity(e).remove<models::AnimPlayer>();
  }

  if (!base::env_present("TARNWICK_PERF")) return;
  // The frames since the last report are reported once more as the program
  // is asked to exit, so that a run's last seconds are not lost (a harness
  // that ends soon after a death would otherwise never show its ragdoll).
  const bool exiting = world.unread<eng::AppExit>() > 0;
  // Reading the events uses them up for this system, so the same exit request does not bring a
  // second report.
  if (exiting)
    for (const auto& unused : world.read<eng::AppExit>()) (void)unused;
  auto& perf = world.local<PerfRecord>();
  const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
  perf.total_ms += took.count();
  perf.runs += 1;
  perf.most_awake = std::max(perf.most_awake, awake);
  perf.most_ragdolls = std::max(perf.most_ragdolls, ragdolls.size());
  // The average divides by runs, which is at least 1 here: 12 ms over 240 runs prints as 0.050.
  if (now - perf.last_report > 5.0f || exiting) {
    eng::log::info("ragdoll: {:.3f} ms a frame ({} frames), at most {} awake of {}", perf.total_ms / perf.runs,
                   perf.runs, perf.most_awake, perf.most_ragdolls);
    perf = PerfRecord{};
    // This has to follow the reset, which puts last_report back to 0 and would make a report due
    // on each run once the clock is past five seconds.
    perf.last_report = now;
  }
}

}  // namespace ragdoll
