#pragma once
// Small builders of a generated map's world: quads and boxes as world
// surfaces, solid clip brushes, flat lightmap images, and the zone of a
// clip map and its world.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/vertex_packing.hpp"

namespace sample_install {
namespace tw = testing::drelk;
using drelk::Vec3f;

struct WorldBuilder {
  tw::WorldSpec spec;
  // A quad from p along u then v with the given packed normal and tangent;
  // its texture spans the quad `repeat` times along u and v.
  void quad(std::size_t m, Vec3f p, Vec3f u, Vec3f v, std::uint32_t normal, std::uint32_t tangent,
            std::array<float, 2> repeat = {1.0f, 1.0f}) {
    const auto first = static_cast<std::int32_t>(spec.vertices.size());
    const auto base = static_cast<std::int32_t>(spec.indices.size());
    Vec3f lo = p, hi = p;
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : st) {
      drelk::WorldVertex wv;
      Vec3f pos = p;
      for (int k = 0; k < 3; ++k) {
        pos[k] += c[0] * u[k] + c[1] * v[k];
        lo[k] = std::min(lo[k], pos[k]);
        hi[k] = std::max(hi[k], pos[k]);
      }
      wv.position = pos;
      wv.binormal_sign = 1.0f;
      wv.color = {255, 255, 255, 255};
      wv.tex_coord = {c[0] * repeat[0], c[1] * repeat[1]};
      wv.lmap_coord = {0.05f + 0.9f * c[0], 0.05f + 0.9f * c[1]};
      wv.normal = normal;
      wv.tangent = tangent;
      spec.vertices.push_back(wv);
    }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) spec.indices.push_back(i);
    tw::WorldSurfaceSpec s;
    s.material = m;
    s.first_vertex = first;
    s.vertex_count = 4;
    s.tri_count = 2;
    s.base_index = base;
    s.mins = lo;
    s.maxs = hi;
    spec.surfaces.push_back(s);
  }
  // A quad from p along u then v facing u x v, its tangent along u, its
  // texture repeating every `texture_inches` along both edges.
  void quad_facing(std::size_t m, Vec3f p, Vec3f u, Vec3f v, float texture_inches) {
    const Vec3f n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const auto length = [](const Vec3f& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
    quad(m, p, u, v, pack_unit(n), pack_unit(u), {length(u) / texture_inches, length(v) / texture_inches});
  }
  // The top and the four sides of a box, facing out, each by quad_facing.
  void box_facing(std::size_t m, const Vec3f& lo, const Vec3f& hi, float texture_inches) {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    quad_facing(m, {lo[0], lo[1], hi[2]}, {dx, 0, 0}, {0, dy, 0}, texture_inches);    // top, +z
    quad_facing(m, {lo[0], lo[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, texture_inches);    // -y side
    quad_facing(m, {hi[0], lo[1], lo[2]}, {0, dy, 0}, {0, 0, dz}, texture_inches);    // +x side
    quad_facing(m, {hi[0], hi[1], lo[2]}, {-dx, 0, 0}, {0, 0, dz}, texture_inches);   // +y side
    quad_facing(m, {lo[0], hi[1], lo[2]}, {0, -dy, 0}, {0, 0, dz}, texture_inches);   // -x side
  }
  // The top and the four sides of a box.
  void box(std::size_t m, const Vec3f& lo, const Vec3f& hi) {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    quad(m, {lo[0], lo[1], hi[2]}, {dx, 0, 0}, {0, dy, 0}, pack_axis(2, 1), pack_axis(0, 1));
    quad(m, {lo[0], lo[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, pack_axis(1, -1), pack_axis(0, 1));
    quad(m, {hi[0], lo[1], lo[2]}, {0, dy, 0}, {0, 0, dz}, pack_axis(0, 1), pack_axis(1, 1));
    quad(m, {hi[0], hi[1], lo[2]}, {-dx, 0, 0}, {0, 0, dz}, pack_axis(1, 1), pack_axis(0, -1));
    quad(m, {lo[0], hi[1], lo[2]}, {0, -dy, 0}, {0, 0, dz}, pack_axis(0, -1), pack_axis(1, -1));
  }
};

inline tw::ImageSpec lightmap(const char* name, std::uint32_t format, std::size_t texel_bytes, std::uint8_t value) {
  tw::ImageSpec s;
  s.name = name;
  s.width = s.height = 16;
  s.pixels = tw::ImagePixelsSpec{};
  s.pixels->dimensions = {16, 16, 1};
  s.pixels->format = format;
  s.pixels->data.assign(16 * 16 * texel_bytes, value);
  return s;
}

// The sky cube every sample map names, an image of the main archive.
inline constexpr const char* kSkyImage = "sample_sky";
inline tw::ImageSpec sky_image() {
  tw::ImageSpec sky;
  sky.name = kSkyImage;
  sky.map_type = 5;
  sky.width = sky.height = 8;
  return sky;
}

// Closes a generated map's world: one model of every surface so far, from
// lo to hi (also the world's bounds), flat lightmaps "<name>_lightmap_primary"
// and "<name>_lightmap_secondary", the sample sky cube (the light bake needs
// a world's sky) and the sun "<name>_sun".
inline void finish_world(WorldBuilder& b, const std::string& name, const Vec3f& lo, const Vec3f& hi,
                         const Vec3f& sun_angles) {
  b.spec.models = {{lo, hi, static_cast<std::uint16_t>(b.spec.surfaces.size()), 0}};
  b.spec.mins = lo;
  b.spec.maxs = hi;
  b.spec.lightmaps = {{lightmap((name + "_lightmap_primary").c_str(), 50, 1, 200),
                       lightmap((name + "_lightmap_secondary").c_str(), 21, 4, 160)}};
  b.spec.sky_image = sky_image();
  b.spec.sun_name = name + "_sun";
  b.spec.sun_angles = sun_angles;
}

// The four outer walls of a square map whose floor reaches `half` inches
// from its middle: `thick` thick, from `bottom` to `top`, north, south, east
// and west; the north and south walls cover the corners.
inline std::vector<std::pair<Vec3f, Vec3f>> square_walls(float half, float thick, float bottom, float top) {
  return {{{-half - thick, half, bottom}, {half + thick, half + thick, top}},
          {{-half - thick, -half - thick, bottom}, {half + thick, -half, top}},
          {{half, -half, bottom}, {half + thick, half, top}},
          {{-half - thick, -half, bottom}, {-half, half, top}}};
}

// A solid box brush of one material, added to the clip map and its one leaf.
inline void add_solid_brush(tw::ClipMapSpec& clip, std::vector<std::uint16_t>& leaf, const Vec3f& mins,
                            const Vec3f& maxs, std::int16_t material) {
  tw::ClipBrushSpec brush = tw::clip_brush(mins, maxs);
  brush.contents = 0x1;
  brush.axial_materials = {material, material, material, material, material, material};
  clip.brushes.push_back(brush);
  leaf.push_back(static_cast<std::uint16_t>(clip.brushes.size() - 1));
}

// The team and free-for-all spawn points of a square map, `c` inches from
// its middle on each axis, at height `z`.
using EntityFields = std::vector<std::pair<std::string, std::string>>;
inline void add_square_spawns(std::vector<EntityFields>& ents, float c, float z) {
  auto spawn = [&](const char* cls, float x, float y, float yaw) {
    ents.push_back({{"classname", cls}, {"origin", fmt::format("{} {} {}", x, y, z)}, {"angles", fmt::format("0 {} 0", yaw)}});
  };
  spawn("mp_tdm_spawn_allies_start", -c, -c, 45);
  spawn("mp_tdm_spawn_allies_start", -c, 0, 0);
  spawn("mp_tdm_spawn_axis_start", c, c, 225);
  spawn("mp_tdm_spawn_axis_start", c, 0, 180);
  spawn("mp_tdm_spawn", -c, c, 315);
  spawn("mp_tdm_spawn", c, -c, 135);
  spawn("mp_dm_spawn", 0, c, 270);
  spawn("mp_dm_spawn", 0, -c, 90);
}

// The two opposite corners of the square the minimap shows, from (-half, half) to (half, -half).
inline void add_minimap_corners(std::vector<EntityFields>& ents, float half) {
  for (float k : {-1.0f, 1.0f})
    ents.push_back({{"classname", "script_origin"}, {"targetname", "minimap_corner"},
                    {"origin", fmt::format("{} {} 0", k * half, -k * half)}});
}

// The map zone of a generated map: its clip map, then its world.
inline std::vector<std::uint8_t> map_zone_of(const tw::ClipMapSpec& clip, const tw::WorldSpec& world) {
  tw::ZoneWriter w;
  w.script_strings({"", "tag_origin"});
  w.asset_list({{11}, {16}});
  tw::write_clip_map(w, clip);
  tw::write_world(w, world);
  return w.image();
}

}  // namespace sample_install
