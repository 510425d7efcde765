/*
 * Turns reflex dot requests on entities into materials shared through a cache, and supplies the
 * shader that draws them. Each request's images and style form a key; a miss packs the parameters
 * into uniform bytes and adds a material, a hit reuses the handle. The entity then trades its
 * request for that material. The parameter struct, the texture order and the shader's bindings
 * have to agree.
 */
#include "game/gunmodel/reflex.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/surfaces.hpp"

namespace gunmodel {

// The mask wraps the index into the eight entries, so 9 gives the same green as 1.
glm::vec3 reticle_colour(std::uint8_t index) {
  static constexpr std::array<glm::vec3, 8> kColours = {
      glm::vec3(1.0f, 0.12f, 0.08f), glm::vec3(0.15f, 1.0f, 0.2f), glm::vec3(0.2f, 0.45f, 1.0f),
      glm::vec3(1.0f, 0.9f, 0.12f),  glm::vec3(1.0f, 1.0f, 1.0f),  glm::vec3(0.1f, 0.95f, 1.0f),
      glm::vec3(1.0f, 0.15f, 0.9f),  glm::vec3(1.0f, 0.5f, 0.08f)};
  return kColours[index & 7];
}

// The shader divides by this factor, so a larger value enlarges the dot. Codes other than 1 and 2,
// such as 7, give the plain size.
float reticle_size_factor(std::uint8_t code) {
  switch (code) {
    case 1: return 1.35f;
    case 2: return 0.75f;
    default: return 1.0f;
  }
}

// Each value gets four bits: shape 3, colour 9, size 2 pack to 0x293. Values must stay below 16 to
// keep distinct keys, as higher bits are dropped.
std::uint16_t reticle_style_key(std::uint8_t shape, std::uint8_t colour, std::uint8_t size) {
  return static_cast<std::uint16_t>((shape & 15) | ((colour & 15) << 4) | ((size & 15) << 8));
}

// The parameters are copied as raw bytes, so their layout must match the three vec4s of the
// shader's uniform block. The dot goes first and the grain second, for bindings 1 and 2. Blending
// is premultiplied because the shader has already scaled its colour by the coverage.
ReflexMaterial make_reflex_material(const ReflexParams& params, eng::Handle<eng::Image> dot,
                                    eng::Handle<eng::Image> grain) {
  ReflexMaterial m;
  m.fragment_shader = std::string(kReflexShaderPath);
  m.uniform_data.resize(sizeof params);
  std::memcpy(m.uniform_data.data(), &params, sizeof params);
  m.textures = {eng::ImageRef(std::move(dot)), eng::ImageRef(std::move(grain))};
  m.alpha_mode = eng::AlphaMode::premultiplied();
  m.cull_mode = eng::CullMode::None;
  return m;
}

// Data of another size is not copied, and the caller gets default parameters.
ReflexParams reflex_params_of(const ReflexMaterial& material) {
  ReflexParams p;
  if (material.uniform_data.size() == sizeof p) std::memcpy(&p, material.uniform_data.data(), sizeof p);
  return p;
}

// Requests are copied out before any entity is changed. If either asset store is absent they stay
// on their entities, to be taken up by a later run.
void apply_reflex_dots(eng::World& world) {
  std::vector<std::pair<eng::Entity, ReflexDot>> requests;
  for (auto [e, dot] : world.query<ReflexDot>()) requests.emplace_back(e, dot);
  if (requests.empty()) return;
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* store = world.try_resource_mut<eng::Assets<ReflexMaterial>>();
  if (!images || !store) return;
  ReflexCache& cache = world.local<ReflexCache>();
  auto cmds = world.commands();
  for (auto& [e, req] : requests) {
    eng::Handle<eng::Image> grain;
    if (req.grain) {
      grain = *req.grain;
    } else {
      // One white pixel stands in for a missing grain: the shader multiplies by it, so the dot
      // keeps its brightness. Keeping a single handle also lets requests without grain share a
      // key.
      if (!cache.white) cache.white = images->add(eng::Image::solid(1, 1, {255, 255, 255, 255}));
      grain = *cache.white;
    }
    // Two requests with the same dot, grain and style get one material. Colours 1 and 9 look alike
    // but have different keys, so they do not share.
    const auto key = std::tuple{asset_key(req.dot.id()), asset_key(grain.id()),
                                reticle_style_key(req.shape, req.colour, req.size)};
    auto it = cache.materials.find(key);
    if (it == cache.materials.end()) {
      ReflexParams p;
      p.scale = {req.dot_scale.x, req.dot_scale.y, 0, 0};
      p.style = {static_cast<float>(req.shape), reticle_size_factor(req.size), 0, 0};
      p.tint = glm::vec4(reticle_colour(req.colour), 0);
      it = cache.materials.emplace(key, store->add(make_reflex_material(p, req.dot, grain))).first;
    }
    // Removing the request makes this a one-time conversion, and removing the standard material
    // leaves the lens with just the custom one.
    cmds.entity(e).remove<ReflexDot>().remove<eng::MeshMaterial3d>().insert(eng::CustomMaterial3d{it->second});
  }
}

// A view direction along the lens normal lands at uv 0.5, the centre. With scale 12 and size 1, a
// sideways component of 0.05 gives 0.5 + 0.6 / 1.35 = 0.94, still inside; 0.06 gives 1.03 and
// draws nothing for shape 0. Other shapes skip that cut, and numbers without a branch of their own
// draw a plain disc. For shape 0, a colour channel with no tint still reaches 0.96 at full
// coverage, so the core turns nearly white while the rim keeps its tint.
std::string_view reflex_shader_source() {
  return R"glsl(#version 460
// A red dot sight's dot (DRELK's `mc_reflexsight`, from its shaders): the
// dot texture is laid over the view directions around the lens's normal, so
// that the dot sits on the sight line wherever the eye is, times a grain
// texture on the lens, or a custom reticle shape (the reticles module) drawn
// in its colour.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 0, std140) uniform Reflex {
  vec4 scale;
  vec4 style;
  vec4 tint;
} reflex;
layout(set = 1, binding = 1) uniform sampler2D dot_texture;
layout(set = 1, binding = 2) uniform sampler2D grain_texture;
layout(location = 0) out vec4 out_color;

const float DOT_BRIGHTNESS = 14.0;
const float DOT_SIZE = 1.35;
const float SHAPE_BRIGHTNESS = 4.0;

float bar(vec2 p, vec2 a, vec2 c, float w, float px) {
  vec2 pa = p - a, ca = c - a;
  float h = clamp(dot(pa, ca) / max(dot(ca, ca), 1e-8), 0.0, 1.0);
  float d = length(pa - ca * h);
  return clamp(1.0 - max(d - w, 0.0) / px, 0.0, 1.0);
}
float disc(vec2 p, float r, float px) { return clamp(1.0 - max(length(p) - r, 0.0) / px, 0.0, 1.0); }
float ring(vec2 p, float r, float w, float px) { return clamp(1.0 - max(abs(length(p) - r) - w, 0.0) / px, 0.0, 1.0); }

float shape_coverage(int shape, vec2 q, float px) {
  if (shape == 2)
    return max(max(max(bar(q, vec2(-0.45, 0), vec2(-0.1, 0), 0.035, px), bar(q, vec2(0.1, 0), vec2(0.45, 0), 0.035, px)),
                   max(bar(q, vec2(0, -0.45), vec2(0, -0.1), 0.035, px), bar(q, vec2(0, 0.1), vec2(0, 0.45), 0.035, px))),
               disc(q, 0.035, px));
  if (shape == 3) return max(ring(q, 0.55, 0.03, px), disc(q, 0.07, px));
  if (shape == 4) return max(bar(q, vec2(-0.3, -0.25), vec2(0, 0), 0.035, px), bar(q, vec2(0.3, -0.25), vec2(0, 0), 0.035, px));
  if (shape == 5)
    return max(max(ring(q, 0.6, 0.03, px), disc(q, 0.06, px)),
               max(max(bar(q, vec2(-0.85, 0), vec2(-0.6, 0), 0.03, px), bar(q, vec2(0.6, 0), vec2(0.85, 0), 0.03, px)),
                   bar(q, vec2(0, -0.85), vec2(0, -0.6), 0.03, px)));
  if (shape == 6) return max(bar(q, vec2(-0.4, 0), vec2(0.4, 0), 0.035, px), bar(q, vec2(0, 0), vec2(0, -0.45), 0.035, px));
  return disc(q, 0.09, px);
}

void main() {
  vec3 v = normalize(v_world_position - view.camera_position.xyz);
  vec3 n = normalize(v_world_normal);
  if (dot(n, v) < 0.0) n = -n;
  vec3 up = abs(n.y) > 0.99 ? vec3(1, 0, 0) : vec3(0, 1, 0);
  vec3 t = normalize(cross(up, n));
  vec3 b = cross(n, t);
  float size = max(reflex.style.y, 0.1);
  vec2 uv = vec2(0.5) + vec2(dot(v, b), dot(v, t)) * reflex.scale.xy / (DOT_SIZE * size);
  bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
  vec2 p = (uv - 0.5) * 2.0;
  int shape = int(reflex.style.x + 0.5);
  float px = max(length(fwidth(p)), 0.0001);
  float drawn = shape == 0 ? texture(dot_texture, uv).r : shape_coverage(shape, vec2(-p.y, p.x), px);
  float g = (inside || shape != 0) ? drawn : 0.0;
  g *= texture(grain_texture, v_uv0).r;
  vec4 colour;
  float brightness;
  if (shape == 0) {
    float core = 1.2 * (g - 0.2);
    colour = clamp(vec4(reflex.tint.rgb * 2.0 * g + (1.0 - reflex.tint.rgb) * core, 1.2 * g), 0.0, 1.0);
    brightness = DOT_BRIGHTNESS;
  } else {
    colour = vec4(reflex.tint.rgb * g, g);
    brightness = SHAPE_BRIGHTNESS;
  }
  out_color = vec4(colour.rgb * brightness, colour.a);
}
)glsl";
}

}  // namespace gunmodel
