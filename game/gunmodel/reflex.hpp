#pragma once
// The reflex sight's dot: each ReflexDot request on a lens mesh becomes a
// shared reflex material (dot, grain and reticle style) drawn by its own
// shader: the dot texture laid over the view directions around the lens
// normal, or one of six reticle shapes in the chosen colour.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"

namespace gunmodel {

using ReflexMaterial = eng::CustomMaterial;

inline constexpr std::string_view kReflexShaderPath = "embedded://tarnwick/reflex.frag";
std::string_view reflex_shader_source();

glm::vec3 reticle_colour(std::uint8_t index);  // the low three bits count
float reticle_size_factor(std::uint8_t code);
std::uint16_t reticle_style_key(std::uint8_t shape, std::uint8_t colour, std::uint8_t size);

// The material's block: scale, style, tint (three vec4s, std140).
struct ReflexParams {
  glm::vec4 scale{0}, style{0}, tint{0};
};
ReflexMaterial make_reflex_material(const ReflexParams& params, eng::Handle<eng::Image> dot,
                                    eng::Handle<eng::Image> grain);
ReflexParams reflex_params_of(const ReflexMaterial& material);

// Kept by apply_reflex_dots for the whole run.
struct ReflexCache {
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint16_t>, eng::Handle<ReflexMaterial>> materials;
  std::optional<eng::Handle<eng::Image>> white;
};

void apply_reflex_dots(eng::World& world);

}  // namespace gunmodel
