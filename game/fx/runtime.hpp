#pragma once
// The parts of one effect pass shared by the simulation, the element
// spawner and the particle update (private to the effects module).
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/fx/fx.hpp"

namespace fx {

// One live trail particle's point for the ribbon builder.
struct TrailPoint {
  glm::vec4 color{1.0f};
  double ms = 0;  // the particle's birth time
  glm::vec3 position{0.0f};
  float size = 0.0f;  // inches
};
struct TrailGroup {
  std::uint32_t def = 0;
  std::uint16_t elem = 0;
  BatchKey batch;
  std::vector<TrailPoint> points;
};
using TrailGroups = std::map<std::pair<std::uint32_t, std::uint16_t>, TrailGroup>;  // by (instance slot, element)
// The frame's trail ribbons as sprite quads of their batches.
void build_trails(FxState& state, const TrailGroups& groups);

// What the particle update needs beyond the state.
struct UpdateContext {
  const eng::physics::SpatialQuery* spatial = nullptr;
  eng::World* world = nullptr;  // model entities: spawned through commands, moved in place
  bool showcase = false;
  std::vector<std::uint32_t> deaths;  // instance slot of every particle that died
  TrailGroups trails;
  double clouds_seconds = 0;
};

// Creates what one emission of an element makes: particles, child effects.
void spawn_element(FxState& state, std::uint32_t slot, std::uint16_t elem, const WorldPlacement& placement,
                   double time_ms, std::uint16_t ordinal);
// One particle's frame; false removes it.
bool update_particle(FxState& state, UpdateContext& ctx, FxParticle& p);

// A request that starts now at a world placement (name with leading commas removed).
FxRequest request_at(std::string_view name, const WorldPlacement& placement, std::uint8_t view, std::uint8_t slot);

// The mesh and batch upkeep of a frame: every batch gets this frame's quads.
void update_batches(FxState& state, eng::World& world, const FxAssets& assets);
// The batch of a key, its entity spawned on first use.
Batch& fx_batch_for(FxState& state, eng::World& world, const FxAssets& assets, const BatchKey& key);
// The same with the pull switches given: a pull batch of `pull_capacity`
// quads (when the element material is loaded), else a mesh batch.
Batch& fx_batch_for_mode(FxState& state, eng::World& world, const FxAssets& assets, const BatchKey& key,
                         std::optional<std::uint32_t> pull_capacity);

// The showcase look of the effects: TARNWICK_FXSHOWCASE, else a showcase
// preset in force with "fx.showcase" on.
bool fx_showcase_on(const eng::World& world);

// Lighting steps of the pass: the muzzle lights join the frame's light list,
// the blended sprites are lit, and the list becomes the pooled point lights.
void add_muzzle_lights(FxState& state, bool showcase);
void light_sprites(FxState& state, const eng::World& world, bool showcase);
void place_effect_lights(FxState& state, eng::World& world, bool showcase);

}  // namespace fx
