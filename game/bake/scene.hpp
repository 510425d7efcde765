#pragma once
// The bake's scene: one flat list of triangles from a map's world surfaces,
// its static models and the models its editor layout places, each with its
// material, texture and lightmap coordinates and vertex colour, plus a
// hierarchy over them; and the ray queries every bake step uses. Harnak's
// units and axes (inches, z up) throughout.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "game/bake/bvh.hpp"
#include "game/bake/materials.hpp"
#include "game/bake/sampling.hpp"

namespace bake {

struct SceneTri {
  Vec3 normal{0.0f};  // unit, turned to the side of the vertex normals
  std::array<glm::vec2, 3> uv{};
  std::array<glm::vec2, 3> lightmap_uv{};
  std::uint32_t material = 0;
  Vec3 colour{1.0f};
  std::uint8_t lightmap = 255;
  bool placed = false;
};

// The map layout as the bake reads it (Harnak's units and axes).
struct LayoutObject {
  std::string model;
  Vec3 origin{0.0f};
  std::array<Vec3, 3> axes{Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  float scale = 1.0f;
};
struct LayoutRemoved {
  std::string model;
  Vec3 position{0.0f};
};
struct LayoutLight {
  Vec3 position{0.0f};
  Vec3 colour{0.0f};
  float radius = 0.0f;
};
struct BakeLayout {
  std::vector<LayoutObject> placed;
  std::vector<LayoutRemoved> removed;
  std::vector<LayoutLight> lights;
  std::uint64_t lights_hash = 0;
};

struct BakeScene {
  Bvh hierarchy;
  std::vector<std::array<Vec3, 3>> corners;  // hierarchy order
  std::vector<SceneTri> triangles;           // hierarchy order
  std::vector<BakeMaterial> materials;
  std::size_t placed_tri_count = 0;
  float albedo_saturation = 1.0f;
};

struct SceneRay {
  Vec3 origin{0.0f}, direction{0.0f}, inv_direction{0.0f};
  float tmin = 0.0f, tmax = 0.0f;
};
SceneRay make_ray(Vec3 origin, Vec3 direction, float tmin, float tmax);

enum class Facing : std::uint8_t { Back = 0, Front = 1, None = 2 };
struct SceneHit {
  std::uint64_t triangle = 0;
  float b1 = 0.0f, b2 = 0.0f, t = 0.0f;
  Facing facing = Facing::None;
};

// Harnak's packed unit vector (x, y, z, scale bytes), normalised; zero when
// degenerate.
Vec3 unpack_unit(std::uint32_t packed);

bool layout_removes_model_at(const BakeLayout& layout, std::string_view model, Vec3 origin);

// Builds the scene; zones[0] must hold a world (a broken precondition
// otherwise). `archives` may be null (no colour maps are read).
BakeScene bake_scene_build(std::span<const drelk::Zone> zones, const drelk::QzdArchiveSet* archives,
                           const BakeLayout& layout);
// The same from triangles given directly (tests, benchmarks): every
// triangle gets material 0 (a solid untextured one-sided material).
BakeScene scene_from_triangles(std::span<const std::array<Vec3, 3>> corners, std::vector<SceneTri> tris = {},
                               std::vector<BakeMaterial> materials = {});

float scene_tri_test(const BakeScene& scene, const SceneRay& ray, std::uint32_t tri);
SceneHit scene_closest_hit(const BakeScene& scene, Vec3 origin, Vec3 direction, float tmax);
bool scene_visible(const BakeScene& scene, const SceneRay& ray);
Vec3 scene_hit_albedo(const BakeScene& scene, const SceneHit& hit);

struct Rgba {
  float r, g, b, a;
};
Rgba material_texel_sample(const RgbaImage& texture, float u, float v);
float srgb_to_linear(std::uint8_t v);

}  // namespace bake
