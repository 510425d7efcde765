/*
 * Supplies the water's GLSL as three strings: a vertex stage, a fragment stage and a shared piece
 * that both of them include. The shared piece declares the uniform block `w` and the wave formula,
 * so the geometry moved in the vertex stage and the normals computed in the fragment stage come
 * from the same numbers. The vertex stage passes on the undisplaced position as the UV, and the
 * fragment stage evaluates the waves there. Changes to the block, to the wave phases or to the
 * meaning of the UV therefore have to be made in both stages together.
 */
#include "nimbra/modern_water/water.hpp"

namespace nimbra::modern_water {

// The flow mode in `w.flow.x` decides the path through `main`. Mode 0 is the package's grid, 5 is
// a host mesh with still water, and 1 to 4 are rivers on a host mesh. Screen derivatives are taken
// before any branch because GLSL leaves them undefined in non-uniform control flow. Their
// `footprint`, the size of a pixel on the water, fades out waves too short to resolve: a Gerstner
// wave is at full strength while the scaled footprint is under 0.12 of its length and gone at half
// its length, which prevents shimmer in the distance.
std::string_view modern_water_shader_source() {
  return R"glsl(#version 460
// The package's water surface: reproduces puddles, ponds, rivers and the sea
// lit by the standard material's lighting, with Gerstner and detail wave
// normals, rain rings, a reflected sky by a Fresnel term, the sun's glitter,
// absorption through the water, a bubble-lattice foam on steep crests and fast
// river water, ripples and foam carried along a flow field (UV or world
// velocity, a flow map, a painted grid of world cells), the surface seen from
// below and edges faded by the vertex alpha. Writes premultiplied colour.
// The scene's depth (the prepass's motion image) gives the water under each
// pixel, the shore foam and the trails behind obstacles; without it every
// depth-dependent term sees 1000 m of water and nothing is reflected from
// the screen.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://nimbra/ssr.glsl"

#include "embedded://nimbra/modern_water_waves.glsl"
layout(set = 2, binding = 1) uniform samplerCube sky;
layout(set = 2, binding = 2) uniform sampler2D history;
layout(set = 2, binding = 3) uniform sampler2D flow_map;
layout(set = 2, binding = 4) uniform sampler2D paint;
layout(set = 2, binding = 5) uniform sampler2D scene_depth;
layout(location = 0) out vec4 out_color;

float hash2(vec2 p) {
  vec3 p3 = fract(vec3(p.x, p.y, p.x) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}

float noise2(vec2 p) {
  vec2 c = floor(p);
  vec2 f = p - c;
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash2(c), hash2(c + vec2(1, 0)), u.x), mix(hash2(c + vec2(0, 1)), hash2(c + vec2(1, 1)), u.x), u.y);
}

vec2 foam_hash2(vec2 c) {
  vec3 p3 = fract(vec3(c.x, c.y, c.x) * vec3(0.1031, 0.1030, 0.0973));
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.xx + p3.yz) * p3.zy);
}

vec2 worley2(vec2 p, float t) {
  vec2 c = floor(p), f = p - c;
  float f1 = 8.0, f2 = 8.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec2 o = vec2(x, y);
      vec2 h = foam_hash2(c + o);
      vec2 centre = o + 0.5 + 0.38 * sin(t * (0.4 + 0.5 * h.yx) + h * 6.2831853);
      float d = length(centre - f);
      if (d < f1) { f2 = f1; f1 = d; }
      else if (d < f2) f2 = d;
    }
  return vec2(f1, f2);
}

float walls(vec2 p, float t, float width) {
  vec2 f = worley2(p, t);
  return 1.0 - smoothstep_any(0.0, width, f.y - f.x);
}

