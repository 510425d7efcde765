// Schema-read assets through the embedded schema, written with the zone
// writer in the order the reader follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "drelk/zone/path_nodes.hpp"
#include "drelk/zone/walk.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {
using testing::drelk::kInline;
using testing::drelk::kInsert;
using testing::drelk::kNull;
using testing::drelk::ref;
using testing::drelk::StructBytes;
using testing::drelk::ZoneWriter;

// Writes the struct into block 0, then leaves block 4 on top of the block stack, so the strings
// and arrays the caller writes next land there. It returns with two blocks pushed: each call needs
// a matching end_temp once the last byte belonging to the struct is written. Calls may nest when
// one asset holds another.
void temp_header(ZoneWriter& w, const StructBytes& s, std::uint32_t align = 4) {
  w.push_block(0);
  w.data(s.bytes(), align);
  w.push_block(4);
}
// Pops block 4 and then the block 0 beneath it, undoing one temp_header. A missed call would leave
// the next asset's bytes counted inside this one's blocks.
void end_temp(ZoneWriter& w) {
  w.pop_block();
  w.pop_block();
}

// Two listed assets yield three read ones, because the sound nested in the alias list becomes an
// asset too. Bytes must be written in the order the inline pointers are followed: a struct first,
// then what its members point to, going down into each before moving on to the next member.
TEST(SchemaAssets, SoundAliasWithNestedLoadedSound) {
  ZoneWriter w;
  w.asset_list({{7}, {8}});
  // snd_alias_list_t { aliasName, head -> 1 x snd_alias_t }
  StructBytes list("snd_alias_list_t");
  // The count of 1 sizes the array behind head, so exactly one snd_alias_t follows the list's
  // name.
  list.ptr("aliasName", kInline).ptr("head", kInline).i32("count", 1);
  temp_header(w, list);
  w.string("weap_fire");
  StructBytes alias("snd_alias_t");
  alias.ptr("aliasName", kInline).ptr("soundFile", kInline).f32("volMax", 0.8f);
  w.data(alias.bytes(), 4);
  w.string("weap_fire");
  StructBytes file("SoundFile");
  // The type selects which member of the union is live; 1 goes with loadSnd here, so a LoadedSound
  // follows and not a streamed file name.
  file.u8("type", 1).ptr("u::loadSnd", kInsert);
  w.data(file.bytes(), 4);
  // The loaded sound is an asset of its own: insert slot, then its header in block 0.
  w.insert_slot();
  StructBytes loaded("LoadedSound");
  // data_len must match the sample bytes written below (3), since the reader takes the length from
  // here and would otherwise start the next asset at the wrong byte.
  loaded.ptr("name", kInline).i32("sound::info::data_len", 3).ptr("sound::data", kInline);
  temp_header(w, loaded);
  w.string("weapons/fire.wav");
  // The samples go to block 0 while the name before them went to block 4, so this needs a push and
  // pop of its own inside the header's pair.
  w.push_block(0);
  std::vector<std::uint8_t> pcm = {1, 2, 3};
  w.data(pcm, 1);
  w.pop_block();
  // The first call closes the LoadedSound and the second the alias list, whose blocks stayed open
  // around the whole nested asset.
  end_temp(w);
  end_temp(w);
  // SndCurve named by its filename.
  StructBytes curve("SndCurve");
  curve.ptr("filename", kInline).i32("knotCount", 2);
  temp_header(w, curve);
  w.string("default_curve");
  end_temp(w);

  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  // An assert, not an expect, since the lines below index up to assets[2].
  ASSERT_EQ(z->assets.size(), 3u);
  // The nested sound finished first.
  EXPECT_EQ(z->assets[0].type, 9u);
  EXPECT_EQ(asset_name(z->assets[0]), "weapons/fire.wav");
  EXPECT_EQ(asset_name(z->assets[1]), "weap_fire");
  EXPECT_EQ(asset_name(z->assets[2]), "default_curve");
  const GenericStruct& g = std::get<GenericAsset>(z->assets[1].value).value;
  const GenericStruct* head = generic_get_struct(g, "head");
  ASSERT_TRUE(head);
  EXPECT_EQ(generic_get_float(*head, "volMax"), 0.8f);
  const GenericStruct* sf = generic_get_struct(*head, "soundFile");
  ASSERT_TRUE(sf);
  const GenericStruct* u = generic_get_struct(*sf, "u");
  ASSERT_TRUE(u);
  // A nested asset is held as a reference, not as a struct: 0 is the sound's index in z->assets,
  // which it got by finishing before the list that names it.
  EXPECT_EQ(generic_get_asset_ref(*u, "loadSnd"), 0u);
  const GenericStruct& snd = std::get<GenericAsset>(z->assets[0].value).value;
  const GenericStruct* sound = generic_get_struct(snd, "sound");
  ASSERT_TRUE(sound);
  EXPECT_EQ(std::get<gv::Bytes>(*generic_struct_member(*sound, "data")).data, pcm);
  // Block 0 was used for headers and samples, yet the size the zone reports for it stays 0.
  EXPECT_EQ(z->block_sizes[0], 0u);
}

