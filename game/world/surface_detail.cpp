/*
 * Builds the lighting block of a model surface and stores it, with the base standard material, as
 * a new world material. The block's flags and texture slots are filled from the same optionals, so
 * a map or cube that is absent leaves its slot as constructed and its flag at 0. The shared images
 * are bound last and set no flag here.
 */
#include "game/world/surface_detail.hpp"

#include "game/material_class/material_class.hpp"
#include "game/tune/store.hpp"
#include "game/world/tunables.hpp"
#include "game/world/world_params.hpp"

namespace world {

void bind_shared_surface_maps(WorldLighting& lighting, const SharedSurfaceMaps& shared) {
  // An image that is not there yet leaves the slot untouched, so whatever the block already held
  // stays bound.
  if (shared.wet_map) lighting.wet_map = *shared.wet_map;
  if (shared.ssr_history) lighting.ssr_history = *shared.ssr_history;
}

WorldLighting surface_detail_lighting(const std::optional<eng::Handle<eng::Image>>& normal_map,
                                      const std::optional<eng::Handle<eng::Image>>& specular_map,
                                      std::uint32_t class_mask, const std::optional<DetailProbe>& probe,
                                      const std::optional<eng::Handle<eng::Image>>& fallback_cube,
                                      const SharedSurfaceMaps& shared, bool sorrel_map,
                                      bool material_class) {
  WorldLighting l;
  WorldParams& p = l.params;
  p.flags = {normal_map ? 1.0f : 0.0f, specular_map ? 1.0f : 0.0f, 0.0f, 3000.0f};
  // The probe wins over the fallback cube, so x and z are never both 1: a probe with last_mip 7
  // gives 1, 7, 0, a cube alone 0, 0, 1, and neither 0, 0, 0.
  p.probe = {probe ? 1.0f : 0.0f, probe ? probe->last_mip : 0.0f, !probe && fallback_cube ? 1.0f : 0.0f,
             sorrel_map ? 1.0f : 0.0f};
  p.surface = {material_class_of(class_mask), material_class ? 1.0f : 0.0f,
               tune::get(tunable::kMatclassDetail), tune::get(tunable::kMatclassAntitile)};
  p.probe_norm = probe_norm_settings();
  if (normal_map) l.normal_map = *normal_map;
  if (specular_map) l.specular_map = *specular_map;
  // Both cubes share one slot, so this order must match the flags in p.probe.
  if (probe) l.reflection_probe = probe->cube;
  else if (fallback_cube) l.reflection_probe = *fallback_cube;
  bind_shared_surface_maps(l, shared);
  return l;
}

WorldMaterialHandle surface_detail_material(const eng::StandardMaterial& base,
                                            const std::optional<eng::Handle<eng::Image>>& normal_map,
                                            const std::optional<eng::Handle<eng::Image>>& specular_map,
                                            std::uint32_t class_mask, const std::optional<DetailProbe>& probe,
                                            const std::optional<eng::Handle<eng::Image>>& fallback_cube,
                                            eng::Assets<WorldMaterial>& materials, const SharedSurfaceMaps& shared,
                                            bool sorrel_map, bool material_class) {
  // Each call adds another material, even for equal inputs.
  return materials.add(make_world_material(
      base, surface_detail_lighting(normal_map, specular_map, class_mask, probe, fallback_cube, shared, sorrel_map,
                                    material_class),
      shared));
}

}  // namespace world