float foam_tex(vec2 p, float coverage, float footprint, float t) {
  if (coverage <= 0.002) return 0.0;
  float width = mix(0.08, 0.3, coverage);
  vec2 warp = vec2(noise2(0.9 * p + vec2(3.1, 7.7)), noise2(0.9 * p + vec2(11.3, 1.9))) - 0.5;
  vec2 pw = p + 0.9 * warp;
  float w1 = walls(pw, 0.7 * t, width);
  float s2 = smoothstep_any(0.5, 0.15, 4.0 * footprint), s3 = smoothstep_any(0.5, 0.15, 16.0 * footprint);
  float w2 = 0.35, w3 = 0.35;
  if (s2 > 0.0) w2 = mix(0.35, walls(4.0 * pw + vec2(17.3, 5.1) + 1.5 * warp, 1.1 * t, width), s2);
  if (s3 > 0.0) w3 = mix(0.35, walls(16.0 * pw + vec2(41.7, 23.9), 1.7 * t, 1.2 * width), s3);
  float mixw = noise2(0.23 * p + vec2(13.1, 4.7));
  float gaps = smoothstep_any(0.32, 0.58, noise2(1.9 * p + vec2(2.3, 9.1) + 0.05 * t));
  float field = w1 * mix(0.15, 0.5, mixw) * gaps + 0.36 * w2 + w3 * mix(0.45, 0.18, mixw);
  float threshold = mix(0.62, -0.06, coverage);
  float soft = 0.04 + 0.08 * (1.0 - coverage) + min(2.0 * footprint, 0.2);
  float amount = smoothstep_any(threshold - soft, threshold + 2.0 * soft, field);
  return amount * mix(0.5, 1.0, clamp(1.4 * field + 0.4 * coverage, 0.0, 1.0)) * smoothstep_any(0.0, 0.25, coverage);
}

vec4 gerstner_normal(vec2 p, float t, float footprint) {
  vec3 n = vec3(0.0, 1.0, 0.0);
  float squeeze = 1.0;
  for (int i = 0; i < GERSTNER; ++i) {
    Wave v = wave(i);
    float x = v.k * dot(v.d, p) - v.omega * t + 1.93 * float(i);
    float wa = v.k * v.a * smoothstep_any(0.5 * v.l, 0.12 * v.l, footprint * (1.5 + 6.0 * v.q * v.k * v.a));
    n -= vec3(v.d.x * wa * cos(x), v.q * wa * sin(x), v.d.y * wa * cos(x));
    squeeze -= 1.6 * v.q * wa * sin(x);
  }
  return vec4(normalize(n), squeeze);
}

vec2 detail(vec2 p, float t, float footprint, bool river, bool puddle) {
  vec2 slope = vec2(0.0);
  float sharp = 1.0 + 3.0 * w.waves.z;
  float wl = 2.2 / w.waves.w;
  for (int i = 0; i < 10; ++i) {
    float spread = (hash2(vec2(float(i), 3.7)) - 0.5) * (river ? 5.5 : 2.2);
    vec2 d = rotate(wind_dir(), spread);
    float k = 2.0 * PI / wl;
    float omega = sqrt(9.81 * k) * w.waves.y;
    float a = (0.012 + 0.02 * w.waves.x) * (puddle ? 0.06 : 1.0) * wl *
              smoothstep_any(0.5 * wl, 0.12 * wl, footprint * (0.5 + 0.6 * sharp));
    float x = k * dot(d, p) - omega * t + 6.28 * hash2(vec2(float(i), 9.1));
    float e = exp(sharp * (sin(x) - 1.0));
    slope += d * a * k * cos(x) * e;
    wl *= 0.74;
  }
  return slope;
}

vec3 rain(vec2 p, float t) {
  vec2 slope = vec2(0.0);
  float whiteness = 0.0;
  for (int l = 0; l < 3; ++l) {
    float fl = float(l);
    vec2 q = p * (2.6 + 1.9 * fl) + 7.3 * fl;
    vec2 cell = floor(q);
    float phase = fract(t * (1.1 + 0.3 * fl) + hash2(cell));
    vec2 centre = cell + 0.8 * vec2(hash2(cell + 3.1), hash2(cell + 5.7)) + 0.1;
    vec2 d = q - centre;
    float r = length(d);
    float front = 0.55 * phase;
    float ring = sin(45.0 * (r - front)) * smoothstep_any(0.1, 0.0, abs(r - front)) * (1.0 - phase) * (1.0 - phase);
    slope += 1.6 * ring * d / max(r, 0.001);
    float splash = smoothstep_any(0.12, 0.0, phase) * smoothstep_any(0.06, 0.0, r);
    slope -= 2.0 * splash * d / max(r, 0.001);
    whiteness += splash;
  }
  return vec3(slope, whiteness);
}

