// The water's pure rules: the material's block, the copy's grid and
// transform, the shared look from the tunables and the under-water tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "nimbra/clouds/clouds.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::modern_water {

namespace {

// Packs a ModernWater into a material's bytes and texture slots and reads it back, with one member
// table driving both directions so they stay in step. Values flow from the tunables through
// shared_look into a SharedLook, which material_colour turns into one material's scatter and
// absorb. body_colour feeds both that path and the underwater fog. The geometry functions work
// from a box or mesh plus a matrix and keep no state between calls.
constexpr float kDegrees = 0.017453292f;

// Clamp that tolerates NaN by passing it through std::clamp's comparisons
// (a NaN stays NaN); the bounds are constants, never inverted.
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The block's vectors in the shader's order.
constexpr glm::vec4 ModernWater::* kBlock[] = {
    &ModernWater::waves,     &ModernWater::wind,      &ModernWater::light,   &ModernWater::body,
    &ModernWater::scatter,   &ModernWater::absorb,    &ModernWater::sun_dir, &ModernWater::sun_color,
    &ModernWater::foam,      &ModernWater::ssr,       &ModernWater::flow,    &ModernWater::flow_look,
    &ModernWater::paint_info, &ModernWater::tint,     &ModernWater::sky_rot, &ModernWater::extra,
    &ModernWater::kind,      &ModernWater::clock};
// Taken from the table, so a new member changes the block's size by itself: 18 vectors of 16 bytes
// make 288.
constexpr std::size_t kBlockVectors = std::size(kBlock);

}  // namespace

// Goes by the fragment shader path alone, so a material can pass here and still hold no valid
// block.
bool is_water_material(const WaterMaterial& m) { return m.fragment_shader == kModernWaterShaderPath; }

// Block and textures are checked separately, and whichever has an unexpected size leaves its
// members at their defaults.
ModernWater modern_water_of(const WaterMaterial& m) {
  ModernWater w;
  if (m.uniform_data.size() == kBlockVectors * sizeof(glm::vec4))
    for (std::size_t i = 0; i < kBlockVectors; ++i)
      std::memcpy(&(w.*kBlock[i]), m.uniform_data.data() + i * sizeof(glm::vec4), sizeof(glm::vec4));
  if (m.textures.size() == kSlotCount) {
    w.sky = m.textures[kSkySlot].image;
    w.history = m.textures[kHistorySlot].image;
    w.flow_map = m.textures[kFlowMapSlot].image;
    w.paint = m.textures[kPaintSlot].image;
    w.depth = m.textures[kDepthSlot].image;
  }
  return w;
}

// Sets exactly the sizes that modern_water_of tests for, so a written material reads back whole.
// The shader paths are left alone.
void set_modern_water(WaterMaterial& m, const ModernWater& w) {
  m.uniform_data.resize(kBlockVectors * sizeof(glm::vec4));
  for (std::size_t i = 0; i < kBlockVectors; ++i)
    std::memcpy(m.uniform_data.data() + i * sizeof(glm::vec4), &(w.*kBlock[i]), sizeof(glm::vec4));
  using Kind = eng::render::TextureSlotKind;
  m.textures.resize(kSlotCount);
  m.textures[kSkySlot] = {Kind::Cube, w.sky};
  m.textures[kHistorySlot] = {Kind::Texture2d, w.history};
  m.textures[kFlowMapSlot] = {Kind::Texture2d, w.flow_map};
  m.textures[kPaintSlot] = {Kind::Texture2d, w.paint};
  m.textures[kDepthSlot] = {Kind::Texture2d, w.depth};
}

WaterMaterial make_template_material() {
  WaterMaterial m;
  m.standard.alpha_mode = eng::AlphaMode::premultiplied();
  m.standard.perceptual_roughness = 1.0f;
  m.standard.reflectance = 0.0f;
  // The sheet is also seen from below, where culling back faces would make it vanish.
  m.standard.double_sided = true;
  m.standard.cull_mode = eng::CullMode::None;
  m.vertex_shader = std::string(kModernWaterVertexPath);
  m.fragment_shader = std::string(kModernWaterShaderPath);
  // Gives the template a full-sized block and all its slots from the start, holding the defaults.
  set_modern_water(m, ModernWater{});
  return m;
}

