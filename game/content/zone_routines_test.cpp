/*
 * Exercises the zone routines on small zones built in memory, so no game data has to be read. The
 * helpers make bare records, and each test links them by position: an asset link holds a record's
 * index in the list, so the order of the push_back calls decides what a link means. Lookups that
 * find nothing are checked as closely as those that succeed, since they answer with the record
 * itself, an empty optional or a shorter list. Several tests change their zones between checks, so
 * their statements can't be reordered freely.
 */
#include "game/content/zone_routines.hpp"

#include "game/content/content.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace content {
namespace {

// The number of lods matters to reference tests: a placeholder is not resolved to a model that has
// none.
drelk::XModelAsset model(std::string name, std::size_t lods) {
  drelk::XModelAsset m;
  m.name = std::move(name);
  m.lods.resize(lods);
  return m;
}

// Has no textures, so it suits only tests that go by name; material_zone builds materials that
// link an image.
drelk::MaterialAsset named_material(std::string name) {
  drelk::MaterialAsset m;
  m.name = std::move(name);
  return m;
}

// Sets the name alone; pixels_image adds the size and pixel data.
drelk::ImageAsset image(std::string name) {
  drelk::ImageAsset i;
  i.name = std::move(name);
  return i;
}

// A zone of one image (index 0) and materials whose first texture names it.
drelk::Zone material_zone(const std::vector<std::string>& names, std::string image_name = "img") {
  drelk::Zone z;
  // The image goes in first because each material below links index 0, which puts the materials at
  // index 1 onwards in the order of the names.
  z.assets.push_back({6, image(std::move(image_name))});
  for (const auto& n : names) {
    drelk::MaterialAsset m;
    m.name = n;
    drelk::MaterialTexture t;
    // Semantic 2 is the Color role, which the label test relies on when it expects "Color:img".
    t.semantic = 2;
    t.image = drelk::AssetLink{0};
    m.textures = {t};
    z.assets.push_back({4, m});
  }
  return z;
}

TEST(ZoneRoutines, ModelAndMaterialReferences) {
  std::vector<drelk::Zone> zones(3);
  zones[0].assets.push_back({3, model("N", 1)});
  zones[1].assets.push_back({3, model(",N", 0)});
  zones[2].assets.push_back({4, named_material("N")});
  zones[2].assets.push_back({3, model("N", 2)});
  EXPECT_EQ(resolve_model_ref(zones, 1, 0), (RecordRef{0, 0}));
  // Without lods, zone 0's "N" no longer counts as a definition, so the search has to go on to
  // zone 2.
  drelk::asset_get<drelk::XModelAsset>(zones[0].assets[0].value).lods.clear();
  // Zone 2's first "N" is a material: the lookup finds it first and it is no model.
  EXPECT_EQ(resolve_model_ref(zones, 1, 0), (RecordRef{1, 0}));
  // With the model now first in zone 2, the same placeholder resolves there.
  std::swap(zones[2].assets[0], zones[2].assets[1]);
  EXPECT_EQ(resolve_model_ref_bake(zones, 1, 0), (RecordRef{2, 0}));
  // A record that is not a placeholder answers itself.
  EXPECT_EQ(resolve_model_ref(zones, 0, 0), (RecordRef{0, 0}));

  zones[1].assets.push_back({4, named_material(",N")});
  // Zone 2's first "N" is now the model: only the first match by name counts.
  EXPECT_EQ(resolve_material_ref(zones, 1, 1), (RecordRef{1, 1}));
  // Zone 3 gives the search a zone whose first "N" is a material, so the placeholder at (1, 1) now
  // resolves to (3, 0).
  zones.emplace_back().assets.push_back({4, named_material("N")});
  EXPECT_EQ(resolve_material_ref(zones, 1, 1), (RecordRef{3, 0}));
  EXPECT_EQ(asset_name_trimmed(zones[1].assets, 1), "N");
}

TEST(ZoneRoutines, RolesLabelsAndTextureImages) {
  drelk::Zone z = material_zone({"m"});
  // A reference into the zone's own record, so the textures added through it must be in place
  // before the zone is copied into the list below.
  auto& m = drelk::asset_get<drelk::MaterialAsset>(z.assets[1].value);
  // Has no image link, which is what gives the "?" in its label.
  drelk::MaterialTexture other;
  other.semantic = 40;
  drelk::MaterialTexture normal;
  normal.semantic = 5;
  normal.image = drelk::AssetLink{0};
  m.textures.push_back(other);
  m.textures.push_back(normal);
  EXPECT_EQ(material_texture_labels(z.assets, m.textures),
            (std::vector<std::string>{"Color:img", "Other(40):?", "Normal:img"}));
  EXPECT_EQ(material_texture_image(z.assets, m.textures), "img");
  EXPECT_FALSE(material_texture_image(z.assets, {}));
  std::vector<drelk::Zone> zones{z};
  EXPECT_EQ(material_texture_image_name(zones, 0, 1, TextureRole::of(5)), "img");
  EXPECT_FALSE(material_texture_image_name(zones, 0, 1, TextureRole::of(8)));
  EXPECT_FALSE(material_texture_image_name(zones, 0, 1, TextureRole::of(41)));  // Other(40) only matches 40
  EXPECT_FALSE(material_texture_image_name(zones, 0, 0, TextureRole::of(2)));   // not a material
  EXPECT_EQ(role_label(TextureRole::of(11)), "Water");
}

TEST(ZoneRoutines, IconIndexes) {
  drelk::Zone z = material_zone({"killicon", "killicon_headshot", "hud_icon_ammo", "hud_iconx", "scope_overlay_m40",
                                 "scope_overla", ",hud_icon_ref", "weapon_m16", "weapon_", "weapo"});
  auto hud = collect_hud_icon_images(z.assets);
  // The four are the names listed below. "hud_iconx" lacks the second underscore, "scope_overla"
  // is cut short, and ",hud_icon_ref" is a placeholder.
  EXPECT_EQ(hud.size(), 4u);
  for (const char* n : {"killicon", "killicon_headshot", "hud_icon_ammo", "scope_overlay_m40"}) EXPECT_TRUE(hud.contains(n)) << n;
  auto weapons = collect_weapon_icon_images(z.assets);
  // "weapon_m16" and the bare prefix "weapon_" count; "weapo" does not.
  EXPECT_EQ(weapons.size(), 2u);

  // Duplicate lower-cased names: the index keeps the first, the collectors the last.
  drelk::Zone a = material_zone({"Weapon_AK", "weapon_ak"}, "first");
  std::get<drelk::ImageAsset>(a.assets[0].value).name = "first";
  a.assets.push_back({6, image("second")});
  // Index 3 is the image just added, after one image and two materials, so the two materials that
  // share a lower-cased name now have different images.
  drelk::asset_get<drelk::MaterialAsset>(a.assets[2].value).textures[0].image = drelk::AssetLink{3};
  IconImageIndex index;
  index_material_images(index, a);
  EXPECT_EQ(index.at("weapon_ak"), "first");
  EXPECT_EQ(collect_weapon_icon_images(a.assets).at("weapon_ak"), "second");
}

TEST(ZoneRoutines, NamesAndZones) {
  drelk::Zone z = material_zone({",shared_mtl", "own_mtl"});
  drelk::XModelAsset m = model("crate", 1);
  // The last link is null, and referenced_asset_names leaves it out instead of giving an empty
  // name.
  m.materials = {drelk::AssetLink{1}, drelk::AssetLink{2}, drelk::AssetLink{}};
  z.assets.push_back({3, m});
  EXPECT_EQ(referenced_asset_names(z.assets, m.materials), (std::vector<std::string>{",shared_mtl", "own_mtl"}));
  std::unordered_map<std::string, std::string> where{{"shared_mtl", "common"}, {"own_mtl", "mine"}};
  // "missing" names no record and "img" is not a model, so only "crate" contributes materials.
  std::vector<std::vector<std::string>> items{{"crate", "missing", "img"}};
  EXPECT_EQ(referenced_material_zones(z, items, where, "mine"), (std::vector<std::string>{"common"}));
  // "own_mtl" is mapped to "mine", yet that zone is not listed: only materials with a leading
  // comma are followed.
  EXPECT_TRUE(referenced_material_zones(z, items, where, "common").empty());

  std::vector<drelk::Zone> zones{z};
  std::vector<std::size_t> records{0, 1, 2};
  // The seen name drops index 2; what remains keeps its order and is given as record indexes, not
  // names.
  EXPECT_EQ(filter_unseen_asset_names(zones, 0, records, {"own_mtl"}), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(filter_unseen_asset_names(zones, 0, records, {}), records);

  std::vector<std::string> names{"a", "b", "c"};
  int calls = 0;
  auto loaded = collect_grenmark_zones(names, [&](std::string_view n) -> base::Result<drelk::Zone> {
    ++calls;
    if (n == "b") return base::fail("b: parsing stopped at asset #1");
    return drelk::Zone{};
  });
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message(), "b: parsing stopped at asset #1");
  // Two calls show that loading stopped at "b" and never reached "c".
  EXPECT_EQ(calls, 2);
}

// The byte count is independent of the size and format, so a test can make data that is too short
// or too long for its image.
drelk::ImageAsset pixels_image(std::string name, std::uint16_t w, std::uint16_t h, std::uint32_t format,
                               std::size_t bytes) {
  drelk::ImageAsset i = image(std::move(name));
  i.width = w;
  i.height = h;
  i.pixels = drelk::ImagePixels{};
  i.pixels->format = format;
  i.pixels->data.assign(bytes, 1);
  return i;
}

TEST(ZoneRoutines, LightmapsAndProbes) {
  std::vector<drelk::ZoneAsset> records;
  records.push_back({6, pixels_image("l8", 4, 4, 50, 16)});
  records.push_back({6, pixels_image("l8_short", 4, 4, 50, 15)});
  records.push_back({6, pixels_image("argb", 4, 4, 21, 64)});
  records.push_back({6, pixels_image("big_short", 512, 512, 21, 1048575)});
  records.push_back({6, pixels_image("big_long", 512, 512, 21, 1048580)});
  records.push_back({6, image("no_pixels")});
  eng::Assets<eng::Image> images;
  using L = drelk::AssetLink;
  // Each entry is the primary link, then the secondary, so record 2 is tried both as a primary,
  // where its format is refused, and as a secondary, where it fits.
  std::vector<drelk::WorldLightmap> maps = {{L{0}, L{2}}, {L{1}, L{3}}, {L{2}, L{4}}, {L{5}, L{5}}, {L{}, L{0}}};
  auto primary = primary_lightmap_textures(maps, records, images);
  ASSERT_EQ(primary.size(), 5u);
  EXPECT_TRUE(primary[0]);
  EXPECT_FALSE(primary[1]);  // too few bytes
  EXPECT_FALSE(primary[2]);  // not L8
  EXPECT_FALSE(primary[3]);
  EXPECT_EQ(images.get(primary[0]->id())->format, eng::ImageFormat::R8Unorm);
  auto secondary = secondary_lightmap_textures(maps, records, images);
  EXPECT_TRUE(secondary[0]);
  EXPECT_FALSE(secondary[1]);  // one byte short of 512 x 512 x 4
  ASSERT_TRUE(secondary[2]);
  // The record held 1048580 bytes; the four beyond 512 x 512 x 4 are cut off.
  EXPECT_EQ(images.get(secondary[2]->id())->data.size(), 1048576u);
  EXPECT_FALSE(secondary[4]);  // wrong format

  std::uint32_t levels = 0;
  // The mips from 64 down to 1 hold 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 texels; times 4
  // bytes and 6 faces, that is 131064.
  EXPECT_EQ(reflection_probe_bytes(64, &levels), 131064u);
  EXPECT_EQ(levels, 7u);
  std::vector<drelk::ZoneAsset> probes;
  probes.push_back({6, pixels_image("p", 8, 8, 21, reflection_probe_bytes(8))});
  // A whole chain of width 8 is 85 x 4 x 6 = 2040 bytes, so 2039 must be refused.
  probes.push_back({6, pixels_image("short", 8, 8, 21, reflection_probe_bytes(8) - 1)});
  std::vector<drelk::ReflectionProbe> entries = {{L{0}, {}}, {L{1}, {}}};
  auto cubes = reflection_probe_textures(entries, probes, images);
  ASSERT_TRUE(cubes[0]);
  EXPECT_FALSE(cubes[1]);
  const eng::Image* cube = images.get(cubes[0]->id());
  EXPECT_TRUE(cube->cube);
  EXPECT_EQ(cube->layers, 6u);
  EXPECT_EQ(cube->mip_levels, 4u);
  EXPECT_TRUE(cube->validate()) << cube->validate().error().to_string();
}

TEST(ZoneRoutines, VertexTangents) {
  auto vertex = [](std::uint32_t tangent, float sign) {
    drelk::PackedVertex v{};
    v.tangent = tangent;
    v.binormal_sign = sign;
    return v;
  };
  // Bytes (b0, b1, b2, b3): x from b0, engine y from b2, engine z from -b1.
  std::vector<drelk::PackedVertex> v = {vertex(0x007F7F7Fu, 1), vertex(0x3F7F7FFEu, -1), vertex(0x3F7F007Fu, 1),
                                        vertex(0x3FFE7F7Fu, 0)};
  auto t = unpack_vertex_tangents(v);
  ASSERT_EQ(t.size(), 4u);
  // All three direction bytes are at the midpoint 0x7F, leaving nothing to normalize, so the x
  // axis is used instead.
  EXPECT_EQ(t[0], glm::vec4(1, 0, 0, 1));  // zero length
  EXPECT_NEAR(t[1].x, 1.0f, 1e-6f);
  EXPECT_EQ(t[1].w, -1.0f);
  EXPECT_NEAR(t[2].z, 1.0f, 1e-6f);  // b1 = 0 is outside -y, engine +z
  EXPECT_NEAR(t[3].y, 1.0f, 1e-6f);
  // A sign of 0 gives +1, so w never becomes 0 here.
  EXPECT_EQ(t[3].w, 1.0f);
}

TEST(ZoneRoutines, MaterialImagesByName) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(material_zone({"other", ",,wanted"}, "$white"));
  eng::Assets<eng::Image> images;
  Content ctx = new_model_spawn_ctx(zones, nullptr);
  auto h = load_material_image_by_name(ctx, "wanted", images);
  ASSERT_TRUE(h);
  // The cache belongs to the context, so the second call has to go through the same one to get the
  // same handle.
  EXPECT_EQ(ctx.texture_cache.size(), 1u);
  auto again = load_material_image_by_name(ctx, "wanted", images);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id(), h->id());
  // Commas are dropped from the record's name but not from the name asked for, so callers pass it
  // already trimmed.
  EXPECT_FALSE(load_material_image_by_name(ctx, ",,wanted", images));
  EXPECT_FALSE(load_material_image_by_name(ctx, "missing", images));
}

