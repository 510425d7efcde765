/*
 * Checks both ways of finding a clip against small zones built in memory. Each asset carries its
 * own x translation, so reading the arm's x back from a decoded clip tells which asset was chosen.
 * Pointer equality then shows whether a result came from the cache or was decoded again.
 */
#include "game/models/anim_clip.hpp"

#include <gtest/gtest.h>

#include "game/content/content.hpp"
#include "testing/drelk/xanim/writer.hpp"

namespace models {
namespace {

drelk::ZoneAsset anim_asset(std::string name, float x, bool drop_names = false) {
  testing::XAnimSpec spec;
  testing::XAnimBoneSpec b;
  b.name = "j_arm";
  b.translation = testing::XAnimTranslation::Constant;
  b.constant = {x, 0, 0};
  spec.bones = {b};
  auto written = testing::write_xanim_parts(spec);
  if (drop_names) written.data.names.clear();  // bone names no longer match the bone count
  drelk::GenericAsset g;
  g.name = std::move(name);
  g.value = testing::xanim_generic_value(written);
  return {static_cast<std::uint32_t>(drelk::AssetType::XAnimParts), g};
}

drelk::Zone zone_of(std::vector<drelk::ZoneAsset> assets) {
  drelk::Zone z;
  z.script_strings = {"", "j_arm"};
  z.assets = std::move(assets);
  return z;
}

// Needs a non-null clip whose first bone has a translation track, so the tests assert the clip
// first.
float arm_x(const Clip& c) { return c->bones.at(0).translation->values.at(0)[0]; }

TEST(AnimClips, LoadedByNameOnceAndFromTheFirstZone) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(zone_of({anim_asset("Walk", 1)}));
  zones->push_back(zone_of({anim_asset("walk", 2), anim_asset("broken", 3, true)}));
  auto content = content::new_model_spawn_ctx(zones, nullptr);
  auto a = load_anim_clip(content, "walk");
  ASSERT_TRUE(a);
  EXPECT_EQ(arm_x(a), 1.0f);
  EXPECT_EQ(a->name, "walk");
  EXPECT_EQ(load_anim_clip(content, "walk"), a);
  auto upper = load_anim_clip(content, "WALK");
  ASSERT_TRUE(upper);
  // The cache key is the exact spelling requested, so "WALK" is decoded separately from "walk"
  // though both come from the first zone.
  EXPECT_NE(upper, a);
  EXPECT_EQ(arm_x(upper), 1.0f);
  EXPECT_FALSE(load_anim_clip(content, "missing"));
  EXPECT_FALSE(load_anim_clip(content, "broken"));
  EXPECT_FALSE(load_anim_clip(content, "broken"));
  // One entry each for "walk", "WALK", "missing" and "broken"; the repeated requests add none.
  EXPECT_EQ(content.clip_cache.size(), 4u);
}

TEST(AnimClips, IndexTakesTheLastZoneAndSkipsReferences) {
  AnimIndex index;
  anim_index_add_zone(index, zone_of({anim_asset("Walk", 1), anim_asset(",run", 5)}));
  {
    // The index keeps its own copies once the zone is gone.
    drelk::Zone later = zone_of({anim_asset("walk", 2)});
    anim_index_add_zone(index, later);
  }
  auto w = anim_index_lookup(index, "WALK");
  ASSERT_TRUE(w);
  EXPECT_EQ(arm_x(w), 2.0f);
  // Index keys are lowercased, so both spellings share one decoded clip.
  EXPECT_EQ(anim_index_lookup(index, "walk"), w);
  // The comma entry was skipped when its zone was added, so neither spelling finds it.
  EXPECT_FALSE(anim_index_lookup(index, ",run"));
  EXPECT_FALSE(anim_index_lookup(index, "run"));
}

}  // namespace
}  // namespace models
