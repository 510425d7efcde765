/*
 * Drives the Grenmark conversion from two sides. Whole zones are written with the test writers,
 * walked by `walk` or loaded from a scratch directory, and then converted; single headers are
 * built as bytes, mostly with `Raw`, and passed straight to one conversion function. Many filler
 * values carry their own index, so an expected number tells which source byte, float or table
 * entry was read.
 */
#include "peskar/convert/convert.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "peskar/zone/schema.hpp"
#include "testing/peskar/kinds_writer.hpp"
#include "testing/peskar/zone_writer.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using testing::kInline;

// Uses expectations because gtest's `ASSERT_` macros need a function that returns void. After a
// failure the caller therefore goes on, with an empty zone or with the part walked before the
// stop.
peskar::GrenmarkZone walk(const testing::ZoneSpec& spec) {
  auto zone = peskar::peskar_read_zone(testing::ulkor_zone_image(spec));
  EXPECT_TRUE(zone) << zone.error().to_string();
  if (zone && zone->error) ADD_FAILURE() << *zone->error;
  return zone ? std::move(*zone) : peskar::GrenmarkZone{};
}

// A struct of a Grenmark schema type with members written at their offsets.
struct Raw {
  std::string type;
  std::vector<std::uint8_t> bytes;
  // `type` is declared before `bytes` and so is initialised first; the size lookup reads the
  // member and not `t`, which has been moved from by then. Swapping the two fields would read
  // `type` before it exists. The name must be in the schema, as the lookup's result is
  // dereferenced.
  explicit Raw(std::string t) : type(std::move(t)), bytes(peskar::peskar_schema().type(type)->size, 0) {}
  std::size_t offset(std::string_view member) const {
    for (const auto& m : peskar::peskar_schema().type(type)->members)
      if (m.name && *m.name == member) return m.offset;
    // Falls back to offset 0 so that a misspelt member fails the test without stopping it; the
    // write then lands at the start of the struct.
    ADD_FAILURE() << "no member " << member;
    return 0;
  }
  template <class T>
  Raw& set(std::string_view member, T v, std::size_t extra = 0) {
    // The width written is that of T, not of the schema member, so callers name T where a literal
    // would be an `int`. `extra` steps in bytes into an array member.
    std::memcpy(bytes.data() + offset(member) + extra, &v, sizeof v);
    return *this;
  }
  template <class T>
  Raw& at(std::size_t byte, T v) {
    std::memcpy(bytes.data() + byte, &v, sizeof v);
    return *this;
  }
  drelk::GenericStruct generic(std::vector<drelk::GenericMember> members = {}) const {
    return drelk::GenericStruct{type, bytes, std::move(members), {}};
  }
};

std::vector<std::uint8_t> floats(std::size_t n) {
  std::vector<std::uint8_t> b(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    // Each float equals its index: 4, 5, 6 in a result means that floats 4 to 6 were read.
    const float f = static_cast<float>(i);
    std::memcpy(b.data() + 4 * i, &f, 4);
  }
  return b;
}

// Resolves each reference to an empty link, as for an asset that was not converted.
const auto kNoRemap = [](const drelk::AssetLink&) { return drelk::AssetLink{}; };

drelk::PackedVertex vertex(float x) {
  drelk::PackedVertex v{};
  v.position = {x, 1, 2};
  return v;
}

