// The hand-read kinds written by the test writers and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "drelk/zone/brushes.hpp"
#include "drelk/zone/reader.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace drelk {
namespace {
namespace tw = testing::drelk;
using tw::kInline;
using tw::kNull;
using tw::ref;

// Returns the first asset with the given type number and does not check that it is the sole one. T
// must be the kind that belongs to the number. The reference points into the zone, so the zone
// must outlive it. With no match it throws, which GoogleTest reports as a failure of the running
// test.
template <class T>
const T& only(const Zone& z, std::uint32_t type) {
  for (const ZoneAsset& a : z.assets)
    if (a.type == type) return asset_get<T>(a.value);
  throw std::runtime_error("no asset of that type");
}

// Turns what the writer holds into bytes and reads them back. The byte image is local and gone on
// return, so the checks made on the result afterwards also need the zone to stand without it.
base::Result<Zone> read(const tw::ZoneWriter& w) {
  auto image = w.image();
  return drelk_read_zone(image);
}

// Makes a named image with inline pixels, every byte 7. Tests that need no pixels build their spec
// by hand instead.
tw::ImageSpec image(std::string name, std::size_t bytes = 4) {
  tw::ImageSpec s;
  s.name = std::move(name);
  s.pixels = tw::ImagePixelsSpec{};
  s.pixels->data.assign(bytes, 7);
  return s;
}

// ---- Materials, technique sets, images ----

TEST(MaterialReading, FullMaterialRoundTrip) {
  tw::TechniqueSetSpec ts;
  ts.name = "ts_lit";
  ts.world_vertex_format = 3;
  tw::PassSpec pass;
  pass.vertex_decl = true;
  pass.vertex_shader = tw::ShaderSpec{"vs_a", {1, 2, 3, 4, 5, 6, 7, 8}, true};
  // The false leaves the program out, so this shader is expected to read back as absent although
  // it has a name and bytes here.
  pass.pixel_shader = tw::ShaderSpec{"ps_a", {9, 9, 9, 9}, false};
  // The three counts add up to the number of args below, 1 + 1 + 1 = 3, and must be changed
  // together with them.
  pass.arg_counts = {1, 1, 1};
  // The second argument carries a reference word rather than inline values; it must still take up
  // its place, so that args[1].dest is 5.
  pass.args = {{7, 4, kInline, {1, 2, 3, 4}}, {7, 5, ref(0x40000000u)}, {2, 6, kInline}};
  ts.techniques = {{2, {"t_two", {pass}}}, {5, {"t_empty", {}}}};
  // Slot 9 gets a reference word and no inline technique. The loop over the slots below expects it
  // to read as empty, like the unused ones.
  ts.slot_words[9] = ref(0x40000010u);

  tw::MaterialSpec m;
  m.name = "mtl_wall";
  m.game_flags = 1;
  m.sort_key = 2;
  m.surface_type_bits = 0x40;
  m.state_flags = 5;
  m.camera_region = 6;
  m.technique_set = ts;
  // The last texture has a null image word. It keeps its entry in the table, with an empty image
  // reference, so the count stays three.
  m.textures = {tw::texture(2, image("wall_c"), 0x11), tw::texture(5, image("wall_n"), 0x22), tw::texture(40, kNull, 0x33)};
  m.textures[0].name_end = 3;
  m.textures[0].sampler_state = 9;
  // The first name is exactly twelve characters long and must come back whole; the second is
  // shorter and leaves room.
  m.constants = {{0xAB, "twelve_chars", {1, 2, 3, 4}}, {0xCD, "short", {5, 6, 7, 8}}};
  m.state_bits = {{1, 2}, {3, 4}};

  tw::ZoneWriter w;
  w.asset_list({{4}});
  tw::write_material(w, m);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  // The inline pixels of both images passed through block 0, and it must be back to zero once the
  // zone is read.
  EXPECT_EQ(z->block_sizes[0], 0u);
  // Looked up by type, not position: nested assets finish first, so the material is not asset 0.
  const auto& mat = only<MaterialAsset>(*z, 4);
  EXPECT_EQ(mat.name, "mtl_wall");
  EXPECT_EQ(mat.game_flags, 1);
  EXPECT_EQ(mat.sort_key, 2);
  EXPECT_EQ(mat.surface_type_bits, 0x40u);
  EXPECT_EQ(mat.state_flags, 5);
  EXPECT_EQ(mat.camera_region, 6);
  ASSERT_EQ(mat.textures.size(), 3u);
  EXPECT_EQ(mat.textures[0].category, TextureCategory::Color);
  EXPECT_EQ(mat.textures[1].category, TextureCategory::Normal);
  EXPECT_EQ(mat.textures[2].category, TextureCategory::Other);
  EXPECT_TRUE(mat.textures[2].image.empty());
  EXPECT_EQ(mat.textures[0].sampler_state, 9);
  ASSERT_FALSE(mat.textures[1].image.empty());
  // An image reference holds an index into the zone's asset list. It is dereferenced only after
  // the check above that the reference is not empty.
  EXPECT_EQ(asset_name(z->assets[*mat.textures[1].image.index]), "wall_n");
  ASSERT_EQ(mat.constants.size(), 2u);
  EXPECT_EQ(mat.constants[0].name, "twelve_chars");
  EXPECT_EQ(mat.constants[1].literal[3], 8.0f);
  EXPECT_EQ(mat.state_bits, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {3, 4}}));

  ASSERT_FALSE(mat.technique_set.empty());
  const auto& set = asset_get<TechniqueSetAsset>(z->assets[*mat.technique_set.index].value);
  EXPECT_EQ(set.name, "ts_lit");
  EXPECT_EQ(set.world_vertex_format, 3);
  // The slot number is streamed so that a failure tells which of the slots is wrong.
  for (std::size_t t = 0; t < kTechniqueSlots; ++t) EXPECT_EQ(set.techniques[t].has_value(), t == 2 || t == 5) << t;
  const Technique& two = *set.techniques[2];
  EXPECT_EQ(two.name, "t_two");
  ASSERT_EQ(two.passes.size(), 1u);
  ASSERT_TRUE(two.passes[0].vertex_shader);
  EXPECT_EQ(two.passes[0].vertex_shader->name, "vs_a");
  EXPECT_EQ(two.passes[0].vertex_shader->program.size(), 8u);
  EXPECT_FALSE(two.passes[0].pixel_shader);  // no inline program
  ASSERT_EQ(two.passes[0].args.size(), 3u);
  EXPECT_EQ(two.passes[0].args[1].dest, 5);
  // A technique without passes is still present with its name, which differs from an empty slot.
  EXPECT_TRUE(set.techniques[5]->passes.empty());
  EXPECT_EQ(set.techniques[5]->name, "t_empty");
}

