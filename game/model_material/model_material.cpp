/*
 * Chooses where a model surface gets its reflections and builds a world material around that
 * choice. model_material_add passes its inputs to model_material_fill, copies the resulting
 * parameters and optional texture into the lighting, binds the shared maps and stores the
 * material. nearest_probe stands apart and yields an index into the caller's list.
 */
#include "game/model_material/model_material.hpp"

#include <limits>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "game/world/surface_detail.hpp"

namespace model_material {

std::optional<std::size_t> nearest_probe(std::span<const world::MapProbe> probes, glm::vec3 centre) {
  if (probes.empty()) return std::nullopt;
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const glm::vec3 d = probes[i].origin - centre;
    // Squared distances sort like real ones, so no root is needed: offsets (3,4,0) and (0,0,6)
    // give 25 and 36, and the first wins.
    const float d2 = glm::dot(d, d);
    if (d2 < best_d) {
      best_d = d2;
      best = i;
    }
  }
  return best;
}

ModelMaterialFill model_material_fill(std::optional<eng::Handle<eng::Image>> cube, const world::MapProbe* probe,
                                      bool local_probes) {
  ModelMaterialFill f;
  // A local probe replaces the cube entirely; without a probe the cube branch runs even when
  // local_probes is set.
  if (probe && local_probes) {
    f.probe = {1.0f, probe->last_mip, 0.0f, 0.0f};
    f.probe_center = {probe->origin, 2.0f};
    f.reflection_probe = probe->texture;
  } else {
    f.probe = {0.0f, 0.0f, cube ? 1.0f : 0.0f, 0.0f};
    f.reflection_probe = std::move(cube);
  }
  return f;
}

world::WorldMaterialHandle model_material_add(const eng::StandardMaterial* base,
                                              std::optional<eng::Handle<eng::Image>> cube,
                                              const world::MapProbe* probe,
                                              eng::Assets<world::WorldMaterial>& materials,
                                              const world::SharedSurfaceMaps& shared) {
  // Unset, or any text but exactly "1", keeps local probes off.
  const auto probes_env = base::env_text("TARNWICK_MODELPROBES");
  const ModelMaterialFill fill = model_material_fill(std::move(cube), probe, probes_env && *probes_env == "1");
  world::WorldLighting lighting;
  lighting.params.probe = fill.probe;
  lighting.params.probe_center = fill.probe_center;
  if (fill.reflection_probe) lighting.reflection_probe = *fill.reflection_probe;
  world::bind_shared_surface_maps(lighting, shared);
  return materials.add(world::make_world_material(base ? *base : eng::StandardMaterial{}, lighting, shared));
}

}  // namespace model_material
