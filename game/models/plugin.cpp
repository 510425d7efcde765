/*
 * Poses skeletons once per update from the clips in their AnimPlayer. animate_skeletons samples
 * the current clip bone by bone, mixes in the sync layer, fades from a snapshot or the previous
 * clip, lays the overlays on top and writes the result to the bone entities' Transforms. The pose
 * before overlays stays in base_pose, where animator_play finds the start of an interrupted fade;
 * the final one stays in pose, which is written again on updates that thinning skips. Bone maps
 * turn skeleton indices into clip track indices and are rebuilt once their size differs from the
 * bone count.
 */
#include "game/models/anim_player.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "drelk/xanim/sample.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/dev/timing.hpp"
#include "game/models/order_set.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/units.hpp"
#include "game/models/viewer.hpp"
#include "game/state/phase.hpp"

namespace models {
namespace {

using BoneMap = std::vector<std::optional<std::uint64_t>>;

// The clip's quaternion has its w last, glm's constructor takes it first. The vector part gets the
// axis change (x, y, z) to (x, z, -y), so a turn about outside +z, (0, 0, s, c), becomes one about
// engine +y. A zero, infinite or NaN length gives the identity, as dividing by it would spread NaN
// through the pose.
glm::quat convert_quat(const drelk::AnimQuat& q) {
  glm::quat r(q[3], q[0], q[2], -q[1]);
  const float len = glm::length(r);
  return len > 0.0f && std::isfinite(len) ? r / len : glm::quat(1, 0, 0, 0);
}

// Bone i sampled from `clip` at frame `f`, rest values where the map or the clip has none.
eng::Transform sample_bone(const Skeleton& sk, std::size_t i, const drelk::DecodedAnim& clip, const BoneMap& map,
                           float f) {
  const SkeletonBone& bone = sk.bones[i];
  eng::Transform out = bone.rest;
  if (i >= map.size() || !map[i] || *map[i] >= clip.bones.size()) return out;
  const drelk::AnimBoneTracks& tracks = clip.bones[static_cast<std::size_t>(*map[i])];
  if (auto q = drelk::xanim_sample_quat(tracks.rotation, f)) out.rotation = convert_quat(*q);
  // Clip translations are offsets from anim_base, not from the rest translation. A mapped bone
  // without a translation sample therefore sits at anim_base.
  out.translation = bone.anim_base;
  if (auto t = drelk::xanim_sample_trans(tracks.translation, f)) out.translation += game_pos_to_engine(*t);
  return out;
}

// A turn g to put in front of one bone's sampled rotation; bone is an index into the skeleton.
struct Stabilizer {
  std::size_t bone = 0;
  glm::quat g{1, 0, 0, 0};
};

// Applies to clips that animate j_mainroot but have no torso_stabilizer track, played on a
// skeleton that has one. The untracked bones stay at rest, so g undoes their combined rest
// rotation for j_spinelower below them. With the bones rig_fixup inserts, whose rests are the
// identity and conjugate(h), g comes out as h.
std::optional<Stabilizer> stabilizer_fix(const Skeleton& sk, const drelk::DecodedAnim& clip) {
  if (clip.name.starts_with("pb_") || clip.name.starts_with("pt_")) return std::nullopt;
  bool mainroot = false, stabilizer = false;
  for (const auto& b : clip.bones) {
    mainroot = mainroot || b.name == "j_mainroot";
    stabilizer = stabilizer || b.name == "torso_stabilizer";
  }
  if (!mainroot || stabilizer) return std::nullopt;
  auto p = sk.by_name.find("pelvis"), t = sk.by_name.find("torso_stabilizer"), s = sk.by_name.find("j_spinelower");
  if (p == sk.by_name.end() || t == sk.by_name.end() || s == sk.by_name.end()) return std::nullopt;
  return Stabilizer{s->second, glm::conjugate(sk.bones[p->second].rest.rotation * sk.bones[t->second].rest.rotation)};
}

// The clip's offset turns with the rotation, but anim_base stays fixed, since it is already
// expressed in the frame of the bone's parent.
void apply_fix(const std::optional<Stabilizer>& fix, std::size_t i, const SkeletonBone& bone, eng::Transform& tf) {
  if (!fix || fix->bone != i) return;
  tf.rotation = fix->g * tf.rotation;
  tf.translation = bone.anim_base + fix->g * (tf.translation - bone.anim_base);
}

// The clip's address and the bone count are the cache key, so the name lookup is repeated when
// either changes. The returned reference points into lm and its contents change with the next
// rebuild.
const BoneMap& layer_map(AnimPlayer::LayerMap& lm, const Skeleton& sk, const drelk::DecodedAnim& clip) {
  if (lm.clip != &clip || lm.bones != sk.bones.size()) {
    lm.map = anim_layer_bone_map(sk, clip);
    lm.clip = &clip;
    lm.bones = sk.bones.size();
  }
  return lm.map;
}

// Exact comparison, no tolerance: it lets callers skip the mutable access when a bone already
// holds the wanted value.
bool same(const eng::Transform& a, const eng::Transform& b) {
  return a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale;
}

// Kept between runs of the system. An fps of 0 means that no estimate exists yet.
struct Locals {
  float fps = 0;
  std::uint64_t frame = 0;
};

}  // namespace

// The result has one entry per skeleton bone, in skeleton order, and none where the clip has no
// track of that name. If a clip repeats a name, the last track wins. The lookup keys view the
// clip's own strings, so they must not outlive this call.
std::vector<std::optional<std::uint64_t>> anim_layer_bone_map(const Skeleton& skeleton, const drelk::DecodedAnim& clip) {
  std::unordered_map<std::string_view, std::uint64_t> names;
  for (std::size_t j = 0; j < clip.bones.size(); ++j) names[clip.bones[j].name] = j;
  BoneMap out;
  out.reserve(skeleton.bones.size());
  for (const auto& b : skeleton.bones) {
    auto it = names.find(b.name);
    out.push_back(it == names.end() ? std::nullopt : std::optional<std::uint64_t>(it->second));
  }
  return out;
}

void animator_play(AnimPlayer& p, Clip clip, float fade) {
  // A play during an unfinished fade starts from the mixed pose last computed, because neither
  // clip alone matches what is on screen and starting from one would make the bones jump.
  // Otherwise the fade starts from the previous clip, which keeps running.
  if (fade > 0.0f && p.blend < 1.0f && !p.base_pose.empty())
    p.snapshot = p.base_pose;
  else
    p.snapshot.reset();
  if (p.clip) {
    p.prev_clip = std::move(p.clip);
    p.prev_time = p.time;
    p.prev_bone_map = std::move(p.bone_map);
  }
  p.clip = std::move(clip);
  p.time = 0;
  p.blend = fade > 0.0f ? 0.0f : 1.0f;
  p.blend_time = fade;
  // An empty map no longer matches the bone count, which makes animate_skeletons build one for the
  // new clip.
  p.bone_map.clear();
}

// Jumps to a moment of a clip without a fade, keeping the bone map if the clip is the same. The
// next animate_skeletons run still adds speed * dt to the time, so holding an exact moment takes a
// speed of 0.
void animator_set_clip(AnimPlayer& p, Clip clip, float seconds) {
  if (clip != p.clip) {
    p.clip = std::move(clip);
    p.bone_map.clear();
  }
  p.time = seconds;
  p.prev_clip.reset();
  p.snapshot.reset();
  p.blend = 1.0f;
}

// Weight 0 gives a, 1 gives b; scale is taken from b. Rotations are interpolated along the arc:
// for a 90 degree turn at w = 0.5, theta is 45 degrees and both sides get 0.541, which makes a 45
// degree turn.
eng::Transform blend_pose(const eng::Transform& a, const eng::Transform& b, float w) {
  eng::Transform out = b;
  glm::quat q = b.rotation;
  float c = glm::dot(a.rotation, q);
  // q and -q are the same rotation; flipping the sign takes the shorter way round.
  if (c < 0.0f) q = -q, c = -c;
  // Nearly equal rotations have a sine close to 0, which the other branch would divide by.
  if (c > 0.99999988f) {
    out.rotation = glm::normalize(a.rotation * (1.0f - w) + q * w);
  } else {
    const float theta = std::acos(c), s = std::sin(theta);
    out.rotation = a.rotation * (std::sin((1.0f - w) * theta) / s) + q * (std::sin(w * theta) / s);
  }
  out.translation = a.translation + w * (b.translation - a.translation);
  return out;
}

// The number of updates per pose, limited by both frame rate and distance. Below 110 fps the
// stride is 1 and nothing is thinned; at 120 fps it is 2, so a skeleton at distance 40 (level 3)
// is still posed every second update.
std::uint32_t thinning_interval(float fps, float distance) {
  const std::uint32_t stride = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::floor(fps / 55.0f)), 1);
  const std::uint32_t level = distance > 35.0f ? 3 : distance > 15.0f ? 2 : 1;
  return std::min(stride, level);
}