TEST(MaterialReading, SharedTextureTablesAndUncachedReferences) {
  tw::ZoneWriter w;
  w.asset_list({{4}, {4}, {4}});
  tw::MaterialSpec a;
  a.name = "a";
  a.textures = {tw::texture(2, image("img"))};
  std::uint32_t table = 0;
  {
    // The table's address is known only once written: write a first, then b naming it.
    table = tw::write_material(w, a).texture_table;
  }
  tw::MaterialSpec b;
  b.name = "b";
  // The reference word stands in for an inline table, so the count has to be set by hand.
  b.textures_word = ref(table);
  b.texture_count = 1;
  tw::write_material(w, b);
  tw::MaterialSpec c;
  c.name = "c";
  c.textures_word = ref(table + 4);  // registered bytes, but no table cached there
  c.texture_count = 1;
  tw::write_material(w, c);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 4u);  // one image, three materials
  // The image nested in the first material finishes before it and takes index 0, so the three
  // materials follow at 1, 2 and 3.
  const auto& ma = asset_get<MaterialAsset>(z->assets[1].value);
  const auto& mb = asset_get<MaterialAsset>(z->assets[2].value);
  const auto& mc = asset_get<MaterialAsset>(z->assets[3].value);
  // Equality covers the image references too: the second material points at the same image asset,
  // and no second copy was added.
  EXPECT_EQ(ma.textures, mb.textures);
  // A reference that finds no cached table gives an empty list rather than an error, even though
  // the count says one.
  EXPECT_TRUE(mc.textures.empty());
}

TEST(MaterialReading, WaterTexturesTakeTheirImageFromTheWaterRecord) {
  tw::ZoneWriter w;
  w.asset_list({{4}});
  tw::MaterialSpec m;
  m.name = "water";
  tw::TextureSpec t;
  t.semantic = 11;
  // The image is given only inside the water record, not on the texture itself, so a reader that
  // ignored the record would leave the reference empty.
  t.water = tw::WaterSpec{64, 64, true, image("water_img")};
  m.textures = {t};
  tw::write_material(w, m);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& mat = only<MaterialAsset>(*z, 4);
  ASSERT_EQ(mat.textures.size(), 1u);
  EXPECT_EQ(mat.textures[0].category, TextureCategory::Water);
  ASSERT_FALSE(mat.textures[0].image.empty());
  EXPECT_EQ(asset_name(z->assets[*mat.textures[0].image.index]), "water_img");
  // Block 4 holds the water tables: 64 x 64 x 8 and 64 x 64 x 4 bytes.
  EXPECT_GT(z->block_sizes[4], 32768u + 16384u);
}

TEST(ImageReading, KindsAndPixels) {
  struct Case {
    std::uint32_t map_type;
    ImageKind kind;
  };
  // Map types 3, 4 and 5 have kinds of their own; 0 stands for the values that fall through to
  // Other.
  for (Case c : {Case{3, ImageKind::Map2D}, Case{4, ImageKind::Map3D}, Case{5, ImageKind::Cube}, Case{0, ImageKind::Other}})
    EXPECT_EQ(image_kind_of(c.map_type), c.kind) << c.map_type;

  tw::ZoneWriter w;
  w.asset_list({{6}, {6}, {6}});
  tw::ImageSpec a = image("a", 16);
  a.width = 2;
  a.height = 2;
  a.semantic = 2;
  a.category = 3;
  a.pixels->format = 50;
  tw::write_image(w, a);
  tw::ImageSpec b = image("b", 8);
  b.insert_pixels = true;
  b.map_type = 5;
  tw::write_image(w, b);
  tw::ImageSpec c;
  c.name = "no_pixels";
  tw::write_image(w, c);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  // Images sit directly in the asset variant, so std::get works here, while the boxed kinds have
  // to go through asset_get.
  const auto& ia = std::get<ImageAsset>(z->assets[0].value);
  EXPECT_EQ(ia.width, 2);
  EXPECT_EQ(ia.semantic, 2);
  EXPECT_EQ(ia.category, 3);
  ASSERT_TRUE(ia.pixels);
  EXPECT_EQ(ia.pixels->format, 50u);
  EXPECT_EQ(ia.pixels->data.size(), 16u);
  const auto& ib = std::get<ImageAsset>(z->assets[1].value);
  EXPECT_EQ(ib.kind, ImageKind::Cube);
  EXPECT_EQ(ib.pixels->data.size(), 8u);
  // An image without pixels reads successfully with its pixel field unset, not as an error or an
  // empty buffer.
  EXPECT_FALSE(std::get<ImageAsset>(z->assets[2].value).pixels);
  // Pixel data counts in block 0 and is freed again; the insert slot stays in block 4.
  EXPECT_EQ(z->block_sizes[0], 0u);
}

