#pragma once
// The GLSL library lit materials include (the world surface shader among
// them): lamp_shade(world position, normal), the share of baked light a lamp
// shadow leaves, and the sun's contact shadows.
#include <string_view>

namespace showcase_shadow_shader {

inline constexpr std::string_view kShadowsShaderPath = "embedded://tarnwick/shadows.glsl";
std::string_view shadows_shader_source();

}  // namespace showcase_shadow_shader
