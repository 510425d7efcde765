/*
 * Tests the conversion of generic structs into effect, element and impact table records. Most
 * tests build the input by hand: small helpers pair a struct's raw bytes with its named members,
 * and asset members refer by index to a zone that holds only names. One test instead writes a
 * whole zone image, reads it back with drelk_read_zone and converts what it finds, so the
 * converter also meets members as the reader produces them. The last test runs one count through
 * its limits.
 */
#include <gtest/gtest.h>

#include "drelk/fx/convert.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

using namespace drelk::fx;
using ::drelk::GenericMember;
using ::drelk::GenericStruct;
namespace gv = ::drelk::gv;
using ::testing::drelk::StructBytes;

// The raw bytes are copied out of the builder, so the struct does not depend on it afterwards. The
// tests put scalars into these bytes, while strings, nested structs and asset links come in as
// members.
GenericStruct make(std::string type, const StructBytes& b, std::vector<GenericMember> members = {}) {
  return {std::move(type), {b.bytes().begin(), b.bytes().end()}, std::move(members), {}};
}
// For structs whose test data is all in members: the bytes come from a builder on which no field
// was set.
GenericStruct make(std::string type, std::vector<GenericMember> members = {}) {
  return make(type, StructBytes(type), std::move(members));
}
GenericMember structs(std::string name, std::vector<GenericStruct> items) { return {std::move(name), gv::Structs{std::move(items)}}; }
GenericMember text(std::string name, std::optional<std::string> s) { return {std::move(name), gv::String{std::move(s)}}; }
// The index is a position in the asset list of the zone given to the converter; nullopt stands for
// an empty reference.
GenericMember asset(std::string name, std::optional<std::uint32_t> i) { return {std::move(name), gv::Asset{{i}}}; }
GenericMember assets(std::string name, std::vector<std::optional<std::uint32_t>> is) {
  gv::Assets a;
  for (auto i : is) a.links.push_back({i});
  return {std::move(name), a};
}

::drelk::Zone zone_with_names(std::vector<std::string> names) {
  ::drelk::Zone z;
  // Order matters: an asset member holding 1 names the second string here. The asset values stay
  // default, because these tests need the names alone.
  for (auto& n : names) z.assets.push_back({4, ::drelk::GenericAsset{n, {}}});
  return z;
}

// Base element shared by the tests, whatever kind they pass in `type`. Each range used has just
// one half set, so a swap of base and amplitude shows up in the expected values.
GenericStruct sprite_elem(std::uint8_t type, std::vector<GenericMember> extra = {}) {
  StructBytes b("FxElemDef");
  // The flags are stored as a signed -1 and must come back as the unsigned 0xFFFFFFFF.
  b.u8("elemType", type).i32("flags", -1).i32("spawn::looping::intervalMsec", 50).i32("spawn::looping::count", 3);
  b.f32("spawnRange::base", 1.5f).f32("spawnOrigin[1]::amplitude", 2.5f).i32("lifeSpanMsec::base", 700);
  b.f32("angularVelocity[2]::base", -4).u8("atlas::fps", 12).f32("collMins[2]", -8).u8("sortOrder", 5);
  b.f32("emitDistVariance::amplitude", 9);
  return make("FxElemDef", b, std::move(extra));
}

