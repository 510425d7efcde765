#include "tools/sample_install/weapons.hpp"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "tools/sample_install/effects.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/kill_icons.hpp"
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/vm_anims.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;

// What a thrown or launched weapon sends flying: its fuse, the throw's or
// launch's speeds, hold and release times, whether it cooks in the hand, its
// explosion and trail effects, as the base game's grenades, launchers and
// charges give them (milliseconds, inches per second, inches).
struct ProjectileNumbers {
  std::int32_t fuse_ms = 0, speed = 0, speed_up = 0, hold_ms = 0, fire_delay_ms = 0;
  bool cook = false;
  const char* effect = nullptr;  // the explosion effect; none: the reader's default
  const char* trail = nullptr;
  std::int32_t activate_distance = 0;
  bool bounces = true;  // a grenade's surface bounces
};

struct SampleGun {
  const char* name;
  const char* model;  // view model "viewmodel_" + model, world model "weapon_" + model
  float length;       // inches
  tw::GunNumbers numbers;
  std::int32_t explosion_radius = 0, inner = 0, outer = 0;
  // Thrown or launched: also its flying model "projectile_" + model.
  std::optional<ProjectileNumbers> projectile{};
};

// How much of a thrown grenade's speed along and off a surface a bounce
// keeps, by the 29 surface types in their order: soft ground and cloth take
// most of it, stone and metal little, water all of it.
std::pair<float, float> grenade_bounce(std::size_t surface) {
  static constexpr std::size_t kSoft[] = {3, 4, 6, 7, 8, 10, 14, 15, 18, 19, 26, 27};  // carpet, cloth, dirt, ...
  static constexpr std::size_t kWater = 20;
  if (surface == kWater) return {0.0f, 0.0f};
  for (std::size_t s : kSoft)
    if (s == surface) return {0.3f, 0.2f};
  if (surface == 0) return {0.5f, 0.35f};  // default
  return {0.55f, 0.4f};
}

std::vector<SampleGun> guns() {
  std::vector<SampleGun> g;
  tw::GunNumbers ak;
  ak.fire_time_ms = 100;
  g.push_back({"ak47_mp", "ak47", 36, ak});
  tw::GunNumbers m16;
  m16.damage = 30, m16.min_damage = 20, m16.fire_time_ms = 80, m16.fire_type = 3;
  g.push_back({"m16_mp", "m16", 38, m16});
  tw::GunNumbers pistol;
  pistol.damage = 40, pistol.min_damage = 20, pistol.fire_type = 1, pistol.clip = 15, pistol.max_ammo = 45;
  pistol.start_ammo = 30, pistol.weapon_class = 4, pistol.penetrate_type = 1, pistol.hip_min = 2, pistol.hip_max = 6;
  g.push_back({"beretta_mp", "beretta", 9, pistol});
  tw::GunNumbers frag;
  frag.damage = 0, frag.min_damage = 0, frag.clip = 1, frag.max_ammo = 2, frag.start_ammo = 2, frag.fire_type = 1;
  frag.penetrate_type = 0, frag.ads_zoom_fov = 0, frag.fire_time_ms = 600;
  // A frag cooks while held and goes off 3.5 s after its pin; the others
  // start their fuse when thrown. Each is thrown at 600 in/s and a little up.
  const ProjectileNumbers frag_throw{3500, 600, 150, 300, 200, true, "explosions/grenadeexp_default"};
  const ProjectileNumbers flash_throw{1500, 600, 150, 300, 200, false, nullptr};
  const ProjectileNumbers smoke_throw{1000, 600, 150, 300, 200, false, nullptr};
  g.push_back({"frag_grenade_mp", "frag_grenade", 4, frag, 256, 300, 50, frag_throw});
  // The smoke grenade also marks a care package's drop point.
  g.push_back({"smoke_grenade_mp", "smoke_grenade", 4, frag, 0, 0, 0, smoke_throw});
  // The special grenades a class may carry: the flashbang and the stun grenade.
  g.push_back({"flash_grenade_mp", "flash_grenade", 4, frag, 400, 1, 1, flash_throw});
  g.push_back({"concussion_grenade_mp", "concussion_grenade", 4, frag, 400, 1, 1, flash_throw});
  tw::GunNumbers rpg;
  rpg.damage = 200, rpg.min_damage = 200, rpg.clip = 1, rpg.max_ammo = 2, rpg.start_ammo = 2, rpg.fire_type = 1;
  rpg.penetrate_type = 0, rpg.reload_ms = 4000, rpg.reload_empty_ms = 4000;
  // The rocket flies straight at 1500 in/s, armed 100 inches out, trailing smoke.
  g.push_back({"rpg_mp", "rpg", 40, rpg, 256, 300, 50,
               ProjectileNumbers{0, 1500, 0, 0, 0, false, "explosions/grenadeexp_default", "smoke/thin_light_smoke_m", 100,
                                 false}});
  // The rifle grenade the M16's launcher fires: out at 1800 in/s, armed 150
  // inches on; the related games' launchers take their numbers from it.
  g.push_back({"gl_m16_mp", "gl_m16", 12, rpg, 256, 300, 50,
               ProjectileNumbers{0, 1800, 0, 0, 0, false, "explosions/grenadeexp_default", nullptr, 150, false}});
  tw::GunNumbers c4;
  c4.damage = 0, c4.min_damage = 0, c4.clip = 1, c4.max_ammo = 2, c4.start_ammo = 2, c4.fire_type = 1;
  c4.penetrate_type = 0, c4.ads_zoom_fov = 0;
  // The charge is tossed a few metres and lies where it lands until set off.
  g.push_back({"c4_mp", "c4", 8, c4, 256, 500, 100,
               ProjectileNumbers{0, 300, 100, 0, 300, false, "explosions/grenadeexp_default", nullptr, 0, false}});
  return g;
}

