#pragma once
// The uniform blocks the mesh shaders read, packed from the render world
// without Vulkan: the per-camera view block (matrices, exposure, fog), the
// per-camera light list and the standard material's block. The structs are
// std140 mirrors of the declarations in builtin_shaders.cpp.
#include <array>
#include <cstdint>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/frame.hpp"

namespace eng::render {

// What the shaders' fixed light arrays hold.
constexpr std::uint32_t kMaxDirectional = 8;
constexpr std::uint32_t kMaxLocal = 64;

struct ViewBlock {
  glm::mat4 view_from_world;
  glm::mat4 clip_from_view;
  glm::mat4 clip_from_world;
  glm::mat4 world_from_clip;
  glm::vec4 camera_position;
  glm::vec4 fog_color;
  glm::vec4 fog_params;  // x: 0 off, 1 linear, 2 exponential, 3 squared; y start or density; z end
  glm::vec4 misc;        // exposure, skybox brightness, viewport width and height
};
struct DirectionalBlock {
  glm::vec4 direction_to_light;
  glm::vec4 color;
};
struct LocalBlock {
  glm::vec4 position_range;
  glm::vec4 color;
  glm::vec4 spot_direction;
  glm::vec4 spot_params;  // x: 1 for a spot, y: angle scale, z: angle offset
};
struct LightsBlock {
  glm::uvec4 counts;  // x directional, y local
  glm::vec4 ambient;
  DirectionalBlock directional[kMaxDirectional];
  LocalBlock local[kMaxLocal];
};
struct StandardBlock {
  glm::vec4 base_color;
  glm::vec4 emissive;
  glm::vec4 params0;
  glm::vec4 params1;
  glm::uvec4 flags;
};
static_assert(sizeof(ViewBlock) == 320);
static_assert(sizeof(LightsBlock) == 32 + 32 * kMaxDirectional + 64 * kMaxLocal);
static_assert(sizeof(StandardBlock) == 80);

// A right-handed perspective projection with depth 0 at the near plane and 1 at the far one.
glm::mat4 perspective_rh_zo(float fov_y, float aspect, float near, float far);

// The part of a target a camera draws into: its viewport clipped to the
// target (the whole target without one). An empty size draws nothing.
struct ViewRect {
  glm::uvec2 position{0, 0};
  glm::uvec2 size{0, 0};
  float min_depth = 0.0f;
  float max_depth = 1.0f;
};
ViewRect camera_rect(const CameraView& cam, glm::uvec2 target_size);

// The fog's colour and parameters as the view block holds them (zeros without fog).
void pack_fog(const std::optional<FogSettings>& fog, glm::vec4& color, glm::vec4& params);

// The view block of a camera drawing into a viewport of `viewport_size` pixels.
ViewBlock pack_view(const CameraView& cam, glm::uvec2 viewport_size);

// The lights a camera sees (sharing a render layer with it): the first
// kMaxDirectional directional lights in frame order, then the kMaxLocal point
// and spot lights nearest to `eye`.
LightsBlock pack_lights(std::span<const LightData> lights, std::uint64_t camera_layers, glm::vec3 eye,
                        glm::vec3 ambient);

// The standard material's block (flags: 1 unlit, 2 fog, 4 normal map,
// 8 lightmap, 16 flip normal y, 32 double-sided).
StandardBlock pack_standard(const StandardMaterialDesc& desc);

// Frustum planes (normal xyz, w, unit normals pointing inwards: n.p + w >= 0
// inside) of a clip space with depth 0..1.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustum_planes(const glm::mat4& clip_from_world);
// True when a sphere lies wholly outside one of the planes.
bool sphere_outside(const Frustum& planes, glm::vec3 center, float radius);

}  // namespace eng::render