// Converts one billboard element with samples, a visual, effect references and a trail at once.
// The unset half of a range is checked as well: it has to read 0.
TEST(FxConvert, ElementFields) {
  const auto zone = zone_with_names({"gfx/smoke", "xm/debris"});
  StructBytes vel("FxElemVelStateSample");
  vel.f32("local::velocity::base[1]", 3).f32("world::totalDelta::amplitude[2]", 7);
  StructBytes vis("FxElemVisStateSample");
  vis.u8("base::color[0]", 10).u8("base::color[1]", 20).u8("base::color[2]", 30).u8("base::color[3]", 40);
  vis.f32("amplitude::size[1]", 6).f32("base::scale", 0.5f);
  StructBytes trail("FxTrailDef");
  trail.i32("repeatDist", 12).i32("splitDist", 3).i32("scrollTimeMsec", 250);
  StructBytes vert("FxTrailVertex");
  vert.f32("normal[1]", 1).f32("texCoord", 0.25f);
  // Kind 0 takes its visual from the material member, where asset index 0 resolves to "gfx/smoke".
  auto e = convert_fx_elem(
      zone, sprite_elem(0, {structs("velSamples", {make("FxElemVelStateSample", vel)}),
                           structs("visSamples", {make("FxElemVisStateSample", vis)}),
                           structs("visuals", {make("FxElemDefVisuals",
                                                    {structs("array", {}),
                                                     structs("instance", {make("FxElemVisuals", {asset("material", 0)})})})}),
                           structs("effectOnImpact", {make("FxEffectDefRef", {text("name", "fx/impact")})}),
                           structs("effectOnDeath", {make("FxEffectDefRef", {text("name", "")})}),
                           structs("trailDef", {make("FxTrailDef", trail,
                                                     {structs("verts", {make("FxTrailVertex", vert)}),
                                                      {"inds", gv::Bytes{{1, 0, 2, 0, 9}}}})})}));
  EXPECT_EQ(e.kind, ElemKind::BillboardSprite);
  EXPECT_EQ(e.flags, 0xFFFFFFFFu);
  EXPECT_EQ(std::get<SpawnLooping>(e.spawn), (SpawnLooping{50, 3}));
  EXPECT_EQ(e.spawn_range, (FloatRange{1.5f, 0}));
  EXPECT_EQ(e.spawn_origin[1], (FloatRange{0, 2.5f}));
  EXPECT_EQ(e.life_span_msec, (IntRange{700, 0}));
  EXPECT_EQ(e.angular_velocity[2], (FloatRange{-4, 0}));
  EXPECT_EQ(e.atlas.fps, 12);
  EXPECT_EQ(e.atlas.entry_count, 1);  // 0 in the file
  EXPECT_EQ(e.coll_mins[2], -8);
  EXPECT_EQ(e.sort_order, 5);
  EXPECT_EQ(e.emit_dist_variance, (FloatRange{0, 9}));
  // A fatal check, as the following lines index element 0; a plain EXPECT would carry on into an
  // empty vector.
  ASSERT_EQ(e.vel_samples.size(), 1u);
  EXPECT_EQ(e.vel_samples[0].local_velocity.base[1], 3);
  EXPECT_EQ(e.vel_samples[0].world_total_delta.amplitude[2], 7);
  ASSERT_EQ(e.vis_samples.size(), 1u);
  // Elements 0 and 2 change places: stored 10, 20, 30, 40 come out as 30, 20, 10, 40.
  EXPECT_EQ(e.vis_samples[0].base.color, (std::array<std::uint8_t, 4>{30, 20, 10, 40}));
  EXPECT_EQ(e.vis_samples[0].amplitude.size[1], 6);
  EXPECT_EQ(e.vis_samples[0].base.scale, 0.5f);
  ASSERT_EQ(e.visuals.size(), 1u);  // the instance, since the array is empty
  EXPECT_EQ(std::get<MaterialVisual>(e.visuals[0]).name, "gfx/smoke");
  EXPECT_EQ(e.effect_on_impact, "fx/impact");
  EXPECT_FALSE(e.effect_on_death.has_value());
  EXPECT_FALSE(e.effect_emitted.has_value());
  ASSERT_TRUE(e.trail);
  // Stored as the integer 12 and converted by value, not by reading its bits as a float.
  EXPECT_EQ(e.trail->repeat_dist, 12.0f);
  EXPECT_EQ(e.trail->split_dist, 3.0f);
  EXPECT_EQ(e.trail->scroll_time_msec, 250);
  // The five bytes 1 0 2 0 9 hold two little-endian shorts; the odd 9 at the end makes no third
  // index.
  EXPECT_EQ(e.trail->inds, (std::vector<std::uint16_t>{1, 2}));
  ASSERT_EQ(e.trail->verts.size(), 1u);
  EXPECT_EQ(e.trail->verts[0], (TrailVertex{{0, 0}, {0, 1}, 0.25f}));
}