// ---- Models ----

tw::ModelSpec skeleton_model() {
  tw::ModelSpec m;
  m.name = "body";
  m.num_bones = 10;
  m.num_root_bones = 1;
  // With ten bones and one root, the names and base matrices need 10 entries, and parents, quats
  // and trans 10 - 1 = 9. A test using this model must supply exactly three script strings, or the
  // last index stops being out of range.
  m.bone_names = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3};  // 3 is past the script strings
  m.parents.assign(9, 0);
  m.quats.assign(9, {1, 2, 3, 4});
  m.trans.assign(9, {1, 2, 3});
  m.base_mats.assign(10, BaseMatrix{{0, 0, 0, 1}, {4, 5, 6}});
  m.bone_info = true;
  return m;
}

TEST(ModelReading, SkeletonCounts) {
  tw::ZoneWriter w;
  w.script_strings({"tag_origin", "j_head", "j_neck"});
  w.asset_list({{3}});
  tw::write_model(w, skeleton_model());
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& m = only<XModelAsset>(*z, 3);
  EXPECT_EQ(m.bone_names.size(), 10u);
  EXPECT_EQ(m.bone_names[1], "j_head");
  // A string index past the table gives an empty name and keeps its place, so the later bones
  // would not shift.
  EXPECT_EQ(m.bone_names[9], "");
  EXPECT_EQ(m.parents.size(), 9u);
  EXPECT_EQ(m.quats.size(), 9u);
  ASSERT_EQ(m.trans.size(), 9u);
  EXPECT_EQ(m.trans[0], (Vec3f{1, 2, 3}));
  ASSERT_EQ(m.base_mats.size(), 10u);
  EXPECT_EQ(m.base_mats[9].trans[2], 6.0f);

  // More root bones than bones: no parents, quaternions or translations.
  tw::ModelSpec odd;
  odd.name = "odd";
  odd.num_bones = 2;
  // The plain difference is 2 - 3 = -1. It has to count as zero, since an unsigned wrap would ask
  // for a huge number of entries.
  odd.num_root_bones = 3;
  tw::ZoneWriter w2;
  w2.asset_list({{3}});
  tw::write_model(w2, odd);
  // This assignment replaces the first zone, so the reference m taken from it must not be used
  // from here on.
  z = read(w2);
  ASSERT_TRUE(z) << z.error().to_string();
  EXPECT_TRUE(only<XModelAsset>(*z, 3).parents.empty());
}

// The large kinds live behind a box: a copied zone owns copies of them, a
// moved-from value reads as no kind and no name, and an asset stays small.
TEST(ModelReading, BoxedKindsCopyAndMoveWithTheirContents) {
  tw::ZoneWriter w;
  w.script_strings({"tag_origin", "j_head", "j_neck"});
  w.asset_list({{3}});
  tw::write_model(w, skeleton_model());
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  Zone copy = *z;
  // Emptying the names in the source after the copy shows whether the two share a box: if they
  // did, the copy checked below would have none left.
  asset_get<XModelAsset>(z->assets[0].value).bone_names.clear();
  const auto* m = asset_if<XModelAsset>(&copy.assets[0].value);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bone_names.size(), 10u);
  EXPECT_EQ(m->bone_names[1], "j_head");
  EXPECT_TRUE(asset_holds<XModelAsset>(copy.assets[0].value));
  EXPECT_FALSE(asset_holds<ClipMapAsset>(copy.assets[0].value));
  EXPECT_EQ(asset_if<GenericAsset>(&copy.assets[0].value), nullptr);

  ZoneAsset moved = std::move(copy.assets[0]);
  EXPECT_EQ(asset_get<XModelAsset>(moved.value).bone_names[2], "j_neck");
  // The source lost only its bone names above, so its asset name still serves for comparison.
  EXPECT_EQ(asset_name(moved), asset_name(z->assets[0]));
  EXPECT_EQ(asset_if<XModelAsset>(&copy.assets[0].value), nullptr);
  EXPECT_EQ(asset_name(copy.assets[0]), "");
  copy.assets[0] = moved;  // a moved-from box takes a copy again
  EXPECT_EQ(asset_get<XModelAsset>(copy.assets[0].value).bone_names.size(), 10u);

  // The bound fails if a large kind is put into the variant directly instead of behind a box,
  // which would make every asset as big as the largest kind.
  EXPECT_LE(sizeof(ZoneAsset), 256u);
}