vec3 sky_at(vec3 dir) {
  vec3 q = w.sky_rot.xyz;
  vec3 turned = dir + 2.0 * cross(q, cross(q, dir) + w.sky_rot.w * dir);
  return textureLod(sky, turned, 0.0).rgb * w.light.w * view.misc.x;
}

vec3 painted(vec3 p) {
  if (w.paint_info.z < 0.5) return vec3(0.0);
  int n = int(round(w.paint_info.y));
  // Wrapped into 0..n-1 on each axis; the float mod keeps a negative cell
  // defined (the integer remainder of a negative number is not, in GLSL).
  ivec2 cell = ivec2(mod(floor(p.xz / w.paint_info.x), float(n)));
  return texelFetch(paint, clamp(cell, ivec2(0), ivec2(n - 1)), 0).xyz;
}

bool has_depth() { return w.clock.y > 0.5; }

// Distance along the view to what the prepass drew at a pixel; negative: nothing.
float scene_distance_at(ivec2 p) {
  vec4 d = texelFetch(scene_depth, clamp(p, ivec2(0), textureSize(scene_depth, 0) - 1), 0);
  if (d.w < 0.5 || d.z <= 0.0000001) return -1.0;
  return ssr_view_distance(d.z);
}
float scene_distance(vec2 uv) { return scene_distance_at(ivec2(uv * view.misc.zw)); }

// The world point q against the scene: (view z of the scene at q's pixel,
// view z of q), both negative ahead; (-1e9, 0) off screen, behind the
// camera or where nothing was drawn.
vec2 scene_vs(vec3 q) {
  vec4 c = view.clip_from_world * vec4(q, 1.0);
  if (c.w <= 0.0) return vec2(-1e9, 0.0);
  vec3 ndc = c.xyz / c.w;
  vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return vec2(-1e9, 0.0);
  float scene = scene_distance(uv);
  if (scene < 0.0) return vec2(-1e9, 0.0);
  return vec2(-scene, -ssr_view_distance(ndc.z));
}