TEST(PeskarConvert, WrittenZoneConvertsItsFiveKindsWithReferencesRemapped) {
  testing::ZoneSpec spec;
  spec.script_strings = {"j_gun", "tag_flash"};
  // A string table is not among the converted kinds. Placed first, it shows that links count
  // positions in the converted list and not the zone's entries. Data must be appended in the order
  // of the entries.
  spec.entries.push_back({37, kInline});
  spec.data.append(testing::grenmark_string_table("mp/t.csv", 1, {"x"}));
  spec.entries.push_back({5, kInline});
  testing::GrenmarkModelSpec m;
  m.name = "viewmodel_gun";
  m.num_bones = 2;
  m.num_root_bones = 1;
  // With two bones and one root, just one bone has a parent, rotation and offset, while both have
  // a base matrix.
  m.bone_names = {0, 1};
  m.parents = {0};
  m.quats = {{1, 2, 3, 4}};
  m.trans = {{5, 6, 7}};
  m.base_mats = {drelk::BaseMatrix{{0, 0, 0, 1}, {0, 0, 0}}, drelk::BaseMatrix{{0, 0, 0, 1}, {5, 6, 7}}};
  testing::GrenmarkSurfaceSpec surface;
  surface.vertices = {vertex(0), vertex(1), vertex(2)};
  surface.triangles = {{0, 1, 2}};
  surface.rigid_lists = {{64, 3, 0, 1}};
  testing::GrenmarkSurfaceSpec second = surface;
  second.vertices = {vertex(10), vertex(11), vertex(12), vertex(13)};
  second.rigid_lists = {{0, 4, 0, 1}};
  m.surfaces = {surface, second};
  testing::GrenmarkMaterialSpec mat;
  mat.name = "mtl_gun";
  mat.sort_key = 4;
  mat.technique_set = "wc_gun";
  testing::GrenmarkTextureSpec tex;
  tex.semantic = 2;
  tex.name_hash = 0xA0EC0ED7u;
  tex.image = testing::GrenmarkImageSpec{.name = "gun_col", .pixels = {1, 2, 3, 4}};
  mat.textures = {tex};
  m.materials = {mat, std::nullopt};  // the second slot is null
  m.lods = {{100, 2, 0}};
  m.radius = 9;
  m.mins = {-1, -2, -3};
  m.maxs = {4, 5, 6};
  spec.data.append(testing::grenmark_model(m));
  spec.entries.push_back({4, kInline});
  spec.data.append(testing::grenmark_anim("pb_stand_idle", 30));

  const drelk::Zone zone = peskar::peskar_convert_zone(walk(spec));
  EXPECT_EQ(zone.script_strings, (std::vector<std::string>{"j_gun", "tag_flash"}));
  EXPECT_FALSE(zone.stop_reason);
  // Nested assets come first: technique set, image, material, model, animation.
  ASSERT_EQ(zone.assets.size(), 5u);
  const auto* ts = drelk::asset_if<drelk::TechniqueSetAsset>(&zone.assets[0].value);
  const auto* img = std::get_if<drelk::ImageAsset>(&zone.assets[1].value);
  const auto* mtl = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[2].value);
  const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone.assets[3].value);
  const auto* anim = std::get_if<drelk::GenericAsset>(&zone.assets[4].value);
  ASSERT_TRUE(ts && img && mtl && model && anim);
  EXPECT_EQ(ts->name, "wc_gun");
  EXPECT_EQ(img->name, "gun_col");
  ASSERT_TRUE(img->pixels);
  EXPECT_EQ(img->pixels->data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(mtl->name, "mtl_gun");
  EXPECT_EQ(mtl->sort_key, 4);
  // Links are positions in `zone.assets`: 0 is the technique set, 1 the image and, for the model's
  // first slot, 2 the material.
  EXPECT_EQ(mtl->technique_set.index, 0u);
  ASSERT_EQ(mtl->textures.size(), 1u);
  EXPECT_EQ(mtl->textures[0].image.index, 1u);
  EXPECT_EQ(model->name, "viewmodel_gun");
  EXPECT_EQ(model->bone_names, (std::vector<std::string>{"j_gun", "tag_flash"}));
  EXPECT_EQ(model->parents, (std::vector<std::uint8_t>{0}));
  ASSERT_EQ(model->trans.size(), 1u);
  EXPECT_EQ(model->trans[0], (drelk::Vec3f{5, 6, 7}));
  ASSERT_EQ(model->base_mats.size(), 2u);
  EXPECT_EQ(model->base_mats[1].trans, (drelk::Vec3f{5, 6, 7}));
  ASSERT_EQ(model->surfaces.size(), 2u);
  ASSERT_EQ(model->surfaces[1].vertices.size(), 4u);
  EXPECT_EQ(model->surfaces[1].vertices[3].position[0], 13.0f);
  EXPECT_EQ(model->surfaces[1].rigid_lists[0].vert_count, 4);
  EXPECT_EQ(model->surfaces[0].triangles, (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}}));
  ASSERT_EQ(model->surfaces[0].rigid_lists.size(), 1u);
  EXPECT_EQ(model->surfaces[0].rigid_lists[0].vert_count, 3);
  ASSERT_EQ(model->materials.size(), 2u);  // a null slot stays a slot
  EXPECT_EQ(model->materials[0].index, 2u);
  EXPECT_FALSE(model->materials[1].index);
  ASSERT_EQ(model->lods.size(), 1u);
  EXPECT_EQ(model->lods[0].dist, 100.0f);
  EXPECT_EQ(model->lods[0].surf_count, 2);
  EXPECT_EQ(model->mins, (drelk::Vec3f{-1, -2, -3}));
  EXPECT_EQ(model->maxs, (drelk::Vec3f{4, 5, 6}));
  EXPECT_EQ(model->radius, 9.0f);
  EXPECT_EQ(anim->name, "pb_stand_idle");
  EXPECT_EQ(zone.assets[4].type, static_cast<std::uint32_t>(drelk::AssetType::XAnimParts));
  EXPECT_EQ(anim->value.raw.size(), 88u);
}

