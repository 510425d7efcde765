// The gun-model builder over a small written zone: the part choice of a
// weapon with and without attachments, hidden tags, camo and mastery
// materials, lenses, crosshairs and reflex dots.
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/shape.hpp"

#include <unistd.h>

#include <filesystem>
#include <numbers>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "drelk/qzd/archive.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/gunmodel/build_test_support.hpp"
#include "game/gunmodel/gunmodel.hpp"
#include "drelk/zone/reader.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/sample_install.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace gunmodel {
namespace {

namespace fs = std::filesystem;
namespace tw = testing::drelk;

// Script strings: bone names.
const std::vector<std::string> kStrings = {"", "j_gun", "tag_acog", "tag_reflex", "tag_grip", "TAG_SIGHT"};

drelk::PackedVertex vertex(float x, float y, float z) {
  drelk::PackedVertex v;
  v.position = {x, y, z};
  v.normal = 0x00FE7F7Fu;
  return v;
}

// A triangle at x, spanning `w` inches in y and `h` in z, bound to `bone`.
tw::SurfaceSpec surface(float x, float w = 1, float h = 2, std::uint16_t bone = 0) {
  tw::SurfaceSpec s;
  s.vertices = {vertex(x, 0, 0), vertex(x, w, 0), vertex(x, 0, h)};
  s.triangles = {{0, 1, 2}};
  s.rigid_lists = {{static_cast<std::uint16_t>(bone << 6), 3, 0, 1}};
  return s;
}

tw::ImageSpec image(std::string name) {
  tw::ImageSpec i;
  i.name = std::move(name);
  return i;
}

tw::MaterialSpec material(std::string name, std::string technique = "l_gun") {
  tw::MaterialSpec m;
  m.name = std::move(name);
  tw::TechniqueSetSpec ts;
  ts.name = std::move(technique);
  m.technique_set = ts;
  m.textures = {tw::texture(2, image("$white"))};
  return m;
}

// A body material with a detail map, its scale and a specular map.
tw::MaterialSpec camo_body(std::string name, std::string detail, std::string spec) {
  tw::MaterialSpec m = material(std::move(name));
  m.textures.push_back(tw::texture(7, image(std::move(detail)), kDetailMapHash));
  m.textures.push_back(tw::texture(8, image(std::move(spec))));
  m.constants = {{0, "detailScale", {4, 5, 0.5f, 0}}, {0, "envMapParms", {1, 2, -3, 0.5f}}};
  m.state_bits = {{1u << 14, 0}};  // both faces drawn
  return m;
}

// A plain material with a normal map ("ak47_nml").
tw::MaterialSpec normal_mapped(std::string name) {
  tw::MaterialSpec m = material(std::move(name));
  tw::TextureSpec normal = tw::texture(2, image("ak47_nml"));
  normal.name_start = 'n';
  normal.name_end = 'p';
  m.textures.push_back(normal);
  return m;
}

tw::MaterialSpec reflex(std::string name, std::string dot, bool scale) {
  tw::MaterialSpec m;
  m.name = std::move(name);
  tw::TechniqueSetSpec ts;
  ts.name = "wc_reflexsight";
  m.technique_set = ts;
  m.textures = {tw::texture(2, image(std::move(dot))), tw::texture(7, image("reflex_grain"), kDetailMapHash)};
  if (scale) m.constants = {{0, "detailScale", {12, 14, 0, 0}}};
  return m;
}

// Five bones: j_gun (root), tag_acog, tag_reflex, tag_grip, TAG_SIGHT under it.
tw::ModelSpec model(std::string name, std::vector<tw::SurfaceSpec> surfaces,
                    std::vector<tw::Nested<tw::MaterialSpec>> materials) {
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = 5;
  m.num_root_bones = 1;
  m.bone_names = {1, 2, 3, 4, 5};
  m.parents = {1, 2, 3, 4};
  m.quats.assign(4, {0, 0, 0, 32767});
  m.trans = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  m.base_mats.assign(5, {{0, 0, 0, 1}, {0, 0, 0}});
  const auto n = static_cast<std::uint16_t>(surfaces.size());
  m.surfaces = std::move(surfaces);
  m.materials = std::move(materials);
  m.lods = {{0, n, 0}};
  return m;
}

std::vector<tw::ModelSpec> models() {
  return {
      // The plain rifle: a camo body, a scope lens, a crosshair lens, a reflex sight, a bare part.
      model("viewmodel_m16",
            {surface(0), surface(10, 1, 2, 1), surface(20), surface(30), surface(40)},
            {camo_body("mc/mtl_weapon_m16", "detail_m16", "m16_spec"), material("mc/mtl_m16_scope_lens"),
             material("mc/mtl_pka_lens_crosshair"), reflex("mc/mtl_reflex", "reflex_dot", false),
             material("mc/mtl_misc_part")}),
      // The silenced rifle: the same body and a suppressor.
      model("viewmodel_m16_silencer", {surface(0), surface(50)},
            {camo_body("mc/mtl_weapon_m16", "detail_m16", "m16_spec"), material("mc/mtl_weapon_m16_suppressor")}),
      // A rifle whose silenced model only differs by a plain material.
      model("viewmodel_m4", {surface(0), surface(5)}, {material("mc/mtl_weapon_m4"), material("mc/mtl_m4_rail")}),
      model("viewmodel_m4_silencer", {surface(0), surface(60)},
            {material("mc/mtl_weapon_m4"), material("mc/mtl_m4_longbarrel")}),
      model("weapon_m16", {surface(0), surface(10), surface(30)},
            {camo_body("mc/mtl_weapon_m16", "detail_m16", "m16_spec"), material("mc/mtl_m16_scope_lens"),
             reflex("mc/mtl_reflex2", "missing_dot", true)}),
      model("viewmodel_m16_gl", {surface(0)}, {material("mc/mtl_weapon_m16_gl")}),
      model("viewmodel_dragunov_x", {surface(0)}, {material("mc/mtl_weapon_dragunov")}),
      model("Viewmodel_Empty", {}, {}),
      // A body with a normal map and a plain part.
      model("viewmodel_ak47", {surface(0), surface(70)}, {normal_mapped("mc/mtl_weapon_ak47"), material("mc/mtl_ak47_strap")}),
  };
}

struct WeaponDefSpec {
  std::string name;
  std::vector<std::string> gun_models, world_models;
  std::vector<std::uint16_t> hide_tags;
};

const std::vector<WeaponDefSpec> kWeapons = {
    {"m16_mp", {"viewmodel_m16", "viewmodel_m16"}, {"weapon_m16"}, {2, 3, 0, 99}},  // acog, reflex hidden
    {"m16_acog_mp", {"viewmodel_m16"}, {"weapon_m16"}, {3, 4}},                     // reflex, grip hidden
    {"m16_reflex_mp", {"viewmodel_m16"}, {"weapon_m16"}, {2, 2}},                   // acog twice
    {"m16_silencer_mp", {"viewmodel_m16_silencer"}, {"weapon_m16"}, {5}},
    {"m16_gl_mp", {"viewmodel_m16_gl"}, {"weapon_m16"}, {}},
    {"m4_mp", {"viewmodel_m4"}, {}, {5}},  // TAG_SIGHT, stored lower-cased
    {"m4_silencer_mp", {"viewmodel_m4_silencer"}, {}, {}},
    {"dragunov_mp", {"viewmodel_dragunov_x"}, {}, {}},
    {"empty_mp", {"Viewmodel_Empty"}, {}, {}},
    {"ak47_mp", {"viewmodel_ak47"}, {}, {}},
};

// A weapon definition as the zone reader gives it: the model lists as asset
// links and the hidden tags in the definition's bytes.
drelk::ZoneAsset weapon_asset(const drelk::Zone& zone, const WeaponDefSpec& spec) {
  drelk::GenericStruct def;
  def.type_name = "WeaponDef";
  def.raw.assign(2168, 0);
  for (std::size_t i = 0; i < spec.hide_tags.size(); ++i) {
    def.raw[856 + 2 * i] = static_cast<std::uint8_t>(spec.hide_tags[i]);
    def.raw[857 + 2 * i] = static_cast<std::uint8_t>(spec.hide_tags[i] >> 8);
  }
  auto links = [&](const std::vector<std::string>& names) {
    drelk::gv::Assets out;
    for (const std::string& n : names) {
      auto i = drelk::zone_find_asset(zone, n);
      out.links.push_back(drelk::AssetLink{i ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*i))
                                             : std::optional<std::uint32_t>(static_cast<std::uint32_t>(0))});
    }
    out.links.push_back(drelk::AssetLink{});  // unused slots are empty
    return out;
  };
  def.members.push_back({"gunXModel", links(spec.gun_models)});
  def.members.push_back({"worldModel", links(spec.world_models)});
  return {static_cast<std::uint32_t>(drelk::AssetType::Weapon), drelk::GenericAsset{spec.name, std::move(def)}};
}

