// Conversion of written Sorrel zones into the base game's zone record.
#include "tosvik/convert/convert.hpp"

#include <gtest/gtest.h>

#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "testing/tosvik/table_writer.hpp"
#include "drelk/schema/types.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {
namespace {

namespace tt = testing::tosvik;
using drelk::AssetType;

// Parses a written zone image for a test to convert. An image that does not parse is recorded as a
// failure and yields an empty zone, so the error is never dereferenced; a zone that parsed with
// its error set is recorded too, but still returned. The checks are the non-fatal kind because
// gtest's ASSERT macros need a function returning void.
TosvikZone read(const std::vector<std::uint8_t>& image) {
  auto z = tosvik_read_zone(image);
  EXPECT_TRUE(z) << (z ? "" : z.error().to_string());
  if (!z) return {};
  EXPECT_FALSE(z->error) << *z->error;
  return std::move(*z);
}

// Returns the first asset value held as T, or null when there is none. The pointer leads into the
// zone, so the zone must outlive it; at is written only on a match.
template <class T>
const T* find_kind(const drelk::Zone& zone, std::size_t* at = nullptr) {
  for (std::size_t i = 0; i < zone.assets.size(); ++i)
    if (const T* v = ::drelk::asset_if<T>(&zone.assets[i].value)) {
      if (at) *at = i;
      return v;
    }
  return nullptr;
}

// Writes, parses and converts both sample zones together, then checks the result kind by kind.
// References in the output are positions in its asset list, so the order checked first is what the
// index checks further down rely on.
TEST(SorrelConvert, MapWithCommonZone) {
  TosvikZone map = read(tt::sample_sorrel_map_zone());
  TosvikZone common = read(tt::sample_sorrel_common_zone());
  ConvertedWorld out = tosvik_convert_world(map, &common);
  const drelk::Zone& z = out.zone;
  EXPECT_EQ(z.script_strings, (std::vector<std::string>{"tag_origin"}));
  // The map's own kinds first (the material stub replaced by the shared
  // material), then what the shared material names, in member order: its
  // technique set, then its texture's image.
  std::vector<std::uint32_t> types;
  for (const auto& a : z.assets) types.push_back(a.type);
  const auto t = [](AssetType a) { return static_cast<std::uint32_t>(a); };
  // The map gives seven assets, at 0 to 6, so the two pulled in through the shared material land
  // at 7 and 8, the numbers its technique set and texture must hold.
  EXPECT_EQ(types, (std::vector<std::uint32_t>{t(AssetType::Material), t(AssetType::MapEnts), t(AssetType::GameWorldMp),
                                               t(AssetType::ComWorld), t(AssetType::GfxWorld), t(AssetType::RawFile),
                                               t(AssetType::ClipMapPvs), t(AssetType::TechniqueSet), t(AssetType::Image)}));
  const auto& mat = drelk::asset_get<drelk::MaterialAsset>(z.assets[0].value);
  EXPECT_EQ(mat.name, tt::kSampleSorrelMaterial);
  EXPECT_EQ(mat.technique_set.index, 7u);
  ASSERT_EQ(mat.textures.size(), 1u);
  EXPECT_EQ(mat.textures[0].image.index, 8u);
  EXPECT_EQ(mat.textures[0].category, drelk::TextureCategory::Color);
  EXPECT_EQ(mat.textures[0].name_hash, 0xA0AB1041u);
  const auto& img = std::get<drelk::ImageAsset>(z.assets[8].value);
  EXPECT_EQ(img.name, "sorrel_gantry_concrete_col");
  ASSERT_TRUE(img.pixels);
  EXPECT_EQ(img.pixels->format, 21u);
  EXPECT_EQ(img.pixels->data.size(), 64u);
  EXPECT_EQ(img.kind, drelk::ImageKind::Map2D);

  const auto* world = find_kind<drelk::GfxWorldAsset>(z);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->base_name, tt::kSampleSorrelMap);
  // Two surfaces share these buffers, with 4 vertices and 2 triangles each: the second starts at
  // vertex 4 and at index 2 * 3 = 6, and 6 + 6 gives the 12 indices.
  EXPECT_EQ(world->vertices.size(), 8u);
  EXPECT_EQ(world->indices.size(), 12u);
  ASSERT_EQ(world->surfaces.size(), 2u);
  EXPECT_EQ(world->surfaces[1].first_vertex, 4);
  EXPECT_EQ(world->surfaces[1].base_index, 6);
  EXPECT_EQ(world->surfaces[1].tri_count, 2);
  // Position 0 is the shared material that took the stub's place, so a surface that named the stub
  // now reaches the full material.
  EXPECT_EQ(world->surfaces[0].material.index, 0u);
  EXPECT_EQ(world->surfaces[1].mins, (drelk::Vec3f{-64, -64, 48}));
  EXPECT_EQ(world->mins, (drelk::Vec3f{-512, -512, -16}));
  EXPECT_EQ(world->maxs, (drelk::Vec3f{512, 512, 192}));
  ASSERT_EQ(world->models.size(), 1u);
  EXPECT_EQ(world->models[0].surface_count, 2);
  EXPECT_EQ(world->surface_ranges, (std::array<std::uint32_t, 6>{0, 2, 2, 2, 2, 2}));
  // The worldspawn keys give the sun.
  EXPECT_EQ(world->sun.sun_light, 1.4f);
  EXPECT_EQ(world->sun.angles, (drelk::Vec3f{-40, 120, 0}));
  // Colour times strength: green 0.9 at sunlight 1.4 gives 1.26.
  EXPECT_FLOAT_EQ(world->sun_color_from_map[1], 0.9f * 1.4f);
  EXPECT_EQ(world->sun.ambient_scale, 0.2f);