TEST(ModelReading, SurfacesMaterialsLodsAndCollision) {
  tw::ModelSpec m;
  m.name = "crate";
  tw::SurfaceSpec s;
  // The last count is negative. It must not spoil the size of the blend data, and all ten entries
  // are expected back.
  s.blend_counts = {4, 2, 0, -1};
  s.blend_data.assign(10, 3);
  PackedVertex v{};
  v.position = {1, 2, 3};
  v.tangent = 0x01020304;
  s.vertices = {v, v, v};
  s.triangles = {{0, 1, 2}};
  s.rigid_lists = {{1, 3, 0, 1}};
  m.surfaces = {s};
  tw::MaterialSpec mat;
  mat.name = "crate_mtl";
  m.materials = {mat};
  m.lods = {{100, 1, 0}, {200, 1, 0}, {300, 1, 0}, {400, 1, 0}};
  // The stored count claims seven while four LODs are written. The reader has to stop at the four
  // that exist.
  m.lod_count_override = 7;
  tw::CollSurfaceSpec cs;
  // Each row holds three planes of four numbers, n, s and t, with the offset last. The first row
  // says z = 5, x = 2 and y = 3, which meet at (2, 3, 5); raising the s value by one gives (3, 3,
  // 5) and the t value (2, 4, 5). The second row has independent planes and is kept, though its
  // corners are not checked.
  cs.triangles = {{0, 0, 1, 5, 1, 0, 0, 2, 0, 1, 0, 3}, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0}, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}};
  cs.mins = {-1, -1, -1};
  cs.maxs = {1, 1, 1};
  cs.contents = 9;
  cs.surface_flags = 10;
  m.coll_surfs = {cs};
  m.radius = 4;
  m.mins = {-2, -2, -2};
  m.maxs = {2, 2, 2};

  tw::ZoneWriter w;
  w.asset_list({{3}});
  tw::write_model(w, m);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& x = only<XModelAsset>(*z, 3);
  ASSERT_EQ(x.surfaces.size(), 1u);
  const ModelSurface& surf = x.surfaces[0];
  EXPECT_EQ(surf.blend_data.size(), 10u);
  ASSERT_EQ(surf.vertices.size(), 3u);
  EXPECT_EQ(surf.vertices[2].position[2], 3.0f);
  EXPECT_EQ(surf.vertices[2].tangent, 0x01020304u);
  EXPECT_EQ(surf.triangles, (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}}));
  EXPECT_EQ(surf.rigid_lists, (std::vector<RigidVertList>{{1, 3, 0, 1}}));
  // Vertices and triangles live in blocks 7 and 8, aligned to 16.
  EXPECT_EQ(z->block_sizes[7], 96u);
  // One triangle is three 16-bit indices, 3 x 2 = 6 bytes; the size is not rounded up to the
  // alignment. Likewise the 96 bytes above are three vertices of 32.
  EXPECT_EQ(z->block_sizes[8], 6u);
  ASSERT_EQ(x.materials.size(), 1u);
  // The material was written inline in the model, yet it becomes an asset of its own that the
  // model refers to by index.
  EXPECT_EQ(asset_name(z->assets[*x.materials[0].index]), "crate_mtl");
  EXPECT_EQ(x.lods.size(), 4u);
  EXPECT_EQ(x.lods[3].dist, 400.0f);
  ASSERT_EQ(x.coll_surfs.size(), 1u);
  // The first triangle gives the documented corners; the dependent one (the
  // third, whose t is zero) is dropped.
  ASSERT_EQ(x.coll_surfs[0].triangles.size(), 2u);
  EXPECT_EQ(x.coll_surfs[0].triangles[0][0], (Vec3f{2, 3, 5}));
  EXPECT_EQ(x.coll_surfs[0].triangles[0][1], (Vec3f{3, 3, 5}));
  EXPECT_EQ(x.coll_surfs[0].triangles[0][2], (Vec3f{2, 4, 5}));
  EXPECT_EQ(x.coll_surfs[0].contents, 9);
  EXPECT_EQ(x.coll_surfs[0].surface_flags, 10);
  EXPECT_EQ(x.radius, 4.0f);
  EXPECT_EQ(x.maxs, (Vec3f{2, 2, 2}));
}

TEST(ModelReading, PhysicsPresetAndGeometryAreReadAndDropped) {
  tw::ModelSpec m = skeleton_model();
  m.phys_preset = "crate_preset";
  m.phys_brush_sides = 3;
  m.phys_edges = 5;
  // The second model is there to check the reading position: if the physics geometry before it
  // were skipped by the wrong number of bytes, this one would not read correctly.
  tw::ModelSpec after;
  after.name = "after";
  tw::ZoneWriter w;
  // The skeleton needs three strings, but their text does not matter here.
  w.script_strings({"a", "b", "c"});
  w.asset_list({{3}, {3}});
  tw::write_model(w, m);
  tw::write_model(w, after);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  // Two assets are listed and three come out, because the nested preset is added as its own asset.
  ASSERT_EQ(z->assets.size(), 3u);
  // The preset finishes before the model that holds it.
  EXPECT_EQ(z->assets[0].type, 1u);
  EXPECT_EQ(asset_name(z->assets[0]), "crate_preset");
  EXPECT_EQ(asset_name(z->assets[1]), "body");
  EXPECT_EQ(asset_name(z->assets[2]), "after");
}