// A menu has no name member at its top level, so its asset name has to come from window::name. The
// list holding it is written around it and therefore finishes second.
TEST(SchemaAssets, MenuNamedByItsWindow) {
  ZoneWriter w;
  w.asset_list({{20}});
  StructBytes ml("MenuList");
  ml.ptr("name", kInline).i32("menuCount", 1).ptr("menus", kInline);
  temp_header(w, ml);
  w.string("ui/main.txt");
  // menus points to an array of pointers, not of structs. This is that array for menuCount 1: a
  // single four-byte inline pointer, after which the menu itself follows.
  std::vector<std::uint8_t> word = {0xFF, 0xFF, 0xFF, 0xFF};
  w.data(word, 4);
  StructBytes menu("menuDef_t");
  menu.ptr("window::name", kInline).ptr("onOpen", kInline).i32("itemCount", 0);
  temp_header(w, menu);
  w.string("main");
  w.string("play intro");
  end_temp(w);
  end_temp(w);
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 2u);
  EXPECT_EQ(asset_name(z->assets[0]), "main");
  EXPECT_EQ(z->assets[0].type, 21u);
  EXPECT_EQ(generic_get_string(std::get<GenericAsset>(z->assets[0].value).value, "onOpen"), "play intro");
  const GenericStruct& list = std::get<GenericAsset>(z->assets[1].value).value;
  // The link holds 0 because the menu was stored at index 0 before its list was complete.
  EXPECT_EQ(generic_get_items(list, "menus"), (std::vector<AssetLink>{AssetLink{0}}));
}

TEST(SchemaAssets, EffectVisualsFollowTheElementType) {
  ZoneWriter w;
  w.asset_list({{25}});
  StructBytes fx("FxEffectDef");
  fx.ptr("name", kInline).i32("elemDefCountOneShot", 1).ptr("elemDefs", kInline);
  temp_header(w, fx);
  w.string("fx/explosion");
  StructBytes elem("FxElemDef");
  // With a visualCount of 1 the visuals pointer is the visual itself: the string comes straight
  // after the element, with no array of visuals in between.
  elem.u8("elemType", 10).u8("visualCount", 1).ptr("visuals", kInline);
  w.data(elem.bytes(), 4);
  w.string("fx/smoke");  // the runner's effect name, through the union's string member
  end_temp(w);
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  const GenericStruct& def = std::get<GenericAsset>(z->assets.at(0).value).value;
  auto elems = generic_get_structs(def, "elemDefs");
  ASSERT_EQ(elems.size(), 1u);
  const GenericStruct* visuals = generic_get_struct(elems[0], "visuals");
  ASSERT_TRUE(visuals);
  const GenericStruct* instance = generic_get_struct(*visuals, "instance");
  ASSERT_TRUE(instance);
  // The union's bytes don't say which member is live, so the element type has to be passed along;
  // 10 makes the string a runner's effect name.
  FxElemVisual v = fx_elem_visual(*z, generic_get_int(elems[0], "elemType"), *instance);
  EXPECT_EQ(v, (FxElemVisual{FxElemVisual::Kind::Runner, "fx/smoke"}));
  // Null sample pointers read nothing.
  EXPECT_TRUE(generic_get_structs(elems[0], "velSamples").empty());
}