std::vector<std::uint8_t> qzi_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  testing::QziHeader hd{.version = 6, .format = 1, .flags = 0, .width = 1, .height = 1};
  std::vector<std::uint8_t> texel = {b, g, r, 255};
  return testing::write_qzi(hd, texel);
}

// A temporary folder with the textures' archive, and the zone over it.
struct GunZone {
  fs::path dir;
  content::Content content;

  explicit GunZone(std::string_view tag) {
    dir = fs::temp_directory_path() / ("gunmodel_test_" + std::to_string(::getpid()) + "_" + std::string(tag));
    fs::create_directories(dir);
    std::vector<testing::QzdEntry> e;
    for (const char* n : {"detail_m16", "m16_spec", "reflex_dot", "reflex_grain", "camo_gold_spec"})
      e.push_back({.name = std::string("images/") + n + ".qzi", .data = qzi_rgba(200, 100, 50)});
    // The normal map: one DXT5 block.
    testing::QziHeader nml{.version = 6, .format = 13, .flags = 0, .width = 4, .height = 4};
    const std::vector<std::uint8_t> block = {200, 40, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0, 0, 0, 0, 0, 0};
    e.push_back({.name = "images/ak47_nml.qzi", .data = testing::write_qzi(nml, block)});
        testing::write_qzd_file(dir / "main.qzd", e);
    auto set = drelk::qzd_mount_archives(std::vector{dir / "main.qzd"});
    EXPECT_TRUE(set);

    tw::ZoneWriter w;
    w.script_strings(kStrings);
    const auto specs = models();
    std::vector<tw::AssetEntry> list(specs.size(), tw::AssetEntry{3});
    w.asset_list(list);
    for (const auto& m : specs) tw::write_model(w, m);
    auto z = drelk::drelk_read_zone(w.image());
    EXPECT_TRUE(z) << z.error().to_string();
    for (const WeaponDefSpec& s : kWeapons) z->assets.push_back(weapon_asset(*z, s));
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*z));
    content = content::new_model_spawn_ctx(zones, set ? *set : nullptr);
  }
  ~GunZone() { fs::remove_all(dir); }
};

