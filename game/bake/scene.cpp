/*
 * Flattens a map and its editor layout into one triangle list with materials, and answers ray
 * queries on it. Building gathers the world's surfaces and then the model instances into a
 * Builder; finish makes the hierarchy and reorders the triangles to match it. Closest hit and
 * visibility both go through scene_tri_test, which applies the ray's range and the alpha test, so
 * they agree on what blocks a ray. The queries only read the scene; the one static state is the
 * sRGB table, filled on first use.
 */
#include "game/bake/scene.hpp"

#include <cmath>
#include <limits>
#include <mutex>

#include "base/panic.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"

namespace bake {
namespace {

constexpr const char* kTarget = "tarnwick::bake::scene";

// Keeps the reciprocal finite for a direction along an axis, where infinity times a zero distance
// would give NaN. The limit is about 1 / 1.1920929e-7, and the sign of d survives even for -0.
float inv_component(float d) {
  if (std::fabs(d) > 1.1920929e-7f) return 1.0f / d;
  return std::copysign(8388608.0f, d);
}

// Vertex colours use this plain power, textures the piecewise curve of srgb_to_linear. The two
// differ most in the darks: byte 10 gives about 0.0008 here and 0.0030 there.
float channel_linear(std::uint8_t b) { return std::pow(float(b) / 255.0f, 2.2f); }

// Collects triangles in input order. Entry i of both lists is the same triangle, so they may only
// grow together, through add.
struct Builder {
  std::vector<std::array<Vec3, 3>> corners;
  std::vector<SceneTri> tris;

