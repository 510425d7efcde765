#pragma once
// What the hub's scenery needs to put base-game models in the world: the
// loaded content, the asset stores and the gun builder's caches, borrowed
// from the world for one system run, and the few steps every figure,
// vehicle and prop of the hub shares.
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "engine/core/world.hpp"
#include "game/hq/ambient/vehicles.hpp"
#include "game/models/anim_clip.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"

namespace content {
struct Content;
}

namespace hq::ambient {

struct ModelKit {
  content::Content* content = nullptr;
  eng::World* world = nullptr;

  // None without the content's zones or the model asset stores.
  static std::optional<ModelKit> from(eng::World& world);
  // The named model of the loaded zones, or none.
  std::shared_ptr<const models::ZoneModel> model(std::string_view name) const;
  models::Clip clip(std::string_view name) const;
  // Spawns the models' bones and meshes under `root` into one skeleton,
  // soldiers' bodies and heads marked for the soldiers' look; returns the
  // mesh entities.
  std::vector<eng::Entity> spawn_parts(eng::Commands& commands, models::Skeleton& skeleton, eng::Entity root,
                                       std::span<const std::shared_ptr<const models::ZoneModel>> parts) const;
  // Builds the gun of a weapon spec ("m4:gl") as its world model in the
  // skeleton's right hand; false when there is no hand bone or no gun.
  bool hold_gun(eng::Commands& commands, models::Skeleton& skeleton, std::string_view spec) const;
};

// The ground height under a point: a ray straight down from `lift` metres
// above it, at most `length` long, against the level's static geometry.
GroundProbe ground_below(const eng::World& world, float lift, float length);

// The parsed map entities of the first loaded zone; empty without one.
std::vector<drelk::MapEntity> hub_map_entities(const eng::World& world);

// TARNWICK_PERF holds the item "noambient" (items between commas, trimmed).
bool perf_leaves_out_ambient(std::string_view perf);
bool ambient_left_out();

}  // namespace hq::ambient