TEST(PeskarConvert, ZoneWithoutConvertedKindsKeepsOnlyItsStrings) {
  testing::ZoneSpec spec;
  spec.script_strings = {"a", "b"};
  spec.entries.push_back({37, kInline});
  spec.data.append(testing::grenmark_string_table("mp/t.csv", 1, {"x"}));
  spec.entries.push_back({9, kInline});
  spec.data.append(testing::grenmark_sound_bank("bank", {}));
  const drelk::Zone zone = peskar::peskar_convert_zone(walk(spec));
  EXPECT_EQ(zone.script_strings, (std::vector<std::string>{"a", "b"}));
  // Entries that were walked but have no conversion leave no placeholder behind.
  EXPECT_TRUE(zone.assets.empty());
}

TEST(PeskarConvert, ModelCountsAndBounds) {
  struct Case {
    std::int16_t num_lods;
    std::size_t lods;
  };
  for (Case c : {Case{7, 4}, {-1, 0}, {2, 2}, {0, 0}}) {
    Raw m("XModel");
    m.set<std::int16_t>("numLods", c.num_lods);
    // Fills the second level (k = 1): distance at byte 72, surface count at 76 and first surface
    // at 78.
    m.at<float>(40 + 32, 250.0f).at<std::uint16_t>(44 + 32, 3).at<std::uint16_t>(46 + 32, 5);
    const auto model = peskar::peskar_convert_model({}, m.generic(), kNoRemap);
    ASSERT_EQ(model.lods.size(), c.lods) << c.num_lods;
    if (c.lods >= 2) {
      EXPECT_EQ(model.lods[1].dist, 250.0f);
      EXPECT_EQ(model.lods[1].surf_count, 3);
      EXPECT_EQ(model.lods[1].first_surf, 5);
    }
  }
  // Ten bones, one root: nine offsets, the first three of every four floats.
  Raw m("XModel");
  m.set<std::uint8_t>("numBones", 10).set<std::uint8_t>("numRootBones", 1);
  // Byte 192 is `mins[0]`; byte 212 is 204 + 4 * 2, so `maxs[2]`, the last float of the bounds.
  m.at<float>(192, -8.0f).at<float>(212, 3.5f);
  peskar::GrenmarkZone zone;
  zone.script_strings = {"tag_origin", "j_gun"};
  // Two little-endian 16-bit indexes, 1 and 2. With two strings, 2 is one past the end and gives
  // an empty name.
  const std::vector<std::uint8_t> names = {1, 0, 2, 0};  // the second index equals the string count
  const auto model = peskar::peskar_convert_model(
      zone, m.generic({{"trans", drelk::gv::Bytes{floats(36)}}, {"boneNames", drelk::gv::Bytes{names}}}), kNoRemap);
  ASSERT_EQ(model.trans.size(), 9u);
  // Offsets start four floats apart, so the second begins at float 4 and the ninth at 8 * 4 = 32;
  // float 3 is skipped.
  EXPECT_EQ(model.trans[1], (drelk::Vec3f{4, 5, 6}));
  EXPECT_EQ(model.trans[8], (drelk::Vec3f{32, 33, 34}));
  EXPECT_EQ(model.bone_names, (std::vector<std::string>{"j_gun", ""}));
  EXPECT_EQ(model.mins[0], -8.0f);
  EXPECT_EQ(model.maxs[2], 3.5f);
  // A header too short for its bounds reads them as 0.
  drelk::GenericStruct short_header{"XModel", std::vector<std::uint8_t>(200, 0xFF), {}, {}};
  // 200 bytes hold `mins[0]` and `mins[1]` but none of `maxs`, which starts at 204. The 0xFF fill
  // would read as NaN, which equals nothing, so bytes taken from the fill could not pass as 0.
  EXPECT_EQ(peskar::peskar_convert_model({}, short_header, kNoRemap).maxs, (drelk::Vec3f{0, 0, 0}));
  // Surfaces take no deformed flag from the data.
  Raw surface("XSurface");
  surface.set<std::uint8_t>("deformed", 1).set<std::uint16_t>("vertCount", 3);
  const auto s = peskar::peskar_convert_surface(surface.generic());
  EXPECT_FALSE(s.deformed);
  EXPECT_EQ(s.vert_count, 3);
}