  const auto* ents = find_kind<drelk::MapEntsAsset>(z);
  ASSERT_NE(ents, nullptr);
  EXPECT_EQ(ents->entity_string, tt::sample_sorrel_entities());
  const auto* raw = find_kind<drelk::RawFileAsset>(z);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->name, std::string("maps/mp/") + tt::kSampleSorrelMap + ".lsc");
  EXPECT_EQ(std::string(raw->bytes.begin(), raw->bytes.end()).rfind("main()", 0), 0u);
  const auto* com = find_kind<drelk::ComWorldAsset>(z);
  ASSERT_NE(com, nullptr);
  ASSERT_EQ(com->lights.size(), 1u);
  EXPECT_EQ(com->lights[0].type, 1);
  EXPECT_FLOAT_EQ(com->lights[0].color[0], 1.4f);
  // The window pane on the box's edge, standing upright and facing +x.
  ASSERT_EQ(out.glass.size(), 1u);
  ASSERT_EQ(out.glass[0].positions.size(), 4u);
  // The third corner shows both the turn by the piece's frame and the move to its origin; the
  // tolerance absorbs rounding in the quaternion arithmetic.
  EXPECT_NEAR(out.glass[0].positions[2][0], 64.0f, 1e-3f);
  EXPECT_NEAR(out.glass[0].positions[2][1], 32.0f, 1e-3f);
  EXPECT_NEAR(out.glass[0].positions[2][2], 96.0f, 1e-3f);
  EXPECT_NEAR(out.glass[0].normal[0], 1.0f, 1e-4f);

  // Collision: brush sides and leaf brushes found through their arrays' addresses.
  const auto* clip = find_kind<drelk::ClipMapAsset>(z);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->planes.size(), 2u);
  EXPECT_EQ(clip->planes[0].dist, 48.0f);
  ASSERT_EQ(clip->brushes.size(), 2u);
  EXPECT_TRUE(clip->brushes[0].side_planes.empty());
  EXPECT_EQ(clip->brushes[0].mins, (drelk::Vec3f{-512, -512, -16}));
  EXPECT_EQ(clip->brushes[1].side_planes, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(clip->brushes[1].contents, 1);
  ASSERT_EQ(clip->leaf_brush_nodes.size(), 1u);
  EXPECT_EQ(clip->leaf_brush_nodes[0].brushes, (std::vector<std::uint16_t>{0, 1}));
  ASSERT_EQ(clip->submodels.size(), 1u);
  EXPECT_EQ(clip->submodels[0].maxs, (drelk::Vec3f{512, 512, 192}));
  ASSERT_EQ(clip->materials.size(), 1u);
  EXPECT_EQ(clip->materials[0].name, "sorrel/gantry_concrete");
  // The map entities stand second in the order checked above, so this reference must read 1.
  EXPECT_EQ(clip->map_ents.index, 1u);
}