TEST(ZoneRoutines, RegistryCopiesAndAttributeRows) {
  {
    MaterialInfos infos;
    const eng::AssetId a{1, 0}, b{2, 0}, c{3, 0};
    infos.table[a].name = "mtl_a";
    copy_material_info(&infos, a, b);
    copy_material_info(&infos, c, a);   // no entry: nothing changes
    copy_material_info(nullptr, a, c);  // no records: nothing to copy into
    EXPECT_EQ(infos.table.at(b).name, "mtl_a");
    EXPECT_EQ(infos.table.at(a).name, "mtl_a");
    // Only a and b have entries: copying from c neither created one for it nor overwrote a's.
    EXPECT_EQ(infos.table.size(), 2u);
  }

  struct Case {
    std::vector<std::string> fields;
    bool ok;
  };
  // A row needs a name, a key that isn't empty and five whole numbers; spaces around a number, a
  // leading plus and extra fields are accepted. 2147483647 is the largest 32-bit signed value, so
  // one more is refused rather than wrapped.
  const std::vector<Case> cases = {
      {{"Name", "RedDot", " 1", "-2 ", "+3", "4", "2147483647", "extra"}, true},
      {{"Name", "RedDot", "1", "2", "3", "4", "5"}, true},
      {{"Name", "RedDot", "1", "2", "3", "4"}, false},
      {{"Name", "RedDot", "1", "2.5", "3", "4", "5"}, false},
      {{"Name", "", "1", "2", "3", "4", "5"}, false},
      {{"Name", "k", "1", "2", "3", "4", "2147483648"}, false},
      {{"Name", "k", "1", "2", "3", "4", ""}, false},
  };
  // Field 3 is printed to help tell which case failed; the shortest case has six fields, so the
  // index is in range.
  for (const Case& c : cases) EXPECT_EQ(parse_attribute_row(c.fields).has_value(), c.ok) << c.fields[3];
  auto row = parse_attribute_row(cases[0].fields);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "Name");
  EXPECT_EQ(row->key, "reddot");
  EXPECT_EQ(row->values, (std::array<std::int32_t, 5>{1, -2, 3, 4, 2147483647}));
}

}  // namespace
}  // namespace content
