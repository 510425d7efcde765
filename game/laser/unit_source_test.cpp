// The laser unit cut out of a weapon model: its surface and the emitter's
// place relative to the muzzle; the set-once slot.
#include "game/laser/unit_source.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/reader.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "tools/sample_install/laser_unit.hpp"

namespace laser {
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

// j_gun, tag_flash 20 in ahead and 1 up, tag_laser 16 ahead, 1.5 right, 0.5 down.
tw::ModelSpec gun(std::string name, bool laser_surface, bool laser_tag) {
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = laser_tag ? 3 : 2;
  m.num_root_bones = 1;
  m.bone_names = {1, 2, 3};
  m.bone_names.resize(m.num_bones);
  m.parents.assign(m.num_bones - 1, 0);
  m.quats.assign(m.num_bones - 1, {0, 0, 0, 32767});
  m.trans = {{20, 0, 1}, {16, -1.5f, -0.5f}};
  m.trans.resize(m.num_bones - 1);
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {20, 0, 1}}, {{0, 0, 0, 1}, {16, -1.5f, -0.5f}}};
  m.base_mats.resize(m.num_bones);
  m.surfaces = {tw::triangle_surface({0, 0, 0}, {10, 0, 0}, {0, 0, 2}),
                tw::triangle_surface({15, -2, -1}, {17, -2, -1}, {15, -1, 0})};
  m.materials = {material("mc/mtl_weapon_body"),
                 material(laser_surface ? "mc/mtl_weapon_laser_point" : "mc/mtl_weapon_rail")};
  m.lods = {{0, 2, 0}};
  return m;
}

TEST(LaserUnit, SurfaceAndEmitterFromTheModel) {
  tw::ZoneWriter w;
  w.script_strings({"", "j_gun", "tag_flash", "tag_laser"});
  w.asset_list({{3}, {3}, {3}});
  tw::write_model(w, gun("viewmodel_m4m203", true, true));
  tw::write_model(w, gun("no_laser_surface", false, true));
  tw::write_model(w, gun("no_laser_tag", true, false));
  auto zone = drelk::drelk_read_zone(w.image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  auto unit = laser_emitter_mesh(*zone, "viewmodel_m4m203");
  ASSERT_TRUE(unit);
  EXPECT_FLOAT_EQ(unit->behind, 4.0f);
  EXPECT_FLOAT_EQ(unit->side, -1.5f);
  EXPECT_FLOAT_EQ(unit->drop, 1.5f);
  EXPECT_NEAR(unit->emitter.x, 16 * 0.0254f, 1e-6f);
  EXPECT_NEAR(unit->emitter.y, -0.5f * 0.0254f, 1e-6f);
  EXPECT_NEAR(unit->emitter.z, 1.5f * 0.0254f, 1e-6f);
  EXPECT_EQ(unit->mesh.vertex_count(), 3u);
  // The laser surface (15..17, -2..-1, -1..0) from tag_laser (16, -1.5, -0.5).
  EXPECT_NEAR(unit->min_x, -1, 1e-3f);
  EXPECT_NEAR(unit->max_x, 1, 1e-3f);
  EXPECT_NEAR(unit->min_y, -0.5f, 1e-3f);
  EXPECT_NEAR(unit->max_y, 0.5f, 1e-3f);
  EXPECT_NEAR(unit->min_z, -0.5f, 1e-3f);
  EXPECT_NEAR(unit->max_z, 0.5f, 1e-3f);
  EXPECT_FALSE(laser_emitter_mesh(*zone, "no_laser_surface"));
  EXPECT_FALSE(laser_emitter_mesh(*zone, "no_laser_tag"));
  EXPECT_FALSE(laser_emitter_mesh(*zone, "Viewmodel_m4m203"));
}

// The sample install's campaign carbine lends both units: the emitter's
// place relative to the muzzle, the world model larger by a fifth.
TEST(LaserUnit, TheSampleInstallsCarbine) {
  auto zone = drelk::drelk_read_zone(sample_install::laser_unit_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  struct Case {
    const char* model;
    float scale;
  };
  for (const Case& c : {Case{"viewmodel_m4m203", 1.0f}, Case{"weapon_m4gre_sp", 1.2f}}) {
    SCOPED_TRACE(c.model);
    auto unit = laser_emitter_mesh(*zone, c.model);
    ASSERT_TRUE(unit);
    const float* flash = sample_install::kLaserUnitFlash;
    const float* tag = sample_install::kLaserUnitTag;
    EXPECT_NEAR(unit->behind, (flash[0] - tag[0]) * c.scale, 1e-4f);
    EXPECT_NEAR(unit->side, (tag[1] - flash[1]) * c.scale, 1e-4f);
    EXPECT_NEAR(unit->drop, (flash[2] - tag[2]) * c.scale, 1e-4f);
    EXPECT_EQ(unit->mesh.vertex_count(), 24u);
    // The unit reaches 3 inches (scaled) back from its tag, not forward of it.
    EXPECT_NEAR(unit->min_x, -3 * c.scale, 1e-3f);
    EXPECT_NEAR(unit->max_x, 0, 1e-3f);
    EXPECT_NEAR(unit->min_y, -0.4f * c.scale, 1e-3f);
    EXPECT_NEAR(unit->max_z, 0.4f * c.scale, 1e-3f);
  }
}

}  // namespace
}  // namespace laser
