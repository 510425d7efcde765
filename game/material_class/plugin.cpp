/*
 * Holds the GLSL text of the surface layer and decides whether an app uses it. Building the plugin
 * stores the switch as a resource and hands the text to the renderer if its assets exist. The
 * shader does not see that resource: it goes by the y of the `surface` vector it is given.
 */
#include "game/material_class/material_class.hpp"

#include <cstdlib>
#include <string>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"

namespace material_class {
namespace {

// The class is rounded, so an interpolated 4.999 is still 5, and classes without a row of their
// own take the last one. Bumps are full up to 3 m and gone at 8 m; the test on freq also prevents
// a division by zero for rows with 0. Without a specular map, noise of 0 gives class 5 a roughness
// of 0.85, midway between 0.75 and 0.95. The anti-aliasing at the end runs even with the layer
// off: roughness 0.5 with dn 0.08 becomes the fourth root of 0.0625 + 0.16, about 0.69.
constexpr std::string_view kSource = R"GLSL(// Material classes: world-space anti-tiling of colour and roughness, detail
// bumps by surface class fading with distance, a class roughness where no
// specular map gives one, and specular anti-aliasing. Colours and roughness
// in, modified in place.
//
// surface: x the class (the outside game's surface type 1..28, 0 none),
// y 1 when the layer is on, z detail-normal strength, w anti-tiling amount.
// spec_map: the roughness is already given by a texture. dn: the larger
// squared length of the shading normal's screen-space derivatives.

struct MaterialClassRow {
  float freq;
  float strength;
  float rough_lo;
  float rough_hi;
};

MaterialClassRow material_class_row(int c) {
  if (c == 2) return MaterialClassRow(9.0, 0.22, 0.80, 0.95);
  if (c == 5) return MaterialClassRow(14.0, 0.30, 0.75, 0.95);
  if (c == 6 || c == 14 || c == 18) return MaterialClassRow(18.0, 0.35, 0.85, 1.0);
  if (c == 11) return MaterialClassRow(20.0, 0.45, 0.85, 1.0);
  if (c == 16) return MaterialClassRow(10.0, 0.18, 0.80, 0.95);
  if (c == 17) return MaterialClassRow(7.0, 0.35, 0.70, 0.95);
  if (c == 21 || c == 1) return MaterialClassRow(6.0, 0.12, 0.60, 0.85);
  if (c == 22) return MaterialClassRow(24.0, 0.40, 0.70, 0.92);
  if (c == 13) return MaterialClassRow(30.0, 0.05, 0.35, 0.60);
  if (c == 28) return MaterialClassRow(26.0, 0.07, 0.40, 0.65);
  if (c == 23) return MaterialClassRow(0.0, 0.0, 0.25, 0.45);
  if (c == 24 || c == 25) return MaterialClassRow(12.0, 0.05, 0.45, 0.70);
  if (c == 9 || c == 12 || c == 20) return MaterialClassRow(0.0, 0.0, 0.10, 0.25);
  if (c == 3 || c == 4 || c == 26) return MaterialClassRow(16.0, 0.10, 0.90, 1.0);
  return MaterialClassRow(10.0, 0.15, 0.75, 0.95);
}

float mc_hash(vec3 p) {
  vec3 q = fract(p * vec3(0.1031, 0.1030, 0.0973));
  vec3 r = q + dot(q, q.yxz + 33.33);
  return fract((r.x + r.y) * r.z) * 2.0 - 1.0;
}

// Value noise in -1..1 (x) and its analytic gradient (yzw).
vec4 mc_noise(vec3 p) {
  vec3 i = floor(p);
  vec3 f = p - i;
  vec3 u = f * f * (3.0 - 2.0 * f);
  vec3 du = 6.0 * f * (1.0 - f);
  float a = mc_hash(i);
  float b = mc_hash(i + vec3(1, 0, 0));
  float c = mc_hash(i + vec3(0, 1, 0));
  float d = mc_hash(i + vec3(1, 1, 0));
  float e = mc_hash(i + vec3(0, 0, 1));
  float g = mc_hash(i + vec3(1, 0, 1));
  float h = mc_hash(i + vec3(0, 1, 1));
  float k = mc_hash(i + vec3(1, 1, 1));
  float k1 = b - a, k2 = c - a, k3 = e - a, k4 = a - b - c + d, k5 = a - c - e + h, k6 = a - b - e + g;
  float k7 = -a + b + c - d + e - g - h + k;
  float v = a + k1 * u.x + k2 * u.y + k3 * u.z + k4 * u.x * u.y + k5 * u.y * u.z + k6 * u.z * u.x +
            k7 * u.x * u.y * u.z;
  vec3 grad = du * vec3(k1 + k4 * u.y + k6 * u.z + k7 * u.y * u.z,
                        k2 + k5 * u.z + k4 * u.x + k7 * u.z * u.x,
                        k3 + k6 * u.x + k5 * u.y + k7 * u.x * u.y);
  return vec4(v, grad);
}

void material_class(vec3 p, vec3 camera, inout vec4 base_color, inout float roughness, inout vec3 n,
                    vec4 surface, bool spec_map, float dn) {
  int c = int(floor(surface.x + 0.5));
  MaterialClassRow k = material_class_row(c);
  float dist = distance(camera, p);
  float rough = roughness;
  // A stage compiled for materials without the layer (MATERIAL_CLASS_NO_LAYER) leaves its noise out.
#ifndef MATERIAL_CLASS_NO_LAYER
  if (surface.y > 0.5) {
    float m = mc_noise(p * 0.13).x * 0.65 + mc_noise(p * 0.47 + 17.0).x * 0.35;
    if (c != 9 && c != 12 && c != 20) base_color.rgb *= 1.0 + surface.w * m;
    if (spec_map) {
      rough = clamp(rough + 0.06 * m, 0.04, 1.0);
    } else {
      rough = mix(k.rough_lo, k.rough_hi, m * 0.5 + 0.5);
    }
    float fade = (1.0 - smoothstep(3.0, 8.0, dist)) * surface.z * k.strength;
    if (fade > 0.001 && k.freq > 0.0) {
      vec3 g = (mc_noise(p * k.freq).yzw + 0.5 * mc_noise(p * k.freq * 2.7 + 5.0).yzw) / k.freq;
      vec3 tangential = g - n * dot(g, n);
      n = normalize(n - tangential * fade * k.freq * 0.12);
    }
  }
#endif
  float w = min(2.0 * dn, 0.18);
  float r4 = rough * rough * rough * rough;
  roughness = sqrt(sqrt(min(r4 + w, 1.0)));
}
)GLSL";

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view shader_source() { return kSource; }

// The null test has to come first, because building a string_view from a null pointer is
// undefined. The whole text is compared, so "00" or an empty value leaves the layer on.
bool material_class_enabled_value(const char* value) { return !(value != nullptr && std::string_view(value) == "0"); }

// A world in which the plugin was never built counts as on, the same as the default of the switch
// itself.
bool material_class_enabled(const eng::World& world) {
  const auto* on = world.try_resource<MaterialClassSwitch>();
  return !on || on->on;
}

// The variable is read once, here, so changing it later has no effect on this app. The switch is
// stored with or without a renderer, but the shader is added only if RenderAssets already exists
// at this moment.
void MaterialClassPlugin::build(eng::App& app) {
  app.insert_resource(MaterialClassSwitch{material_class_enabled_value(std::getenv("TARNWICK_MATCLASS"))});
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kShaderPath), std::string(kSource));
}

}  // namespace material_class
