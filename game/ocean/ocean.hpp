#pragma once
// The showcase ocean: on the showcase map whose preset asks for it the
// map's own flat water is hidden and an open sea reaching to the horizon
// takes its place, a large grid moved by Gerstner waves in its vertex stage
// and lit per pixel (wave normals and ripples, rain rings, the reflected
// sky, sun and moon glints, foam on folding crests and around what stands
// in the water, a fade into the sky at the horizon).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"

namespace ocean {

// On the single ocean entity.
struct Ocean {};

// The sea's rectangle in the x-z plane, metres.
struct SeaRect {
  glm::vec2 min{0}, max{0};
};

// The material's uniform block, eight vectors in the shader's order.
struct OceanBlock {
  glm::vec4 wind{0.8f, 0.6f, 0, 0.85f};  // direction x, z; wave clock; strength
  glm::vec4 misc{0};                     // rain, rest height, skybox brightness, 1 with a hull map
  glm::vec4 hull_rect{0};                // corner x, z; size x, z
  glm::vec4 sky_rotation{0, 0, 0, 1};
  glm::vec4 moon{0};                     // direction, night
  glm::vec4 moon_light{0};
  glm::vec4 horizon{0};                  // colour after exposure, 1 when set
  glm::vec4 debug{0};                    // view, cloud cover, tint, reflection - 1
};
static_assert(sizeof(OceanBlock) == 128);

inline constexpr std::string_view kOceanVertexShader = "embedded://tarnwick/ocean.vert";
inline constexpr std::string_view kOceanShader = "embedded://tarnwick/ocean.frag";
std::string_view ocean_vertex_shader_source();
std::string_view ocean_shader_source();

// The 221 coordinates of one axis: cubic out to 6000 m beyond each edge,
// even across the water.
std::array<float, 221> ocean_axis(float low, float high);
// The grid in world coordinates at the rest height: positions and up normals.
eng::Mesh build_ocean_mesh(const SeaRect& rect, float rest_height);

inline constexpr std::uint32_t kHullSize = 256;
// 256 x 256 bytes, row by z: the distance to the nearest cell a triangle of
// the world crosses the waterline band in, over 32 m; none when no cell is.
std::optional<std::vector<std::uint8_t>> hull_distances(const drelk::Zone& zone, const SeaRect& rect,
                                                        float rest_height);
// The hull distances as a GPU-only image, or the 255-filled placeholder.
eng::Image hull_image(const std::optional<std::vector<std::uint8_t>>& distances);

// The rest height of water bounded from `lowest` bottom to `highest` top:
// a centimetre above the lowest water.
float rest_height(float lowest, float highest);

// The ocean's material: its block, the sky cube and the hull distances.
eng::CustomMaterial ocean_material(const OceanBlock& block, const eng::ImageRef& sky, const eng::ImageRef& hull);

// What the weather and time of day give the block each frame.
struct OceanWeather {
  glm::vec3 wind{0};
  float rain = 0, storm_darkness = 0;
  float waves = 1, tint = 0, reflection = 1;  // the per-map tunables
};
void apply_weather(OceanBlock& block, const OceanWeather& w);

// An environment number clamped, or the default when absent or not a number.
float env_number(const char* name, float lo, float hi, float fallback);

// Water: the ocean spawned and moved with the weather each frame (Update,
// the Present phase), the last of the showcase's presentation; the frame's
// shadows and effects come before it.
enum class OceanSet : std::uint8_t { Water };

struct OceanPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ocean
