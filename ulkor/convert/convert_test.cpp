/*
 * Checks the conversion of zone data into drelk assets. The first test goes the whole way: it
 * writes a zone image, reads it back and converts every entry. The others call one converter each
 * on GenericStruct values built by hand, using Raw to place numbers at the offsets the schema
 * gives. Material and model conversion also take a function that maps asset links, and the tests
 * pass small lambdas there to see which links reach the result.
 */
#include "ulkor/convert/convert.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/ulkor/zone_writer.hpp"
#include "ulkor/zone/schema.hpp"

namespace {

using testing::kInline;

// Two checks are needed because reading can succeed and still leave an error inside the returned
// zone. The zone is moved out, so the local result is spent afterwards.
ulkor::UlkorZone read(const testing::ZoneSpec& spec) {
  auto zone = ulkor::ulkor_read_zone(testing::ulkor_zone_image(spec));
  EXPECT_TRUE(zone) << zone.error().to_string();
  EXPECT_FALSE(zone->error) << *zone->error;
  return std::move(*zone);
}

// A struct of a schema type with members written at their schema offsets.
struct Raw {
  std::string type;
  std::vector<std::uint8_t> bytes;
  // The schema lookup uses the member type, not the moved-from parameter, so type has to stay
  // declared before bytes. The buffer starts as zeros at the schema's size, which makes each
  // member that a test leaves alone read as 0.
  explicit Raw(std::string t) : type(std::move(t)), bytes(ulkor::ulkor_schema().type(type)->size, 0) {}
  template <class T>
  Raw& set(std::string_view member, T v, std::size_t extra = 0) {
    // The extra distance is in bytes, not elements: 8 on a float array reaches its third float. T
    // alone decides how many bytes are written, so it must match the member's width, and the
    // member must exist in the schema.
    const auto at = *ulkor::ulkor_member_offset(type, member) + extra;
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return *this;
  }
  drelk::GenericStruct generic(std::vector<drelk::GenericMember> members = {}) const {
    // Only the child members come from the argument, so one Raw can serve several conversions, as
    // the material test does.
    return drelk::GenericStruct{type, bytes, std::move(members), {}};
  }
};

std::vector<std::uint8_t> floats(std::initializer_list<float> v) {
  std::vector<std::uint8_t> b(v.size() * 4);
  std::memcpy(b.data(), v.begin(), b.size());
  return b;
}

TEST(UlkorConvert, ZoneSelectsFiveTypesAndRemapsReferences) {
  testing::ZoneSpec spec;
  spec.script_strings = {"tag_origin"};
  // Entries and data are appended in the same order, because each inline entry's content follows
  // in the data stream in turn.
  spec.entries.push_back({8, kInline});
  testing::ImageSpec img;
  img.name = "first_image";
  spec.data.append(testing::gfx_image(img));
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("K", "v"));
  spec.entries.push_back({7, kInline});
  spec.data.append(testing::technique_set("ts", 3));
  spec.entries.push_back({6, kInline});
  testing::MaterialSpec m;
  m.name = "mtl_gun";
  // The list follows the script strings in block 4 (a word and 11 bytes,
  // aligned to 16); references name the entries' pointer fields.
  m.technique_ref = testing::ulkor_ref(4, 16 + 8 * 2 + 4);
  // An entry takes 8 bytes with its pointer 4 bytes in. The technique set is entry 2, so its
  // reference is 16 + 16 + 4 = 36, and the image, entry 0, is at 16 + 4 = 20.
  m.textures.push_back({0x11, 1, 2, 0x37, 2, std::nullopt, testing::ulkor_ref(4, 16 + 4)});
  m.textures.push_back({0x22, 0, 0, 0, 11, std::nullopt, std::nullopt});
  spec.data.append(testing::material(m));
  auto zone = ulkor::ulkor_convert_zone(read(spec));
  EXPECT_EQ(zone.script_strings, (std::vector<std::string>{"tag_origin"}));
  // Four entries went in and the localize entry is left out, so links cannot keep their zone
  // numbers: the technique set moves from 2 to 1 while the image stays at 0.
  ASSERT_EQ(zone.assets.size(), 3u);
  const auto* image = std::get_if<drelk::ImageAsset>(&zone.assets[0].value);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->name, "first_image");
  const auto* ts = drelk::asset_if<drelk::TechniqueSetAsset>(&zone.assets[1].value);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->world_vertex_format, 3);
  const auto* mat = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[2].value);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->name, "mtl_gun");
  EXPECT_EQ(mat->technique_set.index, 1u);
  ASSERT_EQ(mat->textures.size(), 2u);
  EXPECT_EQ(mat->textures[0].image.index, 0u);
  EXPECT_EQ(mat->textures[0].sampler_state, 0x37);
  EXPECT_EQ(mat->textures[0].category, drelk::TextureCategory::Color);
  EXPECT_FALSE(mat->textures[1].image.index);  // water: no image
  EXPECT_EQ(mat->textures[1].category, drelk::TextureCategory::Water);
}