// The element kind decides which member of the visuals is read and which record comes out, so each
// kind here gets the member that belongs to it.
TEST(FxConvert, VisualsByKind) {
  const auto zone = zone_with_names({"gfx/mark", "xm/debris"});
  auto decal = convert_fx_elem(
      zone, sprite_elem(9, {structs("visuals", {make("FxElemDefVisuals",
                                                     {structs("markArray", {make("FxElemMarkVisuals",
                                                                                 {assets("materials", {0, std::nullopt})})})})})}));
  ASSERT_EQ(decal.visuals.size(), 1u);
  // An entry of a mark array holds a pair of materials. Its empty second link stays an empty slot
  // rather than shortening the pair.
  EXPECT_EQ(std::get<DecalVisual>(decal.visuals[0]).materials[0], "gfx/mark");
  EXPECT_FALSE(std::get<DecalVisual>(decal.visuals[0]).materials[1].has_value());

  // Index 1 is the second name of the zone, while index 7 lies past its two names.
  auto model = convert_fx_elem(
      zone, sprite_elem(5, {structs("visuals", {make("FxElemDefVisuals",
                                                     {structs("array", {make("FxElemVisuals", {asset("model", 1)}),
                                                                        make("FxElemVisuals", {asset("model", 7)}),
                                                                        make("FxElemVisuals", {text("model", "x")})})})})}));
  ASSERT_EQ(model.visuals.size(), 1u);  // a dangling reference and a mistyped member are dropped
  EXPECT_EQ(std::get<ModelVisual>(model.visuals[0]).name, "xm/debris");

  // A runner names another effect through a nested reference struct, so its visual takes the text
  // from there and not from an asset index.
  auto runner = convert_fx_elem(
      zone, sprite_elem(10, {structs("visuals",
                                     {make("FxElemDefVisuals",
                                           {structs("instance", {make("FxElemVisuals",
                                                                      {structs("effectDef", {make("FxEffectDefRef",
                                                                                                  {text("name", "fx/child")})})})})})})}));
  ASSERT_EQ(runner.visuals.size(), 1u);
  EXPECT_EQ(std::get<EffectVisual>(runner.visuals[0]).name, "fx/child");

  auto sound = convert_fx_elem(
      zone, sprite_elem(8, {structs("visuals", {make("FxElemDefVisuals",
                                                     {structs("instance", {make("FxElemVisuals", {text("soundName", "snd_boom")})})})})}));
  ASSERT_EQ(sound.visuals.size(), 1u);
  EXPECT_EQ(std::get<SoundVisual>(sound.visuals[0]).alias, "snd_boom");

  // 12 lies above the known kinds 0 to 10: `kind` collapses to Other, and `raw_kind` is where the
  // 12 survives.
  auto other = convert_fx_elem(zone, sprite_elem(12));
  EXPECT_EQ(other.kind, ElemKind::Other);
  EXPECT_EQ(other.raw_kind, 12);
  EXPECT_TRUE(other.visuals.empty());
}

// With 2 looping and 1 one-shot, elements 0 and 1 keep their looping spawn and element 2 is turned
// into a one-shot. Its stored pair 50 and 3, until then interval and count, becomes base and
// amplitude of the count range.
TEST(FxConvert, EffectCountsMarkOneShotElements) {
  const auto zone = zone_with_names({});
  StructBytes b("FxEffectDef");
  b.i32("elemDefCountLooping", 2).i32("elemDefCountOneShot", 1).i32("elemDefCountEmission", 0).i32("flags", 6);
  b.i32("msecLoopingLife", 900);
  auto d = convert_fx_effect(zone, make("FxEffectDef", b,
                                        {text("name", "fx/explode"),
                                         structs("elemDefs", {sprite_elem(0), sprite_elem(1), sprite_elem(4)})}));
  EXPECT_EQ(d.name, "fx/explode");
  EXPECT_EQ(d.flags, 6u);
  EXPECT_EQ(d.msec_looping_life, 900);
  ASSERT_EQ(d.elems.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<SpawnLooping>(d.elems[0].spawn));
  EXPECT_TRUE(std::holds_alternative<SpawnLooping>(d.elems[1].spawn));
  EXPECT_EQ(std::get<SpawnOneShot>(d.elems[2].spawn).count, (IntRange{50, 3}));

  // A negative count has to become 0. Cast straight to the unsigned 64-bit field, -3 would be an
  // enormous count, which would mark all elements after the looping ones as one-shot.
  StructBytes neg("FxEffectDef");
  neg.i32("elemDefCountOneShot", -3);
  auto n = convert_fx_effect(zone, make("FxEffectDef", neg));
  EXPECT_EQ(n.count_one_shot, 0u);
  EXPECT_EQ(n.name, "");
  EXPECT_TRUE(n.elems.empty());
}

