#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/warren.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using drelk::Vec3f;

constexpr int kRooms = 5;
constexpr float kRoom = 448.0f;  // inches a room, wall to wall
constexpr float kHalf = kRooms * kRoom / 2;
constexpr float kWall = 16.0f, kHeight = 192.0f, kDoor = 96.0f;
constexpr float kCorridor = 112.0f;  // the middle row's corridor, between two long walls

float room_centre(int i) { return -kHalf + (static_cast<float>(i) + 0.5f) * kRoom; }

tw::MaterialSpec material(const char* name, const char* image) { return lit_material(name, image, 64); }

// Packed unit normals of the axis directions: component c as c x 127 + 127.
constexpr std::uint32_t pack_axis(int axis, int sign) {
  std::uint32_t out = 63u << 24;
  for (int k = 0; k < 3; ++k) out |= std::uint32_t(k == axis ? 127 + sign * 127 : 127) << (8 * k);
  return out;
}

struct Builder {
  tw::WorldSpec spec;
  // A quad from p along u then v; its normal is the given axis direction.
  void quad(std::size_t m, Vec3f p, Vec3f u, Vec3f v, std::uint32_t normal, std::uint32_t tangent) {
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
      wv.tex_coord = {c[0], c[1]};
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
  // The top and the four sides of a box.
  void box(std::size_t m, const WarrenBox& b) {
    const Vec3f lo = b.mins, hi = b.maxs;
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    quad(m, {lo[0], lo[1], hi[2]}, {dx, 0, 0}, {0, dy, 0}, pack_axis(2, 1), pack_axis(0, 1));
    quad(m, {lo[0], lo[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, pack_axis(1, -1), pack_axis(0, 1));
    quad(m, {hi[0], lo[1], lo[2]}, {0, dy, 0}, {0, 0, dz}, pack_axis(0, 1), pack_axis(1, 1));
    quad(m, {hi[0], hi[1], lo[2]}, {-dx, 0, 0}, {0, 0, dz}, pack_axis(1, 1), pack_axis(0, -1));
    quad(m, {lo[0], hi[1], lo[2]}, {0, -dy, 0}, {0, 0, dz}, pack_axis(0, -1), pack_axis(1, -1));
  }
};

tw::ImageSpec lightmap(const char* name, std::uint32_t format, std::size_t texel_bytes, std::uint8_t value) {
  tw::ImageSpec s;
  s.name = name;
  s.width = s.height = 16;
  s.pixels = tw::ImagePixelsSpec{};
  s.pixels->dimensions = {16, 16, 1};
  s.pixels->format = format;
  s.pixels->data.assign(16 * 16 * texel_bytes, value);
  return s;
}

std::string entity_text(const WarrenLayout& layout) {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  auto point = [](const std::array<float, 3>& p) { return fmt::format("{} {} {}", p[0], p[1], p[2]); };
  for (const WarrenSpawn& s : layout.spawns)
    ents.push_back({{"classname", s.classname}, {"origin", point(s.origin)}, {"angles", fmt::format("0 {} 0", s.yaw)}});
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 0 400"}, {"angles", "60 0 0"}});
  const char* labels[] = {"_a", "_b", "_c"};
  for (std::size_t f = 0; f < layout.flags.size() && f < 3; ++f)
    ents.push_back({{"classname", "flag_primary"}, {"targetname", "flag_primary"}, {"script_label", labels[f]},
                    {"origin", point(layout.flags[f])}});
  return tw::build_entity_string(ents);
}

}  // namespace

WarrenLayout warren_layout() {
  WarrenLayout out;
  auto& walls = out.floor_and_walls;
  walls.push_back({{-kHalf - kWall, -kHalf - kWall, -32}, {kHalf + kWall, kHalf + kWall, 0}});
  walls.push_back({{-kHalf - kWall, kHalf, 0}, {kHalf + kWall, kHalf + kWall, kHeight}});
  walls.push_back({{-kHalf - kWall, -kHalf - kWall, 0}, {kHalf + kWall, -kHalf, kHeight}});
  walls.push_back({{kHalf, -kHalf, 0}, {kHalf + kWall, kHalf, kHeight}});
  walls.push_back({{-kHalf - kWall, -kHalf, 0}, {-kHalf, kHalf, kHeight}});
  // Room walls on the grid lines, a doorway in the middle of each room's side.
  for (int g = 1; g < kRooms; ++g) {
    const float at = -kHalf + static_cast<float>(g) * kRoom;
    for (int r = 0; r < kRooms; ++r) {
      const float a = -kHalf + static_cast<float>(r) * kRoom, mid = room_centre(r);
      walls.push_back({{at - kWall / 2, a, 0}, {at + kWall / 2, mid - kDoor / 2, kHeight}});
      walls.push_back({{at - kWall / 2, mid + kDoor / 2, 0}, {at + kWall / 2, a + kRoom, kHeight}});
      walls.push_back({{a, at - kWall / 2, 0}, {mid - kDoor / 2, at + kWall / 2, kHeight}});
      walls.push_back({{mid + kDoor / 2, at - kWall / 2, 0}, {a + kRoom, at + kWall / 2, kHeight}});
    }
  }
  // The middle row is a corridor between two long walls, open at both ends
  // and at every doorway across it.
  const float mid = room_centre(kRooms / 2);
  for (float side : {-1.0f, 1.0f}) {
    const float y = mid + side * (kCorridor / 2 + kWall / 2);
    for (int r = 0; r < kRooms; ++r) {
      const float a = -kHalf + static_cast<float>(r) * kRoom + kWall / 2, c = room_centre(r);
      walls.push_back({{a + 48, y - kWall / 2, 0}, {c - kDoor / 2, y + kWall / 2, kHeight}});
      walls.push_back({{c + kDoor / 2, y - kWall / 2, 0}, {a + kRoom - kWall - 48, y + kWall / 2, kHeight}});
    }
  }
  // Two crates a room, on either side of its centre (where a flag may
  // stand) and clear of its spawn points, placed by a small hash.
  for (int i = 0; i < kRooms; ++i)
    for (int j = 0; j < kRooms; ++j) {
      if (j == kRooms / 2) continue;
      const auto h = static_cast<float>((i * 7 + j * 13) % 12);
      const float cx = room_centre(i), cy = room_centre(j);
      const float x1 = cx - 176 + 16 * std::fmod(h, 4.0f), y1 = cy - 40 - 24 * std::fmod(h, 3.0f);
      const float x2 = cx + 64 + 24 * std::fmod(h, 3.0f), y2 = cy + 40 + 24 * std::fmod(h, 2.0f);
      out.crates.push_back({{x1, y1, 0}, {x1 + 48, y1 + 48, 40}});
      out.crates.push_back({{x2, y2, 0}, {x2 + 40, y2 + 48, 40}});
    }
  // Starts at the two ends, the others in every room's corners; the flags
  // in the rooms nearer each end and the middle of the south row.
  for (int j : {0, 1, 3, 4}) {
    out.spawns.push_back({"mp_tdm_spawn_allies_start", {room_centre(0), room_centre(j), 8}, 0});
    out.spawns.push_back({"mp_tdm_spawn_axis_start", {room_centre(kRooms - 1), room_centre(j), 8}, 180});
  }
  for (int i = 0; i < kRooms; ++i)
    for (int j = 0; j < kRooms; ++j) {
      const float x = room_centre(i), y = room_centre(j), off = kRoom / 2 - 64;
      out.spawns.push_back({"mp_tdm_spawn", {x - off, y - off, 8}, 45});
      out.spawns.push_back({"mp_tdm_spawn", {x + off, y + off, 8}, 225});
      out.spawns.push_back({"mp_dm_spawn", {x + off, y - off, 8}, 135});
    }
  out.flags = {{room_centre(1), room_centre(kRooms - 1), 8},
               {room_centre(kRooms / 2), room_centre(0), 8},
               {room_centre(kRooms - 2), room_centre(kRooms - 1), 8}};
  return out;
}

std::vector<std::uint8_t> warren_zone_image() {
  const WarrenLayout layout = warren_layout();
  const std::string bsp = fmt::format("maps/mp/{}.d3dbsp", kWarrenKey);
  Builder b;
  b.spec.name = bsp;
  b.spec.base_name = kWarrenKey;
  b.spec.materials = {material("warren/concrete", "sample_concrete_c"), material("warren/brick", "sample_brick_c"),
                      material("warren/crate", "sample_crate_c")};
  b.quad(0, {-kHalf, -kHalf, 0}, {2 * kHalf, 0, 0}, {0, 2 * kHalf, 0}, pack_axis(2, 1), pack_axis(0, 1));
  for (std::size_t i = 1; i < layout.floor_and_walls.size(); ++i) b.box(1, layout.floor_and_walls[i]);
  for (const WarrenBox& c : layout.crates) b.box(2, c);
  const Vec3f lo = {-kHalf - kWall, -kHalf - kWall, -32}, hi = {kHalf + kWall, kHalf + kWall, 256};
  b.spec.models = {{lo, hi, static_cast<std::uint16_t>(b.spec.surfaces.size()), 0}};
  b.spec.mins = lo;
  b.spec.maxs = hi;
  b.spec.lightmaps = {{lightmap("warren_lightmap_primary", 50, 1, 200), lightmap("warren_lightmap_secondary", 21, 4, 160)}};
  b.spec.sun_name = "warren_sun";
  b.spec.sun_angles = {-50, 30, 0};

  tw::ClipMapSpec clip;
  clip.name = bsp;
  clip.materials = {{"warren/concrete", 5 << 20, 1}, {"warren/brick", 2 << 20, 1}, {"warren/crate", 21 << 20, 1}};
  std::vector<std::uint16_t> leaf;
  auto add = [&](const WarrenBox& box, std::int16_t m) {
    tw::ClipBrushSpec brush = tw::clip_brush(box.mins, box.maxs);
    brush.contents = 0x1;
    brush.axial_materials = {m, m, m, m, m, m};
    clip.brushes.push_back(brush);
    leaf.push_back(static_cast<std::uint16_t>(clip.brushes.size() - 1));
  };
  for (std::size_t i = 0; i < layout.floor_and_walls.size(); ++i) add(layout.floor_and_walls[i], i == 0 ? 0 : 1);
  for (const WarrenBox& c : layout.crates) add(c, 2);
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{bsp, entity_text(layout)};

  tw::ZoneWriter w;
  w.script_strings({"", "tag_origin"});
  w.asset_list({{11}, {16}});
  tw::write_clip_map(w, clip);
  tw::write_world(w, b.spec);
  return w.image();
}

}  // namespace sample_install