  // Adds the triangle unless degenerate; the normal turns to the vertex normals.
  bool add(const std::array<Vec3, 3>& p, const std::array<Vec3, 3>& vn, SceneTri t) {
    Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    const float len2 = glm::dot(n, n);
    // Written as a negation so that a NaN from bad vertices is rejected too, not just a tiny area.
    if (!(len2 >= 1e-12f)) return false;
    n /= std::sqrt(len2);
    // When the vertex normals sum to zero the dot product is 0 and the winding decides the side.
    if (glm::dot(n, vn[0] + vn[1] + vn[2]) < 0.0f) n = -n;
    t.normal = n;
    corners.push_back(p);
    tris.push_back(t);
    return true;
  }
};

// One model in the world. zone and asset name the resolved model, and its material indices count
// within that same zone.
struct ModelInstance {
  std::array<Vec3, 3> axes;
  Vec3 origin;
  std::size_t zone, asset;
  float scale;
  bool placed;
};

Vec3 v3(const drelk::Vec3f& v) { return {v[0], v[1], v[2]}; }

BakeScene finish(Builder&& b, std::vector<BakeMaterial> materials) {
  BakeScene s;
  s.hierarchy = bvh_build(b.corners);
  s.corners.resize(b.corners.size());
  s.triangles.resize(b.tris.size());
  // order[i] is the input index of the triangle in slot i: with order {2, 0, 1}, slot 0 takes
  // input triangle 2. Both lists move alike, so an index from the hierarchy fits either.
  for (std::size_t i = 0; i < s.hierarchy.order.size(); ++i) {
    s.corners[i] = b.corners[s.hierarchy.order[i]];
    s.triangles[i] = b.tris[s.hierarchy.order[i]];
  }
  s.materials = std::move(materials);
  for (const auto& t : s.triangles) s.placed_tri_count += t.placed ? 1 : 0;
  s.albedo_saturation = 1.0f;
  return s;
}

// Moller-Trumbore steps 1 to 4: t and the barycentrics, or false.
bool intersect(const std::array<Vec3, 3>& p, Vec3 o, Vec3 d, float& t, float& b1, float& b2) {
  const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
  const Vec3 pvec = glm::cross(d, e2);
  const float det = glm::dot(e1, pvec);
  // A ray parallel to the plane has no single crossing. Only the size of det is tested, so
  // triangles are hit from both sides.
  if (std::fabs(det) < 1e-12f) return false;
  const Vec3 s = o - p[0];
  b1 = glm::dot(s, pvec) / det;
  if (!(b1 >= 0.0f && b1 <= 1.0f)) return false;
  const Vec3 q = glm::cross(s, e1);
  b2 = glm::dot(d, q) / det;
  if (b2 < 0.0f || b1 + b2 > 1.0f) return false;
  // t may be negative or out of range here; the callers check it.
  t = glm::dot(e2, q) / det;
  return true;
}

}  // namespace

// The direction is kept as given, so tmin, tmax and every t count in lengths of that vector.
SceneRay make_ray(Vec3 origin, Vec3 direction, float tmin, float tmax) {
  return {origin, direction, Vec3(inv_component(direction.x), inv_component(direction.y), inv_component(direction.z)),
          tmin, tmax};
}

Vec3 unpack_unit(std::uint32_t p) {
  // Scale byte 63 gives 255 / 32385 = 1/127, which maps byte 254 to 1 and byte 127 to 0. The
  // factor is positive for every byte, so it cancels in the normalisation below.
  const float scale = (float(p >> 24) + 192.0f) / 32385.0f;
  const Vec3 v((float(p & 0xFF) - 127.0f) * scale, (float((p >> 8) & 0xFF) - 127.0f) * scale,
               (float((p >> 16) & 0xFF) - 127.0f) * scale);
  const float len = std::sqrt(glm::dot(v, v));
  if (!(len > 0.0f) || !std::isfinite(len)) return Vec3(0.0f);
  return v / len;
}

bool layout_removes_model_at(const BakeLayout& layout, std::string_view model, Vec3 origin) {
  // Leading commas don't count in either name; the rest is compared exactly, including case. The
  // distance check keeps other copies of the same model in the map.
  auto strip = [](std::string_view s) {
    while (!s.empty() && s.front() == ',') s.remove_prefix(1);
    return s;
  };
  const std::string_view name = strip(model);
  for (const auto& r : layout.removed)
    if (strip(r.model) == name && glm::length(r.position - origin) < 2.0f) return true;
  return false;
}

float srgb_to_linear(std::uint8_t v) {
  static std::array<float, 256> table;
  static std::once_flag once;
  // Callers that arrive during the first fill wait for it, so bake threads can share the table
  // without a lock of their own.
  std::call_once(once, [] {
    for (int i = 0; i < 256; ++i) {
      const float c = float(i) / 255.0f;
      table[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
  });
  return table[v];
}

// Nearest texel with wrapping, no filtering. The texture must be at least one texel wide and high,
// as the size is a divisor.
Rgba material_texel_sample(const RgbaImage& tex, float u, float v) {
  auto coord = [](float c, std::uint32_t size) {
    float f = (c - std::floor(c)) * float(size);
    // Catches NaN, which an infinite coordinate also turns into. The modulo below handles a tiny
    // negative coordinate whose fraction rounds up to 1: it gives texel 0, not one past the end.
    if (!(f >= 0.0f)) f = 0.0f;
    return static_cast<std::uint32_t>(std::floor(f)) % size;
  };
  const std::uint32_t x = coord(u, tex.width), y = coord(v, tex.height);
  const std::uint8_t* px = tex.pixels.data() + (std::size_t(x) + std::size_t(tex.width) * y) * 4;
  // Alpha is coverage, not colour, so it skips the sRGB curve.
  return {srgb_to_linear(px[0]), srgb_to_linear(px[1]), srgb_to_linear(px[2]), float(px[3]) / 255.0f};
}

BakeScene scene_from_triangles(std::span<const std::array<Vec3, 3>> corners, std::vector<SceneTri> tris,
                               std::vector<BakeMaterial> materials) {
  Builder b;
  if (materials.empty()) materials.push_back(BakeMaterial{"plain", std::nullopt, false, 0.5f, false});
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // tris may be shorter than corners; the rest get defaults. Passing the winding normal three
    // times makes add keep the winding's side.
    SceneTri t = i < tris.size() ? tris[i] : SceneTri{};
    const Vec3 n = glm::cross(corners[i][1] - corners[i][0], corners[i][2] - corners[i][0]);
    b.add(corners[i], {n, n, n}, t);
  }
  return finish(std::move(b), std::move(materials));
}

BakeScene bake_scene_build(std::span<const drelk::Zone> zones, const drelk::QzdArchiveSet* archives,
                           const BakeLayout& layout) {
  if (zones.empty()) base::panic("bake scene: no zones");
  const drelk::GfxWorldAsset* world = nullptr;
  // Only zone 0 is searched, and its first world is taken.
  for (const auto& a : zones[0].assets)
    if ((world = drelk::asset_if<drelk::GfxWorldAsset>(&a.value))) break;
  if (!world) base::panic("zone has no GfxWorld");
  // Shared by world and models. Each triangle stores an index into its material list, which finish
  // takes over at the end, so that list must keep its order.
  MaterialCache cache{zones, archives, {}, {}};
  Builder b;

  // World surfaces.
  for (const auto& surf : world->surfaces) {
    if (!surf.material.index) continue;
    const MaterialAnswer m = bake_material_albedo(cache, 0, *surf.material.index);
    if (!m.solid) continue;
    // Negative offsets become 0 before the cast, which would otherwise turn them into huge values.
    const std::size_t first_vertex = std::size_t(std::max(surf.first_vertex, 0));
    const std::size_t base = std::size_t(std::max(surf.base_index, 0));
    const std::size_t n = std::size_t(surf.tri_count) * 3;
    // An index range past the end drops the whole surface, whereas a bad vertex index below drops
    // just its triangle.
    if (base + n > world->indices.size()) continue;
    for (std::size_t i = base; i < base + n; i += 3) {
      std::array<std::size_t, 3> vi{};
      bool ok = true;
      for (int c = 0; c < 3; ++c) {
        vi[c] = first_vertex + world->indices[i + c];
        ok = ok && vi[c] < world->vertices.size();
      }
      if (!ok) continue;
      SceneTri t;
      std::array<Vec3, 3> p, vn;
      Vec3 colour(0.0f);
      for (int c = 0; c < 3; ++c) {
        const auto& v = world->vertices[vi[c]];
        p[c] = v3(v.position);
        vn[c] = unpack_unit(v.normal);
        t.uv[c] = {v.tex_coord[0], v.tex_coord[1]};
        t.lightmap_uv[c] = {v.lmap_coord[0], v.lmap_coord[1]};
        // The bytes are stored blue first. They are made linear before averaging, and the triangle
        // keeps the one mean colour.
        colour += Vec3(channel_linear(v.color[2]), channel_linear(v.color[1]), channel_linear(v.color[0]));
      }
      t.colour = colour / 3.0f;
      t.material = m.index;
      // 255 stands for no lightmap, as on the model triangles.
      t.lightmap = surf.lightmap_index < world->lightmaps.size() ? surf.lightmap_index : 255;
      t.placed = false;
      b.add(p, vn, t);
    }
  }
  const std::size_t world_tris = b.tris.size();

  // Static models, then layout-placed ones.
  std::vector<ModelInstance> instances;
  // Checks both bounds and type. The dereferences of asset_if below rely on it, so every resolved
  // pair must pass here before it becomes an instance.
  auto is_model = [&](std::size_t z, std::size_t a) {
    return z < zones.size() && a < zones[z].assets.size() && drelk::asset_if<drelk::XModelAsset>(&zones[z].assets[a].value);
  };
  for (const auto& sm : world->static_models) {
    if (!sm.model.index || *sm.model.index >= zones[0].assets.size()) continue;
    const auto [z, a] = content::resolve_model_ref_bake(zones, 0, *sm.model.index);
    if (!is_model(z, a)) continue;
    const auto& model = *drelk::asset_if<drelk::XModelAsset>(&zones[z].assets[a].value);
    // Removal applies to the map's own models only; layout-placed ones are not tested.
    if (layout_removes_model_at(layout, model.name, v3(sm.origin))) continue;
    instances.push_back({{v3(sm.axis[0]), v3(sm.axis[1]), v3(sm.axis[2])}, v3(sm.origin), z, a, sm.scale, false});
  }
  std::size_t placed_found = 0, placed_missing = 0;
  for (const auto& obj : layout.placed) {
    bool found = false;
    // The first zone whose match resolves to a model wins; a match that doesn't resolve moves the
    // search on. A model found nowhere is counted for the log and does not stop the bake.
    for (std::size_t z = 0; z < zones.size() && !found; ++z) {
      auto idx = drelk::zone_find_asset(zones[z], obj.model);
      if (!idx || !is_model(z, *idx)) continue;
      const auto [rz, ra] = content::resolve_model_ref_bake(zones, z, *idx);
      if (!is_model(rz, ra)) continue;
      instances.push_back({obj.axes, obj.origin, rz, ra, obj.scale, true});
      found = true;
    }
    (found ? placed_found : placed_missing) += 1;
  }

  for (const auto& inst : instances) {
    const auto& model = *drelk::asset_if<drelk::XModelAsset>(&zones[inst.zone].assets[inst.asset].value);
    if (model.lods.empty()) continue;
    // Only the first level of detail is baked. s indexes the model's materials and surfaces alike,
    // and each list is checked on its own.
    const std::size_t first = model.lods[0].first_surf, count = model.lods[0].surf_count;
    for (std::size_t s = first; s < first + count; ++s) {
      if (s >= model.materials.size() || !model.materials[s].index) continue;
      const MaterialAnswer m = bake_material_albedo(cache, inst.zone, *model.materials[s].index);
      if (!m.solid || s >= model.surfaces.size()) continue;
      const auto& surf = model.surfaces[s];
      for (const auto& tri : surf.triangles) {
        if (tri[0] >= surf.vertices.size() || tri[1] >= surf.vertices.size() || tri[2] >= surf.vertices.size()) continue;
        SceneTri t;
        std::array<Vec3, 3> p, vn;
        for (int c = 0; c < 3; ++c) {
          const auto& v = surf.vertices[tri[c]];
          const auto [u, vv] = drelk::half2_to_float2(v.tex_coord);
          t.uv[c] = {u, vv};
          const Vec3 lp = v3(v.position);
          // Scale, rotate, then move: with scale 2, identity axes and origin (10, 0, 0), the point
          // (1, 2, 0) lands on (12, 4, 0).
          p[c] = inst.origin + inst.scale * (lp.x * inst.axes[0] + lp.y * inst.axes[1] + lp.z * inst.axes[2]);
          const Vec3 ln = unpack_unit(v.normal);
          // Normals take only the axes, since their length is reset below; a zero one stays zero
          // and has no say in add.
          Vec3 wn = ln.x * inst.axes[0] + ln.y * inst.axes[1] + ln.z * inst.axes[2];
          const float len = glm::length(wn);
          vn[c] = len > 0.0f && std::isfinite(len) ? wn / len : Vec3(0.0f);
        }
        t.material = m.index;
        t.colour = Vec3(1.0f);
        t.lightmap = 255;
        t.placed = inst.placed;
        b.add(p, vn, t);
      }
    }
  }
  const std::size_t model_tris = b.tris.size() - world_tris;
  std::size_t textured = 0, alpha = 0;
  for (const auto& m : cache.materials) {
    textured += m.texture ? 1 : 0;
    alpha += m.alpha_tested ? 1 : 0;
  }
  // Counted before the list is moved into the scene on the next line.
  const std::size_t materials = cache.materials.size();
  BakeScene scene = finish(std::move(b), std::move(cache.materials));
  if (!layout.placed.empty() || !layout.removed.empty())
    eng::log::info_to(kTarget,
                      "bake scene: map editor layout: {} models placed ({} triangles, {} not found), {} of the map's "
                      "left out, {} lights",
                      placed_found, scene.placed_tri_count, placed_missing, layout.removed.size(), layout.lights.size());
  eng::log::info_to(kTarget, "bake scene: {} world and {} model triangles, {} materials ({} textured, {} alpha-tested)",
                    world_tris, model_tris, materials, textured, alpha);
  return scene;
}

float scene_tri_test(const BakeScene& scene, const SceneRay& ray, std::uint32_t tri) {
  float t, b1, b2;
  constexpr float kMiss = std::numeric_limits<float>::infinity();
  if (!intersect(scene.corners[tri], ray.origin, ray.direction, t, b1, b2)) return kMiss;
  // Both ends are open, so with tmin 0 a ray does not hit a surface at its very origin. A NaN t
  // fails as well.
  if (!(ray.tmin < t && t < ray.tmax)) return kMiss;
  const SceneTri& st = scene.triangles[tri];
  const BakeMaterial& m = scene.materials[st.material];
  if (m.alpha_tested && m.texture) {
    const float b0 = 1.0f - b1 - b2;
    const glm::vec2 uv = st.uv[0] * b0 + st.uv[1] * b1 + st.uv[2] * b2;
    // A texel whose alpha equals the cutoff still blocks.
    if (m.alpha_cutoff > material_texel_sample(*m.texture, uv.x, uv.y).a) return kMiss;
  }
  return t;
}

SceneHit scene_closest_hit(const BakeScene& scene, Vec3 origin, Vec3 direction, float tmax) {
  const SceneRay ray = make_ray(origin, direction, 0.0f, tmax);
  const BvhRay br{ray.origin, ray.inv_direction, ray.tmin, ray.tmax};
  std::uint32_t best_tri = 0;
  float best_t;
  SceneHit hit;
  if (!bvh_closest(scene.hierarchy, br, [&](std::uint32_t p) { return scene_tri_test(scene, ray, p); }, best_tri, best_t))
    return hit;
  // The traversal returns only triangle and distance, so the barycentrics are computed again. The
  // recheck allows a little rounding: for best_t 100 it accepts t below 100.0101.
  float t, b1, b2;
  if (!intersect(scene.corners[best_tri], origin, direction, t, b1, b2) || !(t > 0.0f) ||
      !(t < best_t * 1.0001f + 0.0001f))
    return hit;
  hit.triangle = best_tri;
  hit.b1 = b1;
  hit.b2 = b2;
  hit.t = t;
  const SceneTri& st = scene.triangles[best_tri];
  // A two-sided material reports Front from behind too, so Back always means the back of a
  // one-sided surface.
  if (glm::dot(direction, st.normal) < 0.0f) hit.facing = Facing::Front;
  else hit.facing = scene.materials[st.material].two_sided ? Facing::Front : Facing::Back;
  return hit;
}

bool scene_visible(const BakeScene& scene, const SceneRay& ray) {
  const BvhRay br{ray.origin, ray.inv_direction, ray.tmin, ray.tmax};
  // A miss is infinity and fails the comparison, so texels below the alpha cutoff let light pass
  // here as well.
  return !bvh_any(scene.hierarchy, br, [&](std::uint32_t p) { return scene_tri_test(scene, ray, p) < ray.tmax; });
}

// Needs a real hit: a miss also carries triangle 0, so check facing for None first.
Vec3 scene_hit_albedo(const BakeScene& scene, const SceneHit& hit) {
  const SceneTri& st = scene.triangles[hit.triangle];
  const BakeMaterial& m = scene.materials[st.material];
  Vec3 c(0.35f);
  if (m.texture) {
    const float b0 = 1.0f - hit.b1 - hit.b2;
    const glm::vec2 uv = st.uv[0] * b0 + st.uv[1] * hit.b1 + st.uv[2] * hit.b2;
    const Rgba s = material_texel_sample(*m.texture, uv.x, uv.y);
    c = Vec3(s.r, s.g, s.b);
  }
  c *= st.colour;
  const float l = luminance(c);
  // Saturation 1 leaves the colour alone and 0 gives its luminance; above 1 a channel can go
  // negative, which the clamp catches.
  c = Vec3(l) + scene.albedo_saturation * (c - Vec3(l));
  return glm::clamp(c, Vec3(0.0f), Vec3(0.9f));
}

}  // namespace bake