// The first source present wins: own cube, host sky, then the camera's sky box. With none of them
// the default WaterSky comes back.
WaterSky water_sky(const clouds::OwnSkyCube* own, const clouds::HostSky* host, const eng::Skybox* camera_sky) {
  const auto turn = [&] {
    if (!camera_sky) return glm::vec4(0, 0, 0, 1);
    const glm::quat q = camera_sky->rotation;
    // Stored as x, y, z, w, so no rotation is (0, 0, 0, 1), while glm::quat's constructor takes w
    // first.
    return glm::vec4(q.x, q.y, q.z, q.w);
  };
  // The own cube ignores the camera's rotation. Until it is complete, its cloud_sky image stands
  // in.
  if (own) return {own->complete != 0 ? own->cube : own->cloud_sky, {0, 0, 0, 1}};
  if (host && host->sky) return {*host->sky, turn()};
  if (camera_sky) return {camera_sky->image, turn()};
  return {};
}

// The first component tags the kind of flow and the last is a speed factor, 1 where u, v or x, z
// already carry the speed. UvAxis 0, 1 at speed 2 gives (4, 0, 1, 2).
glm::vec4 flow_vector(const WaterFlow& flow) {
  struct Visit {
    glm::vec4 operator()(const UvVelocity& f) const { return {1, f.u, f.v, 1}; }
    glm::vec4 operator()(const UvAxis& f) const { return {4, f.u, f.v, f.speed}; }
    glm::vec4 operator()(const WorldVelocity& f) const { return {2, f.x, f.z, 1}; }
    glm::vec4 operator()(const FlowMap& f) const { return {3, 0, 0, f.speed}; }
  };
  return std::visit(Visit{}, flow.flow);
}

// Lays the grid on the box's top face with four cells per unit, from 1 to 256 a side. A side of 40
// gets 160 cells and 161 vertices; a side of 100 would need 400 and stops at 256.
eng::Mesh grid_mesh(const eng::Aabb& box) {
  const glm::vec3 c = box.center, h = box.half_extents;
  // The minimum keeps a box of no width from collapsing the grid onto a line.
  const float sx = std::max(2 * h.x, 0.01f), sz = std::max(2 * h.z, 0.01f);
  auto cells = [](float size) {
    const float n = std::ceil(4 * size);
    // NaN must be caught before the cast, as converting it to an integer is undefined.
    return static_cast<std::uint32_t>(std::isnan(n) ? 1.0f : clampf(n, 1.0f, 256.0f));
  };
  const std::uint32_t nx = cells(sx), nz = cells(sz);
  eng::Mesh m;
  m.positions.reserve((nx + 1) * (nz + 1));
  for (std::uint32_t i = 0; i <= nz; ++i)
    for (std::uint32_t j = 0; j <= nx; ++j) {
      m.positions.push_back({c.x - h.x + sx * float(j) / float(nx), c.y + h.y, c.z - h.z + sz * float(i) / float(nz)});
      m.uv0.push_back({float(j) / float(nx), float(i) / float(nz)});
    }
  m.normals.assign(m.positions.size(), glm::vec3(0, 1, 0));
  std::vector<std::uint32_t> idx;
  idx.reserve(nx * nz * 6);
  for (std::uint32_t r = 0; r < nz; ++r)
    for (std::uint32_t col = 0; col < nx; ++col) {
      const std::uint32_t a = r * (nx + 1) + col;
      // Both triangles wind so that they face +y. With nx = 2 the first cell gives 0, 3, 1 and 1,
      // 3, 4.
      idx.insert(idx.end(), {a, a + nx + 1, a + 1, a + 1, a + nx + 1, a + nx + 2});
    }
  m.indices = std::move(idx);
  return m;
}

