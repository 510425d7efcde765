// The reflection function materials include: embedded://nimbra/ssr.glsl.
#include "nimbra/ssr/ssr.hpp"

namespace nimbra::ssr {

namespace {

// Holds the GLSL that turns a shaded point and its mirror direction into a colour and a weight.
// `screen_reflection` first rejects rough or distant points and clips the ray's end at the near
// plane, since dividing by a w of 0 or less would flip it. It then walks the projected segment in
// 8 to 32 steps of about 8 pixels: 160 pixels give 20 steps. A step behind the drawn depth by less
// than 0.4 + 0.03 of its distance counts as a hit, narrowed by five halvings and averaged over
// five samples. A ray leaving the screen returns its last inside colour at weight 0.55 or less,
// before strength.
constexpr const char* kSsr = R"glsl(
// Screen-space reflections: the reflected ray is marched across the depth
// the camera's prepass wrote (the motion target's z, w 1 where drawn), and
// where it passes behind a surface within its assumed thickness the last
// frame's lit colour there is returned with a trust weight (a; 0: nothing
// found). Smooth surfaces only; fades at the screen's edges, toward the end
// of the ray and beyond the reach. Needs view.glsl (the view block).
float ssr_hash(vec2 p) {
  vec3 p3 = fract(vec3(p.x, p.y, p.x) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}

// Prepass depth at a target uv: 0 near to 1 far; 1 where nothing was drawn.
float ssr_depth_at(sampler2D depth_map, vec2 uv, vec2 size) {
  ivec2 p = clamp(ivec2(uv * size), ivec2(0), ivec2(size) - 1);
  vec4 d = texelFetch(depth_map, p, 0);
  return d.w > 0.5 ? d.z : 1.0;
}

// Distance along the view from a depth value.
float ssr_view_distance(float z) {
  return view.clip_from_view[3][2] / min(z + view.clip_from_view[2][2], -1e-7);
}

// origin: the shaded point; r: the reflected direction (unit); frag: its
// pixel; params: ssr_params(); history: the lit colour of the frame before.
vec4 screen_reflection(vec3 origin, vec3 r, float roughness, vec2 frag, vec4 params, sampler2D history,
                       sampler2D depth_map) {
  if (params.x <= 0.0 || params.w < 0.5) return vec4(0.0);
  float reach = params.z;
  float far_fade = 1.0 - smoothstep(reach, 1.5 * reach, distance(origin, view.camera_position.xyz));
  float smooth_enough = (1.0 - smoothstep(0.45 * params.y, params.y, roughness)) * far_fade;
  if (smooth_enough <= 0.0) return vec4(0.0);
  float near = view.clip_from_view[3][2] / view.clip_from_view[2][2];
  vec4 start = view.clip_from_world * vec4(origin, 1.0);
  vec4 end = view.clip_from_world * vec4(origin + r * reach, 1.0);
  if (end.w < near) end = mix(start, end, (start.w - near) / max(start.w - end.w, 1e-5));
  vec3 s = start.xyz / start.w;
  vec3 e = end.xyz / end.w;
  vec2 size = view.misc.zw;
  vec2 s_uv = s.xy * vec2(0.5, -0.5) + 0.5;
  vec2 e_uv = e.xy * vec2(0.5, -0.5) + 0.5;
  float steps = clamp(length((e_uv - s_uv) * size) / 8.0, 8.0, 32.0);
  float jitter = 0.5 + (ssr_hash(frag) - 0.5) * 0.3;
  float lo = 0.0;
  vec2 last = s_uv;
  for (float i = 1.0; i <= steps; i += 1.0) {
    float t = (i - 1.0 + jitter) / steps;
    vec2 uv = mix(s_uv, e_uv, t);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
      return vec4(textureLod(history, clamp(last, 0.002, 0.998), 0.0).rgb,
                  0.55 * smooth_enough * params.x * smoothstep(0.0, 0.3, t));
    last = uv;
    float ray_z = mix(s.z, e.z, t);
    float scene_z = ssr_depth_at(depth_map, uv, size);
    if (scene_z < ray_z) {
      float ray_d = ssr_view_distance(ray_z);
      float scene_d = ssr_view_distance(scene_z);
      if (ray_d - scene_d < 0.4 + 0.03 * scene_d) {
        float a = lo, b = t;
        for (int k = 0; k < 5; ++k) {
          float m = 0.5 * (a + b);
          if (ssr_depth_at(depth_map, mix(s_uv, e_uv, m), size) < mix(s.z, e.z, m)) b = m;
          else a = m;
        }
        vec2 hit = mix(s_uv, e_uv, b);
        float edge = min(min(hit.x, 1.0 - hit.x), min(hit.y, 1.0 - hit.y));
        float fade = smoothstep(0.0, 0.08, edge) * (1.0 - smoothstep(0.7, 1.0, b)) * smooth_enough;
        vec2 dx = vec2(1.0 / size.x, 0.0), dy = vec2(0.0, 1.0 / size.y);
        vec3 colour = (2.0 * textureLod(history, hit, 0.0).rgb + textureLod(history, hit + dx, 0.0).rgb +
                       textureLod(history, hit - dx, 0.0).rgb + textureLod(history, hit + dy, 0.0).rgb +
                       textureLod(history, hit - dy, 0.0).rgb) / 6.0;
        return vec4(colour, fade * params.x);
      }
    }
    lo = t;
  }
  return vec4(0.0);
}
)glsl";

}  // namespace

// Returns the address of a string literal, so it stays valid for the whole run and must not be
// freed. Tuned values reach the GLSL as the `params` argument, so changing them needs no new
// source: with y at 0.45 the reflection starts to weaken at roughness 0.2025 and is gone at 0.45;
// with z at 30 it fades between 30 and 45 units from the camera. Depth can be mixed linearly along
// the ray because z / w is linear across the screen; view distance is not, and is worked out just
// for the thickness test.
const char* ssr_shader_source() { return kSsr; }

}  // namespace nimbra::ssr