TEST(ModelReading, CollisionCorners) {
  EXPECT_FALSE(coll_tri_corners({0, 0, 1, 5, 0, 0, 2, 2, 0, 1, 0, 3}));  // n and s parallel
  // The planes are independent, so this is not the parallel case: x = 1e30 / 1e-30 = 1e60, far
  // above the float maximum of about 3.4e38, and the triangle must be refused instead of returning
  // infinities.
  auto far = coll_tri_corners({1e-30f, 0, 0, 1e30f, 0, 1, 0, 0, 0, 0, 1, 0});
  EXPECT_FALSE(far);  // corners beyond float range
}

// ---- Clip map ----

tw::ClipMapSpec box_clip() {
  tw::ClipMapSpec c;
  c.name = "maps/mp/box.d3dbsp";
  // The planes differ in both normal and distance, so they can be told apart.
  for (int i = 0; i < 6; ++i) c.planes.push_back({{float(i), 0, 0}, float(i)});
  c.materials = {{"floor", 1, 2}};
  // Side i lies on plane i and carries material number i + 10. Those numbers are past the single
  // material above on purpose: they are expected back unchanged, not checked against the table.
  for (std::uint32_t i = 0; i < 6; ++i) c.sides.push_back(tw::clip_side(i, i + 10));
  // Brush 0 takes sides 0 and 1, brush 1 sides 2 and 3. Sides 4 and 5 belong to neither, which
  // leaves room for tests that move a brush's range.
  c.brushes = {tw::clip_brush({-1, -1, -1}, {1, 1, 1}, 0, 2), tw::clip_brush({0, 0, 0}, {2, 2, 2}, 2, 2)};
  return c;
}

// Writes the clip map as the one listed asset and reads it back. The result is returned unchecked,
// because some callers expect an error.
base::Result<Zone> read_clip(const tw::ClipMapSpec& c) {
  tw::ZoneWriter w;
  w.asset_list({{10}});
  tw::write_clip_map(w, c);
  return read(w);
}