// Slots of an impact entry keep their positions: the empty middle link yields nullopt between two
// names, whereas a visual that cannot be resolved is dropped from its list.
TEST(FxConvert, ImpactTable) {
  const auto zone = zone_with_names({"fx/dust", "fx/blood"});
  auto t = convert_fx_impact_table(
      zone, make("FxImpactTable", {text("name", "default"),
                                   structs("table", {make("FxImpactEntry", {assets("nonflesh", {0, std::nullopt, 0}),
                                                                            assets("flesh", {1})})})}));
  EXPECT_EQ(t.name, "default");
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.entries[0].nonflesh,
            (std::vector<std::optional<std::string>>{"fx/dust", std::nullopt, "fx/dust"}));
  EXPECT_EQ(t.entries[0].flesh, (std::vector<std::optional<std::string>>{"fx/blood"}));
}

}  // namespace

#include "testing/drelk/zone/generic_writer.hpp"

namespace {

using ::testing::drelk::GenAsset;
using ::testing::drelk::GenData;
using ::testing::drelk::GenStruct;

// The counterpart of sprite_elem for the zone writer: nested data is attached with `point`, and
// each sample gets one non-zero value to look for after the round trip.
GenStruct written_elem(std::uint8_t type) {
  GenStruct e("FxElemDef");
  e.u8("elemType", type).i32("spawn::looping::intervalMsec", 40).i32("spawn::looping::count", 2);
  e.f32("gravity::amplitude", 3).u8("lightingFrac", 7);
  e.point("velSamples", GenData::of_structs({GenStruct("FxElemVelStateSample").f32("world::velocity::base[2]", 5)}));
  e.point("visSamples", GenData::of_structs({GenStruct("FxElemVisStateSample").u8("amplitude::color[3]", 9)}));
  return e;
}

// Writes an effect with three elements and an impact table as a zone image, then converts what the
// reader returns.
TEST(FxConvert, ReadBackFromAZoneImage) {
  // A visualCount of 1 goes with a visual stored in place as the instance; no array is pointed to.
  GenStruct sound = written_elem(8);
  sound.u8("visualCount", 1).text("visuals::instance::soundName", "snd_boom");
  sound.text("effectOnDeath::name", "fx/after");
  GenStruct runner = written_elem(10);
  runner.u8("visualCount", 1).text("visuals::instance::effectDef::name", "fx/child");
  GenStruct trail = written_elem(3);
  // The counts agree with the data pointed to: one vertex, and two indices in four bytes.
  trail.point("trailDef",
              GenData::of_structs({GenStruct("FxTrailDef")
                                       .i32("repeatDist", 12)
                                       .i32("vertCount", 1)
                                       .i32("indCount", 2)
                                       .point("verts", GenData::of_structs({GenStruct("FxTrailVertex").f32("texCoord", 0.25f)}))
                                       .point("inds", GenData::of_bytes({1, 0, 2, 0}))}));
  GenStruct effect("FxEffectDef");
  // Two looping plus one one-shot cover the three elements below, so the last one, the trail, is
  // expected as a one-shot.
  effect.i32("elemDefCountLooping", 2).i32("elemDefCountOneShot", 1).i32("msecLoopingLife", 300);
  effect.text("name", "fx/explode").point("elemDefs", GenData::of_structs({sound, runner, trail}));

  GenStruct dust("FxEffectDef");
  dust.text("name", "fx/dust");
  GenStruct table("FxImpactTable");
  table.text("name", "default");
  // Twelve entries with a single link, at entry 1 slot 2, so a wrong entry or slot size would make
  // it turn up elsewhere.
  std::vector<GenStruct> entries(12, GenStruct("FxImpactEntry"));
  // The link carries the whole dust effect as a nested asset, and the converter must later find
  // its name through the zone.
  entries[1].point("nonflesh[2]", GenData::of_asset(GenAsset{25, dust}));
  table.point("table", GenData::of_structs(entries));

  ::testing::drelk::ZoneWriter w;
  // The list names type 25 and then 26, in the order in which the two assets are written next.
  w.asset_list({{25}, {26}});
  ::testing::drelk::write_generic_asset(w, GenAsset{25, effect});
  ::testing::drelk::write_generic_asset(w, GenAsset{26, table});
  auto zone = ::drelk::drelk_read_zone(w.image());
  ASSERT_TRUE(zone) << zone.error().to_string();

  // The assets are looked up by name, which keeps the test independent of their order. Both
  // pointers point into `zone`, which has to outlive their use.
  const GenericStruct* fx = nullptr;
  const GenericStruct* impact = nullptr;
  for (const auto& a : zone->assets)
    if (const auto* g = std::get_if<::drelk::GenericAsset>(&a.value)) {
      if (g->name == "fx/explode") fx = &g->value;
      if (g->name == "default") impact = &g->value;
    }
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(impact, nullptr);

  const EffectDef d = convert_fx_effect(*zone, *fx);
  EXPECT_EQ(d.name, "fx/explode");
  EXPECT_EQ(d.msec_looping_life, 300);
  ASSERT_EQ(d.elems.size(), 3u);
  // `at` throws on an empty list, which fails the test, where plain indexing would be undefined.
  EXPECT_EQ(std::get<SoundVisual>(d.elems[0].visuals.at(0)).alias, "snd_boom");
  EXPECT_EQ(d.elems[0].effect_on_death, "fx/after");
  EXPECT_EQ(std::get<EffectVisual>(d.elems[1].visuals.at(0)).name, "fx/child");
  EXPECT_EQ(std::get<SpawnOneShot>(d.elems[2].spawn).count, (IntRange{40, 2}));
  EXPECT_EQ(std::get<SpawnLooping>(d.elems[0].spawn), (SpawnLooping{40, 2}));
  EXPECT_EQ(d.elems[0].gravity, (FloatRange{0, 3}));
  EXPECT_EQ(d.elems[0].lighting_frac, 7);
  ASSERT_EQ(d.elems[0].vel_samples.size(), 1u);
  EXPECT_EQ(d.elems[0].vel_samples[0].world_velocity.base[2], 5);
  ASSERT_EQ(d.elems[0].vis_samples.size(), 1u);
  EXPECT_EQ(d.elems[0].vis_samples[0].amplitude.color[3], 9);
  ASSERT_TRUE(d.elems[2].trail);
  EXPECT_EQ(d.elems[2].trail->repeat_dist, 12.0f);
  EXPECT_EQ(d.elems[2].trail->inds, (std::vector<std::uint16_t>{1, 2}));
  ASSERT_EQ(d.elems[2].trail->verts.size(), 1u);
  EXPECT_EQ(d.elems[2].trail->verts[0].tex_coord, 0.25f);

  const ImpactTable t = convert_fx_impact_table(*zone, *impact);
  EXPECT_EQ(t.name, "default");
  ASSERT_EQ(t.entries.size(), 12u);
  // The size does not follow the links that were set: 29 slots come out with one filled, and 4
  // flesh slots in an entry that was left untouched.
  ASSERT_EQ(t.entries[1].nonflesh.size(), 29u);
  EXPECT_EQ(t.entries[1].nonflesh[2], "fx/dust");
  EXPECT_FALSE(t.entries[1].nonflesh[0].has_value());
  EXPECT_EQ(t.entries[0].flesh.size(), 4u);
}

}  // namespace

namespace {

// A stored count below 1 is raised to 1, and larger ones pass unchanged: 0 gives 1, 300 stays 300.
TEST(FxConvert, AtlasEntryCountIsAtLeastOne) {
  struct Case {
    std::int64_t stored;
    std::uint16_t expected;
  };
  for (Case c : {Case{0, 1}, Case{300, 300}, Case{-5, 1}}) {
    StructBytes b("FxElemDef");
    // -5 is written as the bit pattern 65531, which would pass for a large count if it were read
    // as unsigned.
    b.u16("atlas::entryCount", static_cast<std::uint16_t>(c.stored));
    // The count is a signed short: a negative one is below 1 too.
    EXPECT_EQ(convert_fx_elem(zone_with_names({}), make("FxElemDef", b)).atlas.entry_count, c.expected) << c.stored;
  }
}

}  // namespace
