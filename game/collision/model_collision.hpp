#pragma once
// Colliders of the map's brush models (sub-models 1 and up of the clip map,
// placed where their entities stand) and of its static models' collision
// surfaces (seen by bullets and sight checks only, never by movement).
//
//   collision::build_brush_model_collision(commands, clip, placements, script_models,
//       [](eng::EntityCommands& e, std::uint64_t sub) { e.insert(world::ScriptBrushPart{sub}); });
//   collision::build_static_model_collision(commands, map_zone, clip, [&](std::string_view model, auto& at) {
//     return world::layout_removes_model(removals, model, at);
//   });
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"

namespace collision {

// Where a brush model stands: its sub-model and its entity's pose (engine
// metres, unit rotation).
struct BrushModelPlacement {
  std::uint64_t submodel = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Marks a collider of a script brush model that keeps an entity of its own
// (the map load inserts that model's component carrying the sub-model).
using TagScriptPart = std::function<void(eng::EntityCommands&, std::uint64_t submodel)>;

struct BrushModelCounts {
  std::size_t colliders = 0, placements = 0;
};

// Spawns each placement's solid and player-clip brushes and its triangles at
// the placement's pose; colliders of sub-models in `script_models` go to
// `tag`. Logs "collision: {} brushes and meshes of {} brush entities".
BrushModelCounts build_brush_model_collision(eng::Commands& commands, const drelk::ClipMapAsset& clip,
                                             std::span<const BrushModelPlacement> placements,
                                             const std::unordered_set<std::uint64_t>& script_models,
                                             const TagScriptPart& tag = {});

struct StaticModelCounts {
  std::size_t solid = 0, foliage = 0, triangles = 0, boxes = 0;
};

// Whether the map's layout removes the model of this name at this origin
// (inches, outside-game axes); the map load passes the world's answer.
using ModelRemoved = std::function<bool(std::string_view model_name, const std::array<float, 3>& origin)>;

// Spawns the collision surfaces of the clip map's static models (models from
// the map zone's asset list) that `removed` does not remove (none: all): solid
// shapes in ShotClip, foliage shapes in SightBlock. Logs
// "collision: {} solid and {} foliage static models: {} triangles, {} boxes (bullets and sight only)".
StaticModelCounts build_static_model_collision(eng::Commands& commands, const drelk::Zone& map_zone,
                                               const drelk::ClipMapAsset& clip, const ModelRemoved& removed);

}  // namespace collision
