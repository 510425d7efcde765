// The world surface material's three fragment stages.
#include <string>

#include "game/world/world_material.hpp"

namespace world {
namespace {

// Shared by the three stages: the extension's block and texture slots and
// the decoding of Harnak's normal and lightmap encodings.
constexpr const char* kCommon = R"glsl(
layout(set = 2, binding = 0, std140) uniform WorldParams {
  vec4 falloff_parms;
  vec4 falloff_begin;
  vec4 falloff_end;
  vec4 flags;  // x normal map, y specular map, z lightmap, w lightmap exposure
  vec4 probe;  // x on, y last mip, z sky cube, w Sorrel encodings
  vec4 water_color;
  vec4 water_env;
  vec4 sun_dir;
  vec4 sun_diffuse;
  vec4 dist_falloff;
  vec4 traced;  // x -1 linear lightmaps, y live sun, z rebaked, w relief depth
  vec4 detail;
  vec4 probe_center;
  vec4 probe_box_min;
  vec4 probe_box_max;
  vec4 plight_pos;
  vec4 plight_color;
  vec4 plight_dir;
  vec4 plight_spot;
  vec4 surface;
  vec4 probe_norm;
} world;
layout(set = 2, binding = 1) uniform sampler2D world_normal_map;
layout(set = 2, binding = 2) uniform sampler2D world_specular_map;
layout(set = 2, binding = 3) uniform sampler2D world_lightmap;
layout(set = 2, binding = 4) uniform samplerCube world_probe;
layout(set = 2, binding = 5) uniform sampler2D world_detail_map;
layout(set = 2, binding = 6) uniform sampler2D world_wet_map;
layout(set = 2, binding = 7) uniform sampler2D world_ssr_history;
layout(set = 2, binding = 8) uniform sampler2D world_height_map;
layout(set = 2, binding = 9) uniform sampler2D world_primary_map;
layout(set = 2, binding = 10) uniform sampler2D world_scene_depth;

// Harnak's slope encoding of a tangent-space direction (alpha x, green y).
vec3 harnak_slope(vec2 ag) {
  return normalize(vec3(ag.x * 4.08 - 2.08, ag.y * 4.0645161 - 2.0645161, 1.0));
}
vec3 world_tangent_normal(vec4 t) {
  if (world.probe.w > 0.5) {
    vec2 xy = vec2(t.a, t.g) * 2.0 - 1.0;
    return vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
  }
  return harnak_slope(vec2(t.a, t.g));
}
// The shading normal from the tangent-space one.
vec3 world_shading_normal(vec3 n, vec3 nt) {
  vec3 t = v_world_tangent.xyz - n * dot(n, v_world_tangent.xyz);
  if (dot(t, t) < 1e-8) return n;
  t = normalize(t);
  vec3 b = v_world_tangent.w * cross(n, t);
  return normalize(t * nt.x + b * nt.y + n * nt.z);
}
// The two lightmap halves: A (top) non-directional, B (bottom) directional.
void world_lightmap_halves(out vec4 A, out vec4 B) {
  A = texture(world_lightmap, vec2(v_uv1.x, v_uv1.y * 0.5));
  B = texture(world_lightmap, vec2(v_uv1.x, v_uv1.y * 0.5 + 0.5));
}
vec3 world_lightmap_light(vec3 nt, vec4 A, vec4 B) {
  vec3 l = world.traced.z > 0.5 ? vec3(A.a, B.a, sqrt(max(1.0 - A.a * A.a - B.a * B.a, 0.0)))
                                : harnak_slope(vec2(A.a, B.a));
  vec3 lit = A.rgb * nt.z + B.rgb * clamp(dot(nt, l), 0.0, 1.0);
  if (world.traced.z > 0.5) lit = pow(max(lit, vec3(0.0)), vec3(1.0 / 2.2));
  return lit;
}
float world_alpha_cutoff(float cutoff) {
  float d = distance(v_world_position, view.camera_position.xyz);
  return cutoff * mix(1.0, 0.45, smoothstep(8.0, 40.0, d));
}
)glsl";

// The text is split in two so that stage() can put kCommon between the halves. kCommon reads view,
// v_uv1 and v_world_tangent, which it does not declare, so it has to follow the includes, and the
// body calls kCommon's helpers, so it has to follow that. TW_MATERIAL_CONTACT is defined ahead of
// the includes so that they see it. The block in kCommon is matched to the C++ WorldParams by
// position alone: 21 vec4 of 16 bytes, 336 in all. A field moved on one side shifts the meaning of
// the fields after it without any compile error.
constexpr const char* kWorldFrag[2] = {R"glsl(#version 460
// World surface material, main pass: reproduces Harnak's world surface
// shading on top of the engine's standard material: lightmaps stored as two
// stacked halves with the light direction in Harnak's slope encoding, its
// normal and specular maps, the primary lamp light, the live sun, probe
// reflections with probe normalisation and box projection (and a view of the
// reflection alone), detail maps, the material-class
// layer, view-angle and distance falloff, the light roll-off of an 8-bit
// target, its animated water, relief mapping from height maps, and the
// weather's snow cover and wet surfaces, screen-space reflections. Harnak
// lights in gamma space; results are
// raised to 2.2.
#define TW_MATERIAL_CONTACT
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://tarnwick/material_class.glsl"
#include "embedded://tarnwick/shadows.glsl"
)glsl", R"glsl(
layout(location = 0) out vec4 out_color;

// The sun's shadow term takes the contact shadows towards it.
float world_sun_contact = 1.0;
float material_contact(vec3 p, vec3 to_light) { return world_sun_contact; }

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
// A cube lookup in Harnak's axes: engine (x, y, z) is Harnak (x, -z, y).
vec3 harnak_dir(vec3 r) { return vec3(r.x, -r.z, r.y); }
vec4 screen_reflection(vec3 origin, vec3 r, float roughness, vec2 frag, bool any_surface);

vec3 roll_off(vec3 color, vec3 diffuse_color, float unit) {
  vec3 a = max(diffuse_color, vec3(0.02)) * unit;
  vec3 ratio = color / a;
  float e = max(ratio.r, max(ratio.g, ratio.b));
  float g = pow(max(e, 0.0), 1.0 / 2.2);
  if (g > 0.75) {
    float eased = 0.75 + 0.25 * (1.0 - exp(-(g - 0.75) / 0.25));
    color *= pow(eased / g, 2.2);
  }
  float m = max(color.r, max(color.g, color.b)) / unit;
  float r = m > 0.0 ? pow(m, 1.0 / 2.2) : 0.0;
  if (r > 0.7) {
    float eased = 0.7 + 0.15 * (1.0 - exp(-(r - 0.7) / 0.15));
    color *= pow(eased / r, 2.2);
  }
  return color;
}


// ---- Water (Harnak's water_l_sun technique) ----
float water_height(vec2 p, float t) {
  const vec2 k[6] = vec2[6](vec2(7.0, 3.0), vec2(-5.0, 8.0), vec2(11.0, -4.0), vec2(3.0, -13.0), vec2(-14.0, -6.0),
                            vec2(9.0, 12.0));
  float h = 0.0;
  for (int i = 0; i < 6; ++i) h += sin(6.2831853 * dot(p, k[i]) + 1.4 * sqrt(length(k[i])) * t + 1.7 * float(i));
  return 0.5 + h / 12.0;
}
float water_octaves(vec2 p, float t) {
  float h = 0.0, w = 1.0;
  for (int o = 0; o < 3; ++o) {
    h += w * water_height(p, t);
    p *= 3.7;
    w *= 0.6;
  }
  return h;
}
vec2 rain_ripples(vec2 p, float time);
bool weather_tagged();
// The water surface's gamma-space colour and alpha. `t` is the time in
// seconds: the view's clock, so the waves travel.
vec4 world_water(vec3 p, vec3 e, float t) {
  vec3 vb = normalize(p - e);
  vec3 v = vec3(vb.x, -vb.z, vb.y);  // Harnak axes
  float h0 = water_height(v_uv0 * 0.5, t);
  vec2 pp = v_uv0 + (0.5 - h0) * v.xy * 0.0234375;
  float hc = water_octaves(pp, t);
  float hx = water_octaves(pp + vec2(0.00390625, 0.0), t), hy = water_octaves(pp + vec2(0.0, 0.00390625), t);
  vec3 n = normalize(vec3(hx - hc, hy - hc, 1.0));
  // Muddy water: a slow, still surface from the world position, struck by
  // the rain where the weather's mesh tag brings rain (twice its rain byte).
  float rain_now = weather_tagged() ? clamp(float((v_mesh_tag >> 8) & 255u) / 255.0 * 2.0, 0.0, 1.0) : 0.0;
  float muddy = max(rain_now, clamp(world.water_color.w - 1.0, 0.0, 1.0));
  if (muddy > 0.0) {
    vec2 g = rain_ripples(p.xz, t) * rain_now;
    vec2 ab = p.xz * 0.23;
    vec2 q = vec2(0.8 * ab.x - 0.6 * ab.y, 0.6 * ab.x + 0.8 * ab.y);
    float ts = t * 0.25;
    float qc = water_octaves(q, ts);
    vec2 still = vec2(water_octaves(q + vec2(0.0039, 0.0), ts) - qc, water_octaves(q + vec2(0.0, 0.0039), ts) - qc) * 0.15;
    n = normalize(vec3(mix(n.xy, still, muddy) + vec2(g.x, -g.y) * 0.35 * muddy, 1.0));
  }
  vec3 r = v - 2.0 * dot(v, n) * n;
  vec3 reflected = world.water_color.rgb * 2.0;
  if (world.probe.x > 0.5) {
    vec4 pr = textureLod(world_probe, vec3(r.x, r.y, abs(r.z)), 0.0);
    reflected = clamp(pr.rgb * pr.a * 4.0, vec3(0.0), vec3(1.0));
  }
  if (world.probe.z > 0.5) {
    vec4 found = screen_reflection(p, vec3(r.x, abs(r.z), -r.y), 0.0, gl_FragCoord.xy, true);
    if (found.a > 0.0)
      reflected = mix(reflected,
                      pow(max(found.rgb / max(world.flags.w * view.misc.x, 0.000001), vec3(0.0)), vec3(1.0 / 2.2)),
                      clamp(found.a, 0.0, 1.0));
  }
  reflected *= 1.0 - 0.45 * muddy;
  float fresnel = clamp(mix(world.water_env.x, world.water_env.y, pow(1.0 - abs(dot(v, n)), world.water_env.z)) +
                            0.15 * muddy, 0.0, 1.0);
  vec3 base_water = world.water_color.rgb * n.z * (1.0 - 0.55 * muddy);
  vec3 colour = mix(base_water, reflected, fresnel);
  vec3 s = vec3(world.sun_dir.x, -world.sun_dir.z, world.sun_dir.y);
  float glint = pow(fresnel * max(dot(r, s) + 0.00075, 0.0), 64.0);
  colour += glint * world.sun_diffuse.rgb * world.water_env.w;
  float clarity = world.sun_dir.w > 0.5 ? world.sun_dir.w - 1.0 : 1.0;
  float alpha = clamp(1.0 - (1.0 - v_color.a) * clarity, 0.0, 1.0);
  return vec4(colour, alpha);
}

// ---- Relief mapping from the height map ----
vec2 relief_uv(vec2 uv, vec3 p, vec3 e, vec3 n) {
#ifdef WORLD_NO_NORMAL_MAP
  return uv;
#endif
  vec2 size = vec2(textureSize(world_height_map, 0));
  float texels = max(length(dFdx(uv) * size), length(dFdy(uv) * size));
  // The height map is in use on weather-tagged meshes (the showcase's rebuilt
  // height maps, at the default depth) and wherever a parallax scale is set.
  if ((!weather_tagged() && world.traced.w <= 0.0) || world.flags.x < 0.5) return uv;
  float fade = (1.0 - smoothstep(6.0, 12.0, distance(p, e))) * (1.0 - smoothstep(6.0, 12.0, texels));
  float lod = log2(max(texels, 1.0));
  if (fade <= 0.0) return uv;
  vec3 t = v_world_tangent.xyz - n * dot(n, v_world_tangent.xyz);
  if (dot(t, t) < 1e-8) return uv;
  t = normalize(t);
  vec3 b = v_world_tangent.w * cross(n, t);
  vec3 vw = normalize(e - p);
  vec3 vt = vec3(dot(vw, t), dot(vw, b), dot(vw, n));
  if (vt.z < 0.3) return uv;
  float layers = mix(24.0, 6.0, vt.z);
  float depth_scale = world.traced.w > 0.0 ? world.traced.w : 0.02;
  vec2 stp = (depth_scale * fade * smoothstep(0.3, 0.6, vt.z) / layers) * vec2(-vt.x, vt.y) / max(vt.z, 0.45);
  float depth = 0.0;
  float surface = 1.0 - textureLod(world_height_map, uv, lod).r;
  for (int i = 0; i < 24 && float(i) < layers && surface > depth; ++i) {
    depth += 1.0 / layers;
    uv += stp;
    surface = 1.0 - textureLod(world_height_map, uv, lod).r;
  }
  float after = surface - depth;
  float before = (1.0 - textureLod(world_height_map, uv - stp, lod).r) - depth + 1.0 / layers;
  return mix(uv, uv - stp, after / min(after - before, -0.00001));
}

// ---- Weather: snow cover and wet surfaces from the mesh tag and the wet map ----
float wet_hash(vec2 p) {
  vec3 p3 = fract(vec3(p.x, p.y, p.x) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
float wet_noise(vec2 p) {
  vec2 c = floor(p), f = p - c, u = f * f * (3.0 - 2.0 * f);
  return mix(mix(wet_hash(c), wet_hash(c + vec2(1.0, 0.0)), u.x),
             mix(wet_hash(c + vec2(0.0, 1.0)), wet_hash(c + vec2(1.0, 1.0)), u.x), u.y);
}
vec2 wet_gradient(vec2 cell) {
  float a = wet_hash(cell) * 6.2831853;
  return vec2(cos(a), sin(a));
}
float gradient_noise(vec2 p) {
  vec2 c = floor(p), f = p - c;
  vec2 u = f * f * f * (f * (6.0 * f - 15.0) + 10.0);
  float a = dot(wet_gradient(c), f), b = dot(wet_gradient(c + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float d = dot(wet_gradient(c + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float g = dot(wet_gradient(c + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(d, g, u.x), u.y);
}
float puddle_field(vec2 p) {
  vec2 warp = vec2(gradient_noise(p * 0.19 + vec2(3.1, 1.7)), gradient_noise(p * 0.19 + vec2(7.7, 4.2))) * 2.2;
  vec2 q = p + warp;
  float n = 0.62 * gradient_noise(q * 0.33) + 0.26 * gradient_noise(q * 0.87) + 0.11 * gradient_noise(q * 2.3) +
            0.05 * gradient_noise(q * 5.9);
  return clamp(0.5 + 0.95 * n, 0.0, 1.0);
}
vec2 rain_ripples(vec2 p, float time) {
  vec2 slope = vec2(0.0);
  for (int L = 0; L < 2; ++L) {
    vec2 q = p * (3.0 + 1.7 * float(L)) + 17.31 * float(L);
    vec2 cell = floor(q);
    vec2 centre = (vec2(wet_hash(cell + 11.7), wet_hash(cell + 23.1)) - 0.5) * 0.5;
    float phase = fract(1.4 * time + wet_hash(cell));
    vec2 d = fract(q) - 0.5 - centre;
    float x = (length(d) - 0.45 * phase) * 25.0;
    slope += d / max(length(d), 0.001) * sin(3.0 * x) * exp(-x * x) * (1.0 - phase) * (1.0 - phase);
  }
  return slope * 0.6;
}
// How open p is to the rain, 0..1: the four wet-map cells around it (half
// metre cells, wrapping every 128), each open when rain reaches below
// p.y + 0.3; everything beyond 30 m of the camera counts as open.
float wet_exposure(vec3 p) {
  if (length(p.xz - view.camera_position.xz) > 30.0) return 1.0;
  vec2 q = p.xz + vec2(gradient_noise(p.xz * 1.7 + 5.3), gradient_noise(p.xz * 1.7 + 9.1)) * 0.45;
  vec2 c = q / 0.5 - 0.5;
  vec2 base = floor(c), f = c - base;
  vec2 w = f * f * (3.0 - 2.0 * f);
  vec2 n = vec2(textureSize(world_wet_map, 0));
  float o[4];
  for (int k = 0; k < 4; ++k) {
    vec2 cell = base + vec2(float(k & 1), float(k >> 1));
    ivec2 t = clamp(ivec2(cell - n * floor(cell / n)), ivec2(0), ivec2(n) - 1);
    o[k] = texelFetch(world_wet_map, t, 0).r < p.y + 0.3 ? 1.0 : 0.0;
  }
  return smoothstep(0.2, 0.8, mix(mix(o[0], o[1], w.x), mix(o[2], o[3], w.x), w.y));
}
bool weather_tagged() { return (v_mesh_tag & 0x10000u) != 0u; }

// Prepass depth at a target pixel: 0 near to 1 far; 1 where nothing was drawn.
float ssr_scene_z(vec2 px) {
  ivec2 size = textureSize(world_scene_depth, 0);
  vec4 d = texelFetch(world_scene_depth, clamp(ivec2(px), ivec2(0), size - 1), 0);
  return d.w > 0.5 ? d.z : 1.0;
}
// Distance along the view from a depth value.
float ssr_distance(float z) { return view.clip_from_view[3][2] / min(z + view.clip_from_view[2][2], -1e-7); }

// Screen-space reflection: the ray from `origin` along `r` (unit) is marched
// over 30 m across the depth the camera's prepass wrote; where it passes
// behind a surface within its assumed thickness, the last frame's image
// there comes back (rgb as exposed on screen) with a trust weight (a; 0:
// nothing found). Only lightmapped surfaces unless `any_surface`. The view
// has a prepass when the depth image holds this fragment (or something
// behind it, for blended surfaces) at its own pixel; otherwise, or where
// the image was never written, nothing is found.
vec4 screen_reflection(vec3 origin, vec3 r, float roughness, vec2 frag, bool any_surface) {
  if (!any_surface && world.flags.z <= 0.5) return vec4(0.0);
  float own = ssr_scene_z(frag);
  if (own >= 1.0 || own < gl_FragCoord.z - 0.002) return vec4(0.0);
  float far_fade = 1.0 - smoothstep(30.0, 45.0, distance(origin, view.camera_position.xyz));
  float smooth_enough = (1.0 - smoothstep(0.2, 0.45, roughness)) * far_fade;
  if (smooth_enough <= 0.0) return vec4(0.0);
  float near = view.clip_from_view[3][2] / view.clip_from_view[2][2];
  vec4 start = view.clip_from_world * vec4(origin, 1.0);
  vec4 end = view.clip_from_world * vec4(origin + r * 30.0, 1.0);
  if (end.w < near) end = mix(start, end, (start.w - near) / max(start.w - end.w, 1e-5));
  vec3 s = start.xyz / start.w, e = end.xyz / end.w;
  vec2 size = view.misc.zw;
  vec2 s_uv = s.xy * vec2(0.5, -0.5) + 0.5, e_uv = e.xy * vec2(0.5, -0.5) + 0.5;
  float steps = clamp(floor(length((e_uv - s_uv) * size) / 10.0), 6.0, 24.0);
  float jitter = wet_hash(frag);
  float lo = 0.0;
  for (float i = 1.0; i <= steps; i += 1.0) {
    float t = (i - 1.0 + jitter) / steps;
    vec2 uv = mix(s_uv, e_uv, t);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return vec4(0.0);
    float ray_z = mix(s.z, e.z, t);
    float scene_z = ssr_scene_z(uv * size);
    if (scene_z < ray_z) {
      float scene_d = ssr_distance(scene_z);
      if (ssr_distance(ray_z) - scene_d < 0.4 + 0.03 * scene_d) {
        float a = lo, b = t;
        for (int k = 0; k < 4; ++k) {
          float m = 0.5 * (a + b);
          if (ssr_scene_z(mix(s_uv, e_uv, m) * size) < mix(s.z, e.z, m)) b = m;
          else a = m;
        }
        vec2 hit = mix(s_uv, e_uv, b);
        float edge = min(min(hit.x, 1.0 - hit.x), min(hit.y, 1.0 - hit.y));
        float fade = smoothstep(0.0, 0.08, edge) * (1.0 - smoothstep(0.7, 1.0, b)) * smooth_enough;
        vec2 dx = vec2(1.5 / size.x, 0.0), dy = vec2(0.0, 1.5 / size.y);
        vec3 colour = (2.0 * textureLod(world_ssr_history, hit, 0.0).rgb +
                       textureLod(world_ssr_history, hit + dx, 0.0).rgb +
                       textureLod(world_ssr_history, hit - dx, 0.0).rgb +
                       textureLod(world_ssr_history, hit + dy, 0.0).rgb +
                       textureLod(world_ssr_history, hit - dy, 0.0).rgb) / 6.0;
        return vec4(colour, fade);
      }
    }
    lo = t;
  }
  return vec4(0.0);
}
// Snow lying on upward-facing surfaces: whiter, rougher, flatter.
void snow_surface(vec3 p, vec3 ng, inout StandardInput s, bool masked) {
  if (!weather_tagged()) return;
  float cover = float((v_mesh_tag >> 17) & 127u) / 127.0;
  if (cover <= 0.0) return;
  float up = world.flags.z < 0.5 ? smoothstep(0.85, 0.98, ng.y) : smoothstep(0.6, 0.9, ng.y);
  if (masked) up *= 0.3;
  if (up <= 0.0) return;
  float drift = smoothstep(0.25, 0.75, 0.6 * wet_noise(p.xz * 0.6) + 0.4 * wet_noise(p.xz * 2.3) + 0.5 * cover - 0.2);
  float k = up * cover * drift * wet_exposure(p + 0.6 * ng) * 0.85;
  s.surface.albedo = mix(s.surface.albedo, vec3(0.82, 0.85, 0.9), k);
  s.surface.roughness = mix(s.surface.roughness, 0.85, k);
  s.surface.f0 = mix(s.surface.f0, vec3(0.16 * 0.3 * 0.3), k);
  s.surface.n = normalize(mix(s.surface.n, ng, k));
}
// Rain on the surface: darker where it soaks in, puddles on the flat,
// streaks down walls, a glossy film; returns the film's amount (0 dry).
// Ripples and streaks move with the view's clock.
float wet_surface(vec3 p, vec3 ng, inout StandardInput s, uint mode) {
  if (!weather_tagged()) return 0.0;
  float wetness = float(v_mesh_tag & 255u) / 255.0;
  if (wetness <= 0.0) return 0.0;
  float rain = float((v_mesh_tag >> 8) & 255u) / 255.0;
  float time = view.clock.x;
  float w = wetness * wet_exposure(p + 0.6 * ng);
  if (w <= 0.001) return 0.0;
  float up = smoothstep(0.75, 0.95, ng.y);
  float vertical = 1.0 - smoothstep(0.3, 0.6, abs(ng.y));
  float porosity = smoothstep(0.3, 0.9, s.surface.roughness);
  float n = puddle_field(p.xz) + 0.25;
  float soft = 0.035 + 0.0012 * distance(p, view.camera_position.xyz);
  float puddle = up * smoothstep(1.02 - 0.62 * w - soft, 1.02 - 0.62 * w + soft, n);
  float streak = 0.0;
  if (vertical > 0.0 && rain > 0.0) {
    vec2 across = vec2(-ng.z, ng.x);
    float along = dot(p.xz, across / max(length(across), 1e-5)) * 6.0;
    float sn = wet_noise(vec2(along, 0.8 * p.y + 0.6 * time + 10.0 * wet_hash(vec2(floor(along), 3.0))));
    streak = vertical * smoothstep(0.55, 0.8, sn) * rain * w;
  }
  float soak = w * mix(0.3, 0.6, porosity) * mix(1.0, 1.15, up) + 0.15 * streak;
  s.surface.albedo *= (1.0 - soak) * (1.0 - 0.65 * puddle);
  bool blended = mode == ALPHA_BLEND || mode == ALPHA_PREMULTIPLIED || mode == ALPHA_ADD;
  if ((blended && up < 0.5) || mode == ALPHA_MASK) return 0.0;
  float film = clamp(w * mix(0.5, 0.8, up) + 0.5 * streak, 0.0, 1.0);
  float water = max(film, puddle);
  s.surface.roughness = mix(s.surface.roughness, min(s.surface.roughness, mix(0.25, 0.04, puddle)), water);
  s.surface.f0 = mix(s.surface.f0, vec3(0.16 * 0.35 * 0.35), water);
  s.surface.n = normalize(mix(s.surface.n, ng, puddle));
  if (rain > 0.0 && up > 0.0) {
    vec2 r = rain_ripples(p.xz, time) * rain * mix(0.15, 1.0, puddle) * up;
    s.surface.n = normalize(s.surface.n + vec3(r.x, 0.0, r.y));
  }
  return water;
}
// The probes' brightness against the sky while the weather tags the mesh.
float weather_reflection() { return weather_tagged() ? float(v_mesh_tag >> 24) / 255.0 : 1.0; }

// Box projection of the probe: for a point inside the probe's fitted box
// (grown by 0.25 m), the probe is looked up towards where the reflected ray
// r leaves the box, seen from the probe's capture point, turning back to r
// itself as the surface roughens. Without a box, or outside it, r.
vec3 probe_box_direction(vec3 p, vec3 r, float roughness) {
#ifdef WORLD_NO_PROBE_BOX
  return r;
#endif
  if (world.probe_box_min.w <= 0.5) return r;
  vec3 lo = world.probe_box_min.xyz, hi = world.probe_box_max.xyz;
  if (any(lessThan(p, lo - 0.25)) || any(greaterThan(p, hi + 0.25))) return r;
  // Per axis the distance to the face the ray heads for; an axis the ray
  // barely moves along never ends it.
  bvec3 flat_axis = lessThan(abs(r), vec3(0.00001));
  vec3 exit = (mix(lo, hi, greaterThan(r, vec3(0.0))) - p) / mix(r, vec3(1.0), flat_axis);
  exit = mix(exit, vec3(3.0e38), flat_axis);
  float t = max(min(exit.x, min(exit.y, exit.z)), 0.0);
  vec3 from_probe = p + r * t - world.probe_center.xyz;
  if (dot(from_probe, from_probe) < 1e-12) return r;
  vec3 d = mix(normalize(from_probe), r, clamp(1.5 * roughness * roughness, 0.0, 1.0));
  return dot(d, d) < 1e-12 ? r : normalize(d);
}

void main() {
  vec2 uv = v_uv0;
  vec3 p = v_world_position;
  vec3 e = view.camera_position.xyz;
  vec3 geo_n = normalize(v_world_normal);
  if (standard_has(STANDARD_DOUBLE_SIDED) && !gl_FrontFacing) geo_n = -geo_n;
  uint sun = contact_light();
  if (sun < lights.counts.x)
    world_sun_contact = sun_contact(p, gl_FragCoord, lights.directional[sun].direction_to_light.xyz);
  uv = relief_uv(uv, p, e, geo_n);
  float exposure = view.misc.x;
  vec4 base = standard_base_color(uv);
  uint mode = standard_alpha_mode();

  // Water: Harnak's water surface in gamma space, then the engine's fog. The
  // water and the other surfaces each have a stage of their own as well
  // (WORLD_WATER 1 or 0), without the other's code, which the software
  // driver would run for every fragment.
#if !defined(WORLD_WATER) || WORLD_WATER == 1
#ifdef WORLD_WATER
  if (true) {
#else
  if (world.water_color.w > 0.5) {
#endif
    vec4 w = world_water(p, e, view.clock.x);
    StandardInput ws = standard_input(base, uv);
    out_color = standard_output(ws, vec4(pow(max(w.rgb, vec3(0.0)), vec3(2.2)) * world.flags.w * exposure, w.a));
    return;
  }
#endif
#if !defined(WORLD_WATER) || WORLD_WATER == 0

  standard_alpha_test(base, mode, world_alpha_cutoff(material.params1.x));

#ifndef WORLD_NO_DETAIL
  if (world.detail.z > 0.5) {
    vec3 d = texture(world_detail_map, uv * world.detail.xy).rgb;
    vec3 mean = max(textureLod(world_detail_map, vec2(0.5), world.detail.w).rgb, vec3(0.02));
    base.rgb *= pow(clamp(d / mean, vec3(0.0), vec3(4.0)), vec3(2.2));
  }
#endif

  StandardInput s = standard_input(base, uv);
  vec3 nt = vec3(0.0, 0.0, 1.0);
#ifndef WORLD_NO_NORMAL_MAP
  if (world.flags.x > 0.5) {
    nt = world_tangent_normal(texture(world_normal_map, uv));
    s.surface.n = world_shading_normal(geo_n, nt);
  } else
#endif
  {
    s.surface.n = geo_n;
  }
  float probe_mip;
#ifdef WORLD_NO_SPECULAR_MAP
  if (false) {
#else
  if (world.flags.y > 0.5) {
#endif
    vec4 sp = texture(world_specular_map, uv);
    float power = exp2(9.3775 * sp.a) + 7.0;
    s.surface.roughness = pow(2.0 / (power + 2.0), 0.25);
    vec3 refl = sqrt(sp.rgb / 0.16);
    s.surface.f0 = mix(0.16 * refl * refl, base.rgb, s.surface.metallic);
    probe_mip = clamp(6.0 - 8.0 * sp.a, 0.0, world.probe.y);
  } else {
    probe_mip = s.surface.roughness * world.probe.y;
  }
  if (!s.unlit) {
    vec3 dnx = dFdx(s.surface.n), dny = dFdy(s.surface.n);
    float dn = max(dot(dnx, dnx), dot(dny, dny));
    vec4 b4 = vec4(s.surface.albedo, 1.0);
    // The roughness is the surface's own where a specular map or a
    // metallic-roughness texture gives it.
    bool rough_map = world.flags.y > 0.5 || standard_has(STANDARD_METALLIC_ROUGHNESS_MAP);
    material_class(p, e, b4, s.surface.roughness, s.surface.n, world.surface, rough_map, dn);
    s.surface.albedo = b4.rgb;
  }
  float wet = 0.0;
  if (!s.unlit) {
    snow_surface(p, geo_n, s, mode == ALPHA_MASK);
    wet = wet_surface(p, geo_n, s, mode);
    if (wet > 0.0) probe_mip = min(probe_mip, s.surface.roughness * world.probe.y);
  }

#if defined(WORLD_LIGHTMAP_ON)
  const bool lightmapped = true;
#elif defined(WORLD_LIGHTMAP_OFF)
  const bool lightmapped = false;
#else
  bool lightmapped = world.flags.z > 0.5;
#endif
  vec3 baked = vec3(0.0), baked_lm = vec3(0.0);
#ifndef WORLD_LIGHTMAP_OFF
  if (lightmapped) {
    vec4 A, B;
    world_lightmap_halves(A, B);
    // Moving characters shadow the baked light, the lightmap's and the
    // primary light's, where the lamps chosen to cast them stand behind
    // (not the live sun added below, which has its own shadow maps).
    vec3 lit = world_lightmap_light(nt, A, B);
#ifndef WORLD_NO_PRIMARY_LIGHT
    if (world.plight_color.w > 0.5) {
      vec3 to = world.plight_pos.xyz - p;
      float dist = length(to);
      vec3 L = to / max(dist, 0.0001);
      float ndl = clamp(dot(s.surface.n, L), 0.0, 1.0);
      float x = clamp(dist * world.plight_pos.w, 0.0, 1.0);
      float kind = floor(world.plight_dir.w / 100.0);
      float expo = world.plight_dir.w - 100.0 * kind;
      float falloff = kind < 0.5 ? (1.0 - x * x) * (1.0 - x * x)
                    : kind < 1.5 ? (x < 1.0 ? 1.0 : 0.0)
                    : kind < 2.5 ? 1.0 - x
                                 : (1.0 - x) * (1.0 - x);
      float cone = 1.0;
      if (world.plight_spot.z > 0.5) {
        float c = clamp(dot(-L, world.plight_dir.xyz) * world.plight_spot.x + world.plight_spot.y, 0.0, 1.0);
        cone = expo > 0.5 ? pow(c, expo) : c;
      }
      float visibility = world.plight_spot.w > 0.5 ? texture(world_primary_map, v_uv1).r : 1.0;
      lit += world.plight_color.rgb * ndl * falloff * cone * visibility;
    }
#endif
    lit *= lamp_shade(p, geo_n);
    vec3 lit_lm = lit;
#ifndef WORLD_NO_LIVE_SUN
    if (world.traced.y > 0.5) {
      float ndl = clamp(dot(s.surface.n, world.sun_dir.xyz), 0.0, 1.0);
      float shadow = ndl > 0.0 ? 1.0 : 0.0;
#ifndef TW_NO_SHADOWS
      if (ndl > 0.0) {
        for (uint i = 0u; i < lights.counts.x; ++i) {
          DirectionalLight D = lights.directional[i];
          if (D.shadow.x != 0u && dot(D.direction_to_light.xyz, world.sun_dir.xyz) > 0.999) {
            shadow = directional_shadow(D.shadow.x - 1u, p, geo_n, D.direction_to_light.xyz);
            if (D.shadow.z != 0u) shadow *= world_sun_contact;
            break;
          }
        }
      }
#endif
      lit += world.sun_diffuse.rgb * ndl * shadow;
      lit = mix(lit, 1.0 + (lit - 1.0) * 0.35, greaterThan(lit, vec3(1.0)));
    }
#endif
    baked = pow(max(lit, vec3(0.0)), vec3(2.2)) * world.flags.w;
    baked_lm = min(pow(max(lit_lm, vec3(0.0)), vec3(2.2)) * world.flags.w, baked);
  }
#endif

  // In the linear fog (start, halfway) the occlusion gives way as the fog
  // thickens, so that far surfaces do not show it through the fog.
  float ao = s.occlusion;
  if (abs(view.fog_params.x - 1.0) < 0.5) {
    float k = 1.0 - exp2(-max(distance(p, e) - view.fog_params.y, 0.0) / max(view.fog_params.z, 0.0001));
    ao = mix(ao, 1.0, k);
  }
  float xo = pow(clamp(ao, 0.0, 1.0), 1.8);
  vec3 c = base.rgb;
  vec3 ka = 2.0404 * c - 0.3324, kb = -4.7951 * c + 0.6417, kk = 2.7552 * c + 0.6903;
  vec3 lm_ao = max(vec3(xo), ((xo * ka + kb) * xo + kk) * xo);
  vec3 baked_occluded = baked_lm * lm_ao + (baked - baked_lm) * mix(1.0, ao, 0.3);

  vec3 color;
  vec3 reflection = vec3(0.0);  // what the probe adds, alone in the debug view
  if (s.unlit) {
    color = base.rgb;
  } else {
    vec3 diffuse_color = s.surface.albedo * (1.0 - s.surface.metallic);
    color = light_surface_shadowed(s.surface, p, geo_n, (v_mesh_flags & 1u) != 0u);
    if (!lightmapped) color += s.indirect * diffuse_color * ao;
    color += s.emissive;
    color *= exposure;
    color += baked_occluded * diffuse_color * exposure;
#ifndef WORLD_NO_ROLL_OFF
    if (lightmapped && world.traced.x > -0.5) color = roll_off(color, diffuse_color, world.flags.w * exposure);
#endif

    // The probe's reflection, else the sky cube's: one cube lookup and one
    // screen-space march serve both (the software driver runs every branch).
    // A material without a probe and the sky cube reflects nothing. The
    // sky cube stands in for a missing probe on wet world surfaces only
    // (dry ones keep their baked look); props and static models, which it
    // is handed as their fallback cube, reflect it like a probe.
#if !defined(WORLD_NO_PROBE) || !defined(WORLD_NO_SKY)
#ifdef WORLD_NO_PROBE
    const bool probed = false;
#else
    bool probed = world.probe.x > 0.5 && (world.flags.y > 0.5 || world.probe_center.w > 1.5 || wet > 0.0);
#endif
#ifdef WORLD_NO_SKY
    const bool sky = false;
#else
    bool sky = !probed && world.probe.z > 0.5 && (wet > 0.0 || (!lightmapped && world.flags.y > 0.5));
#endif
    if (probed || sky) {
      vec3 v = normalize(e - p);
      vec3 r = reflect(-v, s.surface.n);
      vec3 towards = probed ? harnak_dir(probe_box_direction(p, r, s.surface.roughness)) : harnak_dir(r);
      vec4 pr = textureLod(world_probe, towards, probed ? probe_mip : 0.0);
      vec3 radiance;
      if (probed) {
        radiance = pow(max(pr.rgb * pr.a * 2.0, vec3(0.0)), vec3(2.2)) * world.flags.w;
#ifndef WORLD_NO_PROBE_NORM
        if (world.probe_norm.y > 0.5) {
          vec4 avg4 = textureLod(world_probe, harnak_dir(s.surface.n), world.probe.y);
          vec3 avg = pow(max(avg4.rgb * avg4.a * 2.0, vec3(0.0)), vec3(2.2)) * world.flags.w;
          // The light where the surface stands: its baked light, or for a
          // model in an irradiance volume the volume's irradiance over pi.
          vec3 here = baked_lm;
          int volume = int((v_mesh_flags >> 16) & 255u) - 1;
          if (!lightmapped && volume >= 0 && uint(volume) < lights.counts.w)
            here = volume_irradiance(p, s.surface.n, volume) / 3.14159265;
          float ratio = clamp(luminance(here) / max(luminance(avg), 0.0001) * world.probe_norm.z, 0.0,
                              world.probe_norm.w);
          radiance *= mix(1.0, ratio, world.probe_norm.x);
          float h = clamp(1.0 + 1.3 * dot(r, geo_n), 0.0, 1.0);
          radiance *= h * h;
        }
#endif
        radiance *= weather_reflection();
      } else {
        // The map's sky cube, stored with z up like the probes.
        radiance = pr.rgb * 800.0 * weather_reflection();
      }
#ifdef WORLD_NO_PROBE_BOX
      bool marched = wet > 0.0;
#else
      bool marched = wet > 0.0 || (probed && world.probe_box_min.w > 0.5 &&
                                   (world.flags.y > 0.5 || world.probe_center.w > 1.5));
#endif
      if (marched) {
        vec4 found = screen_reflection(p, r, s.surface.roughness, gl_FragCoord.xy, false);
        radiance = mix(radiance, found.rgb / exposure, found.a);
      }
      vec2 ab = env_brdf_approx(s.surface.roughness, max(dot(s.surface.n, v), 1e-4));
      reflection = radiance * (s.surface.f0 * ab.x + ab.y) * ao * exposure;
      color += reflection;
    }
#endif
  }
#ifndef WORLD_NO_REFLECTION_VIEW
  if (world.probe_box_max.w > 0.5) {
    out_color = standard_output(s, vec4(reflection, base.a));
    return;
  }
#endif

#ifndef WORLD_NO_FALLOFF
  if (world.falloff_parms.z != 0.0) {
    float cf = dot(normalize(p - e), geo_n);
    float t = clamp(cf * cf * world.falloff_parms.z + world.falloff_parms.w, 0.0, 1.0);
    color *= pow(max(t * mix(world.falloff_end.rgb, world.falloff_begin.rgb, t), vec3(0.0)), vec3(2.2));
  }
#endif
  vec4 result = vec4(color, base.a);
#ifndef WORLD_NO_DIST_FALLOFF
  if (world.dist_falloff.w > 0.5) {
    float t = clamp(distance(p, e) * world.dist_falloff.x + world.dist_falloff.y, 0.0, 1.0);
    vec3 k = mix(world.falloff_end.rgb, world.falloff_begin.rgb, t) * world.dist_falloff.z;
    result = vec4(pow(max(k, vec3(0.0)), vec3(2.2)) * base.rgb, 1.0);
  }
#endif
  out_color = standard_output(s, result);
#endif
}
)glsl"};

// The cutoff comes from the same world_alpha_cutoff that the other two stages use, so a masked
// surface has the same cutoff in each of them at a given distance. It falls from the full value at
// 8 m to 45% at 40 m: a cutoff of 0.5 is about 0.36 at 24 m and 0.225 from 40 m on. This keeps
// thin cut-outs from vanishing as smaller mips average their alpha. A changed curve belongs in
// kCommon, not in one stage.
constexpr const char* kWorldPrepassFrag[2] = {R"glsl(#version 460
// World surface material, prepass: reproduces the engine's standard prepass
// with the world's alpha test: the cutoff lowered with distance for masked
// materials, and blended ones discarded below 0.05.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://eng/render/prepass_io.glsl"
)glsl", R"glsl(
void main() {
  vec4 base = standard_base_color(v_uv0);
  uint mode = standard_alpha_mode();
  if (mode == ALPHA_MASK) {
    if (base.a < world_alpha_cutoff(material.params1.x)) discard;
  } else if (mode == ALPHA_BLEND || mode == ALPHA_ADD || mode == ALPHA_PREMULTIPLIED) {
    if (base.a < 0.05) discard;
  }
  out_normal = vec4(standard_normal(v_uv0), 1.0);
  out_motion = vec4(prepass_motion(), gl_FragCoord.z, 1.0);
}
)glsl"};

constexpr const char* kWorldDeferredFrag[2] = {R"glsl(#version 460
// World surface material, G-buffer stage: reproduces the standard G-buffer
// output with the world's shading normal and, for lightmapped surfaces, the
// baked light of the lightmap (without the lamp, the sun or the primary
// light) in the emitted-light channel for the light tracer.
#include "embedded://eng/render/standard_material.glsl"
)glsl", R"glsl(
layout(location = 0) out vec4 out_albedo;
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_emitted;
void main() {
  vec4 base = standard_base_color(v_uv0);
  standard_alpha_test(base, standard_alpha_mode(), world_alpha_cutoff(material.params1.x));
  vec3 n = normalize(v_world_normal);
  vec3 nt = vec3(0.0, 0.0, 1.0);
  if (world.flags.x > 0.5) {
    nt = world_tangent_normal(texture(world_normal_map, v_uv0));
    n = world_shading_normal(n, nt);
  }
  vec3 emitted = vec3(0.0);
  if (world.flags.z > 0.5) {
    vec4 A, B;
    world_lightmap_halves(A, B);
    emitted = pow(max(world_lightmap_light(nt, A, B), vec3(0.0)), vec3(2.2)) * world.flags.w * world.traced.x /
              max(view.misc.x, 1e-6);
  }
  out_albedo = vec4(base.rgb, 1.0);
  out_normal = vec4(n * 0.5 + 0.5, 1.0);
  out_emitted = vec4(emitted, 1.0);
}
)glsl"};

// A stage: its head (version and includes), the shared block, its body.
std::string stage(const char* const (&parts)[2]) { return std::string(parts[0]) + kCommon + parts[1]; }
// A stage with a definition put in after its version line.
std::string with_define(std::string source, std::string_view define) {
  // GLSL wants #version ahead of everything but comments and white space, so a define can go in no
  // earlier than the second line. For "#version 460" the newline is at index 12 and line is 13.
  // The source must contain a newline: without one find gives npos, and npos + 1 wraps round to 0,
  // which would put the define in front of the version.
  const std::size_t line = source.find('\n') + 1;
  // Going in right after the version line, the define stands ahead of the includes, kCommon and
  // the body, so an #if in any of them can test it. "WORLD_WATER 0" becomes the line "#define
  // WORLD_WATER 0"; the closing newline keeps it apart from the line that follows. source is this
  // function's own copy, so the caller's text is not changed.
  return source.insert(line, "#define " + std::string(define) + "\n");
}

}  // namespace

std::string_view world_shader_source() {
  // The local static is built on the first call, and the language makes that first build happen
  // once even if several threads call together. The view returned points into it and so stays
  // valid until static objects are destroyed at exit. A plain local string would leave the view
  // dangling. The other getters below rely on the same rule.
  static const std::string s = stage(kWorldFrag);
  return s;
}
// For materials that are not water: the water branch is cut out, and main goes straight on to the
// alpha test. A water material drawn with this stage would be shaded as an ordinary surface,
// because water_color.w is no longer looked at.
std::string_view world_surface_shader_source() {
  // The value matters, not just the name: main tests both whether WORLD_WATER is defined and
  // whether it is 0 or 1. Any other value would cut out both halves and leave out_color unwritten.
  static const std::string s = with_define(stage(kWorldFrag), "WORLD_WATER 0");
  return s;
}
// For water materials only: the branch becomes if (true) and the rest of main is cut out, so no
// alpha test, lightmap, snow or roll-off runs. water_color.w no longer decides whether the surface
// is water, but its part above 1 still sets the muddiness.
std::string_view world_water_shader_source() {
  static const std::string s = with_define(stage(kWorldFrag), "WORLD_WATER 1");
  return s;
}
// This stage has no water switch: water goes through the same alpha rules as other materials here,
// judged by its base colour's alpha and not by the alpha world_water works out.
std::string_view world_prepass_shader_source() {
  static const std::string s = stage(kWorldPrepassFrag);
  return s;
}
// The world_lightmap_light call here is the main pass's without the terms added after it, so a
// change to the lightmap decoding reaches both passes, while one to the primary light or the live
// sun reaches the main pass alone.
std::string_view world_deferred_shader_source() {
  static const std::string s = stage(kWorldDeferredFrag);
  return s;
}

}  // namespace world
