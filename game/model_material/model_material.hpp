#pragma once
// The world material of a model surface (the props' and the static models'
// wet or alpha-masked surfaces): the map's cube or the nearest probe, the
// shared surface maps.
#include <cstddef>
#include <optional>
#include <span>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "game/world/records.hpp"
#include "game/world/world_material.hpp"

namespace model_material {

// The probe for a batch centre: none without probes; the only one; else the
// nearest (first in list order among equals).
std::optional<std::size_t> nearest_probe(std::span<const world::MapProbe> probes, glm::vec3 centre);

// A world material for a model surface: a copy of `base` (the default
// standard material without one), the map's cube and, with
// TARNWICK_MODELPROBES "1", the local probe; it binds the shared surface maps.
world::WorldMaterialHandle model_material_add(const eng::StandardMaterial* base,
                                              std::optional<eng::Handle<eng::Image>> cube,
                                              const world::MapProbe* probe,
                                              eng::Assets<world::WorldMaterial>& materials,
                                              const world::SharedSurfaceMaps& shared);
// The parameters and probe slot `model_material_add` gives.
struct ModelMaterialFill {
  glm::vec4 probe{0.0f}, probe_center{0.0f};
  std::optional<eng::Handle<eng::Image>> reflection_probe;
};
ModelMaterialFill model_material_fill(std::optional<eng::Handle<eng::Image>> cube, const world::MapProbe* probe,
                                      bool local_probes);

}  // namespace model_material
