/*
 * Writes a sniper rifle built from boxes into the shared zone and supplies the pictures of its
 * scope. sniper_asset_entries announces four assets, the caller turns them into slot addresses,
 * and write_sniper_assets writes the assets in that same order and points the weapon definition at
 * them by slot. The pictures travel separately, through sniper_archive_entries, and meet the
 * zone's materials by image name. The zone's script strings must already hold j_gun and tag_flash,
 * because the models store bones as indices into that list.
 */
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/sniper.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/vm_anims.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;


tw::ImageSpec image(std::string name) { return colour_image(std::move(name), 16); }

tw::MaterialSpec material(std::string name, std::string colour) { return lit_material(std::move(name), std::move(colour), 16); }

std::uint16_t bone_index(const std::vector<std::string>& strings, const char* name) {
  auto it = std::find(strings.begin(), strings.end(), name);
  // A name missing from the list gives strings.size(), one past the last valid index.
  return static_cast<std::uint16_t>(it - strings.begin());
}

// j_gun at the grip, tag_flash at the muzzle; a receiver, a long barrel, a
// grip, the scope tube over the receiver and its rear lens (inches, x forward).
tw::ModelSpec sniper_model(const std::vector<std::string>& strings, const char* name, bool lens) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 2;
  m.num_root_bones = 1;
  m.bone_names = {bone_index(strings, "j_gun"), bone_index(strings, "tag_flash")};
  // Parents, rotations and translations hold one entry per non-root bone, here tag_flash alone. As
  // j_gun sits unrotated at the origin, the offset {30, 0, 1} is also tag_flash's place in the
  // base matrices, so the two must change together.
  m.parents = {1};
  m.quats.assign(1, {0, 0, 0, 32767});
  m.trans = {{30, 0, 1}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {30, 0, 1}}};
  m.surfaces = {gun_box({-8, -0.8f, -1.2f}, {8, 0.8f, 1.6f}, 0), gun_box({8, -0.3f, 0.6f}, {30, 0.3f, 1.2f}, 0),
                gun_box({-2, -0.5f, -4.5f}, {0.5f, 0.5f, -1.2f}, 0), gun_box({0, -0.7f, 1.8f}, {10, 0.7f, 3.2f}, 0)};
  // Materials pair with surfaces by index, so the receiver and the barrel repeat the same one.
  m.materials = {material("mc/mtl_weapon_sample_sniper", "sample_rifle_col"),
                 material("mc/mtl_weapon_sample_sniper", "sample_rifle_col"),
                 material("mc/mtl_sample_rifle_grip", "sample_grip_col"),
                 material("mc/mtl_sample_sniper_tube", "sample_scope_tube")};
  // Appended last, the lens becomes surface 4 and the other four keep their indices in both
  // models. It is a thin slab just behind the tube's rear end at x 0.
  if (lens) {
    m.surfaces.push_back(gun_box({-0.15f, -0.6f, 1.9f}, {-0.05f, 0.6f, 3.1f}, 0));
    m.materials.push_back(material("mc/mtl_sample_scope_lens", "sample_scope_tube"));
  }
  m.lods = {{0, static_cast<std::uint16_t>(m.surfaces.size()), 0}};
  // Set by hand from the boxes above: the grip gives the lowest z, the barrel the far x and the
  // tube the top, so moving a box means updating these.
  m.mins = {-8, -0.8f, -4.5f};
  m.maxs = {30, 0.8f, 3.2f};
  return m;
}

// A round window with thin cross hairs, black outside it.
std::vector<std::uint8_t> overlay_qzi() {
  constexpr int kSize = 64;
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
      // Measured from pixel centres, the window's radius is 30: on the row above the middle, x 2
      // lies 29.5 away and stays clear, while x 1 at 30.5 is black.
      const bool outside = std::sqrt(dx * dx + dy * dy) > kSize / 2.0f - 2.0f;
      const bool hair = x == kSize / 2 || y == kSize / 2;
      rgba.insert(rgba.end(), {0, 0, 0, static_cast<std::uint8_t>(outside || hair ? 255 : 0)});
    }
  return testing::write_rgba_qzi(kSize, kSize, rgba);
}

}  // namespace

std::vector<tw::AssetEntry> sniper_asset_entries() { return {{4}, {3}, {3}, {23}}; }

void write_sniper_assets(tw::ZoneWriter& w, std::span<const std::uint32_t> slots, const std::vector<std::string>& strings,
                         std::uint32_t kill_icon) {
  tw::MaterialSpec overlay;
  overlay.name = kSampleScopeOverlay;
  overlay.textures = {tw::texture(2, image(kSampleScopeOverlay), kColourHash)};
  tw::write_material(w, overlay);
  tw::write_model(w, sniper_model(strings, "viewmodel_sample_sniper", true));
  tw::write_model(w, sniper_model(strings, "weapon_sample_sniper", false));
  tw::GunNumbers n;
  n.damage = 70, n.min_damage = 50, n.fire_type = 1, n.clip = 5, n.max_ammo = 20, n.start_ammo = 10;
  n.ads_zoom_fov = 20, n.hip_min = 4, n.hip_max = 10;
  // The view model is slots[1] and the world model slots[2], as sniper_asset_entries lists them.
  tw::GenStruct def = tw::weapon_def(std::string(kSampleSniper) + "_mp", n, tw::ref(slots[1]), tw::ref(slots[2]));
  def.u32("overlayMaterial", tw::ref(slots[0])).f32("overlayWidth", 480).f32("overlayHeight", 480);  // round
  // The icon the HUD and the kill feed show for it, the other guns' own.
  def.u32("killIcon", kill_icon);
  add_vm_anim_names(def);
  add_vm_motion_values(def);
  tw::write_generic_asset(w, {23, def});
}

std::vector<testing::QzdEntry> sniper_archive_entries() {
  std::vector<testing::QzdEntry> e;
  e.push_back({fmt::format("images/{}.qzi", kSampleScopeOverlay), overlay_qzi(), true});
  std::vector<std::uint8_t> tube;
  // 64 equal texels fill the 8 by 8 picture.
  for (int i = 0; i < 64; ++i) tube.insert(tube.end(), {24, 26, 28, 255});
  e.push_back({"images/sample_scope_tube.qzi", testing::write_rgba_qzi(8, 8, tube), true});
  return e;
}

}  // namespace sample_install
