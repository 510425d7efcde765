/*
 * Checks the name filters on plain strings, then the model previews on a small two-zone record
 * built in memory. The preview test edits the crate asset between calls and looks at how boxes,
 * surface and solidity follow.
 */
#include "game/content/editor_models.hpp"

#include <gtest/gtest.h>

#include "game/content/content.hpp"

namespace content {
namespace {

// Covers the prefixes, the words matched anywhere, the vehicle-only rules and the lowering of
// case; the empty name passes because no rule matches it.
TEST(EditorModels, PlaceableNames) {
  const std::pair<const char*, bool> cases[] = {
      {"com_barrel", true},          {"", true},                     {"*12", false},
      {"W_AK47", false},             {"prop_fx_holder", false},      {"vehicle_truck", true},
      {"vehicle_truck_low", false},  {"vehicle_truck_dam", false},   {"vehicle_car_destroyed", false},
      {"body_mp_usmc", false},       {"crate_chunk_a", false},       {"vehicle_bus_hub", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(editor_placeable_model(name), ok) << name;
}

TEST(EditorModels, CatalogueEntries) {
  const std::set<std::string> loaded = {"com_loaded"};
  struct Case {
    const char* name;
    float size;
    std::uint32_t count;
    int kind;
    bool wanted;
  };
  // Each refused entry breaks one rule: too small, too large, counted 3 without being kind 2,
  // already loaded, or a weapon prefix.
  const Case cases[] = {{"com_box", 2, 1, 1, true},        {"com_box", 0.04f, 1, 1, false}, {"com_box", 45, 1, 1, false},
                        {"vehicle_truck", 2, 3, 2, true},  {"com_box", 2, 3, 1, false},     {"com_loaded", 2, 1, 1, false},
                        {"w_gun", 2, 1, 1, false}};
  // The other two axes stay at 0.01, under the lower limit, so the wanted entries also show that
  // the largest extent alone is measured.
  for (const auto& c : cases)
    EXPECT_EQ(catalogue_model_wanted(loaded, c.name, glm::vec3(0), glm::vec3(c.size, 0.01f, 0.01f), c.count, c.kind), c.wanted)
        << c.name << " " << c.size;
}

TEST(EditorModels, PaletteNames) {
  // Makes a bare named asset with the given type number; 25 is the one accepted as an effect
  // below.
  auto fx = [](std::uint32_t type, std::string name) {
    drelk::GenericAsset g;
    g.name = std::move(name);
    return palette_fx_name({type, g});
  };
  EXPECT_EQ(fx(25, "fire/Barrel_Fire"), "@fx:fire/Barrel_Fire");
  EXPECT_FALSE(fx(25, "fire/muzzle_fire"));
  EXPECT_FALSE(fx(3, "fire/barrel_fire"));
  // Holds no word of the ambient list, so it is refused before "fog" in the second list is looked
  // at.
  EXPECT_FALSE(fx(25, "weather/fog_bank"));
  std::vector<std::string> labels;
  const std::vector<std::string> actors = {"sas", "op"};
  map_editor_palette_labels(actors, labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"@actor:sas", "@actor:op"}));
  EXPECT_EQ(spawn_palette_names(), (std::vector<std::string>{"@spawn:tdm", "@spawn:allies", "@spawn:axis", "@spawn:dm"}));
}

// Zone 0: a reference to "crate", a model without LODs, a weapon model.
// Zone 1: the crate (a board of zero height, a collision box), its material and image.
std::shared_ptr<std::vector<drelk::Zone>> zones() {
  auto z = std::make_shared<std::vector<drelk::Zone>>(2);
  drelk::XModelAsset ref;
  ref.name = ",crate";
  (*z)[0].assets.push_back({3, ref});
  drelk::XModelAsset no_lod;
  no_lod.name = "loose";
  (*z)[0].assets.push_back({3, no_lod});
  // Links are positions within the same zone: image 0, material 1, model 2. The links below and
  // the test's assets[2] depend on this order of insertion.
  drelk::ImageAsset img;
  img.name = "$white";
  (*z)[1].assets.push_back({6, img});
  drelk::MaterialAsset mat;
  mat.name = "crate_mtl";
  mat.state_bits_entry.fill(255);
  drelk::MaterialTexture t;
  t.semantic = 2;
  t.image = drelk::AssetLink{0};
  mat.textures = {t};
  (*z)[1].assets.push_back({4, mat});
  drelk::XModelAsset crate;
  crate.name = "crate";
  crate.num_bones = 1;
  drelk::ModelSurface s;
  drelk::PackedVertex v{};
  s.vertices = {v, v, v};
  // With vertex 0 left at the origin this makes a right triangle with legs of 10 inches, so the
  // surface is not degenerate.
  s.vertices[1].position = {10, 0, 0};
  s.vertices[2].position = {0, 10, 0};
  s.triangles = {{0, 1, 2}};
  crate.surfaces = {s, s};
  crate.materials = {drelk::AssetLink{1}};  // the second surface has none
  crate.lods = {{0, 3, 0}};                 // and a third that does not exist
  crate.mins = {0, 0, 0};
  crate.maxs = {10, 10, 0};
  (*z)[1].assets.push_back({3, crate});
  return z;
}

TEST(EditorModels, PreviewsFromReferencesWithBoxes) {
  // The record shares this vector, so changes made through z later in the test are seen by the
  // next preview.
  auto z = zones();
  Content c = new_model_spawn_ctx(z, nullptr);
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  models::ModelAssets assets{meshes, materials, images, ibp, {}};

  std::set<std::string> names;
  content_model_names(c, names);
  // The reference and "loose" have no levels of detail, which leaves the one crate of zone 1.
  EXPECT_EQ(names, (std::set<std::string>{"crate"}));
  EXPECT_EQ(palette_model_names(c), (std::vector<std::string>{"crate"}));

  auto flat = editor_model_preview(c, "crate", 1, assets);
  ASSERT_TRUE(flat);
  // Surface 1 drops out for want of a material and surface 2 lies past the end, leaving surface 0.
  EXPECT_EQ(flat->parts.size(), 1u);
  EXPECT_TRUE(flat->boxes.empty());  // a board of zero height gets no bounds box
  EXPECT_TRUE(flat->solid);
  // The largest y of 10 inches becomes the smallest z: -10 * 0.0254 = -0.254.
  EXPECT_NEAR(flat->bounds.first.z, -0.254f, 1e-6f);

  auto& crate = drelk::asset_get<drelk::XModelAsset>((*z)[1].assets[2].value);
  // Height makes all three extents positive, which is what the bounds box needs.
  crate.maxs[2] = 20;
  drelk::CollSurface cs;
  cs.mins = {0, 0, 0};
  cs.maxs = {10, 10, 10};
  cs.surface_flags = 7 << 20;
  auto boxed = editor_model_preview(c, "crate", 1, assets);
  ASSERT_TRUE(boxed);
  EXPECT_EQ(boxed->boxes.size(), 1u);  // the bounds box
  crate.coll_surfs = {cs};
  boxed = editor_model_preview(c, "crate", 1, assets);
  ASSERT_EQ(boxed->boxes.size(), 1u);
  // The collision box is 10 inches high, 0.254 m, so half is 0.127. The 20-inch bounds box would
  // give 0.254, so this also shows which box was used.
  EXPECT_NEAR(boxed->boxes[0].half_extents.y, 0.127f, 1e-6f);
  EXPECT_EQ(boxed->surface, 7);
  // The same solid crate, with only the kind changed to 5.
  auto plant = editor_model_preview(c, "crate", 5, assets);
  EXPECT_FALSE(plant->solid);

  // "loose" is found but has no levels of detail; "missing" is in neither zone.
  EXPECT_FALSE(editor_model_preview(c, "loose", 1, assets));
  EXPECT_FALSE(editor_model_preview(c, "missing", 1, assets));
  // Neither name resolves, yet the figure still comes back with its fixed bounds.
  const std::vector<std::string> actor = {"missing", "other"};
  auto figure = editor_actor_model(c, actor, assets);
  EXPECT_TRUE(figure.parts.empty());
  EXPECT_EQ(figure.bounds.second, glm::vec3(0.35f, 1.8f, 0.35f));
}

}  // namespace
}  // namespace content
