/*
 * Holds the wet layer's two shader stages as GLSL text, which the plugin registers under the paths
 * that make_wet_layer puts in each material. The vertex stage hands bind-pose data to the fragment
 * stage through locations 9 to 11, so those declarations must agree in both strings. The fragment
 * stage picks at most one drop for a pixel, lights the film, and packs added light into the colour
 * and darkening into alpha, as the material's premultiplied blending expects.
 */
#include "game/wet_gun/wet_gun.hpp"

namespace wet_gun {

// The layer uses the same mesh as the surface under it, so it has to land on the same positions; a
// different transform here would shift the film off the gun or make the two fight for depth. The
// bind-pose position and normal are passed on before skinning, while lighting uses the skinned
// world values.
std::string_view wet_gun_vertex_source() {
  // The down direction is the same constant at each vertex; the fragment stage projects it onto
  // the surface to learn which way water runs and how steep the spot is.
  return R"glsl(#version 460
// The wet layer's vertex stage: reproduces the standard mesh transform
// (skinned by the joint matrices when the mesh is skinned) and passes on,
// beside the standard varyings, the bind-pose model-space position and
// normal and the model's down direction, so that drops stay put on the gun
// as it moves and run down the gun as held, not down the world.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/vertex_input.glsl"
layout(location = 9) out vec3 v_model_position;
layout(location = 10) out vec3 v_model_normal;
layout(location = 11) out vec3 v_model_down;
void main() {
  MeshPlacement place = mesh_placement(mesh.world_from_local, mesh.normal_matrix, mesh.skin);
  mat4 model = place.world_from_local;
  mat3 nm = place.normal_matrix;
  vec4 world = model * vec4(a_position, 1.0);
  v_world_position = world.xyz;
  v_world_normal = normalize(nm * a_normal);
  v_world_tangent = vec4(normalize(mat3(model) * a_tangent.xyz), a_tangent.w);
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
  v_color = a_color;
  v_mesh_flags = mesh.skin.z;
  v_clip = view.clip_from_world * world;
  v_previous_clip = view.previous_clip_from_world * world;
  v_model_position = a_position;
  v_model_normal = a_normal;
  v_model_down = vec3(0.0, -1.0, 0.0);
  gl_Position = v_clip;
}
)glsl";
}

