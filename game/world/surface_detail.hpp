#pragma once
// The world surface material of one surface of a static model or a prop:
// its normal and specular maps, its reflection probe (or the fallback cube),
// the material-class layer with its detail and anti-tiling strengths, the
// probe normalisation, the weather's wet map and the SSR source image, so
// models are lit and reflect like the world around them.
#include <cstdint>
#include <optional>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "game/world/world_material.hpp"

namespace world {

struct DetailProbe {
  eng::Handle<eng::Image> cube;
  float last_mip = 0.0f;
};

// The two shared images a model surface binds like the world's surfaces:
// the wet-surface map and the SSR source image, each once its feature has
// made it.
void bind_shared_surface_maps(WorldLighting& lighting, const SharedSurfaceMaps& shared);

// The material's lighting block and texture slots (what the store gets);
// `sorrel_map`: the map being lit came from the Sorrel install;
// `material_class`: the app's material class switch
// (material_class::material_class_enabled).
WorldLighting surface_detail_lighting(const std::optional<eng::Handle<eng::Image>>& normal_map,
                                      const std::optional<eng::Handle<eng::Image>>& specular_map,
                                      std::uint32_t class_mask, const std::optional<DetailProbe>& probe,
                                      const std::optional<eng::Handle<eng::Image>>& fallback_cube,
                                      const SharedSurfaceMaps& shared, bool sorrel_map,
                                      bool material_class);

WorldMaterialHandle surface_detail_material(const eng::StandardMaterial& base,
                                            const std::optional<eng::Handle<eng::Image>>& normal_map,
                                            const std::optional<eng::Handle<eng::Image>>& specular_map,
                                            std::uint32_t class_mask, const std::optional<DetailProbe>& probe,
                                            const std::optional<eng::Handle<eng::Image>>& fallback_cube,
                                            eng::Assets<WorldMaterial>& materials, const SharedSurfaceMaps& shared,
                                            bool sorrel_map, bool material_class);

}  // namespace world