eng::Transform split_transform(const glm::mat4& m) {
  const glm::mat3 part(m);
  glm::vec3 scale{glm::length(part[0]), glm::length(part[1]), glm::length(part[2])};
  const float det = glm::determinant(part);
  // A quaternion can't hold a mirroring, so a negative determinant goes into the x scale: diag(-2,
  // 1, 1) yields scale (-2, 1, 1) and no rotation. NaN is passed on explicitly because det < 0
  // would be false for it.
  if (std::isnan(det)) scale.x = std::nanf("");
  else if (det < 0) scale.x = -scale.x;
  const glm::mat3 rot(part[0] / scale.x, part[1] / scale.y, part[2] / scale.z);
  eng::Transform t;
  t.translation = glm::vec3(m[3]);
  t.rotation = glm::quat_cast(rot);
  t.scale = scale;
  return t;
}

// Blends from the neutral colour at 0 to one end colour at -1 and another at 1, with weights that
// sum to 1. Tint 0.5 gives scatter (0.0165, 0.0375, 0.031).
BodyColour body_colour(float tint) {
  const float t = clampf(tint, -1, 1), u = 1 - std::abs(t);
  BodyColour c;
  c.scatter = u * glm::vec3(0.008f, 0.045f, 0.05f);
  c.absorb = u * glm::vec3(0.4f, 0.11f, 0.09f);
  if (t < 0) {
    c.scatter += -t * glm::vec3(0.004f, 0.025f, 0.04f);
    c.absorb += -t * glm::vec3(0.45f, 0.07f, 0.04f);
  } else {
    c.scatter += t * glm::vec3(0.025f, 0.03f, 0.012f);
    c.absorb += t * glm::vec3(0.55f, 0.45f, 0.65f);
  }
  return c;
}

SharedLook shared_look() {
  SharedLook l;
  const float wind_dir = nimbra_tune_get("weather.wind_dir", 30.0f);
  // The wind direction is the fallback, so waves follow the wind until water.wave_dir is set.
  const float theta = nimbra_tune_get("water.wave_dir", wind_dir) * kDegrees;
  l.wind_dir = {std::cos(theta), std::sin(theta)};
  l.colour = body_colour(nimbra_tune_get("water.tint", 0.0f));
  l.absorption = clampf(nimbra_tune_get("water.absorption", 1.0f), 0, 4);
  l.brightness = clampf(nimbra_tune_get("water.brightness", 1.0f), 0, 4);
  const bool flowing = nimbra_tune_get("water.flow", 1.0f) >= 0.5f;
  const float flow_dir = nimbra_tune_get("water.flow_dir", -1.0f);
  // Switching the flow off only zeroes its speed. The last component is radians, or -1 for no
  // direction, which can't clash because real angles are never negative here.
  l.flow_look = {flowing ? clampf(nimbra_tune_get("water.flow_speed", 1.0f), 0, 5) : 0.0f,
                 clampf(nimbra_tune_get("water.rapids", 2.5f), 0.1f, 20), clampf(nimbra_tune_get("water.trail", 4.0f), 0, 20),
                 (flow_dir < 0 || std::isnan(flow_dir)) ? -1.0f : flow_dir * kDegrees};
  l.waves = {clampf(nimbra_tune_get("water.wave_height", 0.3f), 0, 3), clampf(nimbra_tune_get("water.wave_speed", 1.0f), 0, 4),
             clampf(nimbra_tune_get("water.choppiness", 0.4f), 0, 1), clampf(nimbra_tune_get("water.detail", 1.0f), 0.1f, 4)};
  l.ripples = clampf(nimbra_tune_get("water.ripples", 1.0f), 0, 3);
  l.light = {clampf(nimbra_tune_get("water.reflection", 1.0f), 0, 3), clampf(nimbra_tune_get("water.glitter", 1.0f), 0, 4),
             clampf(nimbra_tune_get("water.fresnel", 1.0f), 0.1f, 3), 1000.0f};
  l.body = {clampf(nimbra_tune_get("water.foam", 1.0f), 0, 3), clampf(nimbra_tune_get("water.foam_width", 0.4f), 0.01f, 4),
            clampf(nimbra_tune_get("water.sediment", 0.6f), 0, 1), 0};
  l.foam = {clampf(nimbra_tune_get("water.crest_foam", 0.6f), 0, 3), clampf(nimbra_tune_get("water.foam_threshold", 0.5f), 0, 1.5f),
            0, 0};
  return l;
}