class GunBuilderTest : public ::testing::Test {
 protected:
  std::optional<BuiltGunModel> build(std::string_view spec, std::uint32_t camo = 0,
                                     std::string_view field = "gunXModel") {
    skeleton_ = {};
    return rig_.build(content_, spec, field, SourceCatalogs{}, skeleton_, GunCamo{camo});
  }

  // The names of the materials drawn by the parts, in part order ("camo:" for camo materials).
  std::vector<std::string> part_materials(const BuiltGunModel& gun) {
    std::vector<std::string> out;
    for (eng::Entity e : gun.parts) {
      if (const auto* m = world_.get<eng::ExtendedMaterial3d>(e)) {
        out.push_back("camo:" + std::to_string(m->material.id().index));
        continue;
      }
      const auto* mm = world_.get<eng::MeshMaterial3d>(e);
      out.push_back(mm ? "standard" : "none");
    }
    return out;
  }

  bool bone_hidden(std::string_view name) {
    auto it = skeleton_.by_name.find(std::string(name));
    if (it == skeleton_.by_name.end()) return false;
    const auto* tf = world_.get<eng::Transform>(skeleton_.bones[it->second].entity);
    return tf && tf->scale == glm::vec3(0);
  }

  GunZone zone_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  content::Content& content_ = zone_.content;
  testing_support::GunBuildRig rig_;
  GunContentCaches& caches_ = rig_.caches;
  eng::Assets<eng::Image>& images_ = rig_.images;
  eng::Assets<CamoMaterial>& camo_ = rig_.camo;
  CustomCamos& custom_camos_ = rig_.custom_camos;
  eng::World& world_ = rig_.world;
  models::Skeleton skeleton_;
};

// The new look draws a copy of the model whose normal-mapped surface got its
// decoded map (a material of its own); the plain surface keeps the loaded
// material. The copy is made once: a second build draws the same materials.
TEST_F(GunBuilderTest, TheNewLookDrawsTheModelWithItsMaterialsConvertedAgain) {
  ASSERT_TRUE(gun_look_improved()) << "the test runs with the default look";
  auto material_of = [&](eng::Entity e) -> const eng::StandardMaterial* {
    const auto* mm = world_.get<eng::MeshMaterial3d>(e);
    return mm ? rig_.materials.get(mm->material) : nullptr;
  };
  auto gun = build("ak47");
  ASSERT_TRUE(gun);
  ASSERT_EQ(gun->parts.size(), 2u);
  const auto* body = material_of(gun->parts[0]);
  const auto* strap = material_of(gun->parts[1]);
  ASSERT_TRUE(body && strap);
  EXPECT_TRUE(body->normal_map_texture.valid());
  EXPECT_FALSE(strap->normal_map_texture.valid());
  for (eng::Entity e : gun->parts) EXPECT_TRUE(world_.has<GunSurface>(e));
  const auto body_handle = world_.get<eng::MeshMaterial3d>(gun->parts[0])->material;
  const std::size_t materials = rig_.materials.size();
  auto again = build("ak47");
  ASSERT_TRUE(again);
  EXPECT_EQ(world_.get<eng::MeshMaterial3d>(again->parts[0])->material, body_handle);
  EXPECT_EQ(rig_.materials.size(), materials);
}