TEST(SchemaAssets, AnimationTrailingArraysAndReorder) {
  ZoneWriter w;
  w.asset_list({{2}});
  StructBytes parts("XAnimParts");
  // indices::_1 is marked inline, but no index count is set, so no bytes are written for it.
  parts.ptr("name", kInline).u16("numframes", 10).ptr("deltaPart", kInline).ptr("indices::_1", kInline);
  temp_header(w, parts);
  // Reading order: name, names, notify, deltaPart, data..., indices.
  w.string("anim/run");
  StructBytes delta("XAnimDeltaPart");
  delta.ptr("trans", kInline).ptr("quat", kNull);
  w.data(delta.bytes(), 4);
  // XAnimPartTrans: size 2, small, frames chosen; its bytes run to the end of
  // the trailing index array (size + 1 one-byte indices).
  std::vector<std::uint8_t> trans(4 + 28 + 3, 0);
  // The offsets add up as 4 bytes of head, 28 of frame data ending in the pointer at 28 to 31,
  // then the indices at 32 to 34. Size 2 means three indices, and also three frames of 3 bytes in
  // the array that follows.
  trans[0] = 2;
  trans[2] = 1;
  for (int i = 0; i < 4; ++i) trans[4 + 24 + i] = 0xFF;  // frames::_1 inline
  trans[32] = 7;
  trans[33] = 8;
  trans[34] = 9;
  w.data(trans, 4);
  std::vector<std::uint8_t> frames(9, 0x55);  // 3 x ByteVec
  w.data(frames, 1);
  end_temp(w);
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  const GenericStruct& a = std::get<GenericAsset>(z->assets.at(0).value).value;
  EXPECT_EQ(asset_name(z->assets[0]), "anim/run");
  const GenericStruct* dp = generic_get_struct(a, "deltaPart");
  ASSERT_TRUE(dp);
  const GenericStruct* t = generic_get_struct(*dp, "trans");
  ASSERT_TRUE(t);
  // The struct's raw bytes must reach past its fixed part to take in the trailing indices: 4 + 28
  // + 3 = 35.
  EXPECT_EQ(t->raw.size(), 35u);
  // Index 2 is the last of the trailing bytes, trans[34], which holds 9.
  EXPECT_EQ(generic_get_int(*t, "u::frames::indices::_1[2]"), 9);
  const GenericStruct* u = generic_get_struct(*t, "u");
  const GenericStruct* f = generic_get_struct(*u, "frames");
  const GenericStruct* df = generic_get_struct(*f, "frames");
  ASSERT_TRUE(df);
  EXPECT_EQ(std::get<gv::Bytes>(*generic_struct_member(*df, "_1")).data, frames);
  // After the 60 and 8 bytes ahead of the asset come XAnimParts (88), the name with its terminator
  // (9), the delta part (8), the translation (35) and the frames (9). No padding appears in the
  // sum: alignment moves positions in a block but adds nothing to the image.
  EXPECT_EQ(image.size(), 60 + 8 + 88 + 9 + 8 + 35 + 9u);
}