TEST(ClipMapReading, BrushSidesResolveToPlanes) {
  auto c = box_clip();
  c.map_ents = std::pair<std::string, std::string>{"maps/mp/box.d3dbsp", "{\n\"classname\" \"worldspawn\"\n}\n"};
  c.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  c.tri_indices.assign(33, 0);
  auto z = read_clip(c);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& clip = only<ClipMapAsset>(*z, 10);
  ASSERT_EQ(clip.planes.size(), 6u);
  EXPECT_EQ(clip.materials[0].name, "floor");
  ASSERT_EQ(clip.brushes.size(), 2u);
  EXPECT_EQ(clip.brushes[0].side_planes, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(clip.brushes[1].side_planes, (std::vector<std::uint32_t>{2, 3}));
  // Sides 2 and 3 carry 2 + 10 and 3 + 10.
  EXPECT_EQ(clip.brushes[1].side_materials, (std::vector<std::uint32_t>{12, 13}));
  EXPECT_EQ(clip.tri_indices.size(), 33u);
  ASSERT_FALSE(clip.map_ents.empty());
  // The entity text becomes a separate asset, and the clip map keeps only its index.
  EXPECT_EQ(z->assets[*clip.map_ents.index].type, 15u);
}

TEST(ClipMapReading, BrushSideFaults) {
  // The layout does not depend on the edits, so the addresses of a first write hold.
  tw::ZoneWriter probe;
  probe.asset_list({{10}});
  const tw::ClipMapWritten at = tw::write_clip_map(probe, box_clip());
  struct Case {
    const char* what;
    std::function<void(tw::ClipMapSpec&)> edit;
    std::string error;  // empty: reads, and brush 1 has no sides
  };
  // Only the misaligned side reference is tolerated, leaving that brush without sides; the other
  // cases fail the whole read. With first side 5 and two sides, side 5 still fits and 6 is the one
  // reported. A plane takes 20 bytes, so offset 30 falls in the middle of plane 1. Side 2 belongs
  // to brush 1, while a missing plane array already stops at brush 0, which is why the messages
  // name different brushes.
  const std::vector<Case> cases = {
      {"misaligned side reference", [&](tw::ClipMapSpec& c) { c.brushes[1].side_word = ref(at.sides + 28); }, ""},
      {"side past the count", [](tw::ClipMapSpec& c) { c.brushes[1].first_side = 5; }, "brush 1 side 6 out of range (6)"},
      {"plane between records", [&](tw::ClipMapSpec& c) { c.sides[2].plane_word = ref(at.planes + 30); },
       "brush 1: side plane does not point into the plane array"},
      {"no plane array", [](tw::ClipMapSpec& c) { c.planes_null = true; },
       "brush 0: side plane does not point into the plane array"},
      {"inline sides", [](tw::ClipMapSpec& c) { c.brushes[1].side_word = kInline; },
       "inline brush sides on a clipMap brush are not supported"},
  };
  for (const Case& k : cases) {
    // Each case starts from a fresh clip map, so edits do not add up.
    auto c = box_clip();
    k.edit(c);
    auto z = read_clip(c);
    if (k.error.empty()) {
      ASSERT_TRUE(z) << k.what << ": " << z.error().to_string();
      const auto& clip = only<ClipMapAsset>(*z, 10);
      // The neighbour keeps both of its sides, so the tolerated reference affects brush 1 alone.
      EXPECT_EQ(clip.brushes[0].side_planes.size(), 2u) << k.what;
      EXPECT_TRUE(clip.brushes[1].side_planes.empty()) << k.what;
      continue;
    }
    ASSERT_FALSE(z) << k.what;
    // The specific message sits in the cause, under an outer error, so the cause must be known to
    // exist before it is read below.
    ASSERT_TRUE(z.error().cause()) << k.what;
    EXPECT_EQ(z.error().cause()->message(), k.error) << k.what;
  }
}

TEST(ClipMapReading, PlaneIndexFromOffset) {
  auto c = box_clip();
  // A plane reference 40 bytes into the array is plane 2 (the array starts
  // where the writer put it: find it from the first side's own reference).
  auto z = read_clip(c);
  ASSERT_TRUE(z);
  auto c2 = box_clip();
  // Only the first side moves, from plane 0 to plane 2, which is 2 x 20 = 40 bytes into the array.
  // Dividing the offset by the record size has to give 2 again.
  c2.sides[0].plane = 2;
  z = read_clip(c2);
  ASSERT_TRUE(z);
  EXPECT_EQ(only<ClipMapAsset>(*z, 10).brushes[0].side_planes[0], 2u);
}

TEST(ClipMapReading, SubModelBrushes) {
  tw::ClipMapSpec c = box_clip();
  // Six different magnitudes, so a swapped axis or a mixed-up minimum and maximum shows in the
  // planes below.
  c.brushes[0].mins = {-1, -2, -3};
  c.brushes[0].maxs = {4, 5, 6};
  // Without sides the brush consists of its box alone; the other brush keeps two sides on top of
  // its box.
  c.brushes[0].side_count = 0;
  c.brushes[1].first_side = 0;
  // Node 0: inner, children at +0 (none) and +1; node 1: inner (1, 2); node 2: leaf {1}; node 3: leaf {0, 7}.
  c.leaf_brush_nodes = {{{}, {0, 1}}, {{}, {1, 2}}, {{1}, {}}, {{0, 7}, {}}};
  // The last number is the root node: submodel 0 starts at the leaf holding brush 1, submodel 1 at
  // node 0.
  c.submodels = {{{}, {}, 0, 2}, {{}, {}, 0, 0}};
  auto z = read_clip(c);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& clip = only<ClipMapAsset>(*z, 10);
  ASSERT_EQ(clip.leaf_brush_nodes.size(), 4u);
  EXPECT_TRUE(clip.leaf_brush_nodes[0].inner());
  EXPECT_EQ(clip.leaf_brush_nodes[0].children, (std::array<std::uint16_t, 2>{0, 1}));
  // The second child is visited first: node 3 (brushes 0, 7), then node 2.
  EXPECT_EQ(submodel_brush_indices(clip, 1), (std::vector<std::uint16_t>{0, 7, 1}));
  // The set gathers the indices of both submodels and does not drop 7, although there are only two
  // brushes. That filtering happens in submodel_brushes.
  EXPECT_EQ(submodel_brush_set(clip), (std::unordered_set<std::uint32_t>{0, 1, 7}));
  auto brushes = submodel_brushes(clip, 1);
  ASSERT_EQ(brushes.size(), 2u);  // brush 7 does not exist
  // For each axis the maximum comes first, then the minimum with normal and distance negated: a
  // minimum x of -1 becomes normal (-1, 0, 0) at distance 1.
  EXPECT_EQ(brushes[0], (Brush{{{1, 0, 0}, 4}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 5}, {{0, -1, 0}, 2}, {{0, 0, 1}, 6}, {{0, 0, -1}, 3}}));
  // Six planes from the box and two from the sides make eight.
  EXPECT_EQ(brushes[1].size(), 8u);
  // There are two submodels, so index 2 is past the end and gives an empty list.
  EXPECT_TRUE(submodel_brushes(clip, 2).empty());

  // A root with child offsets (0, 3) visits only the node three further on.
  ClipMapAsset tree;
  tree.leaf_brush_nodes.resize(5);
  // Offsets count from the node itself and 0 means no child, so node 1 leads to 1 + 3 = 4.
  tree.leaf_brush_nodes[1].children = {0, 3};
  for (std::size_t i : {2u, 3u, 4u}) {
    tree.leaf_brush_nodes[i].leaf_brush_count = 1;
    // Each leaf has a brush number of its own, 12, 13 or 14, so a visit to the wrong node would
    // show in the result.
    tree.leaf_brush_nodes[i].brushes = {static_cast<std::uint16_t>(10 + i)};
  }
  tree.submodels = {{}, {{}, {}, 0, 1, 0, 0}};
  EXPECT_EQ(submodel_brush_indices(tree, 1), (std::vector<std::uint16_t>{14}));
}