TEST(UlkorConvert, Images) {
  struct Case {
    std::uint8_t map_type;
    drelk::ImageKind kind;
  };
  // Only 3, 4 and 5 have a kind of their own. Both 0 and 6 become Other, and the raw number is
  // still kept in map_type.
  for (Case c : {Case{3, drelk::ImageKind::Map2D}, {4, drelk::ImageKind::Map3D}, {5, drelk::ImageKind::Cube},
                 {6, drelk::ImageKind::Other}, {0, drelk::ImageKind::Other}}) {
    Raw r("GfxImage");
    r.set<std::uint8_t>("mapType", c.map_type).set<std::uint16_t>("width", 64).set<std::uint8_t>("semantic", 5);
    auto img = ulkor::ulkor_convert_image(r.generic());
    EXPECT_EQ(img.kind, c.kind) << int(c.map_type);
    EXPECT_EQ(img.map_type, c.map_type);
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.semantic, 5);
    EXPECT_FALSE(img.pixels);  // no texture member
  }
  // A 16-byte load definition: present, without pixels; the image's size wins.
  Raw load("GfxImageLoadDef");
  // The size is fixed before any member is written, since set copies into the existing buffer and
  // never grows it.
  load.bytes.resize(16);
  load.set<std::uint8_t>("levelCount", 3).set<std::int16_t>("dimensions", 999).set<std::uint32_t>("format", 77);
  // A struct behind a member is held as a list of structs, here with one item at each level:
  // image, texture, load definition.
  drelk::GenericStruct texture{"GfxTexture", {0, 0, 0, 0}, {{"loadDef", drelk::gv::Structs{{load.generic()}}}}, {}};
  Raw r("GfxImage");
  r.set<std::uint16_t>("width", 8).set<std::uint16_t>("height", 4).set<std::uint16_t>("depth", 1);
  auto img = ulkor::ulkor_convert_image(r.generic({{"texture", drelk::gv::Structs{{texture}}}}));
  ASSERT_TRUE(img.pixels);
  EXPECT_TRUE(img.pixels->data.empty());
  EXPECT_EQ(img.pixels->level_count, 3);
  EXPECT_EQ(img.pixels->format, 77u);
  EXPECT_EQ(img.pixels->dimensions, (std::array<std::uint16_t, 3>{8, 4, 1}));
}

