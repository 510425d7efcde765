// GLSL of the 2-D overlay pass, registered under embedded://eng/render/.
#include "engine/render/shader.hpp"

namespace eng::render {

namespace {

// Each stage includes this after its own #version. Only the vertex stage defines
// OVERLAY_VERTEX_STAGE first, which makes the varyings outputs; a fragment shader, custom ones
// included, gets the same locations as inputs.
constexpr const char* kOverlayIo = R"glsl(
// Interface of the 2-D overlay stages: reproduces the UI vertex (pixel
// position, texture coordinate, linear tint) and the target-size push block.
#ifdef OVERLAY_VERTEX_STAGE
#define OVERLAY_VARYING out
#else
#define OVERLAY_VARYING in
#endif
layout(location = 0) OVERLAY_VARYING vec2 v_uv;
layout(location = 1) OVERLAY_VARYING vec4 v_color;
layout(location = 2) OVERLAY_VARYING vec2 v_pixel;  // target pixels, origin top-left
layout(push_constant) uniform OverlayPush {
  vec4 target;  // width, height, 1 / width, 1 / height
} overlay;
)glsl";

// Multiplying by the reciprocals in target.zw maps pixels to clip space: at width 320, x 0, 160
// and 320 become -1, 0 and 1. Y is not flipped, so pixel row 0 lands at -1.
constexpr const char* kOverlayVert = R"glsl(// 2-D overlay vertex stage: reproduces the UI's pixel-space triangles (origin
// at the target's top-left, y down) placed on the target without depth.
#version 460
#define OVERLAY_VERTEX_STAGE
#include "embedded://eng/render/overlay_io.glsl"
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_pixel = a_position;
  gl_Position = vec4(a_position * overlay.target.zw * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// The texture is sampled for every quad, so a plain one keeps its tint only if what is bound there
// reads as white. Colour is not multiplied by alpha here; that is left to blending.
constexpr const char* kOverlayFrag = R"glsl(// 2-D overlay fragment stage: reproduces the UI's tinted image quads (texture
// times the vertex tint, straight alpha).
#version 460
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 1) uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = texture(u_texture, v_uv) * v_color;
}
)glsl";

}  // namespace

// These paths must match the #include lines above and the names custom materials use.
void register_overlay_shaders(ShaderRegistry& registry) {
  (void)registry.add("embedded://eng/render/overlay_io.glsl", kOverlayIo);
  (void)registry.add("embedded://eng/render/overlay.vert", kOverlayVert);
  (void)registry.add("embedded://eng/render/overlay.frag", kOverlayFrag);
}

}  // namespace eng::render