TEST_F(GunBuilderTest, PartChoiceWithAndWithoutAttachments) {
  struct Case {
    std::string spec;
    std::size_t parts;
    std::vector<std::string> hidden;  // bones collapsed
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"m16", 5, {"tag_acog", "tag_reflex"}, {"tag_grip"}},
      {"m16:", 5, {"tag_acog", "tag_reflex"}, {"tag_grip"}},
      // acog shows tag_acog, hides tag_grip beyond the base; tag_reflex stays hidden
      {"m16:acog", 5, {"tag_reflex", "tag_grip"}, {"tag_acog"}},
      // reflex shows tag_reflex; acog (hidden by both) stays hidden
      {"m16:reflex", 5, {"tag_acog"}, {"tag_reflex", "tag_grip"}},
      // two variants: each shown tag is shown, each added tag hidden
      {"m16:acog+reflex", 5, {"tag_grip"}, {"tag_acog", "tag_reflex"}},
      // an attachment without a variant changes nothing
      {"m16:foregrip+irlaser", 5, {"tag_acog", "tag_reflex"}, {"tag_grip"}},
      // the grenade launcher's own definition; acog ignored
      {"m16:gl+acog", 1, {}, {"tag_acog", "tag_reflex", "tag_grip"}},
      // the silenced variant's extra material is named like a suppressor: main model kept, suppressor appended
      {"m16:silencer", 6, {"tag_acog", "tag_reflex"}, {"tag_grip"}},
      // gl and silencer: no suppressor part
      {"m16:gl+silencer", 1, {}, {}},
      // a silenced model differing by a plain material is drawn whole, the plain one's rail appended
      {"m4:silencer", 3, {"TAG_SIGHT"}, {"tag_acog"}},
      {"m4", 2, {"TAG_SIGHT"}, {"tag_acog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    auto gun = build(c.spec);
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->parts.size(), c.parts);
    for (const auto& h : c.hidden) EXPECT_TRUE(bone_hidden(h)) << h;
    for (const auto& s : c.shown) EXPECT_FALSE(bone_hidden(s)) << s;
    for (eng::Entity e : gun->parts) EXPECT_TRUE(world_.has<GunSurface>(e));
  }
}

TEST_F(GunBuilderTest, SuppressorPartKeepsOnlyTheMissingSurfaces) {
  auto gun = build("m16:silencer");
  ASSERT_TRUE(gun);
  ASSERT_EQ(gun->parts.size(), 6u);
  // The suppressor surface spans x = 50 inches: the bounds widen to it.
  EXPECT_NEAR(gun->bounds_max.x, 50 * 0.0254f, 1e-4f);
  // The silenced model's copy of the body was despawned.
  std::size_t alive_meshes = 0;
  for (auto [e, mesh] : world_.query<eng::Mesh3d>()) alive_meshes += mesh.mesh.valid() ? 1 : 0;
  EXPECT_EQ(alive_meshes, 6u);
}

TEST_F(GunBuilderTest, NoResultQueuesNothing) {
  const eng::Entity root = world_.spawn();
  for (std::string_view spec : {"nosuch", "peskar_ak47", "tosvik_m1", "ulkor_fal", "empty", ""}) {
    SCOPED_TRACE(spec);
    const std::size_t before = world_.entity_count();
    skeleton_ = {};
    auto gun = rig_.build(content_, spec, "gunXModel", SourceCatalogs{}, skeleton_, GunCamo{0}, root);
    EXPECT_FALSE(gun);
    EXPECT_EQ(world_.entity_count(), before);
    EXPECT_TRUE(skeleton_.bones.empty());
  }
}