TEST(UlkorConvert, MaterialStateBitsAndConstants) {
  // The 34 slots pick from 59 source entries in four runs: 0 to 6 map to themselves, 7 to 13 to
  // the even numbers 8 to 20, 14 to 23 to 36 to 45, and 24 to 33 to 49 to 58.
  for (std::size_t s = 0; s < 34; ++s) {
    const std::size_t e = ulkor::ulkor_technique_entry_of_slot(s);
    if (s < 7) EXPECT_EQ(e, s);
    else if (s <= 13) EXPECT_EQ(e, 2 * s - 6);
    else if (s <= 23) EXPECT_EQ(e, s + 22);
    else EXPECT_EQ(e, s + 25);
  }
  EXPECT_EQ(ulkor::ulkor_technique_entry_of_slot(7), 8u);
  EXPECT_EQ(ulkor::ulkor_technique_entry_of_slot(21), 43u);
  EXPECT_EQ(ulkor::ulkor_technique_entry_of_slot(33), 58u);

  Raw m("Material");
  // Each source entry stores its own index, so a converted byte tells which entry it was taken
  // from: slot 21 must hold 43.
  for (std::uint8_t i = 0; i < 59; ++i) m.set<std::uint8_t>("stateBitsEntry", i, i);
  m.set<std::uint8_t>("stateFlags", 9).set<std::uint8_t>("cameraRegion", 2);
  // One constant takes 32 bytes: 4 leading bytes, a 12-byte name and four floats. The 40 bytes
  // therefore hold one whole record and 8 left over.
  std::vector<std::uint8_t> constants(40, 0);
  std::memcpy(constants.data() + 4, "color\0\0\0\0\0\0\0", 12);
  const auto lit = floats({1, 2, 3, 4});
  std::memcpy(constants.data() + 16, lit.data(), 16);
  const auto identity = [](const drelk::AssetLink& l) { return l; };
  auto mat = ulkor::ulkor_convert_material(m.generic({{"constantTable", drelk::gv::Bytes{constants}}}), identity);
  EXPECT_EQ(mat.state_bits_entry[7], 8);
  EXPECT_EQ(mat.state_bits_entry[21], 43);
  EXPECT_EQ(mat.state_flags, 9);
  EXPECT_EQ(mat.camera_region, 2);
  EXPECT_EQ(mat.name, "");  // no info
  EXPECT_EQ(mat.game_flags, 0);
  EXPECT_FALSE(mat.technique_set.index);
  ASSERT_EQ(mat.constants.size(), 1u);  // the last 8 bytes dropped
  EXPECT_EQ(mat.constants[0].name, "color");
  EXPECT_EQ(mat.constants[0].literal, (std::array<float, 4>{1, 2, 3, 4}));
  // A name that fills all 12 bytes has no NUL, so its end must come from the field width and not
  // run on into the floats.
  std::memcpy(constants.data() + 4, "twelveletter", 12);
  mat = ulkor::ulkor_convert_material(m.generic({{"constantTable", drelk::gv::Bytes{constants}}}), identity);
  EXPECT_EQ(mat.constants[0].name, "twelveletter");
}