// Side and plane pointers resolve only into their arrays, at whole records.
TEST(SorrelConvert, BrushSidePointers) {
  // Builds a 36-byte brush with its side count in byte 0 and its side pointer, low byte first, in
  // bytes 4 to 7. Only the low byte of n is stored, so counts must stay below 256.
  auto record = [](std::uint32_t code, std::uint16_t n) {
    drelk::GenericStruct s;
    s.type_name = "cbrush_t";
    s.raw.assign(36, 0);
    s.raw[0] = static_cast<std::uint8_t>(n);
    for (int i = 0; i < 4; ++i) s.raw[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
    return s;
  };
  // Builds an 8-byte side with its plane pointer in bytes 0 to 3 and material number 9 in byte 4,
  // the value side_materials must show for a kept side.
  auto side = [](std::uint32_t plane_code) {
    drelk::GenericStruct s;
    s.type_name = "cbrushside_t";
    s.raw.assign(8, 0);
    for (int i = 0; i < 4; ++i) s.raw[i] = static_cast<std::uint8_t>(plane_code >> (8 * i));
    s.raw[4] = 9;
    return s;
  };
  // A pointer code is the target's address plus one. Sides are 8 bytes and planes 20 bytes apart,
  // so sides_at + 1 + 16 means side 2 and planes_at + 1 + 40 means plane 2.
  const std::uint32_t sides_at = 0x30000100, planes_at = 0x30000400;
  std::vector<drelk::GenericStruct> sides = {side(planes_at + 1), side(planes_at + 1 + 40), side(planes_at + 1 + 36),
                                             side(0x40000401), side(planes_at + 1 + 20)};
  // The first brush asks for 6 sides from side 2 on, but the array ends at side 4, so the count
  // must be cut there. The second points 20 bytes in, between sides 2 and 3, the third into
  // another block, and the fourth takes sides 0 and 1.
  std::vector<drelk::GenericStruct> brushes = {record(sides_at + 1 + 16, 6), record(sides_at + 1 + 20, 2),
                                               record(0x40000101, 1), record(sides_at + 1, 2)};
  // One 32-bit value for four brushes: the first gets 7, and a brush beyond the end of these bytes
  // gets 0.
  std::vector<std::uint8_t> contents = {7, 0, 0, 0};
  auto out = tosvik_convert_brushes(brushes, {}, sides, sides_at, planes_at, contents);
  ASSERT_EQ(out.size(), 4u);
  // Side 2 onwards: plane 36 bytes in (no whole record) and another block are left out.
  EXPECT_EQ(out[0].side_planes, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(out[0].side_materials, (std::vector<std::uint32_t>{9}));
  EXPECT_EQ(out[0].contents, 7);
  EXPECT_TRUE(out[1].side_planes.empty());
  EXPECT_TRUE(out[2].side_planes.empty());
  EXPECT_EQ(out[3].side_planes, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(out[3].contents, 0);
  // Without a start address for the planes no plane pointer can be placed, so even the brush whose
  // sides resolved above ends with none.
  EXPECT_TRUE(tosvik_convert_brushes(brushes, {}, sides, sides_at, std::nullopt, contents)[3].side_planes.empty());
}

// With the map alone nothing can replace the material stub, so the list stays at the map's seven
// assets and the stub itself is converted: a name, no textures and no technique set.
TEST(SorrelConvert, WithoutCommonZoneStubsConvertFromTheMap) {
  TosvikZone map = read(tt::sample_sorrel_map_zone());
  drelk::Zone z = tosvik_convert_zone(map);
  ASSERT_EQ(z.assets.size(), 7u);
  const auto& mat = drelk::asset_get<drelk::MaterialAsset>(z.assets[0].value);
  EXPECT_EQ(mat.name, tt::kSampleSorrelMaterial);  // the comma stripped
  EXPECT_TRUE(mat.textures.empty());
  EXPECT_FALSE(mat.technique_set.index);
}

// Each base-game technique takes the byte of Sorrel's same technique; the
// fog variants between them and everything from the base game's 14th on are
// not carried over.
TEST(SorrelConvert, MaterialStateBitsEntries) {
  tt::SorrelZoneWriter w;
  w.asset_list({{tt::kMaterialType, tt::kInline}});
  tt::MaterialSpec spec;
  spec.name = "mtl_bits";
  // Each entry holds its own position plus 100, so a value tells which entry it was read from, and
  // the highest, 147, stays clear of the 0xFF expected in unfilled entries.
  for (std::uint8_t i = 0; i < 48; ++i) spec.state_bits_entry.push_back(static_cast<std::uint8_t>(100 + i));
  tt::write_material(w, spec);
  TosvikZone zone = read(w.image());
  drelk::Zone z = tosvik_convert_zone(zone);
  ASSERT_EQ(z.assets.size(), 1u);
  const auto& mat = drelk::asset_get<drelk::MaterialAsset>(z.assets[0].value);
  // The source entry for each base-game technique. The first six match one to one, then every
  // second entry is taken: technique 6 reads entry 7 and gives 107, technique 13 reads entry 21
  // and gives 121.
  const std::uint8_t from[14] = {0, 1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21};
  for (std::size_t i = 0; i < 34; ++i)
    EXPECT_EQ(mat.state_bits_entry[i], i < 14 ? 100 + from[i] : 0xFF) << "technique " << i;
}

// The sun: worldspawn keys when whole, else the first sun primary light.
TEST(SorrelConvert, SunSettings) {
  struct Case {
    const char* suncolor;
    const char* sunlight;
    const char* sundirection;
    // True when the keys must supply the sun, false when the light must. The keys count only
    // together: one unusable key rejects them all.
    bool from_keys;
    std::array<float, 3> colour;
  };
  // Pieces that are no number are dropped before counting: "1 word 0.8 0.7" leaves three numbers
  // and is used, "1 0x1p-1 0.8" leaves two and is not. The fallback colour is the light's (2, 1,
  // 0.5) divided by its largest component, 2.
  const Case cases[] = {
      {"1 0.9 0.8", "1.4", "-40 120 0", true, {1, 0.9f, 0.8f}},
      {"1 word 0.8 0.7", "1.4", "-40 120 0", true, {1, 0.8f, 0.7f}},
      {"1 0.9 0.8", "bright", "-40 120 0", false, {1, 0.5f, 0.25f}},
      {"1 0.9", "1.4", "-40 120 0", false, {1, 0.5f, 0.25f}},
      // Any Unicode white space separates and surrounds the numbers.
      {"1\n0.9\xC2\xA0""0.8", "\xE2\x80\x83" "1.4\r\n", "-40\n120\n0", true, {1, 0.9f, 0.8f}},
      // A number is decimal: a hexadecimal piece is no number.
      {"1 0x1p-1 0.8", "1.4", "-40 120 0", false, {1, 0.5f, 0.25f}},
      {"1 0.9 0.8", "0x1.6p0", "-40 120 0", false, {1, 0.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suncolor + std::string(" / ") + c.sunlight);
    tt::SorrelZoneWriter w;
    w.asset_list({{19}, {16}});
    tt::write_map_ents(w, "m", tt::entity_string({{{"classname", "worldspawn"}, {"suncolor", c.suncolor},
                                                   {"sunlight", c.sunlight}, {"sundirection", c.sundirection}}}));
    // The light ahead of the sun has type 4 and colour 9, so a converter that took the first light
    // whatever its type would report a sunlight of 9 instead of 2.
    tt::write_com_world(w, "m", {tt::LightSpec{4, {9, 9, 9}}, tt::LightSpec{1, {2, 1, 0.5f}, {0, 0, -1}}});
    SunSettings s = tosvik_sun_settings(read(w.image()));
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.sun_colour, c.colour);
    if (c.from_keys) {
      EXPECT_EQ(s.sunlight, 1.4f);
      EXPECT_EQ(s.sun_direction, (std::array<float, 3>{-40, 120, 0}));
    } else {
      EXPECT_EQ(s.sunlight, 2.0f);
      // The light's direction (0, 0, -1) points straight down, which is a pitch of 90 degrees.
      EXPECT_FLOAT_EQ(s.sun_direction[0], 90.0f);
      EXPECT_EQ(s.light_colour, (std::array<float, 3>{1, 1, 1}));
    }
  }
  tt::SorrelZoneWriter w;
  w.asset_list({{16}});
  // The largest component of a black light is 0, yet the strength must come out as 0.001; a colour
  // scaled by that stays 0, where 0 / 0 would be NaN.
  tt::write_com_world(w, "m", {tt::LightSpec{1, {0, 0, 0}}});
  SunSettings dark = tosvik_sun_settings(read(w.image()));
  EXPECT_EQ(dark.sunlight, 0.001f);
  EXPECT_EQ(dark.sun_colour, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FALSE(tosvik_sun_settings(TosvikZone{}).present);
}

// Calls the world converter directly to check what it fills in when the world has no vertex or
// index data and no sun was found.
TEST(SorrelConvert, WorldWithoutSunOrDraw) {
  tt::SorrelZoneWriter w;
  w.asset_list({{21}});
  tt::GfxWorldSpec g;
  g.name = "w";
  g.surfaces.resize(2);
  g.mins = {5, -5, -5};
  g.maxs = {15, 5, 5};
  tt::write_gfx_world(w, g);
  TosvikZone z = read(w.image());
  ASSERT_EQ(z.assets.size(), 1u);
  auto none = [](std::optional<std::uint32_t>) { return std::optional<std::uint32_t>{}; };
  drelk::GfxWorldAsset out = tosvik_convert_gfx_world(z.assets[0].value, none, SunSettings{});
  EXPECT_TRUE(out.vertices.empty());
  EXPECT_TRUE(out.indices.empty());
  EXPECT_EQ(out.surfaces.size(), 2u);
  EXPECT_EQ(out.sun.sun_light, 1.0f);
  EXPECT_EQ(out.sun.angles, (drelk::Vec3f{-60, 0, 0}));
  EXPECT_EQ(out.sun_color_from_map, (drelk::Vec3f{1, 1, 1}));
  // The box lies off the origin, with midpoint (10, 0, 0) and half size (5, 5, 5), so x must run
  // from 10 - 5 to 10 + 5; a centred box would not show a lost midpoint.
  EXPECT_EQ(out.mins, (drelk::Vec3f{5, -5, -5}));
  EXPECT_EQ(out.maxs, (drelk::Vec3f{15, 5, 5}));
}

TEST(SorrelConvert, RawFilesAndTechniqueSets) {
  tt::SorrelZoneWriter w;
  w.asset_list({{36}, {9}, {19}});
  // This name and the technique set's start with the comma that marks a reference; the converted
  // names must come without it.
  tt::write_raw_file(w, ",vision/x.vision", "r_glow 1");
  tt::write_technique_set(w, ",lit", 0xA3);
  std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
  // The NULs are added as a counted string because a literal would end at the first one. The
  // converted text must come back without them.
  tt::write_map_ents(w, "ents", text + std::string(3, '\0'));
  drelk::Zone z = tosvik_convert_zone(read(w.image()));
  ASSERT_EQ(z.assets.size(), 3u);
  const auto& raw = std::get<drelk::RawFileAsset>(z.assets[0].value);
  EXPECT_EQ(raw.name, "vision/x.vision");
  EXPECT_EQ(std::string(raw.bytes.begin(), raw.bytes.end()), "r_glow 1");
  const auto& tech = drelk::asset_get<drelk::TechniqueSetAsset>(z.assets[1].value);
  EXPECT_EQ(tech.name, "lit");
  EXPECT_EQ(tech.world_vertex_format, 0xA3);
  EXPECT_EQ(std::get<drelk::MapEntsAsset>(z.assets[2].value).entity_string, text);
}

TEST(SorrelConvert, ModelsWithTheirSurfaces) {
  tt::SorrelZoneWriter w;
  w.script_strings({"tag_origin"});
  // The material is listed and written first, so the model can point back at its entry and its
  // material must resolve to position 0.
  auto fields = w.asset_list({{5}, {4}});
  tt::MaterialSpec mat;
  mat.name = "mtl_barrel";
  tt::write_material(w, mat);
  tt::ModelSpec model;
  model.name = ",barrel";
  model.material_pointer = tt::ref(fields[0]);
  tt::ModelSurfaceSpec surf;
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> v{};
    v[0] = static_cast<std::uint8_t>(10 + i);
    surf.vertices.push_back(v);
  }
  surf.triangles = {{0, 1, 2}};
  // The second surface is empty but must keep its place, since a level finds its surfaces by
  // position and count.
  model.surfaces = {surf, tt::ModelSurfaceSpec{}};
  model.mins = {-8, -8, 0};
  model.maxs = {8, 8, 32};
  tt::write_model(w, model);
  TosvikZone zone = read(w.image());
  ASSERT_EQ(zone.assets.size(), 2u);
  drelk::Zone z = tosvik_convert_zone(zone);
  ASSERT_EQ(z.assets.size(), 2u);
  const auto& m = drelk::asset_get<drelk::XModelAsset>(z.assets[1].value);
  EXPECT_EQ(m.name, "barrel");
  EXPECT_EQ(m.num_bones, 1);
  ASSERT_EQ(m.lods.size(), 1u);
  EXPECT_EQ(m.lods[0].surf_count, 2);
  ASSERT_EQ(m.surfaces.size(), 2u);
  ASSERT_EQ(m.surfaces[0].vertices.size(), 3u);
  EXPECT_EQ(m.surfaces[0].vert_count, 3);
  EXPECT_EQ(m.surfaces[0].triangles, (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}}));
  EXPECT_TRUE(m.surfaces[1].vertices.empty());
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[0].index, 0u);
  EXPECT_EQ(m.mins, (drelk::Vec3f{-8, -8, 0}));
  EXPECT_EQ(m.maxs, (drelk::Vec3f{8, 8, 32}));
}

