/*
 * Decides from material names which gun surfaces take a camo or a mastery finish or are a lens,
 * measures a lens surface, and packs camo settings into a material with its shader. The name tests
 * answer false for an asset that is not a material. make_camo_material copies five vectors as raw
 * bytes into uniform_data, and camo_detail_of and set_camo_shine_strength read them back through
 * the same CamoBlock. The only state kept is the gun look choice, read once from the environment.
 */
#include "game/gunmodel/surfaces.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "game/models/units.hpp"

namespace gunmodel {

namespace {

// The order matters: material_takes_mastery_finish reads only the first 13 entries, so glass must
// stay last, and a new word goes before it with that 13 raised. The words are lower case because
// the camo test lowers the name first.
constexpr std::array<std::string_view, 14> kExcluded = {
    "misc_nocamo", "scope",   "lens",       "reticle", "reflex", "acog",    "ironsight",
    "sights",      "bullet",  "suppressor", "foregrip", "peq",   "trinium", "glass"};
// These names take the finish without a detail map. They are compared whole and still have to pass
// the excluded words.
constexpr std::array<std::string_view, 6> kNamedMastery = {
    "mc/mtl_weapon_usp",      "mc/mtl_weapon_rpg7",           "mc/mtl_weapon_beretta",
    "mc/mtl_weapon_colt1911", "mc/mtl_weapon_desert_eagle_gold", "mc/mtl_weapon_desert_eagle_silver"};
constexpr std::array<std::string_view, 8> kLensNames = {
    "redfield_lens_interior", "nsp3a_lens",      "pka_lens",          "springfield_lens",
    "rus_scope_glass",        "jap_lens_scope", "telescopic_lens", "telescopic_glass"};

// Needed before the starts_with and whole-name tests, which a leading comma would defeat. The
// result is a view into the same text, which must outlive it.
std::string_view drop_commas(std::string_view s) {
  while (s.starts_with(',')) s.remove_prefix(1);
  return s;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

}  // namespace

const drelk::MaterialAsset* zone_material(const drelk::Zone& zone, std::size_t asset) {
  if (asset >= zone.assets.size()) return nullptr;
  return drelk::asset_if<drelk::MaterialAsset>(&zone.assets[asset].value);
}

// The name ",MC/mtl_Weapon_m16" is read as "mc/mtl_weapon_m16" and takes camo;
// "mc/mtl_weapon_m16_scope" contains weapon too but is ruled out by scope.
bool material_takes_camo(const drelk::Zone& zone, std::size_t asset) {
  const drelk::MaterialAsset* m = zone_material(zone, asset);
  if (!m) return false;
  std::string name = base::to_ascii_lower(drop_commas(m->name));
  if (!contains(name, "weapon")) return false;
  for (std::string_view w : kExcluded)
    if (contains(name, w)) return false;
  return true;
}

// Unlike the camo test this keeps the name's case, so the mc/mtl_weapon_ start must match exactly.
// After that the material needs either a texture with the detail map hash or an entry in
// kNamedMastery.
bool material_takes_mastery_finish(const drelk::Zone& zone, std::size_t asset) {
  const drelk::MaterialAsset* m = zone_material(zone, asset);
  if (!m) return false;
  std::string_view name = drop_commas(m->name);
  if (!name.starts_with("mc/mtl_weapon_")) return false;
  // Stops before glass, so a name with glass in it can take a mastery finish though it takes no
  // camo.
  for (std::size_t i = 0; i < 13; ++i)
    if (contains(name, kExcluded[i])) return false;
  for (const drelk::MaterialTexture& t : m->textures)
    if (t.name_hash == kDetailMapHash) return true;
  return std::find(kNamedMastery.begin(), kNamedMastery.end(), name) != kNamedMastery.end();
}

// The crosshair flag picks one of two separate tests: one wants the _crosshair ending plus pka or
// colt3x20, the other a lens ending or a word of kLensNames. One name can pass both, as
// pka_lens_crosshair does. The model name only labels the log line.
bool lens_material_match(const drelk::Zone& zone, std::size_t asset, std::string_view model, bool crosshair) {
  const drelk::MaterialAsset* m = zone_material(zone, asset);
  if (!m) return false;
  std::string name = base::to_ascii_lower(drop_commas(m->name));
  if (base::env_present("TARNWICK_LENSDEBUG") &&
      (contains(name, "lens") || contains(name, "scope") || contains(name, "acog") || contains(name, "glass")))
    spdlog::info("lensdebug {}: {}", model, name);
  std::string_view n = name;
  if (crosshair) return n.size() >= 10 && n.ends_with("_crosshair") && (contains(n, "pka") || contains(n, "colt3x20"));
  if (n.ends_with("scope_lens") || n.ends_with("acog_lens")) return true;
  for (std::string_view l : kLensNames)
    if (contains(n, l)) return true;
  return false;
}

// A missing surface, or one without vertices, returns the LensGeom defaults with bone 0. The early
// return also keeps the infinite starting bounds out of the centre, where adding them would give
// NaN.
LensGeom lens_geometry(const drelk::XModelAsset& model, std::size_t surface) {
  LensGeom g;
  g.bone = 0;
  if (surface >= model.surfaces.size()) return g;
  const drelk::ModelSurface& s = model.surfaces[surface];
  if (s.vertices.empty()) return g;
  glm::vec3 lo(INFINITY), hi(-INFINITY);
  for (const drelk::PackedVertex& v : s.vertices) {
    // Turns the model's axes and inches into the engine's axes and metres: (10, 20, 30) becomes
    // (0.254, 0.762, -0.508). Doing this before the bounds are taken keeps lo below hi on the
    // negated axis.
    glm::vec3 p = glm::vec3(v.position[0], v.position[2], -v.position[1]) * 0.0254f;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  g.centre = (lo + hi) * 0.5f;
  float hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
  // The radius is the larger half extent across y and z; x is left out. The NaN tests come first
  // because std::max returns its first argument when that is NaN.
  g.radius = std::isnan(hy) ? hz : std::isnan(hz) ? hy : std::max(hy, hz);
  // The offset counts 64 per bone, so 192 gives bone 3. Only the first rigid list is read; a
  // surface without any stays on bone 0.
  if (!s.rigid_lists.empty()) g.bone = s.rigid_lists[0].bone_offset >> 6;
  return g;
}

// The text harnak, in any letter case, is the one value that turns the improved look off; no
// value, an empty one or other text leaves it on.
bool gun_look_improved_from(std::optional<std::string_view> value) {
  return !(value && base::iequals(*value, "harnak"));
}

bool gun_look_improved() {
  static const bool improved = [] {
    auto v = base::env_text("TARNWICK_GUNLOOK");
    return v ? gun_look_improved_from(*v) : gun_look_improved_from(std::nullopt);
  }();
  return improved;
}

namespace {
// Five vec4s take 80 bytes with no padding, which is what std140 gives the shader's Camo block. A
// new field has to be added at the same place here and in the shader, and in the functions that
// fill and read the block.
struct CamoBlock {
  glm::vec4 scale, env, shine, look, micro;
};
}  // namespace

CamoMaterial make_camo_material(eng::StandardMaterial base, const CamoDetail& d) {
  CamoMaterial m;
  m.standard = std::move(base);
  m.fragment_shader = std::string(kCamoShaderPath);
  CamoBlock block{d.scale, d.env, d.shine, d.look, d.micro};
  m.uniform_data.resize(sizeof block);
  std::memcpy(m.uniform_data.data(), &block, sizeof block);
  using Kind = eng::render::TextureSlotKind;
  auto ref = [](const std::optional<eng::Handle<eng::Image>>& h) { return h ? eng::ImageRef(*h) : eng::ImageRef(); };
  // The order must follow the shader's bindings: the uniform block has 0, then detail_map 1,
  // specular_map 2, reflection_probe 3 and color_map 4. A missing image leaves an empty ImageRef
  // in its place so that the later ones do not move up.
  m.textures = {{Kind::Texture2d, ref(d.detail)},
                {Kind::Texture2d, ref(d.specular)},
                {Kind::Cube, ref(d.probe)},
                {Kind::Texture2d, ref(d.color)}};
  return m;
}

// Only the five vectors come back; the image handles keep their defaults. Data of any size but
// that of CamoBlock is not read, and the result is then a default CamoDetail.
CamoDetail camo_detail_of(const CamoMaterial& material) {
  CamoDetail d;
  CamoBlock block{};
  if (material.uniform_data.size() != sizeof block) return d;
  std::memcpy(&block, material.uniform_data.data(), sizeof block);
  d.scale = block.scale;
  d.env = block.env;
  d.shine = block.shine;
  d.look = block.look;
  d.micro = block.micro;
  return d;
}

// The shader multiplies the specular part it adds last by shine.w, so 0 takes that reflection away
// and leaves the rest of the lighting. The block is read, changed and written back whole, which
// keeps the other values.
void set_camo_shine_strength(CamoMaterial& material, float strength) {
  CamoBlock block{};
  if (material.uniform_data.size() != sizeof block) return;
  std::memcpy(&block, material.uniform_data.data(), sizeof block);
  block.shine.w = strength;
  std::memcpy(material.uniform_data.data(), &block, sizeof block);
}

// In detail_scale, xy is the tiling, z the mode and w the on switch. Modes are told apart at the
// halves: 0 adds the detail map everywhere, 1 masks it by the base alpha, 2 darkens the masked
// part for a gold reflection, 3 to 5 replace the colour with tinted metal, 6 paints the whole
// surface and 7 only where alpha allows. From mode 6 up look.x and look.y are a rotation's cosine
// and sine; below it they are the detail's strength and saturation.
std::string_view camo_shader_source() {
  // Detail is added around grey: a gamma value of 0.7 at look.x 1 raises the colour by 0.2, and
  // 0.5 leaves it alone. The probe is read blurrier as gloss falls: gloss 0.64 gives level 0.88
  // and 0.25 gives 4, as far as shine.z allows, while 0.95 is clamped to 0. The light volume index
  // is stored plus one in the mesh flags, so 0 there becomes -1 and skips the light grid.
  return R"glsl(#version 460
// Gun surfaces: weapon camo, from DRELK's `lp_*_r0c0d0s0` pixel shaders: the
// detail map tiled by `detailScale` and added to the colour map centred on
// grey ("color + detail - 0.5") in gamma space before lighting; Grenmark's
// "colorDetailMap" being the same, masked by the colour map's alpha; the
// specular map's colour times a fresnel term ("envMapParms": min, max,
// power) times the reflection probe, sampled sharper the glossier; the
// outside game's sun glint left out because this renderer has no matching
// shadowing; and the improved look, off with TARNWICK_GUNLOOK=harnak.
// Also the gold, platinum, diamond and custom camo modes, micro-detail,
// the diamond's clear-coated studs and polished metal's light-grid reflection.
#include "embedded://eng/render/standard_material.glsl"
layout(set = 2, binding = 0, std140) uniform Camo {
  vec4 detail_scale;
  vec4 env;
  vec4 shine;
  vec4 look;
  vec4 micro;
} camo;
layout(set = 2, binding = 1) uniform sampler2D detail_map;
layout(set = 2, binding = 2) uniform sampler2D specular_map;
layout(set = 2, binding = 3) uniform samplerCube reflection_probe;
layout(set = 2, binding = 4) uniform sampler2D color_map;
layout(location = 0) out vec4 out_color;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 to_gamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
float micro_hash(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float micro_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = micro_hash(i), b = micro_hash(i + vec2(1, 0)), c = micro_hash(i + vec2(0, 1)), d = micro_hash(i + vec2(1, 1));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// The light a clear coat over the surface reflects, before the exposure:
// a thin dielectric layer (f0 0.04) on the normal n, from every light and
// the draw's reflection probe.
vec3 clearcoat_light(Surface base, vec3 n, float roughness) {
  Surface coat = base;
  coat.albedo = vec3(0.0);
  coat.metallic = 0.0;
  coat.roughness = roughness;
  coat.f0 = vec3(0.04);
  coat.n = n;
  return light_surface_shadowed(coat, v_world_position, n, (v_mesh_flags & 1u) != 0u) +
         probe_specular(coat, v_world_position, int((v_mesh_flags >> 8) & 255u) - 1);
}

void main() {
  vec4 base = standard_base_color(v_uv0);
  float mode = camo.detail_scale.z;
  vec2 uv = v_uv0;
  float gold = 0.0;
  // Diamond studs: the crystal facets appended to a diamond model carry 1
  // in their second UV set's u, the gun's own vertices 0.
  bool diamond = abs(mode - 5.0) <= 0.5;
  bool stud = diamond && mesh_has_uv1() && v_uv1.x > 0.5;
  if (camo.detail_scale.w > 0.5) {
    vec3 around = to_gamma(textureLod(color_map, uv, 5.0).rgb);
    if (mode > 5.5) {
      vec2 t = uv * camo.detail_scale.xy;
      t = vec2(t.x * camo.look.x - t.y * camo.look.y, t.x * camo.look.y + t.y * camo.look.x);
      vec3 paint = texture(detail_map, t).rgb;
      vec3 g = to_gamma(base.rgb);
      float relief = clamp(luma(g) / max(luma(around), 0.05), 0.35, 1.4);
      float mask = mode <= 6.5 ? 1.0 : base.a;
      vec3 painted = paint * mix(1.0, relief, 0.75);
      base.rgb = mix(base.rgb, painted, mask);
    } else {
      vec3 detail = texture(detail_map, uv * camo.detail_scale.xy).rgb;
      vec3 g = to_gamma(base.rgb);
      vec3 c = to_gamma(detail);
      c = mix(vec3(luma(c)), c, camo.look.y);
      float mask = mode <= 0.5 ? 1.0 : base.a;
      vec3 colour = clamp(g + (c - 0.5) * camo.look.x * mask, 0.0, 1.0);
      if (camo.look.z > 0.0) {
        vec3 wear = clamp(g / max(around, vec3(0.03)), 0.3, 1.7);
        colour = mix(colour, clamp(c * wear, 0.0, 1.0), camo.look.z * mask);
      }
      colour = to_linear(colour);
      if (mode > 2.5) {
        float relief = clamp(luma(g) / max(luma(around), 0.05), 0.3, 1.35);
        colour = detail * mix(1.0, relief, 0.7) * (mode > 3.5 ? vec3(0.78, 0.40, 0.065) : vec3(0.62, 0.60, 0.57));
      } else if (mode > 1.5) {
        gold = mask;
        colour = mix(base.rgb, to_linear(vec3(0.30, 0.20, 0.13)), mask);
      }
      base.rgb = colour;
    }
  }
  standard_alpha_test(base, standard_alpha_mode(), material.params1.x);
  StandardInput s = standard_input(base, uv);
  // The diamond finish has no clear coat but on its studs; each facet
  // reflects from its own face (the normal map left out).
  float coat = 0.0;
  if (stud && !s.unlit) {
    vec3 facet = normalize(v_world_normal);
    if (standard_has(STANDARD_DOUBLE_SIDED) && !gl_FrontFacing) facet = -facet;
    s.base = vec4(0.30, 0.34, 0.39, 1.0);
    base = s.base;
    s.surface.albedo = s.base.rgb;
    s.surface.metallic = 0.05;
    s.surface.roughness = 0.09;
    s.surface.f0 = mix(vec3(0.16 * 0.17 * 0.17), s.base.rgb, 0.05);
    s.surface.n = facet;
    coat = 1.0;
  }
  vec3 c = standard_lighting(s);
  if (coat > 0.0) {
    float fc = f_schlick(vec3(0.04), max(dot(s.surface.n, s.surface.v), 1e-4)).x * coat;
    c = c * (1.0 - fc) + clearcoat_light(s.surface, s.surface.n, 0.05) * coat * view.misc.x;
  }
  // Polished metal (gold, platinum, diamond) reflects the map's light grid
  // in place of the flat ambient: it has no diffuse colour, so the flat
  // term was nearly all its light and glowed alike in shade and open.
  int volume = int((v_mesh_flags >> 16) & 255u) - 1;
  if (mode > 2.5 && mode < 5.5 && !s.unlit && volume >= 0 && uint(volume) < lights.counts.w) {
    float nv = max(dot(s.surface.n, s.surface.v), 0.0001);
    vec3 flat_ambient = s.indirect * s.surface.albedo * (1.0 - s.surface.metallic) * s.occlusion;
    vec3 r = reflect(-s.surface.v, s.surface.n);
    vec3 grid = volume_irradiance(v_world_position, r, volume);
    vec2 ab = env_brdf_approx(s.surface.roughness, nv);
    vec3 reflected = (s.surface.f0 * ab.x + ab.y) * grid * s.occlusion;
    c = max(c + (reflected - flat_ambient) * view.misc.x, vec3(0.0));
  }
  if (camo.shine.x > 0.5 && !s.unlit) {
    vec4 sp = texture(specular_map, uv);
    vec3 sc = sp.rgb;
    float gloss = sp.a;
    if (mode > 5.5) {
      float silver = max(sc.r, max(sc.g, sc.b));
      sc = vec3(silver * mix(0.3, 1.0, camo.look.z));
      gloss = mix(0.15, 0.8, camo.look.z);
    } else if (mode > 2.5) {
      float silver = max(sc.r, max(sc.g, sc.b));
      sc = vec3(silver);
      gloss = clamp(sp.a * 0.8 + 0.14, 0.42, 0.78);
      if (mode > 3.5) {
        sc *= vec3(0.95, 0.70, 0.28);
        gloss = 0.64;
      }
      if (stud) {
        sc = vec3(0.72);
        gloss = 0.95;
      }
    } else {
      sc *= mode > 1.5 ? gold : 1.0;
      gloss = mix(sp.a, 0.48, gold);
    }
    if (camo.micro.w > 0.5 && !stud) {
      float g = micro_noise(uv * camo.micro.z) * 0.65 + micro_noise(uv * camo.micro.z * 3.1 + 7.0) * 0.35;
      float grime = mix(1.0, 0.55 + 0.9 * g, camo.micro.x);
      float bend = 1.0 - dot(normalize(s.surface.n), normalize(v_world_normal));
      float edge = smoothstep(0.03, 0.18, bend) * camo.micro.y;
      sc *= grime * (1.0 + 0.9 * edge);
      gloss = clamp(gloss * mix(1.0, 0.75 + 0.5 * g, camo.micro.x) + 0.2 * edge, 0.0, 1.0);
    }
    vec3 n = normalize(s.surface.n);
    vec3 v = normalize(v_world_position - view.camera_position.xyz);
    vec3 r = reflect(v, n);
    vec3 studio = vec3(mix(0.08, 0.45, clamp(r.y * 0.5 + 0.5, 0.0, 1.0)));
    vec3 light = studio;
    if (camo.shine.y > 0.5) {
      vec4 p = textureLod(reflection_probe, vec3(r.x, -r.z, r.y), clamp(6.0 - 8.0 * gloss, 0.0, camo.shine.z));
      light = p.rgb * p.a;
      if ((mode > 2.5 && mode < 5.5) || camo.env.x > 2.9) light = max(light, studio * 0.35);
    }
    float fresnel = mix(camo.env.x, camo.env.y, pow(max(1.0 - abs(dot(v, n)), 0.0), camo.env.z));
    vec3 raw = sc * fresnel * light;
    vec3 spec = clamp(raw, 0.0, 1.0);
    if (camo.look.w > 1.0) {
      vec3 g = to_gamma(base.rgb);
      vec3 tint = g / max(max(g.r, max(g.g, g.b)), 0.001);
      raw *= mix(vec3(1.0), tint, 0.6 * clamp((camo.env.x - 1.0) / 3.0, 0.0, 1.0));
      spec = raw / max(1.0, max(raw.r, max(raw.g, raw.b)));
    }
    c += to_linear(spec) * camo.look.w * camo.shine.w * view.misc.x;
  }
  out_color = standard_output(s, vec4(c, base.a));
}
)glsl";
}

}  // namespace gunmodel
