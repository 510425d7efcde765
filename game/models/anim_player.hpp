#pragma once
// Playing animation clips on spawned skeletons. An AnimPlayer beside a
// Skeleton is advanced once a frame and writes every bone's local pose: the
// current clip, a synchronised layer, a crossfade from the previous clip or a
// frozen snapshot, an override layer pair, then hidden bones at zero scale.
// Far-away skeletons are re-evaluated less often at high frame rates.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "game/models/anim_clip.hpp"

namespace models {

struct Skeleton;

struct AnimPlayer {
  Clip clip;
  float time = 0, speed = 1, blend = 1, blend_time = 0;
  Clip prev_clip;
  float prev_time = 0;
  std::optional<std::vector<eng::Transform>> snapshot;
  std::vector<std::optional<std::uint64_t>> bone_map, prev_bone_map;
  std::vector<eng::Transform> base_pose, pose;
  Clip overlay;
  float overlay_phase = 0;
  Clip overlay2;
  float overlay2_phase = 0, overlay2_weight = 0, overlay_weight = 0;
  Clip sync_layer;
  float sync_weight = 0;
  // Layer bone maps, rebuilt when their clip or the bone count changes.
  struct LayerMap {
    const drelk::DecodedAnim* clip = nullptr;
    std::size_t bones = 0;
    std::vector<std::optional<std::uint64_t>> map;
  };
  LayerMap overlay_map, overlay2_map, sync_map;
};

// Starts `clip` with a crossfade of `fade` seconds (0 cuts).
void animator_play(AnimPlayer& player, Clip clip, float fade);
// Jumps to `clip` at `seconds` without a crossfade.
void animator_set_clip(AnimPlayer& player, Clip clip, float seconds);

// Per skeleton bone, the index of the clip bone of the same name (a later
// clip bone of a name wins).
std::vector<std::optional<std::uint64_t>> anim_layer_bone_map(const Skeleton& skeleton, const drelk::DecodedAnim& clip);

// Rotations by shortest-arc slerp (normalised lerp when nearly equal),
// translations linearly; the scale is the target's.
eng::Transform blend_pose(const eng::Transform& a, const eng::Transform& b, float w);

// How often a skeleton D metres away (zoom-corrected) is evaluated at the
// smoothed frame rate `fps`: every n-th frame.
std::uint32_t thinning_interval(float fps, float distance);

// What distances are divided by before thinning: how much narrower the
// narrowest active camera (vertical field of view in radians) sees than the
// player's base field of view (degrees); at least 1, and 1 without a camera.
float thinning_zoom(std::optional<float> narrowest_fov_y, float base_fov_degrees);

// The eye far skeletons are thinned for: the position of the one main
// camera of a single local player, written before the animation by the
// player's own system; none (the default) thins nothing.
struct ThinningEye {
  std::optional<glm::vec3> camera;
  friend bool operator==(const ThinningEye&, const ThinningEye&) = default;
};

// Advances every player and writes the poses (one frame of the system).
void animate_skeletons(eng::World& world);

// `animate_skeletons` in PostUpdate, before transform propagation.
struct ModelsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace models