TEST(ClipMapReading, BrushPlanesAreCapped) {
  ClipMapAsset clip;
  clip.planes.resize(10);
  ClipBrush many;
  // The same valid plane is repeated 5000 times, so duplicates are not merged away before the
  // limit applies, and it is the cap that fixes the size.
  many.side_planes.assign(5000, 3);
  clip.brushes = {many};
  LeafBrushNode leaf;
  leaf.leaf_brush_count = 1;
  leaf.brushes = {0};
  clip.leaf_brush_nodes = {leaf};
  // A default submodel starts at node 0, which is the leaf here.
  clip.submodels.resize(1);
  auto brushes = submodel_brushes(clip, 0);
  ASSERT_EQ(brushes.size(), 1u);
  EXPECT_EQ(brushes[0].size(), kMaxBrushPlanes);
}

TEST(ClipMapReading, SharedChildrenDoNotExplode) {
  ClipMapAsset clip;
  // Every inner node links to the next two: without a cap the walk would
  // grow like the Fibonacci numbers up to depth 63.
  for (int i = 0; i < 100; ++i) {
    LeafBrushNode n;
    // The second child of the last inner node, 99, is 99 + 2 = 101, one past the final leaf at
    // 100, so the walk also has to cope with an offset that leads out of the array.
    n.children = {1, 2};
    clip.leaf_brush_nodes.push_back(n);
  }
  LeafBrushNode leaf;
  leaf.leaf_brush_count = 1;
  leaf.brushes = {0};
  clip.leaf_brush_nodes.push_back(leaf);
  clip.submodels.resize(2);
  // With 101 nodes the limit is 4 x 101 + 64 = 468. The test bounds the output and does not demand
  // an exact list, since a capped walk may stop early.
  EXPECT_LE(submodel_brush_indices(clip, 1).size(), 4 * clip.leaf_brush_nodes.size() + 64);
}

// ---- World ----

TEST(WorldReading, SurfacesMaterialsLightmapsAndGrid) {
  tw::WorldSpec s;
  s.name = "maps/mp/box.d3dbsp";
  s.base_name = "box";
  s.indices = {0, 1, 2, 2, 1, 3};
  s.vertices.resize(4);
  s.vertices[3].position = {1, 1, 0};
  s.vertices[3].lmap_coord = {0.5f, 0.25f};
  tw::MaterialSpec a;
  a.name = "floor";
  a.textures = {tw::texture(2, image("floor_c"))};
  tw::MaterialSpec b;
  b.name = "wall";
  s.materials = {a, b};
  // The first number picks the material, so the first and third surface share the floor and the
  // middle one uses the wall. Four vertices and two triangles match the six indices above.
  s.surfaces = {{0, 0, 4, 2, 0}, {1, 0, 4, 2, 0}, {0, 0, 4, 2, 0}};
  s.models = {{{-1, -1, -1}, {1, 1, 1}, 3, 0}};
  tw::ImageSpec lm1 = image("lm_primary", 4);
  lm1.pixels->format = 50;
  s.lightmaps = {{lm1, image("lm_secondary", 16)}};
  s.probes = {{image("probe", 24), {1, 2, 3}}};
  WorldLightGrid g;
  g.maxs = {10, 20, 5};
  g.row_axis = 1;
  // Axis 1 selects the second component, so the rows run from 0 to 20 inclusive, 20 - 0 + 1 = 21.
  // The table below must have that many entries.
  g.row_data_start.assign(21, 0);
  g.raw_row_data = {1, 2, 3};
  g.entries = {{1, 2, 3}};
  g.colors.resize(2);
  s.light_grid = g;
  s.sun_name = "sunny";
  tw::ModelSpec sm;
  sm.name = "barrel";
  s.static_models = {{sm, {5, 6, 7}}};
  // A reference word in a portal is accepted; the last test in this group shows that an inline one
  // is not.
  s.portal_cell_words = {ref(0x40000000u)};

  tw::ZoneWriter w;
  w.asset_list({{16}});
  tw::write_world(w, s);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& world = only<GfxWorldAsset>(*z, 16);
  EXPECT_EQ(world.name, "maps/mp/box.d3dbsp");
  EXPECT_EQ(world.base_name, "box");
  EXPECT_EQ(world.indices, s.indices);
  ASSERT_EQ(world.vertices.size(), 4u);
  EXPECT_EQ(world.vertices[3].lmap_coord[1], 0.25f);
  ASSERT_EQ(world.surfaces.size(), 3u);
  // Surfaces with the same material must hold equal references, not two assets with the same name.
  EXPECT_EQ(world.surfaces[0].material, world.surfaces[2].material);
  EXPECT_EQ(asset_name(z->assets[*world.surfaces[1].material.index]), "wall");
  ASSERT_EQ(world.lightmaps.size(), 1u);
  // The secondary image is looked up by name because the two of a pair could otherwise be swapped
  // unnoticed.
  EXPECT_EQ(asset_name(z->assets[*world.lightmaps[0].secondary.index]), "lm_secondary");
  ASSERT_EQ(world.reflection_probes.size(), 1u);
  EXPECT_EQ(world.reflection_probes[0].origin, (Vec3f{1, 2, 3}));
  EXPECT_EQ(world.light_grid.row_data_start.size(), 21u);
  EXPECT_EQ(world.light_grid.raw_row_data.size(), 3u);
  EXPECT_EQ(world.light_grid.entries, (std::vector<LightGridEntry>{{1, 2, 3}}));
  EXPECT_EQ(world.light_grid.colors.size(), 2u);
  ASSERT_EQ(world.models.size(), 1u);
  EXPECT_EQ(world.models[0].surface_count, 3);
  EXPECT_EQ(world.sun.name, "sunny");
  ASSERT_EQ(world.static_models.size(), 1u);
  EXPECT_EQ(world.static_models[0].origin, (Vec3f{5, 6, 7}));
  EXPECT_EQ(asset_name(z->assets[*world.static_models[0].model.index]), "barrel");
  EXPECT_EQ(world.surface_ranges[1], 3u);
}