// Models of three bones with one, two or three roots (and more roots than
// bones): each non-root bone has a parent byte, an 8-byte rotation and three
// floats of offset. The zone walk must take exactly those bytes, so the
// model's surface and the raw file after it read in step, and the converter
// must give back the rotations as written.
TEST(SorrelConvert, ModelBoneListsReadInStep) {
  using Quat = std::array<std::int16_t, 4>;
  // The last three lists have one entry for each bone that is not a root: bones - roots of them,
  // or none when there are more roots than bones.
  struct Case {
    const char* what;
    std::uint8_t bones, roots;
    std::vector<std::uint8_t> parents;
    std::vector<Quat> quats;
    std::vector<drelk::Vec3f> trans;
  };
  // At 1 + 8 + 12 = 21 bytes for a non-root bone, the cases take 42, 21, 0 and 0 bytes. In the
  // last, 2 - 3 must count as zero; wrapped to an unsigned number it would send the walk far past
  // the data. In the first, 23170 is 0.7071 of 32767, the same quarter turn as bone 1's base
  // matrix.
  const Case cases[] = {
      {"one root", 3, 1, {1, 2}, {{0, 0, 23170, 23170}, {-32767, 0, 0, 1}}, {{22, 0, 1}, {3, -0.5f, 2.25f}}},
      {"two roots", 3, 2, {2}, {{-12, 345, -6789, 32000}}, {{7, 0, 1}}},
      {"three roots", 3, 3, {}, {}, {}},
      {"more roots than bones", 2, 3, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tt::SorrelZoneWriter w;
    w.script_strings({"j_gun", "tag_flash", "tag_reflex"});
    w.asset_list({{4}, {36}});
    tt::ModelSpec model;
    model.name = "viewmodel_three_bones";
    model.bones = c.bones;
    model.root_bones = c.roots;
    model.bone_names = {0, 1, 2};
    model.bone_names.resize(c.bones);
    model.base_mats = {{0, 0, 0, 1, 0, 0, 0}, {0, 0, 0.7071f, 0.7071f, 22, 0, 1}, {0, 0, 0, 1, 3, -0.5f, 2.25f}};
    model.parents = c.parents;
    model.quats = c.quats;
    model.trans = c.trans;
    tt::ModelSurfaceSpec surf;
    for (int i = 0; i < 3; ++i) {
      std::array<std::uint8_t, 32> v{};
      v[0] = static_cast<std::uint8_t>(40 + i);
      surf.vertices.push_back(v);
    }
    surf.triangles = {{0, 2, 1}};
    model.surfaces = {surf};
    tt::write_model(w, model);
    tt::write_raw_file(w, "after_the_model.cfg", "seta r_one 1");

    drelk::Zone z = tosvik_convert_zone(read(w.image()));
    ASSERT_EQ(z.assets.size(), 2u);
    const auto& m = drelk::asset_get<drelk::XModelAsset>(z.assets[0].value);
    EXPECT_EQ(m.name, "viewmodel_three_bones");
    const std::vector<std::string> names = {"j_gun", "tag_flash", "tag_reflex"};
    EXPECT_EQ(m.bone_names, std::vector<std::string>(names.begin(), names.begin() + c.bones));
    EXPECT_EQ(m.parents, c.parents);
    // Compared as 16-bit integers, so a trip through floats that lost a bit would show.
    EXPECT_EQ(m.quats, c.quats);
    EXPECT_EQ(m.trans, c.trans);
    ASSERT_EQ(m.base_mats.size(), c.bones);
    EXPECT_EQ(m.base_mats[1].quat, (std::array<float, 4>{0, 0, 0.7071f, 0.7071f}));
    EXPECT_EQ(m.base_mats[1].trans, (drelk::Vec3f{22, 0, 1}));
    ASSERT_EQ(m.surfaces.size(), 1u);
    ASSERT_EQ(m.surfaces[0].vertices.size(), 3u);
    EXPECT_EQ(m.surfaces[0].triangles, (std::vector<std::array<std::uint16_t, 3>>{{0, 2, 1}}));
    const auto* raw = std::get_if<drelk::RawFileAsset>(&z.assets[1].value);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->name, "after_the_model.cfg");
    EXPECT_EQ(std::string(raw->bytes.begin(), raw->bytes.end()), "seta r_one 1");
  }
}

