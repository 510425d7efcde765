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
#include "testing/drelk/zone/packed_vertex.hpp"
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

// Model surfaces made of several closed pieces on one bone.
struct Pieces {
  tw::SurfaceSpec s;
  std::uint16_t bone = 0;

  // A flat face of four corners in order round it, facing `n`. The zone's
  // triangles are turned around when read, so each face is written
  // clockwise about its normal (as the box surface writes them).
  void quad(std::array<Vec3f, 4> c, Vec3f n) {
    auto sub = [](Vec3f a, Vec3f b) { return Vec3f{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const Vec3f e1 = sub(c[1], c[0]), e3 = sub(c[3], c[0]);
    const Vec3f x{e1[1] * e3[2] - e1[2] * e3[1], e1[2] * e3[0] - e1[0] * e3[2], e1[0] * e3[1] - e1[1] * e3[0]};
    if (x[0] * n[0] + x[1] * n[1] + x[2] * n[2] > 0) std::swap(c[1], c[3]);
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) s.vertices.push_back(tw::packed_vertex(c[k], n, {1, 0, 0}, uv[k][0], uv[k][1]));
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)});
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
  }
  void box(Vec3f lo, Vec3f hi) {
    const tw::SurfaceSpec b = tw::box_surface(lo, hi, bone);
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (auto t : b.triangles) s.triangles.push_back({static_cast<std::uint16_t>(t[0] + base),
                                                     static_cast<std::uint16_t>(t[1] + base),
                                                     static_cast<std::uint16_t>(t[2] + base)});
  }
  // A limb from `a` (radius ra) to `b` (radius rb): an eight-sided prism
  // narrowing along its length, closed at both ends.
  void limb(Vec3f a, Vec3f b, float ra, float rb) {
    Vec3f d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& v : d) v /= len;
    // Two directions across the limb: one off the vertical, one beside it.
    Vec3f u{d[1], -d[0], 0};
    float ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (ul < 1e-3f) u = {1, 0, 0}, ul = 1;
    for (float& v : u) v /= ul;
    const Vec3f w{d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    constexpr int kSides = 8;
    auto ring = [&](Vec3f o, float r, int k) {
      const float t = 6.2831853f * static_cast<float>(k) / kSides;
      const float cu = std::cos(t) * r, sw = std::sin(t) * r;
      return Vec3f{o[0] + u[0] * cu + w[0] * sw, o[1] + u[1] * cu + w[1] * sw, o[2] + u[2] * cu + w[2] * sw};
    };
    for (int k = 0; k < kSides; ++k) {
      const float t = 6.2831853f * (static_cast<float>(k) + 0.5f) / kSides;
      const Vec3f n{u[0] * std::cos(t) + w[0] * std::sin(t), u[1] * std::cos(t) + w[1] * std::sin(t),
                    u[2] * std::cos(t) + w[2] * std::sin(t)};
      quad({ring(a, ra, k), ring(a, ra, k + 1), ring(b, rb, k + 1), ring(b, rb, k)}, n);
    }
    for (int k = 1; k + 1 < kSides; k += 2) {
      const Vec3f back{-d[0], -d[1], -d[2]};
      quad({ring(a, ra, 0), ring(a, ra, k), ring(a, ra, k + 1), ring(a, ra, std::min(k + 2, kSides - 1))}, back);
      quad({ring(b, rb, 0), ring(b, rb, k), ring(b, rb, k + 1), ring(b, rb, std::min(k + 2, kSides - 1))}, d);
    }
  }
  tw::SurfaceSpec done() {
    s.rigid_lists = {{static_cast<std::uint16_t>(bone << 6), static_cast<std::uint16_t>(s.vertices.size()), 0,
                      static_cast<std::uint16_t>(s.triangles.size())}};
    return std::move(s);
  }
};

// The hands: tag_view at the eye, tag_weapon where the gun's grip sits (12
// inches ahead, 5 right and 6 down), j_wrist_le where the left hand holds
// the gun under its receiver. Each arm is a sleeved forearm narrowing to
// the wrist and a hand of palm, four fingers and a thumb round the gun.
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
  // Right arm: up from below and behind to the pistol grip (model x 10..12.5,
  // y -5.5..-4.5, z -10.5..-7.2 in the rest pose).
  Pieces right_sleeve{{}, 1}, right_hand{{}, 1}, left_sleeve{{}, 2}, left_hand{{}, 2};
  right_sleeve.limb({-6, -10, -19}, {8.6f, -5.8f, -9.6f}, 1.9f, 1.35f);
  right_hand.limb({8.4f, -5.8f, -9.5f}, {9.8f, -5.5f, -9.1f}, 1.05f, 1.0f);  // the wrist
  right_hand.box({9.6f, -6.5f, -10.2f}, {12.6f, -5.5f, -7.6f});               // the palm beside the grip
  for (int k = 0; k < 4; ++k) {                                              // fingers round its front
    const float z = -10.0f + 0.68f * static_cast<float>(k);
    right_hand.box({12.6f, -6.3f, z}, {13.3f, -4.2f, z + 0.52f});
  }
  right_hand.box({10.8f, -5.5f, -7.7f}, {13.0f, -4.1f, -7.0f});  // the thumb over the top
  // Left arm: in from the lower left to the receiver's front (model x 18..20,
  // its underside at z -7.2, its sides at y -5.8 and -4.2).
  left_sleeve.limb({4, 7, -20}, {15.8f, -0.8f, -7.4f}, 1.9f, 1.35f);
  left_hand.limb({15.6f, -0.7f, -7.6f}, {17.2f, -2.4f, -7.7f}, 1.05f, 0.95f);
  left_hand.box({16.8f, -5.6f, -8.3f}, {20.2f, -2.4f, -7.25f});  // the palm under the receiver
  for (int k = 0; k < 4; ++k) {                                 // fingers up its far side
    const float x = 16.9f + 0.85f * static_cast<float>(k);
    left_hand.box({x, -6.6f, -8.0f}, {x + 0.62f, -5.85f, -5.4f});
  }
  left_hand.box({17.4f, -4.2f, -7.3f}, {19.8f, -3.4f, -5.9f});  // the thumb up its near side
  m.surfaces = {right_sleeve.done(), right_hand.done(), left_sleeve.done(), left_hand.done()};
  m.materials = {material("mc/mtl_sample_sleeve", "sample_sleeve_col"), material("mc/mtl_sample_hands", "sample_hands_col"),
                 material("mc/mtl_sample_sleeve", "sample_sleeve_col"), material("mc/mtl_sample_hands", "sample_hands_col")};
  m.lods = {{0, 4, 0}};
  m.mins = {-8, -12, -21};
  m.maxs = {20.2f, 9, -5.4f};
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
  add("sample_sleeve_col", testing::solid_colour_qzi({52, 96, 38, 255}));
  add("sample_gun_spec", testing::solid_colour_qzi({120, 120, 120, 160}));
  add("sample_reflex_dot", testing::solid_colour_qzi({255, 40, 40, 255}));
  add(kSampleRifleDetail, camo_qzi());
  return e;
}

}  // namespace sample_install