// The ratio of the half-angle tangents, base in degrees and narrowest in radians. Base 65 and a
// view of 20 degrees give 0.637 / 0.176 = 3.6, so a skeleton 36 away counts as 10 away. Views
// wider than the base stay at 1, and so does a NaN.
float thinning_zoom(std::optional<float> narrowest_fov_y, float base_fov_degrees) {
  if (!narrowest_fov_y) return 1.0f;
  const float z = std::tan(base_fov_degrees * 0.017453292f * 0.5f) / std::max(std::tan(*narrowest_fov_y * 0.5f), 0.001f);
  return std::isnan(z) ? 1.0f : std::max(z, 1.0f);
}

namespace {

struct ThinningView {
  glm::vec3 camera;
  float zoom = 1.0f;
};

// Thinning is for a single local player looking through the one main camera
// while no killcam replay runs; the zoom is measured against the player's
// base field of view.
std::optional<ThinningView> thinning_view(eng::World& world) {
  if (world.query<>(eng::With<LocalViewer>{}).count() > 1) return std::nullopt;
  if (const auto* replay = world.try_resource<ReplayRunning>(); replay && replay->on) return std::nullopt;
  std::optional<glm::vec3> camera;
  std::size_t cameras = 0;
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<ViewCamera>{})) {
    ++cameras;
    camera = glm::vec3(g.matrix[3]);
  }
  // No camera also ends here, so the optional dereferenced below holds a value.
  if (cameras != 1) return std::nullopt;
  std::optional<float> narrowest;
  // All active perspective cameras count here, not just the main one.
  for (auto [e, cam, proj] : world.query<const eng::Camera, const eng::PerspectiveProjection>())
    if (cam.is_active && (!narrowest || proj.fov_y < *narrowest)) narrowest = proj.fov_y;
  const auto* fov = world.try_resource<ViewFov>();
  return ThinningView{*camera, thinning_zoom(narrowest, fov ? fov->degrees : ViewFov{}.degrees)};
}

}  // namespace