TEST(WorldReading, CellsKeepTheirBoxesAndPortals) {
  tw::WorldSpec s;
  s.name = "w";
  // The portals have four, three and no vertices, so a count carried over from one to the next
  // would show. Target 7 is past the three cells, and the last cell has no portals.
  s.cells = {{{0, 0, 0}, {100, 100, 50}, {{1, {{100, 10, 0}, {100, 30, 0}, {100, 30, 40}, {100, 10, 40}}}}},
             {{100, 0, 0}, {200, 100, 50}, {{0, {{100, 10, 0}, {100, 10, 40}, {100, 30, 40}}}, {7, {}}}},
             {{0, 100, 0}, {100, 200, 50}, {}}};
  tw::ZoneWriter w;
  w.asset_list({{16}});
  tw::write_world(w, s);
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  const auto& cells = only<GfxWorldAsset>(*z, 16).cells;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1].mins, (Vec3f{100, 0, 0}));
  EXPECT_EQ(cells[1].maxs, (Vec3f{200, 100, 50}));
  ASSERT_EQ(cells[0].portals.size(), 1u);
  EXPECT_EQ(cells[0].portals[0].cell, 1);
  ASSERT_EQ(cells[0].portals[0].vertices.size(), 4u);
  EXPECT_EQ(cells[0].portals[0].vertices[2], (Vec3f{100, 30, 40}));
  ASSERT_EQ(cells[1].portals.size(), 2u);
  EXPECT_EQ(cells[1].portals[0].cell, 0);
  EXPECT_EQ(cells[1].portals[0].vertices.size(), 3u);
  // A cell pointer past the cells names none of them.
  EXPECT_EQ(cells[1].portals[1].cell, -1);
  EXPECT_TRUE(cells[1].portals[1].vertices.empty());
  EXPECT_TRUE(cells[2].portals.empty());
}

TEST(WorldReading, LightGridRowsAndPortalFaults) {
  struct Case {
    std::uint32_t axis;
    std::array<std::uint16_t, 3> mins, maxs;
    std::size_t rows;
  };
  // Axis 1 gives 20 - 0 + 1 = 21 rows. Axis 3 names no component and gives none. In the last case
  // the minimum is above the maximum, 4 - 9 + 1 = -4, which must count as zero and not wrap to a
  // huge size.
  for (Case c : {Case{1, {0, 0, 0}, {10, 20, 5}, 21}, Case{3, {0, 0, 0}, {10, 20, 5}, 0},
                 Case{0, {9, 0, 0}, {4, 20, 5}, 0}}) {
    tw::WorldSpec s;
    s.name = "w";
    WorldLightGrid g;
    g.mins = c.mins;
    g.maxs = c.maxs;
    g.row_axis = c.axis;
    // The writer puts out just as many rows as the reader should expect; a different count would
    // make it take the wrong bytes for what follows.
    g.row_data_start.assign(c.rows, 0xFFFF);
    s.light_grid = g;
    tw::ZoneWriter w;
    w.asset_list({{16}});
    tw::write_world(w, s);
    auto z = read(w);
    ASSERT_TRUE(z) << z.error().to_string();
    EXPECT_EQ(only<GfxWorldAsset>(*z, 16).light_grid.row_data_start.size(), c.rows);
  }
  {
    // No surfaces, yet the static model instances behind them are read.
    tw::WorldSpec s;
    s.name = "w";
    tw::ModelSpec m;
    m.name = "rock";
    s.static_models = {{m, {1, 2, 3}}};
    tw::ZoneWriter w;
    w.asset_list({{16}});
    tw::write_world(w, s);
    auto z = read(w);
    ASSERT_TRUE(z) << z.error().to_string();
    const auto& world = only<GfxWorldAsset>(*z, 16);
    // The surface list has to be empty for this case to mean anything, since an early exit on zero
    // surfaces would skip the instances.
    EXPECT_TRUE(world.surfaces.empty());
    ASSERT_EQ(world.static_models.size(), 1u);
    EXPECT_EQ(asset_name(z->assets[*world.static_models[0].model.index]), "rock");
  }
  tw::WorldSpec s;
  s.name = "w";
  // The first word is an acceptable reference, so the failure below comes from the inline word
  // after it.
  s.portal_cell_words = {ref(0x40000000u), kInline};
  tw::ZoneWriter w;
  w.asset_list({{16}});
  tw::write_world(w, s);
  auto z = read(w);
  ASSERT_FALSE(z);
  // The outer error wraps the reason, so the text is compared on the cause, as in the brush side
  // cases.
  EXPECT_EQ(z.error().cause()->message(), "inline GfxCell inside a portal is not supported");
}

}  // namespace
}  // namespace drelk