TEST_F(GunBuilderTest, LensesCrosshairsAndReflexDotsByModelField) {
  auto gun = build("m16", (3u << 16) | (9u << 20) | (15u << 24));
  ASSERT_TRUE(gun);
  ASSERT_EQ(gun->parts.size(), 5u);
  const auto& p = gun->parts;
  EXPECT_FALSE(world_.has<ScopeLens>(p[0]));
  ASSERT_TRUE(world_.has<ScopeLens>(p[1]));
  const LensGeom* lens = world_.get<LensGeom>(p[1]);
  ASSERT_TRUE(lens);
  // Spans 1 inch in y and 2 in z: radius is half of 2 inches; bone 1 from the rigid list.
  EXPECT_NEAR(lens->radius, 0.0254f, 1e-6f);
  EXPECT_EQ(lens->bone, std::optional<std::uint32_t>(1));
  EXPECT_NEAR(lens->centre.x, 10 * 0.0254f, 1e-6f);
  // The crosshair lens is both.
  EXPECT_TRUE(world_.has<ScopeCrosshair>(p[2]));
  EXPECT_TRUE(world_.has<ScopeLens>(p[2]));
  const ReflexDot* dot = world_.get<ReflexDot>(p[3]);
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->dot_scale, glm::vec2(25.0f, 25.0f));
  EXPECT_TRUE(dot->grain.has_value());
  EXPECT_EQ(dot->shape, 3);
  EXPECT_EQ(dot->colour, 7);  // clamped
  EXPECT_EQ(dot->size, 2);    // clamped
  EXPECT_FALSE(world_.has<eng::ExtendedMaterial3d>(p[3]));

  // The world model: no lens or crosshair; its reflex dot image is missing,
  // so that surface stays an ordinary surface.
  auto world_gun = build("m16", 0, "worldModel");
  ASSERT_TRUE(world_gun);
  for (eng::Entity e : world_gun->parts) {
    EXPECT_FALSE(world_.has<ScopeLens>(e));
    EXPECT_FALSE(world_.has<ScopeCrosshair>(e));
    EXPECT_FALSE(world_.has<ReflexDot>(e));
  }
}

TEST_F(GunBuilderTest, CamoAndMasteryMaterials) {
  // Camo 0: the body has a detail-map entry, so it gets a table camo material.
  auto plain = build("m16");
  ASSERT_TRUE(plain);
  ASSERT_TRUE(world_.has<eng::ExtendedMaterial3d>(plain->parts[0]));
  const eng::Handle<CamoMaterial> table_camo = world_.get<eng::ExtendedMaterial3d>(plain->parts[0])->material;
  const CamoMaterial* m = camo_.get(table_camo);
  ASSERT_TRUE(m);
  CamoDetail d = camo_detail_of(*m);
  EXPECT_EQ(d.scale, glm::vec4(4, 5, 0.5f, 1));
  EXPECT_EQ(d.env, glm::vec4(1, 2, -3, 0.5f));  // a base-game material keeps the sign
  EXPECT_EQ(d.shine.x, 1.0f);
  EXPECT_EQ(m->textures.size(), 4u);
  EXPECT_TRUE(m->textures[0].image.valid());
  EXPECT_FALSE(world_.has<eng::MeshMaterial3d>(plain->parts[0]));
  // The bare part has no entry and keeps its material.
  EXPECT_TRUE(world_.has<eng::MeshMaterial3d>(plain->parts[4]));
  const std::size_t after_first = camo_.size();
  // A rebuild reuses the cached material.
  auto again = build("m16");
  ASSERT_TRUE(again);
  EXPECT_EQ(camo_.size(), after_first);
  EXPECT_EQ(world_.get<eng::ExtendedMaterial3d>(again->parts[0])->material, table_camo);

  // Camo 6 on m16: variant 1 with the gold finish, a metallic white material.
  auto gold = build("m16", 6);
  ASSERT_TRUE(gold);
  const CamoMaterial* g = camo_.get(world_.get<eng::ExtendedMaterial3d>(gold->parts[0])->material);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->standard.metallic, 1.0f);
  EXPECT_FLOAT_EQ(g->standard.perceptual_roughness, 0.23f);
  EXPECT_EQ(g->standard.base_color, glm::vec4(1, 1, 1, 1));
  CamoDetail gd = camo_detail_of(*g);
  EXPECT_EQ(gd.scale, glm::vec4(3, 3, 4, 1));
  EXPECT_EQ(gd.env, glm::vec4(3, 4.5f, 5, 0.625f));
  EXPECT_EQ(gd.look, glm::vec4(1, 1, 0, 1.4f));
  const std::size_t after_gold = camo_.size();
  ASSERT_TRUE(build("m16", 6));
  EXPECT_EQ(camo_.size(), after_gold);

  auto platinum = build("m16", 200);
  ASSERT_TRUE(platinum);
  const CamoMaterial* pl = camo_.get(world_.get<eng::ExtendedMaterial3d>(platinum->parts[0])->material);
  EXPECT_FLOAT_EQ(pl->standard.perceptual_roughness, 0.26f);
  EXPECT_EQ(camo_detail_of(*pl).scale.z, 3.0f);

  // An empty custom camo slot builds as camo 0.
  auto empty_slot = build("m16", 305);
  ASSERT_TRUE(empty_slot);
  EXPECT_EQ(world_.get<eng::ExtendedMaterial3d>(empty_slot->parts[0])->material, table_camo);
}