void material_colour(const SharedLook& look, const glm::vec4& tint, glm::vec4& scatter, glm::vec4& absorb) {
  // A tint with w above 0.5 replaces the shared body colour and absorbs equally in all channels,
  // so absorption 2 gives 3 in each.
  if (tint.w > 0.5f) {
    const float b = clampf(nimbra_tune_get("water.brightness", 1.0f), 0, 4);
    const float v = 1.5f * clampf(nimbra_tune_get("water.absorption", 1.0f), 0, 8);
    scatter = glm::vec4(glm::vec3(tint) * b, 1.0f);
    absorb = glm::vec4(v, v, v, 0.0f);
  } else {
    scatter = glm::vec4(look.brightness * look.colour.scatter, 1.0f);
    absorb = glm::vec4(look.absorption * look.colour.absorb, 0.0f);
  }
}

glm::vec3 underwater_fog_colour(float tint, float brightness, float depth, float darkness) {
  const glm::vec3 body = body_colour(tint).scatter;
  const float b = clampf(brightness, 0, 4);
  // Light fades with depth: at brightness 1 and darkness 0 the factor is 6 at the surface and
  // about 2.7 at depth 10. Full darkness leaves a tenth.
  const float k = 6 * b * std::exp(-0.08f * depth) * (1 - 0.9f * darkness);
  return k * body;
}

// Tests in the copy's local space, so a turned copy still needs only an axis-aligned check. The
// result is the world height of the surface above p.
std::optional<float> under_box(const glm::mat4& copy, const eng::Aabb& box, glm::vec3 p) {
  const glm::vec3 l = glm::vec3(glm::inverse(copy) * glm::vec4(p, 1.0f));
  const glm::vec3 c = box.center, h = box.half_extents;
  const float top = c.y + h.y;
  // Written as a negated condition so that NaN counts as outside. A point exactly at the top is
  // not under.
  if (!(std::abs(l.x - c.x) <= h.x && std::abs(l.z - c.z) <= h.z && top - 200 < l.y && l.y < top)) return std::nullopt;
  return glm::vec3(copy * glm::vec4(l.x, top, l.z, 1.0f)).y - p.y;
}

std::optional<float> ray_up_hit(const eng::Mesh& mesh, const glm::mat4& at, glm::vec3 p) {
  const std::size_t n = mesh.positions.size();
  std::vector<std::uint32_t> order;
  // A mesh without indices is read as consecutive vertices, three to a triangle.
  if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&mesh.indices)) order.assign(i16->begin(), i16->end());
  else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&mesh.indices)) order = *i32;
  else
    for (std::uint32_t i = 0; i < n; ++i) order.push_back(i);
  std::optional<float> best;
  const glm::vec3 dir(0, 1, 0);
  // Leftover indices are dropped: five of them make one triangle.
  for (std::size_t t = 0; t + 2 < order.size(); t += 3) {
    if (order[t] >= n || order[t + 1] >= n || order[t + 2] >= n) continue;
    const glm::vec3 a = glm::vec3(at * glm::vec4(mesh.positions[order[t]], 1));
    const glm::vec3 b = glm::vec3(at * glm::vec4(mesh.positions[order[t + 1]], 1));
    const glm::vec3 c = glm::vec3(at * glm::vec4(mesh.positions[order[t + 2]], 1));
    const glm::vec3 e1 = b - a, e2 = c - a, q = glm::cross(dir, e2);
    const float det = glm::dot(e1, q);
    // A triangle edge-on to the vertical ray has a determinant near zero and would spoil the
    // divisions below. The absolute value lets both facings count.
    if (std::abs(det) < 1e-12f) continue;
    const glm::vec3 s = p - a;
    const float u = glm::dot(s, q) / det;
    if (u < 0 || u > 1) continue;
    const glm::vec3 r = glm::cross(s, e1);
    const float v = glm::dot(dir, r) / det;
    if (v < 0 || u + v > 1) continue;
    const float d = glm::dot(e2, r) / det;
    // Surfaces below p give a negative d and are ignored, while one exactly at p counts as 0. The
    // nearest hit wins.
    if (d >= 0 && (!best || d < *best)) best = d;
  }
  return best;
}

}  // namespace nimbra::modern_water