TEST(SchemaAssets, FontReadsItsMembersInBlockFour) {
  ZoneWriter w;
  w.asset_list({{19}});
  StructBytes font("Font_s");
  font.ptr("fontName", kInline).i32("glyphCount", 2).ptr("glyphs", kInline);
  temp_header(w, font);
  std::uint32_t name_addr = w.string("fonts/normal");
  // Two glyphs of 24 bytes each, to match glyphCount.
  std::vector<std::uint8_t> glyphs(48, 1);
  w.data(glyphs, 4);
  end_temp(w);
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  EXPECT_EQ(asset_name(z->assets[0]), "fonts/normal");
  // The top four bits of an address hold its block number, so the shift by 28 leaves 4.
  EXPECT_EQ(name_addr >> 28, 4u);
  EXPECT_EQ(generic_get_structs(std::get<GenericAsset>(z->assets[0].value).value, "glyphs").size(), 2u);
  // The asset list entry takes 8 bytes and the name with its terminator 13, which makes 21;
  // aligning to 4 gives 24, and the 48 glyph bytes follow.
  EXPECT_EQ(z->block_sizes[4], 24u + 48);  // list, name, glyphs aligned to 4
}

}  // namespace
}  // namespace drelk

namespace drelk {
namespace {

TEST(SchemaAssets, LevelPathNodes) {
  using testing::drelk::kInline;
  using testing::drelk::StructBytes;
  testing::drelk::ZoneWriter w;
  w.asset_list({{13}});
  StructBytes gw("GameWorldSp");
  gw.ptr("name", kInline).u32("path::nodeCount", 2).ptr("path::nodes", kInline).ptr("path::basenodes", kInline);
  // Same block order as temp_header: the struct in block 0, everything it points to in block 4.
  w.push_block(0);
  w.data(gw.bytes(), 4);
  w.push_block(4);
  w.string("maps/level");
  StructBytes n0("pathnode_t"), n1("pathnode_t");
  n0.u32("constant::type", 3).f32("constant::vOrigin[2]", 64.0f).f32("constant::fAngle", 90.0f)
      .u16("constant::totalLinkCount", 1).ptr("constant::Links", kInline);
  n1.u32("constant::type", 1);
  // Both nodes must lie side by side before any links, because the array is read whole and only
  // then are the pointers inside its elements followed.
  std::vector<std::uint8_t> nodes(n0.bytes().begin(), n0.bytes().end());
  nodes.insert(nodes.end(), n1.bytes().begin(), n1.bytes().end());
  w.data(nodes, 4);
  StructBytes link("pathlink_s");
  // The link leads from node 0 to node 1, and is the only one written, as node 1 sets no Links
  // pointer.
  link.f32("fDist", 12.5f).u16("nodeNum", 1);
  w.data(link.bytes(), 4);
  // Base nodes live in a runtime block: counted, not stored.
  w.push_block(1);
  std::vector<std::uint8_t> base(2 * 16, 0);
  w.data(base, 4);
  w.pop_block();
  w.pop_block();
  w.pop_block();
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  auto path = game_world_path_nodes(*z);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].node_type, 3);
  EXPECT_EQ(path[0].origin[2], 64.0f);
  EXPECT_EQ(path[0].angle, 90.0f);
  EXPECT_EQ(path[0].links, (std::vector<PathLink>{{1, 12.5f}}));
  EXPECT_TRUE(path[1].links.empty());
  // Two base nodes of 16 bytes each are counted in block 1.
  EXPECT_EQ(z->block_sizes[1], 32u);
  // A zone with no game world gives an empty list, not a failure.
  EXPECT_TRUE(game_world_path_nodes(Zone{}).empty());
}

}  // namespace
}  // namespace drelk