TEST_F(GunBuilderTest, ShineAndMicroDetailSwitches) {
  struct Case {
    const char* noshine;
    const char* micro;
    float shine, micro_on;
  };
  const std::vector<Case> cases = {{nullptr, nullptr, 1, 1}, {"", nullptr, 0, 1}, {nullptr, "0", 1, 0},
                                   {nullptr, "00", 1, 1}, {"1", "x", 0, 1}};
  for (const Case& c : cases) {
    if (c.noshine) ::setenv("TARNWICK_NOSHINE", c.noshine, 1);
    if (c.micro) ::setenv("TARNWICK_GUNMICRO", c.micro, 1);
    caches_ = {};  // a fresh camo material each time
    auto gun = build("m16");
    ::unsetenv("TARNWICK_NOSHINE");
    ::unsetenv("TARNWICK_GUNMICRO");
    ASSERT_TRUE(gun);
    CamoDetail d = camo_detail_of(*camo_.get(world_.get<eng::ExtendedMaterial3d>(gun->parts[0])->material));
    EXPECT_EQ(d.shine.x, c.shine) << (c.noshine ? c.noshine : "-") << " " << (c.micro ? c.micro : "-");
    EXPECT_EQ(d.micro.w, c.micro_on) << (c.micro ? c.micro : "-");
    EXPECT_EQ(d.micro.x, 0.35f);
    EXPECT_EQ(d.micro.z, 9.0f);
  }
}

TEST_F(GunBuilderTest, CustomCamoMaterialsArePrunedAtSixtyFour) {
  // 64 cached custom camo materials of designs no slot holds, one of a design still held.
  auto held = std::make_shared<CustomCamo>();
  held->pattern = 7;
  held->colours = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}};
  (*custom_camos_.table->write())[0] = held;
  const std::string held_key = fmt::format("tarnwick/custom/{:x}/false", custom_camo_material_fingerprint(*held));
  caches_.camo_materials.emplace(std::pair{std::uint64_t{7}, held_key}, eng::Handle<CamoMaterial>{});
  for (std::uint64_t i = 0; i < 63; ++i)
    caches_.camo_materials.emplace(std::pair{std::uint64_t{7}, fmt::format("tarnwick/custom/{:x}/false", 1000 + i)},
                                   eng::Handle<CamoMaterial>{});
  caches_.camo_materials.emplace(std::pair{std::uint64_t{7}, std::string("tarnwick/gold-v2")}, eng::Handle<CamoMaterial>{});
  auto fresh = std::make_shared<CustomCamo>(*held);
  fresh->rotation = 45;
  (*custom_camos_.table->write())[1] = fresh;
  auto gun = build("m16", 301);
  (*custom_camos_.table->write())[0] = nullptr;
  (*custom_camos_.table->write())[1] = nullptr;
  ASSERT_TRUE(gun);
  // Left: the held design's entry, the new one and the gold entry.
  EXPECT_EQ(custom_camo_cache_count(caches_.camo_materials), 2u);
  EXPECT_TRUE(caches_.camo_materials.contains(std::pair{std::uint64_t{7}, held_key}));
  EXPECT_TRUE(caches_.camo_materials.contains(std::pair{std::uint64_t{7}, std::string("tarnwick/gold-v2")}));
}

TEST_F(GunBuilderTest, CustomCamoFromATableSlot) {
  auto camo = std::make_shared<CustomCamo>();
  camo->pattern = 6;
  camo->count = 3;
  camo->scale = 4;
  camo->rotation = 90;
  camo->finish = 2;
  camo->colours = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {0, 0, 0}}};
  (*custom_camos_.table->write())[2] = camo;
  auto gun = build("m16", 302);
  (*custom_camos_.table->write())[2] = nullptr;
  ASSERT_TRUE(gun);
  const CamoMaterial* m = camo_.get(world_.get<eng::ExtendedMaterial3d>(gun->parts[0])->material);
  ASSERT_TRUE(m);
  CamoDetail d = camo_detail_of(*m);
  EXPECT_EQ(d.scale, glm::vec4(4, 5, 6, 1));  // the detail map's scale pair, whole surface
  EXPECT_NEAR(d.look.x, 0.0f, 1e-6f);
  EXPECT_NEAR(d.look.y, 1.0f, 1e-6f);
  EXPECT_EQ(d.look.z, 1.0f);
  EXPECT_FLOAT_EQ(m->standard.perceptual_roughness, 0.3f);
  EXPECT_EQ(m->standard.metallic, 0.0f);
  ASSERT_TRUE(m->textures[0].image.valid());
  const eng::Image* img = images_.get(m->textures[0].image.asset);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 256u);
  EXPECT_EQ(img->mip_levels, 9u);
}

