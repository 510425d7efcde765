#pragma once
// The world surface material: the engine's standard material extended by
// WorldLighting, whose block the world shader reads and whose ten texture
// slots carry the maps Harnak's world surfaces use and, for screen-space
// reflections, the last frame's image and the prepass's scene depth.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/world/world_params.hpp"

namespace world {

inline constexpr std::string_view kWorldShaderPath = "embedded://tarnwick/world.frag";
inline constexpr std::string_view kWorldPrepassShaderPath = "embedded://tarnwick/world_prepass.frag";
inline constexpr std::string_view kWorldDeferredShaderPath = "embedded://tarnwick/world_deferred.frag";
// The main stage compiled for one kind of surface: the water alone, or every
// other surface alone (the whole stage above chooses per material at run
// time). A world material draws with the one of its kind.
inline constexpr std::string_view kWorldSurfaceShaderPath = "embedded://tarnwick/world_surface.frag";
inline constexpr std::string_view kWorldWaterShaderPath = "embedded://tarnwick/world_water.frag";
// The stages' GLSL sources.
std::string_view world_shader_source();
std::string_view world_surface_shader_source();
std::string_view world_water_shader_source();
// Whether a main stage is one of the world material's (a variant of the
// surface stage included).
bool is_world_shader(std::string_view path);
// The main stage a world material of this block and standard material draws
// with: the water's, or a variant of the surface stage (eng::render's variant
// path) defining world_surface_defines.
std::string world_shader_for(const WorldParams& params, const eng::StandardMaterial& standard);
// What the surface stage leaves out for this material: a definition for each
// branch its block and textures never take.
std::vector<std::string> world_surface_defines(const WorldParams& params, const eng::StandardMaterial& standard);
std::string_view world_prepass_shader_source();
std::string_view world_deferred_shader_source();

// The extension: its block and texture slots, in binding order.
struct WorldLighting {
  WorldParams params;
  eng::ImageRef normal_map, specular_map, lightmap, reflection_probe, detail_map, wet_map, ssr_history, height_map,
      primary_map, scene_depth;
};

using WorldMaterial = eng::ExtendedMaterial;
using WorldMaterialHandle = eng::Handle<WorldMaterial>;

// Resource: the images that world surfaces share with the features owning
// them, each set by its feature's plugin once it made the image: the
// weather's wet map and the screen-space reflections' source image.
struct SharedSurfaceMaps {
  std::optional<eng::Handle<eng::Image>> wet_map;
  std::optional<eng::Handle<eng::Image>> ssr_history;
};

// The standard material `base` extended by `lighting`; a surface given no
// wet map reads the shared one.
WorldMaterial make_world_material(eng::StandardMaterial base, const WorldLighting& lighting,
                                  const SharedSurfaceMaps& shared = {});
// The block of a world material (zero when it is not one).
WorldParams world_params_of(const WorldMaterial& material);
// Sets the block, and the main stage of its kind when the material has one of the world's.
void set_world_params(WorldMaterial& material, const WorldParams& params);

}  // namespace world