void main() {
  // Derivatives first, in uniform control flow.
  vec3 wp = v_world_position;
  vec2 uv = v_uv0;
  bool on_mesh = w.flow.x > 0.5;
  // On the grid the vertex stage hands on the undisplaced world xz as the UV.
  vec2 base = on_mesh ? wp.xz : uv;
  float footprint = length(fwidth(base));
  vec3 dpx = dFdx(wp), dpy = dFdy(wp);
  vec2 dux = dFdx(uv), duy = dFdy(uv);
  float t = w.clock.x;

  bool puddle = abs(w.kind.z - 1.0) < 0.5;
  bool river = on_mesh && abs(w.flow.x - 5.0) > 0.5;

  vec3 to_eye = view.camera_position.xyz - wp;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 1e-6);
  vec3 gn = normalize(v_world_normal);
  if (gn.y < 0.0) gn = -gn;

  float ray = 1000.0, depth = 1000.0;
  float own_d = ssr_view_distance(gl_FragCoord.z);
  if (has_depth()) {
    float scene_d = scene_distance_at(ivec2(gl_FragCoord.xy));
    if (scene_d >= 0.0) {
      float along = max(scene_d - own_d, 0.0);
      ray = along * dist / max(own_d, 0.001);
      depth = ray * max(abs(dot(v, gn)), 0.02);
    }
  }

  vec3 fl = vec3(0.0);
  float speed = 0.0;
  vec2 fdir = vec2(1.0, 0.0);
  if (river) {
    vec3 dpdu = vec3(0.0), dpdv = vec3(0.0);
    float det = dux.x * duy.y - dux.y * duy.x;
    if (abs(det) > 1e-12) {
      dpdu = (dpx * duy.y - dpy * dux.y) / det;
      dpdv = (dpy * dux.x - dpx * duy.x) / det;
    }
    int mode = int(round(w.flow.x));
    if (mode == 1) {
      fl = dpdu * w.flow.y + dpdv * w.flow.z;
    } else if (mode == 2) {
      fl = vec3(w.flow.y, 0.0, w.flow.z);
    } else if (mode == 3) {
      vec2 m = textureLod(flow_map, uv, 0.0).rg * 2.0 - 1.0;
      vec3 dir = dpdu * m.x + dpdv * m.y;
      fl = dot(dir, dir) > 1e-12 ? normalize(dir) * length(m) * w.flow.w : vec3(0.0);
    } else {
      vec3 dir = dpdu * w.flow.y + dpdv * w.flow.z;
      fl = dot(dir, dir) > 1e-12 ? normalize(dir) * w.flow.w : vec3(0.0);
    }
    vec3 pt = painted(wp);
    fl = mix(fl, vec3(pt.x, 0.0, pt.y), clamp(pt.z, 0.0, 1.0));
    if (w.flow_look.w >= 0.0) fl = vec3(cos(w.flow_look.w), 0.0, sin(w.flow_look.w)) * length(fl);
    fl *= w.flow_look.x * sqrt(smoothstep_any(0.0, 0.9, depth));
    speed = length(fl.xz);
    fdir = speed > 0.0001 ? fl.xz / speed : vec2(1.0, 0.0);
  }
  float trail = 0.0, calm = 0.0;
  if (river && has_depth() && speed > 0.05 && w.flow_look.z > 0.0) {
    vec3 back = -normalize(fl);
    float jit = hash2(floor(gl_FragCoord.xy) + 37.0 * fract(t));
    for (int k = 0; k < 8; ++k) {
      float sk = (float(k) + jit) / 8.0;
      vec2 so = scene_vs(wp + back * w.flow_look.z * sk);
      if (so.x > so.y && so.x - so.y < 1.5) {
        trail = max(trail, 1.0 - sk);
        calm = max(calm, 1.0 - smoothstep_any(0.0, 0.35, sk));
      }
    }
  }

  vec4 g;
  vec2 fine;
  float ph0 = fract(t / 1.6), ph1 = fract(t / 1.6 + 0.5), w0 = 1.0 - abs(2.0 * ph0 - 1.0);
  if (river) {
    vec2 f0 = detail(base - fl.xz * ph0 * 1.6, 0.3 * t, footprint, true, puddle);
    vec2 f1 = detail(base - fl.xz * ph1 * 1.6 + vec2(3.7, 1.3), 0.3 * t, footprint, true, puddle);
    float rough = (0.5 + 0.35 * speed) * (1.0 - 0.7 * calm);
    fine = (f0 * w0 + f1 * (1.0 - w0)) * rough;
    g = vec4(0.0, 1.0, 0.0, 1.0);
  } else {
    g = gerstner_normal(base, t, footprint);
    fine = detail(base, t, footprint, false, puddle);
  }
  vec3 drops = rain(base, t) * w.wind.z * smoothstep_any(0.06, 0.015, footprint);
  vec3 n = normalize(vec3(g.x - fine.x - 0.1 * drops.x, g.y, g.z - fine.y - 0.1 * drops.y));
  if (on_mesh) {
    vec2 sg = -g.xz / max(g.y, 0.2);
    vec3 shade_n = normalize(mix(vec3(0.0, 1.0, 0.0), gn, smoothstep_any(0.5, 0.3, gn.y)));
    n = normalize(shade_n + vec3(sg.x - fine.x - 0.1 * drops.x, 0.0, sg.y - fine.y - 0.1 * drops.y));
  }
  bool below = w.wind.w > 0.5 || dot(v, gn) < 0.0;

  float sed = river ? clamp(w.body.z, 0.0, 1.0) : 0.0;
  vec3 silt = vec3(0.55, 0.45, 0.28) * dot(w.scatter.rgb, vec3(0.2126, 0.7152, 0.0722)) * 1.6;
  vec3 body_color = mix(w.scatter.rgb, silt, sed);
  vec3 absorption = w.absorb.rgb * mix(vec3(1.0), vec3(0.6, 0.9, 1.7), sed);
  StandardInput s = standard_input(vec4(body_color, 1.0), uv);
  s.surface.albedo = body_color;
  s.surface.metallic = 0.0;
  s.surface.roughness = 1.0;
  s.surface.f0 = vec3(0.0);
  s.surface.n = gn;
  s.base = vec4(body_color, 1.0);
  vec3 lit = standard_lighting(s) + body_color * w.extra.yzw * view.misc.x;
  float irradiance = lit.g / max(body_color.g, 0.0001);

  vec3 r = reflect(-v, n);
  r.y = abs(r.y);
  vec4 screen = has_depth() ? screen_reflection(wp, r, 0.02, gl_FragCoord.xy, w.ssr, history, scene_depth) : vec4(0.0);

  if (below) {
    vec3 nd = -n;
    vec3 rr = refract(-v, nd, 1.33);
    vec3 c = 2.0 * lit;
    float a = 1.0;
    if (rr != vec3(0.0)) {
      float window = smoothstep_any(0.0, 0.25, -dot(rr, nd));
      c = mix(c, 0.7 * sky_at(rr), window);
      a = mix(1.0, 0.85, window);
    }
    out_color = standard_output(s, vec4(c * a, a));
    return;
  }

  float turbidity = river ? 3.0 : 1.0;
  float least = puddle ? min(w.extra.x, 0.05) : w.extra.x;
  float ray_c = max(ray, least), depth_c = max(depth, least);
  vec3 trans = exp(-absorption * turbidity * ray_c);
  float through = (trans.r + trans.g + trans.b) / 3.0;
  if (puddle) through = min(through, 0.35);

  float fresnel = clamp(0.02 + 0.98 * pow(1.0 - max(dot(n, v), 0.0), 5.0 / w.light.z), 0.0, 1.0);
  if (puddle) fresnel = max(fresnel, 0.4);
  float edge = smoothstep_any(0.0, 0.06, depth_c);

  float surround = mix(0.35, 1.0, smoothstep_any(0.02, 0.45, r.y));
  vec3 reflected = mix(sky_at(r) * surround, screen.rgb, clamp(screen.a, 0.0, 1.0)) * w.light.x;

  vec3 l = normalize(w.sun_dir.xyz);
  vec3 h = normalize(l + v);
  float shine = mix(2400.0, 300.0, clamp(8.0 * footprint, 0.0, 1.0));
  float D = (shine + 2.0) / (2.0 * PI) * pow(max(dot(n, h), 0.0), shine);
  float F = 0.02 + 0.98 * pow(1.0 - max(dot(h, v), 0.0), 5.0);
  vec3 glint = min(w.sun_color.rgb * D * F * 0.25 * w.light.y * view.misc.x * (l.y >= 0.0 ? 1.0 : 0.0) * edge, vec3(6.0));

  float shore_width = w.body.y * (on_mesh ? 0.3 : 1.0);
  float shallow = 1.0 - smoothstep_any(0.0, shore_width, min(ray_c, 2.0 * depth_c));
  float shore = w.body.x * shallow * shallow;
  float onset = 1.0 - 0.6 * w.foam_look.y;
  float crest = w.foam_look.x * smoothstep_any(onset, onset - 0.3, g.w);
  float white = 0.0;
  if (river) {
    float steep = smoothstep_any(0.25, 0.6, 1.0 - clamp(gn.y, 0.0, 1.0));
    float fast = speed + 6.0 * steep * w.flow_look.x;
    white = max(smoothstep_any(0.7 * w.flow_look.y, 1.5 * w.flow_look.y, fast), 0.9 * trail * trail);
  }
  float coverage = clamp(max(shore, max(crest, white)), 0.0, 1.0);

  float amount;
  if (river) {
    vec2 side = vec2(-fdir.y, fdir.x);
    vec2 q0 = base - fl.xz * ph0 * 1.6;
    vec2 q1 = base - fl.xz * ph1 * 1.6 + vec2(5.1, 2.3);
    vec2 a0 = vec2(0.3 * dot(q0, fdir), 2.2 * dot(q0, side));
    vec2 a1 = vec2(0.3 * dot(q1, fdir), 2.2 * dot(q1, side));
    float breakup = smoothstep_any(0.35, 0.8, 0.65 * noise2(0.35 * a0 + vec2(3.1, 7.7)) + 0.35 * noise2(0.9 * base));
    float cov = clamp(coverage * mix(0.25, 1.0, breakup), 0.0, 1.0);
    amount = (foam_tex(a0, cov, 1.4 * footprint, t) * w0 + foam_tex(1.7 * a1, cov, 2.0 * footprint, t) * (1.0 - w0)) *
             mix(0.35, 1.0, breakup);
  } else {
    vec2 q = base + 0.05 * t * w.wind.xy;
    vec2 wd = wind_dir();
    vec2 along = vec2(0.45 * dot(q, wd), 1.5 * dot(q, vec2(-wd.y, wd.x)));
    float patches = smoothstep_any(0.25, 0.75, 0.7 * noise2(0.6 * along + vec2(7.3, 1.1)) + 0.3 * noise2(0.35 * q));
    amount = max(foam_tex(q, clamp(shore, 0.0, 1.0), footprint, t),
                 foam_tex(along, clamp(1.3 * crest * patches, 0.0, 1.0), 1.5 * footprint, t));
  }
  float foam = clamp((puddle ? 0.0 : amount) + 0.6 * drops.z, 0.0, 1.0) * smoothstep_any(0.0, 0.02, depth);
  vec3 foam_color = vec3(0.85 * irradiance);

  vec3 water = lit * (1.0 - trans) * (1.0 - fresnel);
  vec3 rgb = mix(water + reflected * fresnel * edge + glint, foam_color, foam);
  float alpha = 1.0 - through * (1.0 - fresnel * edge) * (1.0 - foam);

  float fade = 1.0;
  if (w.kind.w > 0.5) {
    float ragged = 0.6 * noise2(1.7 * wp.xz) + 0.4 * noise2(5.3 * wp.xz);
    float a = v_color.a;
    fade = smoothstep_any(0.0, 1.0, clamp(1.4 * a + 0.45 * (ragged - 0.5), 0.0, 1.0));
    if (puddle) fade = max(fade, 0.55 * smoothstep_any(0.02, 0.15, a + 0.08 * (ragged - 0.5)));
  }
  out_color = standard_output(s, vec4(rgb * fade, alpha * fade));
}
)glsl";
}