// One text of each gun, in zone order.
std::vector<std::string> of_guns(const char* SampleGun::*field) {
  std::vector<std::string> out;
  for (const SampleGun& g : guns()) out.push_back(g.*field);
  return out;
}

}  // namespace

const std::vector<std::string>& sample_weapon_names() {
  static const std::vector<std::string> names = of_guns(&SampleGun::name);
  return names;
}

const std::vector<std::string>& sample_weapon_models() {
  static const std::vector<std::string> models = of_guns(&SampleGun::model);
  return models;
}

const std::string& sample_penetration_text() {
  static const std::string text =
      "\\small_wood\\2\\medium_wood\\4\\large_wood\\8"
      "\\small_concrete\\0.5\\medium_concrete\\1\\large_concrete\\2"
      "\\small_metal\\0.5\\medium_metal\\1\\large_metal\\3"
      "\\small_brick\\1\\medium_brick\\2\\large_brick\\4"
      "\\small_flesh\\4\\medium_flesh\\8\\large_flesh\\12";
  return text;
}

// The guns' side reticle, the penetration table, then for each gun its kill
// icon's material, view model, world model, what it throws or launches, and
// its definition.
std::vector<tw::AssetEntry> sample_weapon_entries() {
  std::vector<tw::AssetEntry> e{{4}, {31}};
  for (const SampleGun& g : guns()) {
    e.push_back({4});
    e.push_back({3});
    e.push_back({3});
    if (g.projectile) e.push_back({3});
    e.push_back({23});
  }
  return e;
}

void write_sample_weapons(tw::ZoneWriter& w, std::span<const std::uint32_t> slots,
                          std::span<const std::uint32_t> effect_slots) {
  tw::write_material(w, tw::named_material("sample_reticle_side"));
  const std::string& table = sample_penetration_text();
  tw::write_raw_file(w, "info/bullet_penetration_mp", std::vector<std::uint8_t>(table.begin(), table.end()));
  const std::uint32_t reticle = tw::ref(slots[0]);
  std::size_t at = 2;
  for (const SampleGun& g : guns()) {
    const KillIcon kill_icon = weapon_kill_icon(g.model);
    tw::write_material(w, picture_material(kill_icon.name, kill_icon.name, kill_icon.width, kill_icon.height));
    const std::uint32_t icon = tw::ref(slots[at]), view = tw::ref(slots[at + 1]), world = tw::ref(slots[at + 2]);
    tw::write_model(w, stock_gun_model(std::string("viewmodel_") + g.model, kWeaponBoneString, g.length));
    tw::write_model(w, stock_gun_model(std::string("weapon_") + g.model, kWeaponBoneString, g.length));
    if (g.projectile)
      tw::write_model(w, stock_gun_model(std::string("projectile_") + g.model, kWeaponBoneString, g.length));
    tw::GenStruct def = tw::weapon_def(g.name, g.numbers, view, world);
    if (g.projectile) {
      const ProjectileNumbers& n = *g.projectile;
      def.u32("projectileModel", tw::ref(slots[at + 3]));
      def.i32("fuseTime", n.fuse_ms).i32("iProjectileSpeed", n.speed).i32("iProjectileSpeedUp", n.speed_up);
      def.i32("iHoldFireTime", n.hold_ms).i32("iFireDelay", n.fire_delay_ms).i32("bCookOffHold", n.cook ? 1 : 0);
      def.i32("iProjectileActivateDist", n.activate_distance);
      if (n.bounces)
        for (std::size_t i = 0; i < 29; ++i) {
          const auto [along, off] = grenade_bounce(i);
          def.f32(fmt::format("parallelBounce[{}]", i), along).f32(fmt::format("perpendicularBounce[{}]", i), off);
        }
      if (n.effect && !effect_slots.empty())
        def.u32("projExplosionEffect", tw::ref(effect_slots[effect_slot_index(n.effect)]));
      if (n.trail && !effect_slots.empty())
        def.u32("projTrailEffect", tw::ref(effect_slots[effect_slot_index(n.trail)]));
    }
    def.u32("killIcon", icon).i32("killIconRatio", kill_icon_ratio(kill_icon));
    // A side reticle, so the HUD draws its crosshair for the sample guns.
    def.u32("reticleSide", reticle).i32("iReticleSideSize", 8);
    // (The pistol moves by the rifles' clips too: without one, a killcam of
    // a pistol kill shows the gun in its rest pose, as no real game's gun is.)
    if (std::string_view(g.name) == "ak47_mp" || std::string_view(g.name) == "m16_mp" ||
        std::string_view(g.name) == "beretta_mp") {
      add_vm_anim_names(def);
      add_vm_motion_values(def);
    }
    if (g.explosion_radius == 0 && !g.projectile && !effect_slots.empty()) {
      def.u32("viewFlashEffect", tw::ref(effect_slots[effect_slot_index("muzzleflashes/sample_view_flash")]));
      def.u32("worldFlashEffect", tw::ref(effect_slots[effect_slot_index("muzzleflashes/sample_world_flash")]));
    }
    if (g.explosion_radius > 0)
      def.i32("iExplosionRadius", g.explosion_radius).i32("iExplosionInnerDamage", g.inner).i32("iExplosionOuterDamage", g.outer);
    tw::write_generic_asset(w, {23, def});
    at += g.projectile ? 5 : 4;
  }
}

}  // namespace sample_install
