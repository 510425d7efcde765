/*
 * Builds weapon records from the named members of definitions found in zones, and provides the
 * stock weapon. install_stock_weapon searches the zones, converts the definition and stores the
 * record; from then on stock_weapon_stats hands out that record, and until then a built-in
 * template. Records are shared and constant, so weapon states point to one record and keep only
 * their own ammunition counts and other changing values.
 */
#include "game/weapons/record.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "drelk/generic/access.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/combat/pose_history.hpp"
#include "game/content/content.hpp"
#include "game/weapons/imported.hpp"

namespace weapons {
namespace {

using drelk::GenericStruct;

float f(const GenericStruct& d, std::string_view member) { return drelk::generic_get_float(d, member); }
std::int64_t i(const GenericStruct& d, std::string_view member) { return drelk::generic_get_int(d, member); }
// Turns integer milliseconds into seconds: 250 becomes 0.25.
float ms(const GenericStruct& d, std::string_view member) { return static_cast<float>(i(d, member)) / 1000.0f; }

// An integer member kept within [lo, hi] (constant bounds, never inverted).
std::int64_t bounded(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The upper bound keeps the cast from wrapping: with lo 1, -5 becomes 1 and 5000000000 becomes
// 4294967295. lo itself must not be negative.
std::uint32_t at_least(std::int64_t v, std::int64_t lo) {
  return static_cast<std::uint32_t>(bounded(v, lo, std::numeric_limits<std::uint32_t>::max()));
}

// The name of the first asset a pointer (or pointer array) member links to.
std::string first_linked_name(const drelk::Zone& zone, const GenericStruct& d, std::string_view member) {
  const auto links = drelk::generic_get_items(d, member);
  // first(1) and front() below both need at least one link.
  if (links.empty()) return {};
  const auto names = drelk::asset_ref_names(zone, std::span(links).first(1));
  return names.front().value_or(std::string());
}

std::string material_name(const drelk::Zone& zone, const GenericStruct& d, std::string_view member) {
  return drelk::generic_asset_ref_name(zone, d, member).value_or(std::string());
}

GunKick gun_kick(const GenericStruct& d, std::string_view prefix) {
  // The keys arrive without the leading "f" of the member names, so the lambda puts it on.
  return read_gun_kick([&](std::string_view key) { return f(d, "f" + std::string(key)); }, prefix);
}

// The position in this list is the slot in WeaponStats::sounds, so reordering the names gives
// slots the wrong sounds.
constexpr std::string_view kSoundMembers[kWeaponSoundSlots] = {
    "fireSound",          "fireSoundPlayer", "lastShotSound",       "lastShotSoundPlayer",
    "emptyFireSound",     "emptyFireSoundPlayer", "reloadSound",    "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound",   "pullbackSoundPlayer", "rechamberSound"};

// The imported guns' template as one shared record, built on first use.
const WeaponRef& template_record() {
  // A function-local static is initialised once, even with several threads, and later calls share
  // that record.
  static const WeaponRef record = std::make_shared<const WeaponStats>(imported_weapon_template());
  return record;
}

}  // namespace

// Converts one definition member by member: times become seconds, and counts are bounded before
// they are narrowed. The member names must be kept exactly as spelled, since their prefixes are
// irregular: the smallest standing spread is "fHipSpreadStandMin", the largest
// "hipSpreadStandMax". The zone is needed only to turn links into asset names.
WeaponStats weapon_stats_from_def(const drelk::Zone& zone, const GenericStruct& d) {
  WeaponStats w;
  w.name = drelk::generic_get_string(d, "szInternalName").value_or("weapon");
  w.view_model = first_linked_name(zone, d, "gunXModel");
  w.world_model = first_linked_name(zone, d, "worldModel");
  w.anims = drelk::generic_get_strings(d, "szXAnims");
  for (std::size_t k = 0; k < kWeaponSoundSlots; ++k) w.sounds[k] = first_linked_name(zone, d, kSoundMembers[k]);
  w.kill_icon = material_name(zone, d, "killIcon");
  w.reticle_side = material_name(zone, d, "reticleSide");
  w.reticle_center = material_name(zone, d, "reticleCenter");
  w.reticle_side_size = static_cast<float>(i(d, "iReticleSideSize"));
  w.reticle_min_offset = static_cast<float>(i(d, "iReticleMinOfs"));
  w.reticle_center_size = static_cast<float>(i(d, "iReticleCenterSize"));
  w.display_name = drelk::generic_get_string(d, "szDisplayName").value_or(std::string());
  // Without an overlay material the overlay stays at its default, and the width and height are not
  // read.
  if (std::string overlay = material_name(zone, d, "overlayMaterial"); !overlay.empty())
    w.overlay = AdsOverlay{std::move(overlay), f(d, "overlayWidth"), f(d, "overlayHeight")};
  // Labels of bullet weapons are their internal names; the knife, grenades
  // and explosives carry their own.
  w.label = w.name;
  w.hip_view_kick_pitch = view_kick_pair(f(d, "fHipViewKickPitchMin"), f(d, "fHipViewKickPitchMax"));
  w.hip_view_kick_yaw = view_kick_pair(f(d, "fHipViewKickYawMin"), f(d, "fHipViewKickYawMax"));
  w.ads_view_kick_pitch = view_kick_pair(f(d, "fAdsViewKickPitchMin"), f(d, "fAdsViewKickPitchMax"));
  w.ads_view_kick_yaw = view_kick_pair(f(d, "fAdsViewKickYawMin"), f(d, "fAdsViewKickYawMax"));
  w.hip_gun_kick = gun_kick(d, "Hip");
  w.ads_gun_kick = gun_kick(d, "Ads");
  w.hip_reduced_kick_bullets = f(d, "hipGunKickReducedKickBullets");
  w.hip_reduced_kick_percent = f(d, "hipGunKickReducedKickPercent");
  w.ads_reduced_kick_bullets = f(d, "adsGunKickReducedKickBullets");
  w.ads_reduced_kick_percent = f(d, "adsGunKickReducedKickPercent");
  w.hip_view_kick_center_speed = f(d, "fHipViewKickCenterSpeed");
  w.ads_view_kick_center_speed = f(d, "fAdsViewKickCenterSpeed");
  w.spread_ducked_decay = f(d, "fHipSpreadDuckedDecay");
  w.spread_prone_decay = f(d, "fHipSpreadProneDecay");
  w.gun_max_pitch = f(d, "fGunMaxPitch");
  w.gun_max_yaw = f(d, "fGunMaxYaw");
  w.location_multipliers = combat::weapon_location_multipliers(combat::kLocationMultiplierIndices, d);
  w.spread_turn_add = f(d, "fHipSpreadTurnAdd");
  w.fire_delay = ms(d, "iFireDelay");
  // A count of 0 becomes one pellet, and 100 becomes 32.
  w.pellets = static_cast<std::uint32_t>(bounded(i(d, "shotCount"), 1, 32));
  w.damage = static_cast<float>(i(d, "damage"));
  w.min_damage = static_cast<float>(i(d, "minDamage"));
  w.max_damage_range = f(d, "fMaxDamageRange");
  w.min_damage_range = f(d, "fMinDamageRange");
  // The floor keeps the division in stock_weapon_line away from zero and limits the rate to 60 /
  // 0.01 = 6000 rounds a minute.
  w.fire_time = std::max(ms(d, "iFireTime"), 0.01f);
  w.fire_type = static_cast<std::int32_t>(i(d, "fireType"));
  // The rechamber time counts for bolt-action weapons only; for others it is 0, whatever the
  // definition says.
  w.rechamber_time = i(d, "bBoltAction") != 0 ? ms(d, "iRechamberTime") : 0.0f;
  // A clip holds at least one round, while the maximum and starting ammunition may be 0.
  w.clip_size = at_least(i(d, "iClipSize"), 1);
  w.max_ammo = at_least(i(d, "iMaxAmmo"), 0);
  w.start_ammo = at_least(i(d, "iStartAmmo"), 0);
  w.reload_time = ms(d, "iReloadTime");
  w.reload_empty_time = ms(d, "iReloadEmptyTime");
  w.reload_start_time = ms(d, "iReloadStartTime");
  w.reload_start_add_time = ms(d, "iReloadStartAddTime");
  w.reload_add_time = ms(d, "iReloadAddTime");
  w.reload_end_time = ms(d, "iReloadEndTime");
  w.reload_start_add = at_least(i(d, "iReloadStartAdd"), 0);
  w.reload_ammo_add = at_least(i(d, "iReloadAmmoAdd"), 1);
  w.ads_in_time = ms(d, "iAdsTransInTime");
  w.ads_out_time = ms(d, "iAdsTransOutTime");
  w.sprint_in_time = ms(d, "sprintInTime");
  w.sprint_loop_time = ms(d, "sprintLoopTime");
  w.sprint_out_time = ms(d, "sprintOutTime");
  w.drop_time = ms(d, "iDropTime");
  w.raise_time = ms(d, "iRaiseTime");
  w.first_raise_time = ms(d, "iFirstRaiseTime");
  w.quick_drop_time = ms(d, "quickDropTime");
  w.quick_raise_time = ms(d, "quickRaiseTime");
  w.empty_drop_time = ms(d, "iEmptyDropTime");
  w.empty_raise_time = ms(d, "iEmptyRaiseTime");
  // Both spread triples go in the order standing, ducked, prone.
  w.hip_spread_min = {f(d, "fHipSpreadStandMin"), f(d, "fHipSpreadDuckedMin"), f(d, "fHipSpreadProneMin")};
  w.hip_spread_max = {f(d, "hipSpreadStandMax"), f(d, "hipSpreadDuckedMax"), f(d, "hipSpreadProneMax")};
  w.spread_fire_add = f(d, "fHipSpreadFireAdd");
  w.spread_move_add = f(d, "fHipSpreadMoveAdd");
  w.spread_decay_rate = f(d, "fHipSpreadDecayRate");
  w.ads_spread = f(d, "fAdsSpread");
  w.move_speed_scale = f(d, "moveSpeedScale");
  w.ads_move_speed_scale = f(d, "adsMoveSpeedScale");
  w.ads_zoom_fov = f(d, "fAdsZoomFov");
  w.ads_view_bob_mult = f(d, "fAdsViewBobMult");
  w.ads_bob_factor = f(d, "fAdsBobFactor");
  w.hip_idle_amount = f(d, "fHipIdleAmount");
  w.hip_idle_speed = f(d, "hipIdleSpeed");
  w.ads_idle_amount = f(d, "fAdsIdleAmount");
  w.ads_idle_speed = f(d, "adsIdleSpeed");
  w.idle_crouch_factor = f(d, "fIdleCrouchFactor");
  w.idle_prone_factor = f(d, "fIdleProneFactor");
  w.impact_type = static_cast<std::int32_t>(i(d, "impactType"));
  w.weapon_class = static_cast<std::int32_t>(i(d, "weapClass"));
  w.kill_icon_ratio = static_cast<std::int32_t>(i(d, "killIconRatio"));
  w.ammo_counter_clip = static_cast<std::int32_t>(i(d, "ammoCounterClip"));
  w.segmented_reload = i(d, "bSegmentedReload") != 0;
  // Bounded before the cast to eight bits: 256 becomes 3 here, where a bare cast would make it 0.
  w.penetrate_type = static_cast<std::uint8_t>(bounded(i(d, "penetrateType"), 0, 3));
  w.player_anim_type = static_cast<std::uint8_t>(bounded(i(d, "playerAnimType"), 0, 14));
  return w;
}

// The first match in zone order wins. The result points into the zones, so it is valid only while
// they stay in place.
std::optional<FoundDef> find_weapon_def(std::span<const drelk::Zone> zones, std::string_view name) {
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& asset : zone.assets) {
      if (asset.type != kWeaponAssetType) continue;
      // An asset of the right type that is not held in generic form gives null here and is passed
      // over.
      const auto* g = std::get_if<drelk::GenericAsset>(&asset.value);
      if (g && g->name == name) return FoundDef{&zone, &g->value};
    }
  return std::nullopt;
}

// Gives a record in each case: the loaded one, or the template when the resource is missing or
// still empty.
WeaponRef stock_weapon_stats(const eng::World& world) {
  const auto* stock = world.try_resource<StockWeapon>();
  return stock && stock->record ? stock->record : template_record();
}

std::string stock_weapon_line(const WeaponStats& w) {
  // The rate follows from the time between shots: 0.1 s gives 600 rpm.
  return fmt::format("weapon {}: {} dmg, {:.0f} rpm, {} rounds, view {}, world {}", w.name, w.damage,
                     60.0f / w.fire_time, w.clip_size, w.view_model, w.world_model);
}

// Keeps a record that is already there. When the definition is not found the record stays empty,
// so pawns get the template and the next call searches again.
void install_stock_weapon(eng::World& world) {
  auto* stock = world.try_resource_mut<StockWeapon>();
  if (!stock || stock->record) return;
  const auto* content = world.try_resource<content::Content>();
  std::optional<FoundDef> found;
  if (content && content->zones) found = find_weapon_def(*content->zones, "ak47_mp");
  if (!found) {
    eng::log::warn("ak47_mp weapon def not found; using fallback stats");
    return;
  }
  // The conversion builds a record of its own, so the pointers in found are not needed after this
  // call.
  auto record = std::make_shared<const WeaponStats>(weapon_stats_from_def(*found->zone, *found->def));
  if (eng::log::enabled(eng::log::Level::Info)) eng::log::info("{}", stock_weapon_line(*record));
  stock->record = std::move(record);
}

// Accepts a null weapon, which leaves clip and reserve at their defaults. The reserve is the
// record's start_ammo, unlike the state for a new life, which computes it from the clip size and
// the maximum.
WeaponState weapon_state_for(WeaponRef weapon) {
  WeaponState s;
  if (weapon) {
    s.clip = weapon->clip_size;
    s.reserve = weapon->start_ammo;
  }
  // Moved last, because clip and reserve above are read through the same pointer.
  s.stats = std::move(weapon);
  return s;
}

}  // namespace weapons
