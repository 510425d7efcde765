// The sun-shaft raymarch that takes the place of the renderer's volumetric
// fog shader (same bindings and parameters, its own result).
#include "game/atmos/volumetric.hpp"

namespace atmos::volumetric {

namespace {

// Sample distance grows with the square of the step: with 20 steps over 50 m the first covers
// 0.125 m and the last about 4.9 m. The loop sums light twice, with shadow (lit) and without
// (air). Their ratio drives the look: a share of 0.25 or less keeps full strength, 0.8 or more
// keeps a tenth. Light fades as the view nears the sun and is gone once the cosine reaches 0.9,
// about 26 degrees. Sky pixels get 30 % of the shafts and hide nothing. The params slots must keep
// matching what the fog pass fills in.
constexpr const char* kRaymarch = R"glsl(// Sun shafts: reproduces sunlight made visible in
// the air. Each half-resolution pixel marches from the eye to the nearest of
// its surface and the shafts' reach in steps packed toward the eye, each
// looking the point up in the sun's cascaded shadow map, with the air
// thinning above the map's floor. Only the first volumetric directional
// light scatters; up to four clustered lamps add a closed-form glow. Light
// gathers where shade breaks it up, open sunlit air adds little, and the air
// hides little of the scene (the distance fog does the hiding).
// Out: rgb the light to add, a the share of the scene behind that is hidden.
#version 460
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/pbr.glsl"
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://eng/render/post/half_res_ray.glsl"
layout(location = 0) out vec4 o_color;
// params[4]: fog colour (the haze tint); params[5]: light tint; params[6].r:
// the lamp glow's gain; params[7]: density, absorption, scattering,
// asymmetry; params[8]: light intensity, steps, jitter, frame; params[9]:
// reach (m), thinning with height (per m), floor height (m); params[10]: xy
// the camera's rectangle origin, zw its size (full-resolution pixels).
const float SATURATION = 2.0;
const float HAZE_MAX = 0.045;
const float NEAR = 20.0;

float sat(float x) { return clamp(x, 0.0, 1.0); }

// The glow of the clustered lamps along the ray, without shadows.
vec3 local_glow(vec3 eye, vec3 rd, float t_end, vec2 pixel, float density, float gain) {
  if (gain <= 0.0) return vec3(0.0);
  float vz = -(view.view_from_world * vec4(rd, 0.0)).z;
  float depth = vz * min(t_end, 30.0) * 0.5;
  uvec3 n = clustered.cluster_params.xyz;
  if (n.x == 0u || n.y == 0u || n.z == 0u) return vec3(0.0);
  vec2 local = (pixel - clustered.cluster_depth.zw) / view.misc.zw;
  uint cx = uint(clamp(local.x * float(n.x), 0.0, float(n.x - 1u)));
  uint cy = uint(clamp(local.y * float(n.y), 0.0, float(n.y - 1u)));
  float s = log(max(depth, clustered.cluster_depth.x) / clustered.cluster_depth.x) * clustered.cluster_depth.y;
  uint cz = uint(clamp(s, 0.0, float(n.z - 1u)));
  uvec2 cluster = clustered.clusters[(cz * n.y + cy) * n.x + cx];
  if (gain > 98.0) return vec3(0.1 * float(cluster.y), 0.0, 0.05);
  // A hard cap on the walk: the counts are not trusted here.
  uint count = min(cluster.y, 4u);
  vec3 sum = vec3(0.0);
  for (uint k = 0u; k < count; ++k) {
    LocalLight L = clustered.local_lights[clustered.cluster_light_indices[cluster.x + k]];
    vec3 u = L.position_range.xyz - eye;
    float along = dot(u, rd);
    float h2 = max(dot(u, u) - along * along, 0.04);
    float h = sqrt(h2);
    float range = L.position_range.w;
    if (h > range) continue;
    float half_chord = sqrt(max(range * range - h2, 0.0));
    float a = clamp(along - half_chord, 0.0, t_end);
    float b = clamp(along + half_chord, 0.0, t_end);
    if (b <= a) continue;
    float kk = (atan((b - along) / h) - atan((a - along) / h)) / h;
    if (L.spot_params.x > 0.5) {
      vec3 at = eye + rd * clamp(along, a, b);
      float cone = sat(dot(normalize(at - L.position_range.xyz), L.spot_direction.xyz) * L.spot_params.y +
                       L.spot_params.z);
      kk *= cone * cone;
    }
    sum += L.color.rgb * kk;
  }
  vec3 v = sum * density * FRAC_4_PI * gain * view.misc.x;
  return 0.06 * (1.0 - exp(-v / 0.06));
}

void main() {
  HalfResRay ray = half_res_ray();
  vec2 pixel = ray.pixel;
  vec3 eye = ray.eye, rd = ray.dir;
  bool surface = ray.depth < 1.0;
  float t_surface = ray.t_surface;
  float sigma = max(pass.params[7].x, 0.0);
  float gain = pass.params[6].r;

  int sun = -1;
  for (uint l = 0u; l < lights.counts.x; ++l)
    if (lights.directional[l].shadow.y != 0u) {
      sun = int(l);
      break;
    }
  if (sun < 0) {
    o_color = vec4(local_glow(eye, rd, min(40.0, t_surface), pixel, sigma, gain), 0.0);
    return;
  }
  DirectionalLight D = lights.directional[sun];
  float t_end = min(pass.params[9].x, t_surface);
  vec3 L = D.direction_to_light.xyz;
  float c = dot(L, rd);
  float phase = mix(FRAC_4_PI, henyey_greenstein(c, pass.params[7].w), 0.6);
  float frame = pass.params[8].z > 0.0 ? pass.params[8].w : 0.0;
  float dither = interleaved_gradient_noise(gl_FragCoord.xy, frame);
  int n = max(int(pass.params[8].y + 0.5), 1);
  float extinction = sigma * pass.params[7].y;
  float floor_y = pass.params[9].z, thinning = pass.params[9].y;
  float T = 1.0, lit = 0.0, air = 0.0;
  for (int i = 0; i < n; ++i) {
    float s0 = (float(i) + dither) / float(n);
    float s1 = min(s0 + 1.0 / float(n), 1.0);
    float t = t_end * s0 * s0;
    float dt = t_end * (s1 * s1 - s0 * s0);
    vec3 p = eye + rd * t;
    float thin = exp(-max(p.y - floor_y, 0.0) * thinning);
    float shadow = D.shadow.x != 0u ? directional_shadow(D.shadow.x - 1u, p, vec3(0.0), L) : 1.0;
    float w = exp(-t / NEAR);
    lit += T * thin * w * dt * shadow;
    air += T * thin * w * dt;
    T *= exp(-thin * extinction * dt);
  }
  float scattered = sigma * SATURATION * (1.0 - exp(-lit / SATURATION));
  float intensity = pass.params[8].x;
  vec3 sun_light = D.color.rgb * pass.params[4].rgb * pass.params[5].rgb * intensity * view.misc.x;
  float share = lit / max(air, 1e-4);
  float structure = 1.0 - 0.9 * smoothstep(0.25, 0.8, share);
  float toward = 1.0 - smoothstep(0.45, 0.9, c);
  float v = scattered * pass.params[7].z * phase * structure * toward;
  vec3 colour = HAZE_MAX * (1.0 - exp(-v * intensity / HAZE_MAX)) * sun_light / max(intensity, 1e-4);
  vec3 glow = local_glow(eye, rd, t_end, pixel, sigma, gain);
  if (!surface) o_color = vec4(0.3 * colour + glow, 0.0);
  else o_color = vec4(colour + glow, 1.0 - T);
}
)glsl";

}  // namespace

// Hands out a pointer to a string literal, which lives as long as the program, so callers neither
// copy nor free it for its lifetime. VolumetricPlugin::build registers the text under
// kRaymarchShader, the path of the renderer's fog shader, and that is how it takes that shader's
// place.
const char* raymarch_shader_source() { return kRaymarch; }

}  // namespace atmos::volumetric
