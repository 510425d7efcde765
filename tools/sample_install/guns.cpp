#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/guns.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/box_surface.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "tools/sample_install/vm_anims.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using Vec3f = drelk::Vec3f;

constexpr std::uint32_t kDetailHash = 0xEB529B4D;

// Bone names of the guns and hands, after the zone's own strings.
const std::vector<std::string> kBoneNames = {"j_gun", "tag_flash", "tag_reflex", "tag_view", "tag_weapon", "j_wrist_le"};

tw::ImageSpec image(std::string name, std::uint8_t semantic = 2) { return colour_image(std::move(name), 16, semantic); }

tw::MaterialSpec material(std::string name, std::string colour, std::string technique = "sample_lit") {
  return lit_material(std::move(name), std::move(colour), 16, std::move(technique));
}

// A gun body that takes camos: a detail map tiled by detailScale, and a specular map.
tw::MaterialSpec camo_body(std::string name, std::string colour) {
  tw::MaterialSpec s = material(std::move(name), std::move(colour));
  s.textures.push_back(tw::texture(7, image(kSampleRifleDetail, 7), kDetailHash));
  s.textures.push_back(tw::texture(8, image("sample_gun_spec", 8)));
  s.constants = {{0, "detailScale", {2, 2, 0, 0}}, {0, "envMapParms", {0.5f, 1.0f, 2.0f, 0.625f}}};
  return s;
}

// The rifle's barrel in the diamond finish (detailScale's third value 5):
// polished gold-backed metal that reflects the map's light grid, and
// clear-coated crystal studs wherever a mesh marks facets in a second UV set.
tw::MaterialSpec diamond_barrel() {
  tw::MaterialSpec s = camo_body("mc/mtl_weapon_sample_rifle_barrel", "sample_rifle_col");
  s.constants = {{0, "detailScale", {2, 2, 5, 0}}, {0, "envMapParms", {3.0f, 4.5f, 5.0f, 0.625f}}};
  return s;
}

tw::MaterialSpec reflex_sight() {
  tw::MaterialSpec s;
  s.name = "mc/mtl_sample_reflex_lens";
  tw::TechniqueSetSpec ts;
  ts.name = "wc_reflexsight";
  s.technique_set = ts;
  s.textures = {tw::texture(2, image("sample_reflex_dot"))};
  return s;
}

// Bone indices into the zone's strings, once they follow `first`.
struct Bones {
  std::uint16_t first = 0;
  std::uint16_t of(const char* name) const {
    auto it = std::find(kBoneNames.begin(), kBoneNames.end(), name);
    return static_cast<std::uint16_t>(first + (it - kBoneNames.begin()));
  }
};

// A rifle: j_gun at the grip, a receiver, a barrel to tag_flash, a reflex
// sight on tag_reflex (hidden by nothing), sights; inches, x forward.
tw::ModelSpec rifle(const Bones& b, const char* name, bool reflex) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {b.of("j_gun"), b.of("tag_flash"), b.of("tag_reflex")};
  m.parents = {1, 2};  // each bone's distance back to its parent: both under j_gun
  m.quats.assign(2, {0, 0, 0, 32767});
  m.trans = {{22, 0, 1}, {3, 0, 2.2f}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {22, 0, 1}}, {{0, 0, 0, 1}, {3, 0, 2.2f}}};
  m.surfaces = {tw::box_surface({-6, -0.8f, -1.2f}, {8, 0.8f, 1.8f}, 0),
                tw::box_surface({8, -0.35f, 0.6f}, {22, 0.35f, 1.3f}, 0),
                tw::box_surface({-2, -0.5f, -4.5f}, {0.5f, 0.5f, -1.2f}, 0)};
  m.materials = {camo_body("mc/mtl_weapon_sample_rifle", "sample_rifle_col"), diamond_barrel(),
                 material("mc/mtl_sample_rifle_grip", "sample_grip_col")};
  if (reflex) {
    m.surfaces.push_back(tw::box_surface({2, -0.6f, 1.8f}, {4, 0.6f, 3.2f}, 2));
    m.materials.push_back(reflex_sight());
  }
  m.lods = {{0, static_cast<std::uint16_t>(m.surfaces.size()), 0}};
  m.mins = {-6, -0.8f, -4.5f};
  m.maxs = {22, 0.8f, 3.2f};
  return m;
}