TEST(PeskarConvert, Images) {
  struct Case {
    std::uint8_t map_type;
    drelk::ImageKind kind;
  };
  for (Case c : {Case{3, drelk::ImageKind::Map2D}, {4, drelk::ImageKind::Map3D}, {5, drelk::ImageKind::Cube},
                 {0, drelk::ImageKind::Other}}) {
    Raw r("GfxImage");
    r.set<std::uint8_t>("mapType", c.map_type).set<std::uint16_t>("width", 64).set<std::uint8_t>("semantic", 5);
    r.set<std::uint8_t>("category", 2);
    auto img = peskar::peskar_convert_image(r.generic());
    EXPECT_EQ(img.kind, c.kind) << int(c.map_type);
    // Type 0 gives the kind `Other`, yet the raw number is still carried over.
    EXPECT_EQ(img.map_type, c.map_type);
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.semantic, 5);
    EXPECT_EQ(img.category, 2);
    EXPECT_FALSE(img.pixels);  // no texture member
  }
  // The pixels follow the 12-byte load header; a header alone gives none.
  for (std::size_t size : {12u, 15u}) {
    Raw load("GfxImageLoadDef");
    load.bytes.resize(size);
    // Filled from byte 12 on with each byte's own index: at size 15 the pixels are 12, 13 and 14,
    // so a first pixel of 12 shows that exactly the header was skipped.
    for (std::size_t i = 12; i < size; ++i) load.bytes[i] = static_cast<std::uint8_t>(i);
    load.set<std::uint8_t>("levelCount", 3).set<std::uint32_t>("format", 77);
    drelk::GenericStruct texture{"GfxTexture", {0, 0, 0, 0}, {{"loadDef", drelk::gv::Structs{{load.generic()}}}}, {}};
    Raw r("GfxImage");
    r.set<std::uint16_t>("width", 8).set<std::uint16_t>("height", 4).set<std::uint16_t>("depth", 1);
    auto img = peskar::peskar_convert_image(r.generic({{"texture", drelk::gv::Structs{{texture}}}}));
    // A load header with no pixel bytes still yields a `pixels` record with its level count and
    // format; just the data is empty.
    ASSERT_TRUE(img.pixels);
    EXPECT_EQ(img.pixels->data.size(), size - 12);
    if (size > 12) {
      EXPECT_EQ(img.pixels->data[0], 12);
    }
    EXPECT_EQ(img.pixels->level_count, 3);
    EXPECT_EQ(img.pixels->format, 77u);
    // These come from the image header; the test sets no dimensions in the load header.
    EXPECT_EQ(img.pixels->dimensions, (std::array<std::uint16_t, 3>{8, 4, 1}));
  }
}

TEST(PeskarConvert, MaterialSlotsTexturesAndConstants) {
  Raw m("Material");
  // Entry i holds i + 1, so a value names its source: slot 7 takes entry 10 and reads 11, which is
  // the 7 + 4 of the check below.
  for (std::uint8_t i = 0; i < 130; ++i) m.set<std::uint8_t>("stateBitsEntry", static_cast<std::uint8_t>(i + 1), i);
  Raw texture("MaterialTextureDef");
  texture.set<std::uint8_t>("semantic", 12).set<std::uint8_t>("samplerState", 0x42);
  // Two constants of 32 bytes, each with a 12-byte name at its byte 4.
  std::vector<std::uint8_t> constants(64, 0);
  std::memcpy(constants.data() + 4, "color\0\0\0\0\0\0\0", 12);
  // This name fills its whole field and must come back without losing its last letter to a
  // terminator; copying 12 bytes leaves out the literal's own zero.
  std::memcpy(constants.data() + 32 + 4, "twelveletter", 12);
  auto mat = peskar::peskar_convert_material(
      m.generic({{"textureTable", drelk::gv::Structs{{texture.generic()}}},
                 {"constantTable", drelk::gv::Bytes{constants}},
                 {"techniqueSet", drelk::gv::Asset{drelk::AssetLink{7}}}}),
      kNoRemap);
  for (std::size_t s = 0; s < 34; ++s) {
    // 255 marks a slot with no entry, here slots 14 to 33.
    const int want = s < 7 ? int(s) + 1 : s < 14 ? int(s) + 4 : 255;
    EXPECT_EQ(mat.state_bits_entry[s], want) << s;
  }
  ASSERT_EQ(mat.textures.size(), 1u);
  EXPECT_EQ(mat.textures[0].category, drelk::TextureCategory::Other);
  EXPECT_EQ(mat.textures[0].semantic, 12);
  EXPECT_EQ(mat.textures[0].sampler_state, 0x42);
  ASSERT_EQ(mat.constants.size(), 2u);
  EXPECT_EQ(mat.constants[0].name, "color");
  EXPECT_EQ(mat.constants[1].name, "twelveletter");
  EXPECT_FALSE(mat.technique_set.index);  // the reference was not converted
  EXPECT_EQ(mat.name, "");                // no info structure
}