namespace drelk {
namespace {

TEST(SchemaAssets, WeaponDefinitionMembersAndReorder) {
  using testing::drelk::kInline;
  using testing::drelk::StructBytes;
  testing::drelk::ZoneWriter w;
  w.asset_list({{23}});
  StructBytes wd("WeaponDef");
  // Only the pointers set here have data in the image. szXAnims is an array of pointers, of which
  // entry 1 alone is filled, and accuracyGraphKnotCount[0] sizes the knots at 2 entries of 8
  // bytes.
  wd.ptr("szInternalName", kInline).ptr("szXAnims[1]", kInline).ptr("fireSound", kInline)
      .ptr("aiVsAiAccuracyGraphName", kInline).ptr("aiVsAiAccuracyGraphKnots", kInline)
      .ptr("aiVsPlayerAccuracyGraphName", kInline).i32("accuracyGraphKnotCount[0]", 2)
      .f32("fMinDamageRange", 1200.0f).i32("iClipSize", 30).f32("locationDamageMultipliers[2]", 1.5f);
  w.push_block(0);
  w.data(wd.bytes(), 4);
  w.push_block(4);
  w.string("ak47_mp");
  w.string("ak47_idle");
  StructBytes alias("snd_alias_list_t");
  alias.ptr("aliasName", kInline);
  // The sound is an asset nested in the weapon, so it opens its own pair of blocks on top of the
  // weapon's, and both must be popped before the graph names can go on in the weapon's block 4.
  w.push_block(0);
  w.data(alias.bytes(), 4);
  w.push_block(4);
  w.string("weap_ak47_fire");
  w.pop_block();
  w.pop_block();
  // The accuracy graph members follow in the reorder rule's order.
  w.string("graph_ai");
  std::vector<std::uint8_t> knots(16, 0);
  w.data(knots, 4);
  w.string("graph_player");
  w.pop_block();
  w.pop_block();
  auto image = w.image();
  EXPECT_EQ(testing::drelk::reference::reader_difference(image), "");
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 2u);
  EXPECT_EQ(asset_name(z->assets[0]), "weap_ak47_fire");
  EXPECT_EQ(asset_name(z->assets[1]), "ak47_mp");
  const GenericStruct& def = std::get<GenericAsset>(z->assets[1].value).value;
  EXPECT_EQ(generic_get_float(def, "fMinDamageRange"), 1200.0f);
  EXPECT_EQ(generic_get_int(def, "iClipSize"), 30);
  EXPECT_EQ(generic_get_float(def, "locationDamageMultipliers[2]"), 1.5f);
  auto anims = generic_get_strings(def, "szXAnims");
  // All 33 slots are kept, gaps included, so that an animation's position still tells which one it
  // is; null slots read as no text.
  ASSERT_EQ(anims.size(), 33u);
  EXPECT_EQ(anims[1], "ak47_idle");
  EXPECT_FALSE(anims[0]);
  EXPECT_EQ(generic_get_asset_ref(def, "fireSound"), 0u);
  EXPECT_EQ(generic_get_string(def, "aiVsPlayerAccuracyGraphName"), "graph_player");
  EXPECT_EQ(std::get<gv::Structs>(*generic_struct_member(def, "aiVsAiAccuracyGraphKnots")).items.size(), 2u);
}

}  // namespace
}  // namespace drelk