tw::ModelSpec pistol(const Bones& b, const char* name) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 2;
  m.num_root_bones = 1;
  m.bone_names = {b.of("j_gun"), b.of("tag_flash")};
  m.parents = {1};
  m.quats.assign(1, {0, 0, 0, 32767});
  m.trans = {{7, 0, 1}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {7, 0, 1}}};
  m.surfaces = {tw::box_surface({-1, -0.5f, 0}, {7, 0.5f, 1.5f}, 0),
                tw::box_surface({-1, -0.45f, -3.5f}, {1, 0.45f, 0}, 0)};
  m.materials = {camo_body("mc/mtl_weapon_sample_pistol", "sample_pistol_col"),
                 material("mc/mtl_sample_rifle_grip", "sample_grip_col")};
  m.lods = {{0, 2, 0}};
  m.mins = {-1, -0.5f, -3.5f};
  m.maxs = {7, 0.5f, 1.5f};
  return m;
}

// The hands: tag_view at the eye, tag_weapon where the gun's grip sits (12
// inches ahead, 5 right and 6 down), two forearms reaching to it.
tw::ModelSpec hands(const Bones& b) {
  tw::ModelSpec m;
  m.name = kSampleHands;
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {b.of("tag_view"), b.of("tag_weapon"), b.of("j_wrist_le")};
  m.parents = {1, 2};  // both under tag_view
  m.quats.assign(2, {0, 0, 0, 32767});
  const Vec3f gun = vm_bone_rest("tag_weapon"), wrist = vm_bone_rest("j_wrist_le");
  m.trans = {gun, wrist};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, gun}, {{0, 0, 0, 1}, wrist}};
  m.surfaces = {tw::box_surface({4, -7, -10}, {12, -4, -7}, 1), tw::box_surface({10, -4, -8}, {18, -1, -5}, 2)};
  m.materials = {material("mc/mtl_sample_hands", "sample_hands_col"), material("mc/mtl_sample_hands", "sample_hands_col")};
  m.lods = {{0, 2, 0}};
  m.mins = {4, -7, -10};
  m.maxs = {18, -1, -5};
  return m;
}

// A weapon definition naming its first-person and world models by their slots.
tw::GenStruct weapon_def(const std::string& name, std::uint32_t gun_slot, std::uint32_t world_slot) {
  tw::GenStruct def("WeaponDef");
  def.text("szInternalName", name);
  def.u32("gunXModel[0]", tw::ref(gun_slot));
  def.u32("worldModel[0]", tw::ref(world_slot));
  return def;
}

// A camo detail image: blotches of green and brown around mid-grey.
std::vector<std::uint8_t> camo_qzi() {
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool a = ((x / 2) + (y / 3)) % 2 == 0;
      const std::array<std::uint8_t, 3> rgb = a ? std::array<std::uint8_t, 3>{90, 150, 60} : std::array<std::uint8_t, 3>{170, 110, 70};
      texels.insert(texels.end(), {rgb[2], rgb[1], rgb[0], 255});
    }
  return testing::write_bgra_qzi(8, 8, texels);
}

}  // namespace

std::vector<std::string> with_gun_script_strings(std::vector<std::string> strings) {
  if (strings.empty()) strings.push_back("");
  // The clips' names first: the guns' bone names must end the list.
  strings = with_vm_anim_strings(std::move(strings));
  strings.insert(strings.end(), kBoneNames.begin(), kBoneNames.end());
  return strings;
}