void animate_skeletons(eng::World& world) {
  const dev::TimingProbe probe("animate_skeletons");
  const float dt = world.resource<eng::Time>().delta_secs();
  Locals& local = world.local<Locals>();
  // A running average that starts at 60 and moves 5% towards the current rate: at a dt of 0.01 it
  // goes from 60 to 62. The floor on dt avoids a division by zero.
  local.fps = local.fps <= 0.0f ? 60.0f : local.fps + (1.0f / std::max(dt, 0.0001f) - local.fps) * 0.05f;
  ++local.frame;
  const std::optional<ThinningView> view = thinning_view(world);

  for (auto [e, sk, p] : world.query<const Skeleton, eng::Mut<AnimPlayer>>()) {
    if (!p.clip) continue;
    const std::size_t n = sk.bones.size();
    if (p.bone_map.size() != n) p.bone_map = anim_layer_bone_map(sk, *p.clip);
    // Times and blend advance before the thinning test, so a skipped skeleton is at the right
    // moment when it is next posed.
    p.time += p.speed * dt;
    if (p.blend < 1.0f) {
      p.blend = std::min(p.blend + dt / std::max(p.blend_time, 0.001f), 1.0f);
      if (p.prev_clip) p.prev_time += p.speed * dt;
    } else {
      p.snapshot.reset();
    }
    // Requires a stored pose of the right size, so a new or resized skeleton is computed in full
    // first.
    if (view && n > 0 && p.pose.size() == n) {
      if (const auto* g = world.get<eng::GlobalTransform>(sk.bones[0].entity)) {
        const float d = glm::distance(view->camera, glm::vec3(g->matrix[3])) / view->zoom;
        const std::uint32_t every = thinning_interval(local.fps, d);
        // The entity index spreads the work over updates: with an interval of 2 on frame 7, index
        // 3 is posed and index 4 skipped.
        if (every > 1 && (e.index + local.frame) % every != 0) {
          // The stored pose is put back in case something else moved the bones since.
          for (std::size_t i = 0; i < n; ++i)
            if (auto* tf = world.get<eng::Transform>(sk.bones[i].entity); tf && !same(*tf, p.pose[i]))
              *world.get_mut<eng::Transform>(sk.bones[i].entity) = p.pose[i];
          continue;
        }
      }
    }
    const drelk::DecodedAnim& clip = *p.clip;
    const float f = drelk::xanim_time_to_frame(clip, p.time);
    const float pf = p.prev_clip ? drelk::xanim_time_to_frame(*p.prev_clip, p.prev_time) : 0.0f;
    const bool use_overlay2 = p.overlay2 && p.overlay2_weight > 0.001f;
    const bool use_sync = p.sync_layer && p.sync_weight > 0.001f;
    // Overlays are placed by phase, a fraction of their length, not by time: phase 0.5 of 30
    // frames is frame 15.
    const float of = p.overlay ? p.overlay->numframes * p.overlay_phase : 0.0f;
    const float of2 = use_overlay2 ? p.overlay2->numframes * p.overlay2_phase : 0.0f;
    // The sync layer runs at the same fraction as the main clip: frame 10 of 40 becomes frame 5 of
    // a 20 frame layer.
    const float sf = use_sync ? p.sync_layer->numframes * f / std::max<float>(clip.numframes, 1.0f) : 0.0f;
    const auto fix = stabilizer_fix(sk, clip);
    const auto prev_fix = p.prev_clip ? stabilizer_fix(sk, *p.prev_clip) : std::nullopt;
    const BoneMap* sync_map = use_sync ? &layer_map(p.sync_map, sk, *p.sync_layer) : nullptr;
    const BoneMap* ov_map = p.overlay ? &layer_map(p.overlay_map, sk, *p.overlay) : nullptr;
    const BoneMap* ov2_map = use_overlay2 ? &layer_map(p.overlay2_map, sk, *p.overlay2) : nullptr;
    if (p.prev_clip && p.prev_bone_map.size() != n) p.prev_bone_map = anim_layer_bone_map(sk, *p.prev_clip);
    p.pose.resize(n);
    p.base_pose.resize(n);
    // Eases the fade in and out: a blend of 0.25 becomes 0.156, while 0, 0.5 and 1 stay as they
    // are.
    const float s = (3.0f - 2.0f * p.blend) * p.blend * p.blend;
    const float ow = std::clamp(p.overlay_weight, 0.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
      const SkeletonBone& bone = sk.bones[i];
      const eng::Transform* current = world.get<eng::Transform>(bone.entity);
      if (current == nullptr) continue;
      eng::Transform tf = sample_bone(sk, i, clip, p.bone_map, f);
      apply_fix(fix, i, bone, tf);
      if (sync_map && i < sync_map->size() && (*sync_map)[i])
        tf = blend_pose(tf, sample_bone(sk, i, *p.sync_layer, *sync_map, sf), p.sync_weight);
      if (p.blend < 1.0f) {
        // The snapshot goes before the previous clip, and is ignored if the bone count has changed
        // since it was taken.
        if (p.snapshot && p.snapshot->size() == n) {
          tf = blend_pose((*p.snapshot)[i], tf, s);
        } else if (p.prev_clip) {
          eng::Transform from = sample_bone(sk, i, *p.prev_clip, p.prev_bone_map, pf);
          apply_fix(prev_fix, i, bone, from);
          tf = blend_pose(from, tf, s);
        }
      }
      // Stored before the overlays; otherwise a fade starting from it would contain the overlay
      // and get it a second time below.
      p.base_pose[i] = tf;
      // Bones the overlay has no track for keep the base pose. The second overlay acts just on
      // bones that the first one maps too.
      if (ov_map && i < ov_map->size() && (*ov_map)[i]) {
        eng::Transform a = sample_bone(sk, i, *p.overlay, *ov_map, of);
        if (ov2_map && i < ov2_map->size() && (*ov2_map)[i])
          a = blend_pose(a, sample_bone(sk, i, *p.overlay2, *ov2_map, of2), p.overlay2_weight);
        tf = ow >= 1.0f ? a : blend_pose(tf, a, ow);
      }
      // Scale comes from the rest pose, not from clips. A hidden bone gets zero scale, which
      // collapses the vertices weighted to it and, through the hierarchy, the bones below it.
      tf.scale = bone.rest.scale;
      if (i < sk.hidden.size() && sk.hidden[i] == 1) tf.scale = glm::vec3(0);
      p.pose[i] = tf;
      if (!same(*current, tf)) *world.get_mut<eng::Transform>(bone.entity) = tf;
    }
  }
}

// The system must run before propagation, or the bones' world matrices would show the pose of the
// update before.
void ModelsPlugin::build(eng::App& app) {
  app.init_resource<ViewFov>();
  app.init_resource<ReplayRunning>();
  app.add_systems(eng::PostUpdate, animate_skeletons)
      .before(eng::TransformSystems::Propagate)
      .in_set(state::Step::Poses)
      .reads<eng::Camera, eng::GlobalTransform, eng::PerspectiveProjection, eng::Time, models::Skeleton>()
      .reads<models::ReplayRunning, models::ViewFov>()
      .writes<eng::Transform, models::AnimPlayer>()
      .in_set(models::ModelsOrder::AnimateSkeletons);
}

}  // namespace models
