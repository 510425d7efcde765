/*
 * Reads the shared zone image back through the zone reader and checks what the effect writers put
 * into it. One pass over the assets converts each effect and the impact table, gathering counts
 * and flags that are judged after the loop. Within an effect, lights and marks are handled first
 * and leave early, so the last checks see the remaining elements alone.
 */
#include <gtest/gtest.h>

#include "drelk/fx/convert.hpp"
#include "drelk/zone/zone.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {
namespace {

// The shared zone holds the effects the sample weapons and the bomb name,
// each drawing the sample effect materials, and an impact table naming them.
TEST(SampleEffects, TheSharedZoneHoldsTheEffectsAndTheImpactTable) {
  const auto zone = ::drelk::drelk_read_zone(common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  // The reader counts references it could not follow instead of failing, so a wrong slot address
  // would show up here.
  EXPECT_EQ(zone->unresolved_pointers + zone->unresolved_strings, 0u);
  std::size_t effects = 0, marks = 0;
  bool grenade = false, bomb = false, table = false;
  for (const auto& a : zone->assets) {
    const auto* g = std::get_if<::drelk::GenericAsset>(&a.value);
    if (!g) continue;
    if (a.type == 25) {
      ++effects;
      const auto def = ::drelk::fx::convert_fx_effect(*zone, g->value);
      grenade |= def.name == "explosions/grenadeexp_default";
      bomb |= def.name == "explosions/tanker_explosion";
      ASSERT_FALSE(def.elems.empty()) << def.name;
      // The placed fire and the jets' trails loop; every other effect plays once.
      const bool fire = def.name == "fire/sample_barrel_fire";
      const bool loops = fire || def.name == "fire/jet_afterburner" || def.name == "smoke/jet_contrail";
      // The counter that matches the effect's kind must cover its whole element list: the barrel
      // fire has two puff elements and one light, so its looping count must be 3.
      EXPECT_EQ(loops ? def.count_looping : def.count_one_shot, def.elems.size()) << def.name;
      for (const auto& e : def.elems) {
        EXPECT_EQ(e.vis_samples.size(), 2u);
        if (e.kind == ::drelk::fx::ElemKind::OmniLight) {
          EXPECT_TRUE(fire) << def.name;
          // A light draws no material, so it has to skip the check for exactly one visual below.
          EXPECT_TRUE(e.visuals.empty());
          continue;
        }
        ASSERT_EQ(e.visuals.size(), 1u) << def.name;
        if (e.kind == ::drelk::fx::ElemKind::Decal) {
          const auto* d = std::get_if<::drelk::fx::DecalVisual>(&e.visuals[0]);
          ASSERT_TRUE(d) << def.name;
          EXPECT_EQ(d->materials[0], "sample_mark_bullet");
          ++marks;
          continue;
        }
        const auto* m = std::get_if<::drelk::fx::MaterialVisual>(&e.visuals[0]);
        ASSERT_TRUE(m) << def.name;
        EXPECT_TRUE(m->name == "sample_fx_flash" || m->name == "sample_fx_smoke") << m->name;
      }
    }
    if (a.type == 26) {
      const auto t = ::drelk::fx::convert_fx_impact_table(*zone, g->value);
      // Entry 2 and surface 6 stand for the rest, since the writer fills all twelve entries alike.
      table = t.entries.size() == 12 && t.entries[2].nonflesh.size() == 29 && t.entries[2].nonflesh[6] == "impacts/sample_dust" &&
              t.entries[2].flesh.size() == 4 && t.entries[2].flesh[0] == "impacts/sample_flesh";
    }
  }
  // This is a lower bound, so adding effects does not break the test.
  EXPECT_GE(effects, 5u);
  EXPECT_EQ(marks, 1u) << "the dust impact leaves a mark";
  EXPECT_TRUE(grenade);
  EXPECT_TRUE(bomb);
  EXPECT_TRUE(table);
}

}  // namespace
}  // namespace sample_install
