#include "tools/sample_install/laser_unit.hpp"

#include <array>
#include <cmath>
#include <string>

#include "base/fs.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/vertex_packing.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;

tw::MaterialSpec material(std::string name) {
  tw::MaterialSpec m;
  m.name = std::move(name);
  tw::TechniqueSetSpec ts;
  ts.name = "l_gun";
  m.technique_set = ts;
  return m;
}

// A box from `lo` to `hi` (inches), four vertices per face so each face keeps its normal.
tw::SurfaceSpec box(std::array<float, 3> lo, std::array<float, 3> hi) {
  tw::SurfaceSpec s;
  struct Face {
    int axis;
    float sign;
  };
  const Face faces[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
  for (const Face& f : faces) {
    const int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    for (int k = 0; k < 4; ++k) {
      std::array<float, 3> p{};
      p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
      p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
      p[v] = (k >= 2) ? hi[v] : lo[v];
      std::array<float, 3> n{};
      n[f.axis] = f.sign;
      drelk::PackedVertex vx = packed_vertex(p, n, {n[1] != 0 ? 1.0f : 0.0f, n[1] != 0 ? 0.0f : 1.0f, 0});
      // The laser unit's normals and tangents leave the scale byte at zero:
      // they decode to about 3/4 of unit length, and the model reader
      // normalises every packed vector (its scale byte may be any value).
      vx.normal &= 0x00FFFFFFu;
      vx.tangent &= 0x00FFFFFFu;
      s.vertices.push_back(vx);
    }
    // Wound so the face looks along its normal.
    if (f.sign > 0)
      s.triangles.push_back({base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)}),
          s.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
    else
      s.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)}),
          s.triangles.push_back({base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
  }
  s.rigid_lists = {{0, static_cast<std::uint16_t>(s.vertices.size()), 0, static_cast<std::uint16_t>(s.triangles.size())}};
  return s;
}

// The carbine: j_gun at the grip, tag_flash at the muzzle, tag_laser at the
// front of the laser unit on the rail's left, the unit a 3-inch box behind it.
tw::ModelSpec carbine(std::string name, float scale) {
  const std::array<float, 3> flash = {kLaserUnitFlash[0] * scale, kLaserUnitFlash[1] * scale, kLaserUnitFlash[2] * scale};
  const std::array<float, 3> tag = {kLaserUnitTag[0] * scale, kLaserUnitTag[1] * scale, kLaserUnitTag[2] * scale};
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {1, 2, 3};
  m.parents = {0, 0};
  m.quats = {{0, 0, 0, 32767}, {0, 0, 0, 32767}};
  m.trans = {{flash[0], flash[1], flash[2]}, {tag[0], tag[1], tag[2]}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}},
                 {{0, 0, 0, 1}, {flash[0], flash[1], flash[2]}},
                 {{0, 0, 0, 1}, {tag[0], tag[1], tag[2]}}};
  m.surfaces = {box({-4, -0.5f, 0.2f}, {flash[0], 0.5f, 2.5f}),
                box({tag[0] - 3 * scale, tag[1] - 0.4f * scale, tag[2] - 0.4f * scale},
                    {tag[0], tag[1] + 0.4f * scale, tag[2] + 0.4f * scale})};
  m.materials = {material("mc/mtl_weapon_m4_body"), material("mc/mtl_weapon_laser_point")};
  m.lods = {{0, 2, 0}};
  m.mins = {-4, -0.5f, 0.2f};
  m.maxs = {flash[0], tag[1] + 0.4f * scale, 2.5f};
  return m;
}

std::vector<std::uint8_t> unit_qzi() {
  std::vector<std::uint8_t> texels;
  // A dark housing with a lighter lens row, in BGRA.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t c = x == 7 ? 150 : 38;
      texels.insert(texels.end(), {c, c, static_cast<std::uint8_t>(c + 4), 255});
    }
  return testing::write_bgra_qzi(8, 8, texels);
}

}  // namespace

std::vector<std::uint8_t> laser_unit_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({"", "j_gun", "tag_flash", "tag_laser"});
  w.asset_list({{3}, {3}});
  tw::write_model(w, carbine("viewmodel_m4m203", 1.0f));
  tw::write_model(w, carbine("weapon_m4gre_sp", 1.2f));
  return w.image();
}

std::vector<testing::QzdEntry> laser_unit_archive_entries() {
  return {{"images/weapon_laser_point_col.qzi", unit_qzi(), true}};
}

base::Result<void> write_sample_laser_unit(const std::filesystem::path& english) {
  return base::atomic_write_file(english / "brannock.ff", tw::make_harnak_fastfile(laser_unit_zone_image()));
}

}  // namespace sample_install