namespace drelk {
namespace {

// Models are walked by hand, but the schema's model entry must walk the same
// bytes: each non-root bone has a parent byte, an 8-byte rotation of four
// 16-bit values and a 16-byte offset. Models of three bones with one, two or
// three roots (and more roots than bones), then a raw file: walked through the
// schema, the bone lists hold what was written and the raw file reads intact.
TEST(SchemaAssets, ModelBoneListsReadInStep) {
  namespace tw = testing::drelk;
  using Quat = std::array<std::int16_t, 4>;
  // The three lists each hold one entry per non-root bone, bones minus roots: 3 - 1 = 2 in the
  // first case. With 2 bones and 3 roots the count must come out as none, not as a negative or
  // wrapped number.
  struct Case {
    const char* what;
    std::uint8_t bones, roots;
    std::vector<std::uint8_t> parents;
    std::vector<Quat> quats;
    std::vector<Vec3f> trans;
  };
  const Case cases[] = {
      {"one root", 3, 1, {1, 2}, {{0, 0, 23170, 23170}, {-32767, 0, 0, 1}}, {{22, 0, 1}, {3, -0.5f, 2.25f}}},
      {"two roots", 3, 2, {2}, {{-12, 345, -6789, 32000}}, {{7, 0, 1}}},
      {"three roots", 3, 3, {}, {}, {}},
      {"more roots than bones", 2, 3, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoneWriter w;
    w.script_strings({"j_gun", "tag_flash", "tag_reflex"});
    w.asset_list({{3}, {31}});
    // Taken after the strings and the asset list but before the model is written, so it is the
    // offset of the model's first byte.
    const std::size_t model_at = w.image().size();
    tw::ModelSpec model;
    model.name = "viewmodel_three_bones";
    model.num_bones = c.bones;
    model.num_root_bones = c.roots;
    model.bone_names = {0, 1, 2};
    // Keeps one name per bone: the case with two bones drops the last index.
    model.bone_names.resize(c.bones);
    model.parents = c.parents;
    model.quats = c.quats;
    model.trans = c.trans;
    model.base_mats.assign(c.bones, BaseMatrix{{0, 0, 0.7071f, 0.7071f}, {4, 5, 6}});
    tw::write_model(w, model);
    const std::vector<std::uint8_t> text = {'s', 'e', 't', 'a', ' ', '1'};
    tw::write_raw_file(w, "after_the_model.cfg", text);
    const auto image = w.image();

    // The reader is driven directly, one struct at a time, because reading the whole zone would
    // send the model through its handwritten walk and not through the schema.
    ZoneReader r(image);
    r.position = model_at;
    auto m = generic_read_asset_struct(r, "XModel");
    ASSERT_TRUE(m) << m.error().to_string();
    EXPECT_EQ(generic_get_string(*m, "name"), "viewmodel_three_bones");
    // A null list (no non-root bones) reads as no bytes.
    auto bytes_of = [&](const char* member) {
      const auto* b = std::get_if<gv::Bytes>(generic_struct_member(*m, member));
      return b ? std::vector<std::uint8_t>(b->data.begin(), b->data.end()) : std::vector<std::uint8_t>();
    };
    EXPECT_EQ(bytes_of("parentList"), c.parents);
    const auto quats = generic_get_structs(*m, "quats");
    EXPECT_EQ(quats.size(), c.quats.size());
    // The size check above doesn't stop the test, so the smaller of the two sizes keeps the loop
    // inside both lists.
    for (std::size_t i = 0; i < std::min(quats.size(), c.quats.size()); ++i)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(generic_get_int(quats[i], "v[" + std::to_string(k) + "]"), c.quats[i][k]) << i << ", " << k;
    const auto trans = bytes_of("trans");
    // Must stop the test on a mismatch, since the copies below read 16 bytes apart up to this
    // size.
    ASSERT_EQ(trans.size(), 16 * c.trans.size());
    for (std::size_t i = 0; i < c.trans.size(); ++i) {
      Vec3f t;
      // Copies just the coordinates; whatever fills the rest of each 16-byte entry isn't compared.
      std::memcpy(t.data(), trans.data() + 16 * i, sizeof t);
      EXPECT_EQ(t, c.trans[i]) << i;
    }
    const auto mats = generic_get_structs(*m, "baseMat");
    ASSERT_EQ(mats.size(), c.bones);
    // The last matrix is checked because a wrong size for any list or entry before it would shift
    // its bytes.
    EXPECT_EQ(generic_get_float(mats.back(), "trans[2]"), 6.0f);

    // Reads on from where the model ended, with no repositioning: if a bone list took one byte too
    // many or too few, the raw file would come out garbled.
    auto raw = generic_read_asset_struct(r, "RawFile");
    ASSERT_TRUE(raw) << raw.error().to_string();
    EXPECT_EQ(generic_get_string(*raw, "name"), "after_the_model.cfg");
    // Ending exactly at the image's end shows that the two structs together used up every byte.
    EXPECT_EQ(r.position, image.size());
  }
}

}  // namespace
}  // namespace drelk
