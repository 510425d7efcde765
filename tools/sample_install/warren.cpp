/*
 * Generates a square map of rooms and turns it into a zone image. A layout of plain boxes and
 * points is computed first, and the drawn world, the collision map and the entity text are all
 * derived from that one layout, so what is seen and what blocks a player stay in step. The layout
 * uses no random source. The order of its boxes matters: the floor comes first, and the zone
 * builder treats that index differently from the rest.
 */
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/warren.hpp"
#include "tools/sample_install/world_builder.hpp"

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

// Keep this odd: the corridor takes row kRooms / 2 as the middle one, and the lists of rows and
// flags below are written for five.
constexpr int kRooms = 5;
constexpr float kRoom = 448.0f;  // inches a room, wall to wall
// Half the map's side, 5 * 448 / 2 = 1120, with the map centred on the origin.
constexpr float kHalf = kRooms * kRoom / 2;
constexpr float kWall = 16.0f, kHeight = 192.0f, kDoor = 96.0f;
constexpr float kCorridor = 112.0f;  // the middle row's corridor, between two long walls

// Centres for rooms 0 to 4 are -896, -448, 0, 448 and 896, on either axis.
float room_centre(int i) { return -kHalf + (static_cast<float>(i) + 0.5f) * kRoom; }

tw::MaterialSpec material(const char* name, const char* image) { return lit_material(name, image, 64); }

std::string entity_text(const WarrenLayout& layout) {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  auto point = [](const std::array<float, 3>& p) { return fmt::format("{} {} {}", p[0], p[1], p[2]); };
  for (const WarrenSpawn& s : layout.spawns)
    ents.push_back({{"classname", s.classname}, {"origin", point(s.origin)}, {"angles", fmt::format("0 {} 0", s.yaw)}});
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 0 400"}, {"angles", "60 0 0"}});
  // Opposite corners of the area the minimap (and the airstrike map) shows.
  const std::string a = fmt::format("{} {} 0", -kHalf, kHalf), b = fmt::format("{} {} 0", kHalf, -kHalf);
  ents.push_back({{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", a}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", b}});
  const char* labels[] = {"_a", "_b", "_c"};
  // The limit of 3 keeps `f` within `labels`, should the layout ever hold more flags.
  for (std::size_t f = 0; f < layout.flags.size() && f < 3; ++f)
    ents.push_back({{"classname", "flag_primary"}, {"targetname", "flag_primary"}, {"script_label", labels[f]},
                    {"origin", point(layout.flags[f])}});
  return tw::build_entity_string(ents);
}

}  // namespace

WarrenLayout warren_layout() {
  WarrenLayout out;
  auto& walls = out.floor_and_walls;
  // The floor has to stay the first box, since warren_zone_image picks it out by index 0. It
  // reaches under the outer walls and its top is at height 0.
  walls.push_back({{-kHalf - kWall, -kHalf - kWall, -32}, {kHalf + kWall, kHalf + kWall, 0}});
  for (const auto& [lo, hi] : square_walls(kHalf, kWall, 0, kHeight)) walls.push_back({lo, hi});
  // Room walls on the grid lines, a doorway in the middle of each room's side.
  for (int g = 1; g < kRooms; ++g) {
    // Each step adds the wall pieces of one room side along y and one along x, both on the same
    // grid offset. For g = 1, r = 0 the wall stands at -672 and its pieces run from -1120 to -944
    // and from -848 to -672, leaving a 96 inch doorway round the room's centre at -896.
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
    // The inner faces are kCorridor apart: with `mid` at 0 the walls are centred on y = -64 and
    // 64, and 16 thick, so 112 inches stay clear between them.
    const float y = mid + side * (kCorridor / 2 + kWall / 2);
    for (int r = 0; r < kRooms; ++r) {
      // Every piece stops 48 inches short of the room walls that cross the corridor, which leaves
      // a gap at each side as well as the doorway in the middle. For r = 1 the pieces span x -616
      // to -496 and -400 to -280, between wall faces at -664 and -232.
      const float a = -kHalf + static_cast<float>(r) * kRoom + kWall / 2, c = room_centre(r);
      walls.push_back({{a + 48, y - kWall / 2, 0}, {c - kDoor / 2, y + kWall / 2, kHeight}});
      walls.push_back({{c + kDoor / 2, y - kWall / 2, 0}, {a + kRoom - kWall - 48, y + kWall / 2, kHeight}});
    }
  }
  // Two crates a room, on either side of its centre (where a flag may
  // stand) and clear of its spawn points, placed by a small hash.
  for (int i = 0; i < kRooms; ++i)
    for (int j = 0; j < kRooms; ++j) {
      // The corridor's row gets no crates.
      if (j == kRooms / 2) continue;
      // `h` is 0 to 11 and depends on the room alone. Room (1, 3) gives (7 + 39) % 12 = 10, so its
      // first crate starts at x = -448 - 176 + 32 = -592, y = 448 - 40 - 24 = 384. Over all values
      // the first crate stays within -176 to -80 of the centre in x and the second within 64 to
      // 152, which leaves the centre free; wider steps could reach the spawn points.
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
      // Points lie 160 inches from the centre on each axis, and each yaw turns the player towards
      // the room's centre: 45 degrees from the low corner, 225 from the opposite one.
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
  WorldBuilder b;
  b.spec.name = bsp;
  b.spec.base_name = kWarrenKey;
  b.spec.materials = {material("warren/concrete", "sample_concrete_c"), material("warren/brick", "sample_brick_c"),
                      material("warren/crate", "sample_crate_c")};
  // The floor is drawn as one quad at height 0 rather than as a box, so the drawing loop starts at
  // 1; collision still takes the whole floor box.
  b.quad(0, {-kHalf, -kHalf, 0}, {2 * kHalf, 0, 0}, {0, 2 * kHalf, 0}, pack_axis(2, 1), pack_axis(0, 1));
  for (std::size_t i = 1; i < layout.floor_and_walls.size(); ++i)
    b.box(1, layout.floor_and_walls[i].mins, layout.floor_and_walls[i].maxs);
  for (const WarrenBox& c : layout.crates) b.box(2, c.mins, c.maxs);
  const Vec3f lo = {-kHalf - kWall, -kHalf - kWall, -32}, hi = {kHalf + kWall, kHalf + kWall, 256};
  finish_world(b, "warren", lo, hi, {-50, 30, 0});

  tw::ClipMapSpec clip;
  clip.name = bsp;
  // Same order as b.spec.materials: 0 concrete, 1 brick, 2 crate. The indices passed to `add`
  // below count on it.
  clip.materials = {{"warren/concrete", 5 << 20, 1}, {"warren/brick", 2 << 20, 1}, {"warren/crate", 21 << 20, 1}};
  std::vector<std::uint16_t> leaf;
  auto add = [&](const WarrenBox& box, std::int16_t m) { add_solid_brush(clip, leaf, box.mins, box.maxs, m); };
  for (std::size_t i = 0; i < layout.floor_and_walls.size(); ++i) add(layout.floor_and_walls[i], i == 0 ? 0 : 1);
  for (const WarrenBox& c : layout.crates) add(c, 2);
  // Keep this after the `add` calls, which all share `leaf`: one leaf covers the whole map.
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{bsp, entity_text(layout)};

  return map_zone_of(clip, b.spec);
}

}  // namespace sample_install