TEST(UlkorConvert, ModelsAndSurfaces) {
  Raw m("XModel");
  // Ten bones less one root give the 9 translations expected below. The 7 levels of detail exceed
  // the 4 that come out.
  m.set<std::uint8_t>("numBones", 10).set<std::uint8_t>("numRootBones", 1).set<std::int16_t>("numLods", 7);
  m.set<float>("radius", 12.5f).set<float>("mins", -1.0f).set<float>("maxs", 2.0f, 8);
  // Four floats per non-root bone: x, y, z and one the record drops.
  std::vector<std::uint8_t> trans(40 * 4, 0);
  // Each float equals its own index, so a skipped one shows: bone 1 starts at 4 because float 3
  // was dropped, and bone 8 starts at 32.
  for (std::size_t i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i);
    std::memcpy(trans.data() + 4 * i, &f, 4);
  }
  // Two little-endian 16-bit string indices, 0 and 5. The table passed in has one string, so 5
  // lies outside it and gives an empty name.
  std::vector<std::uint8_t> names = {0, 0, 5, 0};
  std::vector<std::uint8_t> base(40, 0);
  Raw surface("XSurface");
  surface.set<std::uint16_t>("vertCount", 3).set<std::uint8_t>("deformed", 1);
  // Seven 16-bit indices make two triangles, and the seventh index is dropped.
  std::vector<std::uint8_t> tris(7 * 2, 1);
  // The lambda turns link 3 into 0 and clears others, so a material index of 0 shows that the
  // handle went through it. A single Asset value, not a list, still yields one material.
  auto model = ulkor::ulkor_convert_model(
      m.generic({{"trans", drelk::gv::Bytes{trans}},
                 {"boneNames", drelk::gv::Bytes{names}},
                 {"baseMat", drelk::gv::Bytes{base}},
                 {"surfs", drelk::gv::Structs{{surface.generic({{"triIndices", drelk::gv::Bytes{tris}}})}}},
                 {"materialHandles", drelk::gv::Asset{drelk::AssetLink{3}}}}),
      {"tag_origin"}, [](const drelk::AssetLink& l) { return l.index == 3u ? drelk::AssetLink{0} : drelk::AssetLink{}; });
  ASSERT_EQ(model.trans.size(), 9u);
  EXPECT_EQ(model.trans[0], (drelk::Vec3f{0, 1, 2}));
  EXPECT_EQ(model.trans[1], (drelk::Vec3f{4, 5, 6}));
  EXPECT_EQ(model.trans[8], (drelk::Vec3f{32, 33, 34}));
  EXPECT_EQ(model.lods.size(), 4u);
  EXPECT_EQ(model.bone_names, (std::vector<std::string>{"tag_origin", ""}));
  EXPECT_EQ(model.base_mats.size(), 1u);
  ASSERT_EQ(model.surfaces.size(), 1u);
  EXPECT_EQ(model.surfaces[0].triangles.size(), 2u);
  EXPECT_TRUE(model.surfaces[0].deformed);
  EXPECT_EQ(model.surfaces[0].blend_counts, (std::array<std::int16_t, 4>{}));
  ASSERT_EQ(model.materials.size(), 1u);
  EXPECT_EQ(model.materials[0].index, 0u);
  EXPECT_FLOAT_EQ(model.radius, 12.5f);
  EXPECT_EQ(model.mins[0], -1.0f);
  EXPECT_EQ(model.maxs[2], 2.0f);

  // With 3 roots against 1 bone the difference is negative, and must give no translations although
  // the data is there. The surfaces are given as bytes instead of structs and must be ignored.
  Raw roots("XModel");
  roots.set<std::uint8_t>("numBones", 1).set<std::uint8_t>("numRootBones", 3);
  auto none = ulkor::ulkor_convert_model(roots.generic({{"trans", drelk::gv::Bytes{trans}},
                                                         {"surfs", drelk::gv::Bytes{{1, 2}}}}),
                                         {}, [](const drelk::AssetLink&) { return drelk::AssetLink{}; });
  EXPECT_TRUE(none.trans.empty());
  EXPECT_TRUE(none.surfaces.empty());
  EXPECT_TRUE(none.lods.empty());
}

TEST(UlkorConvert, AnimationsKeepBytesAndDropReferences) {
  drelk::GenericStruct anim{"XAnimParts", {1, 2, 3}, {}, {}};
  anim.members.push_back({"name", drelk::gv::String{"walk"}});
  // The copy keeps the number of links and clears only their indices, so list positions survive.
  anim.members.push_back({"refs", drelk::gv::Assets{{drelk::AssetLink{1}, drelk::AssetLink{2}, drelk::AssetLink{}}}});
  // Index 0 is a valid link, so a cleared link has to be an empty optional and not a zero.
  anim.members.push_back({"one", drelk::gv::Asset{drelk::AssetLink{0}}});
  auto copy = ulkor::ulkor_copy_detached(anim);
  EXPECT_EQ(copy.raw, anim.raw);
  const auto& refs = std::get<drelk::gv::Assets>(copy.members[1].value);
  EXPECT_EQ(refs.links.size(), 3u);
  for (const auto& l : refs.links) EXPECT_FALSE(l.index);
  EXPECT_FALSE(std::get<drelk::gv::Asset>(copy.members[2].value).link.index);
  EXPECT_EQ(std::get<drelk::gv::String>(copy.members[0].value).value, "walk");
}

}  // namespace