// The block consists of `vec4` members only, so std140 adds no padding and member number i sits at
// byte 16 * i. The values are uploaded as raw bytes, so the order here has to match the order in
// which the host side writes them. Both stages refer to the block as `w`, and this text must be
// included before any code that uses it.
std::string_view modern_water_waves_source() {
  return R"glsl(// The water block and the Gerstner waves, shared by the water's vertex
// stage (which moves the grid by the waves) and its fragment stage (which
// shades by the same waves' normals).
layout(set = 2, binding = 0, std140) uniform ModernWater {
  vec4 waves;      // height, speed factor, choppiness, detail scale
  vec4 wind;       // xy wave direction, z rain ripples, w 1 under water
  vec4 light;      // sky reflection, glitter, Fresnel shaping, sky brightness
  vec4 body;       // shore foam, foam width, river sediment
  vec4 scatter;    // body colour (linear)
  vec4 absorb;     // absorption per metre
  vec4 sun_dir;    // towards the sun
  vec4 sun_color;  // sun colour times illuminance
  vec4 foam_look;  // crest foam, foam threshold
  vec4 ssr;        // strength, roughness cut-off, reach, history present
  vec4 flow;       // mode, flow vector, speed
  vec4 flow_look;  // speed multiplier, rapids speed, trail length, direction override
  vec4 paint_info; // cell size, cells a side, 1 with painted flow
  vec4 tint;       // the host's colour (not read here)
  vec4 sky_rot;    // quaternion turning the reflected sky
  vec4 extra;      // x least depth, yzw the host's light on the water
  vec4 kind;       // wave height scale, wave length scale, kind, 1 fade by vertex alpha
  vec4 clock;      // x elapsed seconds, y 1 with the scene's depth
} w;
const int GERSTNER = 5;

float smoothstep_any(float a, float b, float x) {
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

vec2 wind_dir() { return normalize(w.wind.xy + vec2(0.00001, 0.0)); }

vec2 rotate(vec2 d, float a) { return vec2(d.x * cos(a) - d.y * sin(a), d.x * sin(a) + d.y * cos(a)); }

struct Wave { vec2 d; float k, omega, q, a, l; };

Wave wave(int i) {
  const float spread[5] = float[5](0.0, 0.55, -0.42, 0.95, -0.8);
  const float lengths[5] = float[5](16.0, 9.7, 6.1, 3.8, 2.3);
  const float heights[5] = float[5](0.5, 0.3, 0.18, 0.1, 0.055);
  Wave v;
  v.d = rotate(wind_dir(), spread[i]);
  v.l = lengths[i] * w.kind.y;
  v.a = w.waves.x * heights[i] * w.kind.x;
  v.k = 6.2831853 / v.l;
  v.omega = sqrt(9.81 * v.k) * w.waves.y;
  v.q = w.waves.z * min(v.k * v.a / 0.12, 1.0) / max(v.k * v.a * 5.0, 0.0001);
  return v;
}

// How far the waves move the undisplaced point p (world xz) at time t.
vec3 gerstner_offset(vec2 p, float t) {
  vec3 o = vec3(0.0);
  for (int i = 0; i < GERSTNER; ++i) {
    Wave v = wave(i);
    float x = v.k * dot(v.d, p) - v.omega * t + 1.93 * float(i);
    o += vec3(v.d.x * v.q * v.a * cos(x), v.a * sin(x), v.d.y * v.q * v.a * cos(x));
  }
  return o;
}
)glsl";
}

