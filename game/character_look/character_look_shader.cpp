// The look shader's source, registered by the plugin.
#include "game/character_look/character_look.hpp"

namespace character_look {

// The view points into a string literal, so it stays valid for the whole run. The Look block must
// match LookBlock field for field, as values are placed by std140 position, not by name. Skin,
// gear and cloth shares add up to one: skin 0.6 with gear allowed at 1 and gloss 0.3 leaves gear
// 0.4 and cloth 0. In normal view the lit colour is raised to at least the standard material's.
// Wipe counts from the camera's own viewport: start 960, width 960 and position 0.5 put the edge
// at pixel 1440.
std::string_view character_look_shader_source() {
  return R"glsl(#version 460
// Soldiers' look: reproduces the base game's character material on top of
// the engine's standard lighting (its model specular: the specular map's
// colour times a fresnel from envMapParms, times the reflection probe
// sampled sharper the glossier, plus the sun's glint), and treats each
// pixel as a blend of skin (found by its colour: wrapped, reddened sun past
// the terminator, a broad second highlight, light lifted in the shade),
// cloth (rough, with a Charlie sheen lobe and a grazing sheen from the
// irradiance) and hard gear (reflecting the irradiance round its
// reflection direction). The probe's light is dimmed by the irradiance
// round the reflection, since probes are captured in the open. The sun's
// shadow takes the camera's contact shadows wherever the light asks for them.
#define TW_MATERIAL_CONTACT
#include "embedded://eng/render/standard_material.glsl"
// The contact shadow towards the light that asks for it (1: none), read at the top of main.
float look_contact = 1.0;
float material_contact(vec3 p, vec3 to_light) { return look_contact; }
layout(set = 2, binding = 0, std140) uniform Look {
  vec4 klass;  // skin allowed, gear allowed, specular bound, view code
  vec4 skin;   // scatter rgb, strength
  vec4 cloth;  // sheen, sheen roughness, gear reflection, skin's second highlight
  vec4 extra;  // wrap, shade lift, wipe position, base game specular strength
  vec4 env;    // fresnel min, max, power, sun glint
  vec4 shine;  // probe bound, last mip, exposure, open air
  vec4 more;   // flat ambient kept, eye shell, fresnel cap, 0
} look;
layout(set = 2, binding = 1) uniform sampler2D specular_map;
layout(set = 2, binding = 2) uniform samplerCube look_probe;

layout(location = 0) out vec4 out_color;

float skin_likeness(vec3 c) {
  float hi = max(c.r, max(c.g, c.b));
  float lo = min(c.r, min(c.g, c.b));
  float sat = (hi - lo) / max(hi, 0.001);
  float hue = degrees(atan(sqrt(3.0) * (c.g - c.b), 2.0 * c.r - c.g - c.b));
  return smoothstep(6.0, 11.0, hue) * (1.0 - smoothstep(27.0, 33.0, hue)) *
         smoothstep(0.22, 0.32, sat) * (1.0 - smoothstep(0.64, 0.74, sat)) *
         smoothstep(0.05, 0.12, hi) * smoothstep(1.18, 1.28, c.r / max(c.g, 0.001));
}
float ggx(float r, float x) {
  float a = r * r * r * r;
  float d = x * x * (a - 1.0) + 1.0;
  return a / (PI * d * d);
}
float charlie(float r, float x) {
  float k = 1.0 / max(r * r, 0.001);
  float s = max(1.0 - x * x, 0.0078125);
  return (2.0 + k) * pow(s, k * 0.5) / (2.0 * PI);
}
// The split-sum environment BRDF's usual fit: scale and bias of f0.
vec2 look_env_brdf(float roughness, float nv) {
  vec4 t = roughness * vec4(-1.0, -0.0275, -0.572, 0.022) + vec4(1.0, 0.0425, 1.04, -0.04);
  float a004 = min(t.x * t.x, exp2(-9.28 * nv)) * t.x + t.y;
  return vec2(-1.04, 1.04) * a004 + t.zw;
}
float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
  look_contact = contact_shadow(gl_FragCoord.xy);
  vec3 wn = normalize(v_world_normal);
  vec3 dx = dFdx(wn), dy = dFdy(wn);
  float dn = max(dot(dx, dx), dot(dy, dy));
  vec4 base = standard_base_color(v_uv0);
  uint alpha_mode = standard_alpha_mode();
  standard_alpha_test(base, alpha_mode, material.params1.x);
  StandardInput s0 = standard_input(base, v_uv0);
  bool eye = look.more.y > 0.5;

  // A/B views: the standard material on the A side.
  float code = look.klass.w;
  // The wipe falls within this camera's own rectangle (split screen draws several).
  bool left = gl_FragCoord.x < view.viewport.x + look.extra.z * view.viewport.z;
  bool band = mod(floor(gl_FragCoord.y / 6.0), 2.0) < 0.5 && code < 4.5;
  // Chosen at the end, without branching round the output functions.
  bool standard_side = code > 1.5 && (code < 2.5 || (code < 3.5 && left) || (code > 3.5 && band));
  vec3 standard_lit = standard_lighting(s0);
  vec4 standard_color = standard_output(s0, vec4(standard_lit, base.a));

  vec3 albedo = base.rgb;
  vec4 spec_sample = vec4(0.25, 0.25, 0.25, 0.1);
  if (look.klass.z > 0.5) spec_sample = texture(specular_map, v_uv0);
  float gloss = spec_sample.a;
  float sk = look.klass.x * skin_likeness(pow(max(albedo, vec3(0.0)), vec3(1.0 / 2.2)));
  float g = look.klass.y * smoothstep(0.2, 0.3, gloss) * (1.0 - sk);
  float c = max(1.0 - sk - g, 0.0);
  float m = max(albedo.r, max(albedo.g, albedo.b));
  vec3 tint = sqrt(m) * mix(vec3(1.0), albedo / max(m, 0.001), 0.7);
  float rough = clamp(1.0 - 1.6 * gloss, 0.35, 0.97);
  float perceptual = sk * min(rough, 0.62) + c * clamp(rough, 0.8, 0.85) + g * rough;
  float f0 = pow(max(spec_sample.r, max(spec_sample.g, spec_sample.b)), 2.2) * 0.5;
  float f0c = sk * clamp(f0, 0.015, 0.022) + c * min(f0, 0.03) * 0.25 + g * clamp(f0, 0.02, 0.04);

  StandardInput s = s0;
  s.surface.roughness = clamp(perceptual, 0.089, 1.0);
  s.surface.f0 = mix(vec3(f0c), albedo, s.surface.metallic);
  vec3 color = standard_lighting(s);
  if (!s.unlit) {
    // Take back most of the flat ambient light the base game never had.
    vec3 diffuse = s.surface.albedo * (1.0 - s.surface.metallic);
    vec3 ambient = s.indirect * diffuse * s.occlusion;
    color = max(color - ambient * (1.0 - look.more.x) * view.misc.x, vec3(0.0));
  }

  vec3 N = s.surface.n, V = s.surface.v;
  float nv = max(dot(N, V), 0.0001);
  float fresnel = mix(look.env.x, min(look.env.y, max(look.more.z, look.env.x)), pow(max(1.0 - nv, 0.0), look.env.z));
  vec3 spec = spec_sample.rgb * fresnel;
  float widen = min(2.0 * dn, 0.25);
  float ag = sqrt(min(pow(clamp(1.0 - gloss, 0.25, 0.9), 2.0) + widen, 0.81));

  vec3 added = vec3(0.0), eye_sum = vec3(0.0);
  float sunlit = 0.0;
  vec3 sun_view = vec3(1.0);
  for (uint i = 0u; i < lights.counts.x; ++i) {
    DirectionalLight D = lights.directional[i];
    vec3 L = D.direction_to_light.xyz;
    float shadow = 1.0;
#ifndef TW_NO_SHADOWS
    bool receives = (v_mesh_flags & 1u) != 0u;
    // The light's own shadow, with its soft edges when it has a soft size.
    if (receives && D.shadow.x != 0u) shadow = directional_light_shadow(D, v_world_position, wn);
    if (code > 5.5 && i == 0u && D.shadow.x != 0u)
      sun_view = vec3(shadow, directional_light_shadow(D, v_world_position + vec3(0.0, 3.0, 0.0), wn),
                      directional_light_shadow(D, v_world_position + L * 30.0, wn));
#endif
    if (D.shadow.z != 0u) shadow *= look_contact;
    vec3 Lc = D.color.rgb * shadow;
    float lit = clamp(dot(N, L), 0.0, 1.0);
    sunlit = max(sunlit, lit * shadow);
    vec3 H = normalize(L + V);
    float nh = clamp(dot(N, H), 0.0, 1.0);
    vec3 glint = pow(clamp(spec, 0.0, 1.0), vec3(2.2)) * look.extra.w * ggx(ag, nh) * 0.5 /
                 max(lit * (nv * (1.0 - ag) + ag) + nv * (lit * (1.0 - ag) + ag), 0.0001) * lit * Lc;
    added += glint;
    eye_sum += glint;
    // Skin and cloth terms are weighted by their shares rather than
    // branched on: the software Vulkan driver crashes on per-pixel
    // branches in this loop.
    {
      float wrapped = clamp((dot(N, L) + look.extra.x) / (1.0 + look.extra.x), 0.0, 1.0);
      vec3 scatter = look.skin.rgb * (wrapped - lit) + (look.skin.rgb - 1.0) * 0.15 * lit * (1.0 - lit);
      added += sk * look.skin.w * albedo / PI * max(scatter, vec3(0.0)) * Lc;
      float F = 0.028 + 0.972 * pow(1.0 - clamp(dot(H, V), 0.0, 1.0), 5.0);
      float vis = 0.5 / max(lit * (0.4 * nv + 0.6) + nv * (0.4 * lit + 0.6), 0.0001);
      added += sk * look.cloth.w * ggx(0.75, nh) * vis * F * lit * Lc;
    }
    {
      float vis = 1.0 / (4.0 * (lit + nv - lit * nv) + 0.0001);
      added += c * look.cloth.x * tint * charlie(look.cloth.y, nh) * vis * lit * Lc;
    }
  }

  int volume = int((v_mesh_flags >> 16) & 255u) - 1;
  bool volumes = volume >= 0 && uint(volume) < lights.counts.w;
  vec3 r = reflect(-V, N);
  if (look.shine.x > 0.5 && look.extra.w > 0.0) {
    float mip = clamp(6.0 - 8.0 * gloss + 8.0 * sqrt(widen), 0.0, look.shine.y);
    vec4 p = textureLod(look_probe, vec3(r.x, -r.z, r.y), mip);
    vec3 light = p.rgb * p.a;
#ifndef TW_NO_VOLUMES
    if (volumes)
      light *= clamp(luminance(volume_irradiance(v_world_position, r, volume)) / max(look.shine.w, 0.0001), 0.1, 1.0);
#endif
    vec3 reflected = pow(clamp(spec * light, 0.0, 1.0), vec3(2.2)) * look.shine.z * look.extra.w;
    added += reflected * s.occlusion;
    eye_sum += reflected;
  }
#ifndef TW_NO_VOLUMES
  if (volumes) {
    added += c * look.cloth.x * 0.2 * tint * pow(1.0 - nv, 3.0) * volume_irradiance(v_world_position, N, volume) * s.occlusion;
    vec2 brdf = look_env_brdf(0.5, nv);
    added += g * look.cloth.z * (0.04 * brdf.x + brdf.y) * volume_irradiance(v_world_position, r, volume) * s.occlusion;
  }
#endif

  vec3 lift = sk * look.extra.y * (1.0 - sunlit) * mix(vec3(1.0), look.skin.rgb, 0.5);
  float exposure = view.misc.x;
  color = color * (1.0 + lift) + added * exposure;
  // The ambient light taken back stands in for the look's own light; where
  // that gives less (in the shade, or on a map without a sun, where the flat
  // ambient is nearly all a model gets) the part keeps the standard material's
  // light rather than going dark.
  color = max(color, standard_lit);
  if (code > 4.5 && code < 5.5) color = added * exposure * 8.0 + vec3(color.r * lift.r * 8.0, 0.0, 0.0);
  else if (code > 0.5 && code < 1.5)
    color = vec3(sk, c, g) * 0.5 * (0.3 + 0.7 * clamp(dot(N, normalize(vec3(0.3, 1.0, 0.2))), 0.0, 1.0));
  vec4 look_color = standard_output(s, vec4(color, base.a));
  if (code > 5.5) look_color = vec4(sun_view * 0.5, 1.0);
  if (eye) look_color = vec4(eye_sum * exposure, 1.0);
  if (standard_side) look_color = eye ? vec4(0.0) : standard_color;
  out_color = look_color;
}
)glsl";
}

}  // namespace character_look