TEST(PeskarConvert, AnimationHeaderIsReLaid) {
  std::vector<std::uint8_t> header(104);
  // Byte i holds i + 1, so the input has no zero byte and a zero in the output must be padding.
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i + 1);
  drelk::GenericStruct anim{"XAnimParts", header, {}, {}};
  anim.members.push_back({"name", drelk::gv::String{"pb_walk"}});
  // One link is set and one is empty: afterwards both must still be in the list and both
  // unresolved.
  anim.members.push_back({"refs", drelk::gv::Assets{{drelk::AssetLink{1}, drelk::AssetLink{}}}});
  anim.members.push_back({"one", drelk::gv::Asset{drelk::AssetLink{0}}});
  const auto out = peskar::peskar_convert_anim(anim);
  EXPECT_EQ(out.type_name, "XAnimParts");
  ASSERT_EQ(out.raw.size(), 88u);
  struct Range {
    std::size_t from, to, size;
  };
  // The converter's table with touching ranges merged: source bytes 24 to 35 go to 18 to 29 in one
  // piece here, in three there.
  for (Range r : {Range{0, 0, 18}, {24, 18, 12}, {36, 30, 1}, {40, 32, 16}, {64, 48, 40}}) {
    for (std::size_t i = 0; i < r.size; ++i) EXPECT_EQ(out.raw[r.to + i], header[r.from + i]) << r.to + i;
  }
  EXPECT_EQ(out.raw[31], 0);  // the pad after isDefault
  ASSERT_EQ(out.members.size(), 3u);
  EXPECT_EQ(std::get<drelk::gv::String>(out.members[0].value).value, "pb_walk");
  const auto& refs = std::get<drelk::gv::Assets>(out.members[1].value).links;
  EXPECT_EQ(refs.size(), 2u);
  for (const auto& l : refs) EXPECT_FALSE(l.index);
  EXPECT_FALSE(std::get<drelk::gv::Asset>(out.members[2].value).link.index);
}

// Loading by name: a stopped walk fails the converting load but not the
// collecting step.
TEST(PeskarConvert, LoadingZonesByName) {
  testing::ScratchDir dir("peskar_load");
  const auto& install = dir.path();
  testing::ZoneSpec good;
  good.entries.push_back({8, kInline});
  good.data.append(testing::grenmark_image({.name = "img", .pixels = {}}));
  testing::write_peskar_zone(install, "common", "good", testing::ulkor_zone_image(good));
  testing::ZoneSpec stopped = good;
  stopped.entries.push_back({0, kInline});  // a type without a layout stops the walk
  testing::write_peskar_zone(install, "common", "stopped", testing::ulkor_zone_image(stopped));

  auto loaded = peskar::peskar_load_zone(install, "good");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->assets.size(), 1u);
  auto failed = peskar::peskar_load_zone(install, "stopped");
  ASSERT_FALSE(failed);
  // Asset numbers in the message start at 0: the image is #0 and the entry added after it is #1.
  EXPECT_EQ(failed.error().to_string(), "stopped: parsing stopped at asset #1: unsupported type XModelPieces");

  std::optional<base::Error> error = base::Error("an earlier one");
  auto partial = peskar::peskar_load_zone_converted(error, install, "stopped");
  ASSERT_TRUE(partial);
  // The image walked before the stop is still converted.
  EXPECT_EQ(partial->assets.size(), 1u);
  EXPECT_EQ(error->message(), "an earlier one");  // untouched on success
  EXPECT_FALSE(peskar::peskar_load_zone_converted(error, install, "missing"));
  // The failed read has replaced the earlier error, and its path shows where under the install the
  // zone was looked for.
  EXPECT_EQ(error->message(), "reading " + (install / "zone" / "common" / "missing.ff").string());
}

}  // namespace