// The images built for custom camos are kept per image store: a second
// store (another app of the process) gets an image of its own, not a handle
// into the first.
TEST(CustomCamoImages, EachImageStoreKeepsItsOwnImages) {
  CustomCamo camo;
  camo.pattern = 1;
  camo.count = 2;
  camo.colours = {{{200, 10, 10}, {10, 200, 10}, {0, 0, 0}, {0, 0, 0}}};
  eng::Assets<eng::Image> first_images, second_images;
  CustomCamoImages first_cache, second_cache;
  const CamoTable table{};
  const auto first = build_custom_camo_image(camo, first_images, first_cache, table);
  ASSERT_TRUE(first_images.get(first));
  EXPECT_EQ(build_custom_camo_image(camo, first_images, first_cache, table).id(), first.id()) << "built once per store";
  const auto second = build_custom_camo_image(camo, second_images, second_cache, table);
  const eng::Image* image = second_images.get(second);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 256u);
  EXPECT_EQ(second_cache.size(), 1u);
}

TEST_F(GunBuilderTest, DragunovLensDisc) {
  auto gun = build("dragunov");
  ASSERT_TRUE(gun);
  ASSERT_EQ(gun->parts.size(), 2u);
  eng::Entity disc = gun->parts.back();
  EXPECT_EQ(world_.get<eng::Name>(disc)->value, "lens disc");
  EXPECT_TRUE(world_.has<ScopeLens>(disc));
  EXPECT_EQ(world_.get<LensGeom>(disc)->radius, 0.0127f);
  EXPECT_EQ(world_.get<eng::ChildOf>(disc)->parent, *models::skeleton_bone_entity(skeleton_, "j_gun"));
  auto world_gun = build("dragunov", 0, "worldModel");
  EXPECT_FALSE(world_gun);  // the definition has no world model
}

TEST_F(GunBuilderTest, ModelNamesAndWeaponLookups) {
  const ZoneList zones(*content_.zones);
  EXPECT_EQ(zone_model_name_canonical(zones, "viewmodel_empty"), std::optional<std::string>("Viewmodel_Empty"));
  EXPECT_EQ(zone_model_name_canonical(zones, "viewmodel_m16"), std::optional<std::string>("viewmodel_m16"));
  EXPECT_FALSE(zone_model_name_canonical(zones, "viewmodel_none"));
  auto m16 = weapon_model_name(zones, "m16_mp", 5, "gunXModel");
  ASSERT_TRUE(m16);
  EXPECT_EQ(m16->model, "viewmodel_m16");
  EXPECT_EQ(m16->hide_tags, (HideTags{"tag_acog", "tag_reflex"}));  // 0 and 99 skipped
  EXPECT_EQ(weapon_model_name(zones, "m16_reflex_mp", 0, "gunXModel")->hide_tags, (HideTags{"tag_acog"}));
  EXPECT_EQ(weapon_model_name(zones, "m16_silencer_mp", 0, "gunXModel")->hide_tags, (HideTags{"tag_sight"}));
  EXPECT_FALSE(weapon_model_name(zones, "M16_mp", 0, "gunXModel"));
  EXPECT_FALSE(weapon_model_name(zones, "m4_mp", 0, "worldModel"));
  EXPECT_FALSE(weapon_model_name(zones, "viewmodel_m16", 0, "gunXModel"));  // not a weapon
  EXPECT_EQ(unshared_material_names(zones, "viewmodel_m16_silencer", "viewmodel_m16"),
            std::vector<std::string>{"mc/mtl_weapon_m16_suppressor"});
}

TEST_F(GunBuilderTest, HiddenTagsMatchBonesIgnoringCase) {
  auto gun = build("m16:silencer+acog");
  ASSERT_TRUE(gun);
  // The silenced definition's own tags take no part; acog's do.
  EXPECT_FALSE(bone_hidden("tag_acog"));
  EXPECT_TRUE(bone_hidden("tag_grip"));
  EXPECT_TRUE(bone_hidden("tag_reflex"));
  EXPECT_FALSE(bone_hidden("TAG_SIGHT"));
  std::size_t hidden = 0;
  for (std::uint8_t h : skeleton_.hidden) hidden += h;
  EXPECT_EQ(hidden, 2u);
  // "tag_sight" as the definition stores it collapses the bone named TAG_SIGHT.
  ASSERT_TRUE(build("m4"));
  EXPECT_TRUE(bone_hidden("TAG_SIGHT"));
}