// A drop must fit inside its grid cell, because a pixel looks only at its own cell and anything
// beyond would be cut off. The radius is therefore capped at 0.45 / stretch and the centre moves
// only within the room left: at the greatest stretch of 2.6 the cap is 0.173 of a cell, which
// leaves the centre 0.05 either way. The distance d is scaled by the drop's own radius, so drops
// of different sizes compare directly and the smaller d wins. Cubing the random radius makes small
// drops the common case.
std::string_view wet_gun_fragment_source() {
  // Beads are four times as dense on a top (facing 1) as on an upright side (0.25), and absent
  // underneath (0). Running drops live in lanes 5 mm wide, in slots 0.12 m long that slide down at
  // 0.012 to 0.03 m/s, so a slot takes 4 to 10 s to pass a point. The hash is taken per slot, so
  // the choice travels with it; in a 0.5 rain about 2 % of slots on a side hold a drop. Alpha
  // stops at 0.85, so at least 15 % of the surface shows through.
  return R"glsl(#version 460
// Rain on the gun in hand: reproduces a thin premultiplied layer over each
// view-model surface that darkens what lies under it as a water film does
// and adds the film's and the drops' reflections; drops bead on what faces
// up, in cells fixed to the model's bind pose so they stay put as the gun
// moves; now and then one runs down the sides. The arms get a blotchy
// soaked film without drops.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/pbr.glsl"
layout(set = 1, binding = 0, std140) uniform WetLayer {
  vec4 params;  // wet, rain here, seconds, 1 for the arms
  vec4 knobs;   // beads, darkening, shine, running drops
} wet_layer;
layout(location = 9) in vec3 v_model_position;
layout(location = 10) in vec3 v_model_normal;
layout(location = 11) in vec3 v_model_down;
layout(location = 0) out vec4 out_color;

vec3 hash3(vec3 v) {
  vec3 q = fract(v * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yxz + 33.33);
  return fract((q.xxy + q.yxx) * q.zyx);
}

float noise3(vec3 v) {
  vec3 i = floor(v);
  vec3 f = fract(v);
  vec3 w = f * f * (3.0 - 2.0 * f);
  float a = hash3(i).x, b = hash3(i + vec3(1, 0, 0)).x, c = hash3(i + vec3(0, 1, 0)).x, d = hash3(i + vec3(1, 1, 0)).x;
  float e = hash3(i + vec3(0, 0, 1)).x, f1 = hash3(i + vec3(1, 0, 1)).x, g = hash3(i + vec3(0, 1, 1)).x,
        h = hash3(i + vec3(1, 1, 1)).x;
  return mix(mix(mix(a, b, w.x), mix(c, d, w.x), w.y), mix(mix(e, f1, w.x), mix(g, h, w.x), w.y), w.z);
}

struct Drop {
  float d;   // 1 at the drop's edge, 2 for no drop
  vec3 o;    // offset from its centre, metres
  float r;   // its radius, metres
};

Drop drop_in_grid(vec3 p, float cell, float density, float seed, vec3 dn, float stretch) {
  Drop none = Drop(2.0, vec3(0.0), 1.0);
  vec3 g = p / cell;
  vec3 id = floor(g);
  vec3 r = hash3(id + seed);
  if (r.x >= density) return none;
  float radius = min(mix(0.1, 0.42, r.y * r.y * r.y), 0.45 / stretch);
  vec3 centre = id + 0.5 + (hash3(id + seed + 17.0) - 0.5) * max(1.0 - 2.0 * radius * stretch, 0.0);
  vec3 o = (g - centre) * cell;
  float along = dot(o, dn);
  vec3 perp = o - along * dn;
  float s = along > 0.0 ? stretch : 0.6 * stretch;
  float d = sqrt(dot(perp, perp) + (along / s) * (along / s)) / (radius * cell);
  return Drop(d, o, radius * cell);
}

void main() {
  float wet = wet_layer.params.x;
  float rain = wet_layer.params.y;
  float t = wet_layer.params.z;
  bool arms = wet_layer.params.w > 0.5;
  if (wet < 0.002) discard;
  vec3 n = normalize(v_world_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 p = v_model_position;
  vec3 ln = normalize(v_model_normal);
  float up = ln.y;
  vec3 down = v_model_down - dot(v_model_down, ln) * ln;
  float dl = length(down);
  float sloped = clamp(dl * 1.5 - 0.2, 0.0, 1.0);
  vec3 dn = dl > 0.05 ? down / dl : normalize(cross(ln, vec3(0.0, 0.0, 1.0)) + 0.0001);

  Drop drop = Drop(2.0, vec3(0.0), 1.0);
  if (!arms) {
    float gather = smoothstep(0.3, 0.8, noise3(p / 0.025)) * 1.7;
    float facing = smoothstep(0.0, 0.6, up) + 0.25 * (1.0 - abs(up));
    float density = wet * facing * gather * wet_layer.knobs.x;
    float stretch = 1.0 + 1.6 * sloped * (1.0 - smoothstep(0.3, 0.8, up));
    float size = 0.55 + 0.45 * wet;
    Drop small_drop = drop_in_grid(p, 0.0035 * size, density * 0.7, 0.0, dn, stretch);
    Drop large_drop = drop_in_grid(p, 0.012 * size, density * 0.4, 31.0, dn, stretch);
    drop = small_drop.d <= large_drop.d ? small_drop : large_drop;
    if (rain > 0.0 && sloped > 0.3) {
      vec3 side = normalize(cross(ln, dn));
      float across = dot(p, side) / 0.005;
      float lane = floor(across);
      vec3 lr = hash3(vec3(lane, 3.7, 9.1));
      float speed = mix(0.012, 0.03, lr.y);
      float along = (dot(p, dn) - t * speed) / 0.12 + lr.x;
      float chance = 0.04 * rain * wet_layer.knobs.w * (1.0 - smoothstep(0.4, 0.8, up));
      if (hash3(vec3(lane, floor(along), 5.3)).x < chance) {
        float u = fract(along) * 0.12;
        float x = (fract(across) - 0.5) * 0.005;
        float back = min(u, 0.12 - u);
        bool first_half = u < 0.06;
        vec3 o = x * side + (first_half ? back : -back) * dn;
        float d = length(vec2(x, back * (first_half ? 1.0 : 0.6))) / 0.0018;
        if (d < drop.d) drop = Drop(d, o, 0.0018);
      }
    }
  }

  // The film's reflections: a black dielectric lit as the engine lights surfaces.
  Surface s;
  s.albedo = vec3(0.0);
  s.metallic = 0.0;
  s.roughness = arms ? 0.5 : 0.14;
  s.f0 = vec3(0.16 * 0.35 * 0.35);
  s.n = n;
  s.v = normalize(view.camera_position.xyz - v_world_position);
  vec3 env = light_surface(s, v_world_position);

  float shade;
  vec3 light;
  if (!arms) {
    shade = wet * 0.24 * (0.6 + 0.4 * max(up, 0.0));
    light = env * wet * 0.3;
  } else {
    float soaked = mix(0.55, 1.0, smoothstep(0.25, 0.75, noise3(p / 0.04)));
    shade = wet * 0.38 * soaked;
    light = env * wet * 0.18 * soaked;
  }
  shade *= wet_layer.knobs.y;
  light *= wet_layer.knobs.z;
  if (drop.d < 1.0) {
    float d = drop.d;
    float rim = smoothstep(0.62, 0.92, d) * (1.0 - smoothstep(0.92, 1.0, d));
    vec3 sky = mix(vec3(0.0), -dn, sloped);
    vec3 h = drop.o / drop.r - 0.45 * sky;
    float spot = 1.0 - smoothstep(0.1, 0.24, length(h - dot(h, ln) * ln));
    float caustic = 1.0 - smoothstep(0.12, 0.35, length(drop.o / drop.r + 0.5 * sky));
    shade = max(shade, 0.08) + 0.6 * rim;
    light += env * (4.0 * spot + 0.35 * caustic * (1.0 - rim)) * wet_layer.knobs.z;
  }
  out_color = vec4(light, clamp(shade, 0.0, 0.85));
}
)glsl";
}

}  // namespace wet_gun
