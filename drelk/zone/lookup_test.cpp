/*
 * Builds small zones by hand and checks the name lookups on them, then checks the half float
 * conversion on fixed bit patterns. The lookup cases concentrate on results that are easy to
 * confuse: an empty name against no name, kept commas against stripped ones, and a default visual
 * against a filled one. Each test makes its own zone, and the links in it are plain indices into
 * z.assets, so the order of that list matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drelk/zone/zone.hpp"

namespace drelk {
namespace {

// Wraps a name and optional members as a schema-read asset. The lookups tested here go by name or
// index, so the type number 7 plays no part in them.
ZoneAsset generic(std::string name, GenericStruct s = {}) { return {7, GenericAsset{std::move(name), std::move(s)}}; }

TEST(AssetLookup, FirstMatchExactBytes) {
  Zone z;
  // The duplicate "dup" at 1 and 2 shows that the lower index wins, and the last entry shows that
  // an empty name can be found.
  z.assets = {generic(",model"), generic("dup"), generic("dup"), generic("")};
  EXPECT_FALSE(zone_find_asset(z, "model"));
  EXPECT_EQ(zone_find_asset(z, ",model"), 0u);
  EXPECT_EQ(zone_find_asset(z, "dup"), 1u);
  EXPECT_EQ(zone_find_asset(z, ""), 3u);
  EXPECT_FALSE(zone_find_asset(Zone{}, ""));
}

TEST(AssetLookup, ReferenceNames) {
  Zone z;
  z.assets = {generic(",,mat"), generic(",,,")};
  GenericStruct s;
  // Covers a good link, an asset member with no index, a name made of commas and a member that is
  // not an asset.
  s.members = {{"material", gv::Asset{AssetLink{0}}}, {"empty", gv::Asset{}}, {"commas", gv::Asset{AssetLink{1}}},
               {"text", gv::String{"x"}}};
  EXPECT_EQ(generic_asset_ref_name(z, s, "material"), "mat");
  EXPECT_FALSE(generic_asset_ref_name(z, s, "empty"));
  EXPECT_EQ(generic_asset_ref_name(z, s, "commas"), "");
  EXPECT_FALSE(generic_asset_ref_name(z, s, "text"));
  EXPECT_FALSE(generic_asset_ref_name(z, s, "missing"));
  std::vector<AssetLink> links = {AssetLink{0}, AssetLink{}};
  auto names = asset_ref_names(z, links);
  // The same asset gave "mat" above. Here its commas stay, and the unset link keeps its place in
  // the list.
  EXPECT_EQ(names, (std::vector<std::optional<std::string>>{",,mat", std::nullopt}));
}

TEST(AssetLookup, EffectVisuals) {
  Zone z;
  z.assets = {generic("fx_mat"), generic("fx_model")};
  GenericStruct runner_def;
  runner_def.members = {{"name", gv::String{"fx/runner"}}};
  GenericStruct v;
  v.members = {{"material", gv::Asset{AssetLink{0}}}, {"model", gv::Asset{AssetLink{1}}},
               {"soundName", gv::String{"snd"}}, {"effectDef", gv::Structs{{runner_def}}}};
  using K = FxElemVisual::Kind;
  // Type 0 has no case of its own and falls to the material default.
  EXPECT_EQ(fx_elem_visual(z, 0, v), (FxElemVisual{K::Material, "fx_mat"}));
  EXPECT_EQ(fx_elem_visual(z, 5, v), (FxElemVisual{K::Model, "fx_model"}));
  EXPECT_EQ(fx_elem_visual(z, 8, v), (FxElemVisual{K::Sound, "snd"}));
  EXPECT_EQ(fx_elem_visual(z, 9, v), FxElemVisual{});
  EXPECT_EQ(fx_elem_visual(z, 10, v), (FxElemVisual{K::Runner, "fx/runner"}));
  GenericStruct empty_runner;
  // The definition exists but its name is empty, which must give the same result as having no
  // runner.
  empty_runner.members = {{"effectDef", gv::Structs{{GenericStruct{"FxEffectDefRef", {}, {{"name", gv::String{""}}}, {}}}}}};
  EXPECT_EQ(fx_elem_visual(z, 10, empty_runner), FxElemVisual{});

  GenericStruct mark;
  mark.members = {{"materials", gv::Assets{{AssetLink{0}, AssetLink{}}}}};
  GenericStruct one;
  // A single asset instead of a list still counts as one material, so it must come out as the
  // first of the pair.
  one.members = {{"materials", gv::Asset{AssetLink{1}}}};
  std::vector<GenericStruct> marks = {mark, one, GenericStruct{}};
  auto names = fx_mark_material_names(z, marks);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], std::make_pair(std::optional<std::string>("fx_mat"), std::optional<std::string>()));
  EXPECT_EQ(names[1].first, "fx_model");
  EXPECT_FALSE(names[2].first);
}

TEST(HalfFloats, ExactConversion) {
  EXPECT_EQ(half2_to_float2(0x3C000000u), std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(half2_to_float2(0x00003C00u), std::make_pair(0.0f, 1.0f));
  EXPECT_TRUE(std::isinf(half_to_float(0x7C00)));
  EXPECT_TRUE(std::signbit(half_to_float(0x8000)));
  // The smallest and largest subnormals (0x0001 and 0x03FF) run the normalising loop at both ends,
  // ten shifts and one.
  EXPECT_EQ(half_to_float(0x0001), std::ldexp(1.0f, -24));
  EXPECT_EQ(half_to_float(0x03FF), std::ldexp(1023.0f, -24));
  EXPECT_TRUE(std::isnan(half_to_float(0x7E00)));
  // 0xC000 has the sign bit, exponent 16 and no mantissa: the exponent becomes 128, so the value
  // is -2.
  EXPECT_EQ(half_to_float(0xC000), -2.0f);
}

}  // namespace
}  // namespace drelk