// The sample install's guns build from its shared zone.
TEST(SampleGuns, BuildFromTheSharedZone) {
  const fs::path dir = fs::temp_directory_path() / ("gunmodel_sample_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  testing::write_qzd_file(dir / "guns.qzd", sample_install::gun_archive_entries());
  auto set = drelk::qzd_mount_archives(std::vector{dir / "guns.qzd"});
  ASSERT_TRUE(set);
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*zone));
  content::Content content = content::new_model_spawn_ctx(zones, *set);
  testing_support::GunBuildRig rig;
  eng::World& world = rig.world;
  struct Case {
    std::string spec, field;
    std::size_t parts;
    bool reflex;
  };
  for (const Case& c : std::vector<Case>{{"sample_rifle", "gunXModel", 4, true},
                                         {"sample_rifle:reflex", "worldModel", 3, false},
                                         {"sample_pistol", "gunXModel", 2, false}}) {
    SCOPED_TRACE(c.spec + " " + c.field);
    models::Skeleton skeleton;
    const eng::Entity root = world.spawn();
    auto gun = rig.build(content, c.spec, c.field, SourceCatalogs{}, skeleton, GunCamo{0}, root);
    ASSERT_TRUE(gun);
    // The root carries the model's shape points, inside the gun's bounds.
    const auto* shape = world.get<GunShape>(root);
    ASSERT_TRUE(shape && shape->points);
    EXPECT_FALSE(shape->points->empty());
    for (const glm::vec3& p : *shape->points) {
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, gun->bounds_min - 1e-6f))) << p.x << " " << p.y << " " << p.z;
      EXPECT_TRUE(glm::all(glm::lessThanEqual(p, gun->bounds_max + 1e-6f))) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_EQ(gun->parts.size(), c.parts);
    EXPECT_TRUE(world.has<eng::ExtendedMaterial3d>(gun->parts[0])) << "the body takes the camo";
    EXPECT_EQ(world.has<ReflexDot>(gun->parts.back()), c.reflex);
    EXPECT_TRUE(models::skeleton_bone_entity(skeleton, "tag_flash"));
  }
  fs::remove_all(dir);
}

// A built gun drawn offscreen: its camo surface's pixels follow the camo.
class GunRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    off_.app.add_plugin<GunModelPlugin>();
    // The body triangle lies in the plane x = 0 facing -x, around (0, 0.017, -0.0085).
    eng::Transform tf = eng::Transform::from_xyz(-0.15f, 0.017f, -0.0085f);
    tf.rotation = glm::angleAxis(-std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0));
    off_.camera_at(tf);
    eng::DirectionalLight sun;
    sun.illuminance = 3000.0f;
    w().spawn(sun, tf);
  }
  eng::World& w() { return off_.world(); }

  // The centre pixel with the gun "m16" built in this camo.
  glm::ivec3 centre_pixel(std::uint32_t camo) {
    for (eng::Entity e : spawned_) w().despawn(e);
    spawned_.clear();
    const eng::Entity root = w().spawn(eng::Transform{}, eng::Visibility{});
    spawned_.push_back(root);
    models::Skeleton skeleton;
    GunAssetStores stores{w().resource_mut<eng::Assets<eng::Mesh>>(),
                          w().resource_mut<eng::Assets<eng::StandardMaterial>>(),
                          w().resource_mut<eng::Assets<eng::Image>>(),
                          w().resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>(),
                          w().resource_mut<eng::Assets<CamoMaterial>>(),
                          custom_camos_of(w()),
                          models::asset_records_of(w())};
    auto cmds = w().commands();
    auto gun = build_gun_model(cmds, zone_.content, w().resource_mut<GunContentCaches>(), stores,
                               GunAttach{std::nullopt, root, std::nullopt}, skeleton, "m16", GunCamo{camo},
                               "worldModel", SourceCatalogs{});
    w().apply_commands();
    EXPECT_TRUE(gun);
    auto img = off_.frame();
    if (!img) return {};
    return off_.rgb(*img, 32, 32);
  }

  GunZone zone_{"render"};
  eng::render::test::OffscreenApp off_{64, 64};
  std::vector<eng::Entity> spawned_;
};

TEST_F(GunRenderTest, PixelsChangeWithTheCamo) {
  const glm::ivec3 table = centre_pixel(0);
  const glm::ivec3 again = centre_pixel(0);
  const glm::ivec3 platinum = centre_pixel(200);
  const glm::ivec3 gold = centre_pixel(6);
  EXPECT_GT(table.r + table.g + table.b, 30) << "the gun is not drawn";
  EXPECT_EQ(table, again);
  auto differ = [](glm::ivec3 a, glm::ivec3 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
  EXPECT_GT(differ(table, platinum), 20) << "platinum looks like the table camo";
  EXPECT_GT(differ(platinum, gold), 20) << "gold looks like platinum";
  // Gold is warmer than platinum.
  EXPECT_GT(gold.r - gold.b, platinum.r - platinum.b);
}

}  // namespace
}  // namespace gunmodel
