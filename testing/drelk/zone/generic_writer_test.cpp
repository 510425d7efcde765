/*
 * Each test builds structs by member path, hangs them on one another as pointer data, writes them
 * through one ZoneWriter and reads the image back with drelk_read_zone. The asset list goes in
 * first, and write_generic_asset then runs once for each listed asset, in list order. Assets
 * nested behind pointers are not listed but still turn up in the reader's result, so the checks
 * cover the asset numbering as well as the member values.
 */
#include <gtest/gtest.h>

#include "drelk/generic/access.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/generic_writer.hpp"

namespace testing::drelk {
namespace {

// Two assets are listed, but four come back: a nested asset is numbered ahead of the one that
// holds it, which gives sound, alias list, menu, menu list.
TEST(GenericWriter, SoundAliasWithNestedAssetReadsBack) {
  GenStruct loaded("LoadedSound");
  loaded.text("name", "weapons/fire.wav").i32("sound::info::data_len", 3)
      .point("sound::data", GenData::of_bytes({1, 2, 3}));
  GenStruct file("SoundFile");
  file.u8("type", 1).point("u::loadSnd", GenData::of_asset({9, loaded, true}));
  GenStruct alias("snd_alias_t");
  alias.text("aliasName", "weap_fire").f32("volMax", 0.8f).point("soundFile", GenData::of_structs({file}));
  GenStruct list("snd_alias_list_t");
  list.text("aliasName", "weap_fire").i32("count", 1).point("head", GenData::of_structs({alias}));

  GenStruct menu("menuDef_t");
  menu.text("window::name", "main").text("onOpen", "play intro");
  GenStruct ml("MenuList");
  // menuCount is 2 because the null entry takes up a pointer word like the real one.
  ml.text("name", "ui/main.txt").i32("menuCount", 2).point(
      "menus", GenData::of_assets({std::make_shared<GenAsset>(GenAsset{21, menu}), nullptr}));

  ZoneWriter w;
  w.asset_list({{7}, {20}});
  write_generic_asset(w, {7, list});
  write_generic_asset(w, {20, ml});
  auto image = w.image();
  auto z = ::drelk::drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 4u);
  EXPECT_EQ(::drelk::asset_name(z->assets[0]), "weapons/fire.wav");
  EXPECT_EQ(::drelk::asset_name(z->assets[1]), "weap_fire");
  EXPECT_EQ(::drelk::asset_name(z->assets[2]), "main");
  EXPECT_EQ(::drelk::asset_name(z->assets[3]), "ui/main.txt");
  const auto& g = std::get<::drelk::GenericAsset>(z->assets[3].value).value;
  auto menus = ::drelk::generic_get_items(g, "menus");
  ASSERT_EQ(menus.size(), 2u);
  // Index 2 is the place of "main" in z->assets. The null pointer must survive as an empty item
  // and not be dropped, or later items would shift.
  EXPECT_EQ(menus[0].index, 2u);
  EXPECT_TRUE(menus[1].empty());
  EXPECT_EQ(z->unresolved_pointers + z->unresolved_strings, 0u);
}

TEST(GenericWriter, EffectWithRunnerAndTrail) {
  // The counts fix the byte lengths: 40 bytes for 2 vertices is 20 each, and 6 bytes for 3 indices
  // is 2 each.
  GenStruct trail("FxTrailDef");
  trail.i32("vertCount", 2).point("verts", GenData::of_bytes(std::vector<std::uint8_t>(40, 0)))
      .i32("indCount", 3).point("inds", GenData::of_bytes({0, 0, 1, 0, 2, 0}));
  GenStruct elem("FxElemDef");
  elem.u8("elemType", 10).u8("visualCount", 1).text("visuals::instance::effectDef::name", "fx/smoke")
      .point("velSamples", GenData::of_bytes(std::vector<std::uint8_t>(96, 0)))
      .point("trailDef", GenData::of_structs({trail}));
  GenStruct fx("FxEffectDef");
  fx.text("name", "fx/boom").i32("elemDefCountLooping", 1).point("elemDefs", GenData::of_structs({elem}));
  ZoneWriter w;
  w.asset_list({{25}});
  write_generic_asset(w, {25, fx});
  auto image = w.image();
  auto z = ::drelk::drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& def = std::get<::drelk::GenericAsset>(z->assets.at(0).value).value;
  auto elems = ::drelk::generic_get_structs(def, "elemDefs");
  ASSERT_EQ(elems.size(), 1u);
  const auto* t = ::drelk::generic_get_struct(elems[0], "trailDef");
  ASSERT_TRUE(t);
  EXPECT_EQ(::drelk::generic_get_structs(*t, "verts").size(), 2u);
  EXPECT_EQ(std::get<::drelk::gv::Bytes>(*::drelk::generic_struct_member(*t, "inds")).data.size(), 6u);
  const auto* vis = ::drelk::generic_get_struct(elems[0], "visuals");
  ASSERT_TRUE(vis);
  const auto* inst = ::drelk::generic_get_struct(*vis, "instance");
  ASSERT_TRUE(inst);
  // The 10 repeats the elemType set above, under which the visual was written as an effect name.
  EXPECT_EQ(::drelk::fx_elem_visual(*z, 10, *inst).name, "fx/smoke");
}

TEST(GenericWriter, AnimationWithTrailingIndexArray) {
  GenStruct trans("XAnimPartTrans");
  trans.u16("size", 2).u8("smallTrans", 1).point("u::frames::frames::_1", GenData::of_bytes(std::vector<std::uint8_t>(9, 5)));
  trans.resize(4 + 28 + 3);  // up to the end of the three one-byte indices
  // With 35 bytes in all, the three indices sit at 32, 33 and 34, so this sets the one read back
  // below as _1[2].
  trans.bytes.mutable_bytes()[34] = 9;
  GenStruct delta("XAnimDeltaPart");
  delta.point("trans", GenData::of_structs({trans}));
  GenStruct parts("XAnimParts");
  parts.text("name", "anim/run").u16("numframes", 10).point("deltaPart", GenData::of_structs({delta}));
  ZoneWriter w;
  w.asset_list({{2}});
  write_generic_asset(w, {2, parts});
  auto image = w.image();
  auto z = ::drelk::drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& a = std::get<::drelk::GenericAsset>(z->assets.at(0).value).value;
  const auto* t = ::drelk::generic_get_struct(*::drelk::generic_get_struct(a, "deltaPart"), "trans");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->raw.size(), 35u);
  EXPECT_EQ(::drelk::generic_get_int(*t, "u::frames::indices::_1[2]"), 9);
  // After the first 68 bytes come the XAnimParts (88), "anim/run" with its terminator (9), the
  // delta part (8), the trans with its indices (35) and the frame bytes (9), 217 in all. No term
  // stands for padding, although the 9-byte name leaves an odd offset.
  EXPECT_EQ(image.size(), 60 + 8 + 88 + 9 + 8 + 35 + 9u);
}

}  // namespace
}  // namespace testing::drelk