// The border fade relies on the grid's UV running from 0 to 1 on both axes. A vertex at 0.04 from
// the nearest side is halfway through the 0.08 band and moves by half the wave offset, and one on
// the side does not move. The UV is then replaced by the world position in metres taken before the
// displacement, because the normals must be evaluated at the point where the vertex started. The
// grid passes a plain upward normal, as its slope is worked out per pixel.
std::string_view modern_water_vertex_source() {
  return R"glsl(#version 460
// The water's vertex stage: on the package's grid the vertices move by the
// five Gerstner waves, dying down over the outer 8% of the grid so that it
// meets the shore, and the undisplaced world xz goes on as the UV (the
// fragment stage shades the waves where the point started); on the host's
// own mesh the vertices stay where they are, with the mesh's normals and UVs.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/vertex_input.glsl"
#include "embedded://nimbra/modern_water_waves.glsl"
void main() {
  MeshPlacement place = mesh_placement(mesh.world_from_local, mesh.normal_matrix, mesh.skin);
  mat4 model = place.world_from_local;
  mat3 nm = place.normal_matrix;
  vec4 world = model * vec4(a_position, 1.0);
  vec4 previous_world = world;
  vec2 base = world.xz;
  vec3 normal = vec3(0.0, 1.0, 0.0);
  vec2 uv = a_uv0;
  if (w.flow.x > 0.5) {
    normal = normalize(nm * a_normal);
  } else {
    vec2 f = min(a_uv0, 1.0 - a_uv0);
    float edge = smoothstep_any(0.0, 0.08, min(f.x, f.y));
    uv = base;
    world.xyz += gerstner_offset(base, w.clock.x) * edge;
    previous_world = world;
  }
  v_world_position = world.xyz;
  v_world_normal = normal;
  v_world_tangent = vec4(normalize(mat3(model) * a_tangent.xyz), a_tangent.w);
  v_uv0 = uv;
  v_uv1 = a_uv1;
  v_color = a_color;
  v_mesh_flags = mesh.skin.z;
  v_mesh_tag = mesh.skin.w;
  v_clip = view.clip_from_world * world;
  v_previous_clip = view.previous_clip_from_world * previous_world;
  gl_Position = v_clip;
}
)glsl";
}

}  // namespace nimbra::modern_water