TEST(SorrelConvert, SurfaceNumberingAcrossLevels) {
  // Levels at surface index 0 (twice) and 2: the shared level is converted once,
  // and a level starting at 3 is preceded by empty records.
  auto lod = [](std::uint16_t first, std::uint16_t count, int surfaces) {
    // Builds a level with its surface count in byte 4 and first surface index in byte 6; the
    // surfaces sit one step down, in the single XModelSurfs record.
    drelk::GenericStruct l;
    l.type_name = "XModelLodInfo";
    l.raw.assign(44, 0);
    l.raw[4] = static_cast<std::uint8_t>(count);
    l.raw[6] = static_cast<std::uint8_t>(first);
    drelk::GenericStruct ms;
    ms.type_name = "XModelSurfs";
    drelk::gv::Structs list;
    for (int i = 0; i < surfaces; ++i) {
      drelk::GenericStruct x;
      x.type_name = "XSurface";
      x.raw.assign(64, 0);
      // The vertex count doubles as a label: the level at 3 gives 30, the level at 0 gives 0 and
      // 1, so the checks can tell which surface landed where.
      x.raw[2] = static_cast<std::uint8_t>(first * 10 + i);
      list.items.push_back(std::move(x));
    }
    ms.members.push_back({"surfs", std::move(list)});
    l.members.push_back({"modelSurfs", drelk::gv::Structs{{std::move(ms)}}});
    return l;
  };
  drelk::GenericStruct model;
  model.type_name = "XModel";
  model.raw.assign(304, 0);
  auto lods_at = zs::schema_member_offset(tosvik_schema(), "XModel", "numLods")->offset;
  // The count claims six levels but the list below holds three, and three must come out.
  model.raw[lods_at] = 6;
  // The level starting at 3 is listed first, so surfaces must be placed by their first index and
  // not in list order.
  model.members.push_back({"lodInfo", drelk::gv::Structs{{lod(3, 1, 1), lod(0, 2, 2), lod(0, 2, 2)}}});
  auto none = [](std::optional<std::uint32_t>) { return std::optional<std::uint32_t>{}; };
  drelk::XModelAsset m = tosvik_convert_model(model, TosvikZone{}, none);
  EXPECT_EQ(m.lods.size(), 3u);
  // Indices 0 and 1 of the shared level, the gap at 2 and index 3 make four; adding the repeated
  // level again would give six.
  ASSERT_EQ(m.surfaces.size(), 4u);
  EXPECT_EQ(m.surfaces[0].vert_count, 0);
  EXPECT_EQ(m.surfaces[1].vert_count, 1);
  EXPECT_EQ(m.surfaces[2].vert_count, 0);  // an empty record up to index 3
  EXPECT_EQ(m.surfaces[3].vert_count, 30);
}

}  // namespace
}  // namespace tosvik
