/*
 * Holds the GLSL of the effect sprites as text: two vertex stages and one fragment stage,
 * registered by FxPlugin under their paths. The vertex stages differ in where a vertex comes from,
 * either mesh attributes or a storage buffer, but write the same outputs, so a single fragment
 * stage serves both kinds of batch. The ball radius travels in the tangent's w and the corner
 * place in the second UV set. An output changed in one vertex stage has to be changed in the other
 * as well.
 */
#include "game/fx/fx.hpp"

namespace fx {

// The normal and the tangent's xyz are constant filler; the fragment stage reads just the
// tangent's w. The previous clip position is made from this frame's world position, so it carries
// the camera's motion and not the sprite's.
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

std::string_view fx_pull_vertex_source() {
  return R"glsl(#version 460
// Effect sprites' vertex stage for pull batches: reproduces the effect
// batches' placement with each vertex read from the batch's vertex store by
// the vertex number the shared index mesh carries in its position's x. The
// store is a read-only storage buffer of FxVertex records (position relative
// to the batch and ball radius; texture coordinates and corner place;
// colour).
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/vertex_input.glsl"
struct FxVertex {
  vec4 pos;
  vec4 uv_corner;
  vec4 color;
};
layout(set = 1, binding = 2, std430) readonly buffer FxVerts { FxVertex v[]; } verts;
void main() {
  uint n = uint(a_position.x + 0.5);
  vec4 pos = vec4(0.0), uv_corner = vec4(0.0), colour = vec4(0.0);
  if (n < uint(verts.v.length())) {
    pos = verts.v[n].pos;
    uv_corner = verts.v[n].uv_corner;
    colour = verts.v[n].color;
  }
  vec4 world = mesh.world_from_local * vec4(pos.xyz, 1.0);
  v_world_position = world.xyz;
  v_world_normal = vec3(0.0, 0.0, 1.0);
  v_world_tangent = vec4(1.0, 0.0, 0.0, pos.w);
  v_uv0 = uv_corner.xy;
  v_uv1 = uv_corner.zw;
  v_color = colour;
  v_mesh_flags = 0u;
  v_clip = view.clip_from_world * world;
  v_previous_clip = view.previous_clip_from_world * world;
  gl_Position = v_clip;
}
)glsl";
}

// For a ball of radius 1 seen through its middle at distance 5, with the scene also at 5, shown is
// 5 - 4 = 1 of a thickness of 2, so alpha is halved. Towards the rim h reaches 0, and the test
// against 1e-4 avoids the division and falls back to a plain depth comparison. Where nothing was
// drawn, 1e9 stands for a scene too far away to cut the ball. The additive limit is applied before
// the brightness and exposure scale, so 0.4 at full alpha becomes 0.83, not 1.2, and is then
// scaled.
std::string_view fx_fragment_source() {
  return R"glsl(#version 460
// Effect sprites: reproduces the outside game's vertex-colour and soft
// effect pixel shaders, the texture times the vertex colour, written
// premultiplied. Where the camera drew a prepass, an alpha-blended sprite
// with a ball radius shows as much of a ball of that radius as lies
// between the eye and the scene (thinning where walls cut it or the eye
// enters it), and any other sprite with a feather distance fades out over
// that distance in front of the scene. An additive material adds
// min(colour x alpha x 3, 0.83) and writes alpha 0, which is how adding in
// gamma space onto an 8-bit target looks over a mid-grey scene; an
// alpha-blended one covers by its alpha. Both are scaled by the material's
// brightness and the camera's exposure.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/prepass_depth.glsl"
layout(set = 1, binding = 0, std140) uniform FxParams {
  vec4 params;  // x 1 additive, y brightness, z feather distance, w 0
} fx_material;
layout(set = 1, binding = 1) uniform sampler2D color_texture;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 c = texture(color_texture, v_uv0) * v_color;
  float a = c.a;
  bool additive = fx_material.params.x > 0.5;
  if (has_prepass_depth()) {
    float near = view_near_distance();
    float scene = prepass_depth_at(gl_FragCoord.xy);
    bool drawn = !prepass_depth_empty(scene);
    float d = view_distance_at_depth(gl_FragCoord.z);
    float radius = v_world_tangent.w;
    if (!additive && radius > 0.0) {
      // The ball's depth at this point of the quad: its half-thickness h
      // around the quad's own distance, cut by the near plane and the scene.
      float h = radius * sqrt(max(1.0 - dot(v_uv1, v_uv1), 0.0));
      float behind = drawn ? view_distance_at_depth(scene) : 1e9;
      float shown = min(behind, d + h) - max(d - h, near);
      a *= h > 1e-4 ? clamp(shown / (2.0 * h), 0.0, 1.0) : (d <= behind ? 1.0 : 0.0);
    } else if (fx_material.params.z > 0.0 && drawn) {
      a *= clamp((view_distance_at_depth(scene) - d) / fx_material.params.z, 0.0, 1.0);
    }
  }
  float scale = fx_material.params.y * view.misc.x;
  if (additive) {
    out_color = vec4(min(c.rgb * a * 3.0, vec3(0.83)) * scale, 0.0);
  } else {
    out_color = vec4(c.rgb * a * scale, a);
  }
}
)glsl";
}

}  // namespace fx