std::vector<tw::AssetEntry> gun_asset_entries() {
  // Models: rifle view and world, pistol view and world, hands; then two weapons.
  std::vector<tw::AssetEntry> e = {{3}, {3}, {3}, {3}, {3}, {23}, {23}};
  for (const tw::AssetEntry& a : vm_anim_entries()) e.push_back(a);  // the rifles' first-person clips
  return e;
}

void write_gun_assets(tw::ZoneWriter& w, std::span<const std::uint32_t> slots, const std::vector<std::string>& strings) {
  // The bone names end the zone's strings.
  const Bones b{static_cast<std::uint16_t>(strings.size() - kBoneNames.size())};
  tw::write_model(w, rifle(b, kSampleRifleViewModel, true));
  tw::write_model(w, rifle(b, "weapon_sample_rifle", false));
  tw::write_model(w, pistol(b, "viewmodel_sample_pistol"));
  tw::write_model(w, pistol(b, "weapon_sample_pistol"));
  tw::write_model(w, hands(b));
  tw::write_generic_asset(w, {23, weapon_def(std::string(kSampleRifle) + "_mp", slots[0], slots[1])});
  tw::write_generic_asset(w, {23, weapon_def(std::string(kSamplePistol) + "_mp", slots[2], slots[3])});
  write_vm_anims(w, strings);
}

testing::drelk::SurfaceSpec gun_box(Vec3f lo, Vec3f hi, std::uint16_t bone) { return tw::box_surface(lo, hi, bone); }

testing::ModelSurfaceSpec optional_gun_box(Vec3f lo, Vec3f hi, std::uint16_t bone) {
  const tw::SurfaceSpec b = tw::box_surface(lo, hi, bone);
  testing::ModelSurfaceSpec s;
  s.vertices = b.vertices;
  s.triangles = b.triangles;
  for (const auto& l : b.rigid_lists) s.rigid_lists.push_back({l.bone_offset, l.vert_count, l.tri_offset, l.tri_count});
  return s;
}

tw::ModelSpec stock_gun_model(std::string name, std::uint16_t bone_name, float length) {
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {bone_name};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  const float body = 0.55f * length, grip = 0.15f * length;
  m.surfaces = {tw::box_surface({0, -0.8f, 0.6f}, {body, 0.8f, 3}, 0),
                tw::box_surface({body, -0.35f, 1.6f}, {length, 0.35f, 2.3f}, 0),
                tw::box_surface({grip, -0.5f, -2.5f}, {grip + std::min(2.0f, 0.3f * length), 0.5f, 0.6f}, 0)};
  m.materials = {camo_body("mc/mtl_weapon_sample_stock", "sample_rifle_col"),
                 camo_body("mc/mtl_weapon_sample_stock", "sample_rifle_col"),
                 material("mc/mtl_sample_rifle_grip", "sample_grip_col")};
  m.lods = {{0, 3, 0}};
  m.mins = {0, -0.8f, -2.5f};
  m.maxs = {length, 0.8f, 3};
  return m;
}

std::vector<testing::QzdEntry> gun_archive_entries() {
  std::vector<testing::QzdEntry> e;
  auto add = [&](const char* name, std::vector<std::uint8_t> data) {
    e.push_back({fmt::format("images/{}.qzi", name), std::move(data), true});
  };
  add("sample_rifle_col", testing::solid_colour_qzi({70, 72, 76, 255}));
  add("sample_pistol_col", testing::solid_colour_qzi({52, 54, 58, 255}));
  add("sample_grip_col", testing::solid_colour_qzi({40, 36, 32, 255}));
  add("sample_hands_col", testing::solid_colour_qzi({196, 150, 120, 255}));
  add("sample_gun_spec", testing::solid_colour_qzi({120, 120, 120, 160}));
  add("sample_reflex_dot", testing::solid_colour_qzi({255, 40, 40, 255}));
  add(kSampleRifleDetail, camo_qzi());
  return e;
}

}  // namespace sample_install
