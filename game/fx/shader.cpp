#include "game/fx/fx.hpp"

namespace fx {

std::string_view fx_vertex_source() {
  return R"glsl(#version 460
// Effect sprites' vertex stage: reproduces the effect batches' placement, a
// batch's vertices stored relative to the batch entity, moved by its
// transform; the quad's ball radius rides in the tangent's w, the corner's
// place across the quad in the second UV set.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/vertex_input.glsl"
void main() {
  vec4 world = mesh.world_from_local * vec4(a_position, 1.0);
  v_world_position = world.xyz;
  v_world_normal = vec3(0.0, 0.0, 1.0);
  v_world_tangent = vec4(1.0, 0.0, 0.0, a_tangent.w);
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  v_color = a_color;
  v_mesh_flags = 0u;
  v_clip = view.clip_from_world * world;
  v_previous_clip = view.previous_clip_from_world * world;
  gl_Position = v_clip;
}
)glsl";
}

std::string_view fx_fragment_source() {
  return R"glsl(#version 460
// Effect sprites: reproduces the outside game's vertex-colour effect pixel
// shaders, the texture times the vertex colour, written premultiplied. An
// additive material adds min(colour x alpha x 3, 0.83) and writes alpha 0,
// which is how adding in gamma space onto an 8-bit target looks over a
// mid-grey scene; an alpha-blended one covers by its alpha. Both are scaled
// by the material's brightness and the camera's exposure.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 0, std140) uniform FxParams {
  vec4 params;  // x 1 additive, y brightness, z feather distance, w 0
} fx_material;
layout(set = 1, binding = 1) uniform sampler2D color_texture;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 c = texture(color_texture, v_uv0) * v_color;
  float a = c.a;
  float scale = fx_material.params.y * view.misc.x;
  if (fx_material.params.x > 0.5) {
    out_color = vec4(min(c.rgb * a * 3.0, vec3(0.83)) * scale, 0.0);
  } else {
    out_color = vec4(c.rgb * a * scale, a);
  }
}
)glsl";
}

}  // namespace fx
