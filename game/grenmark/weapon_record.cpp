#include "game/grenmark/weapon_record.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/weapons/imported.hpp"

namespace grenmark {
namespace {

using drelk::WeaponFile;

std::optional<float> number(const WeaponFile& f, std::string_view key) {
  return base::parse_f32(base::trim_unicode(drelk::weapon_file_value(f, key)));
}
float number_or(const WeaponFile& f, std::string_view key, float fallback) { return number(f, key).value_or(fallback); }
std::string text(const WeaponFile& f, std::string_view key) { return std::string(drelk::weapon_file_value(f, key)); }
std::string name_or_none(const WeaponFile& f, std::string_view key) {
  std::string_view v = base::trim_unicode(drelk::weapon_file_value(f, key));
  return v == "none" ? std::string() : std::string(v);
}
bool flag(const WeaponFile& f, std::string_view key) { return base::trim_unicode(drelk::weapon_file_value(f, key)) == "1"; }

// Below 1: none; 1 to 20 counts in clips; 21 and more in bullets.
std::int32_t ammo(std::int32_t value, std::int32_t clip) {
  if (value < 1) return 0;
  if (value <= 20) return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(value) * clip, INT32_MAX));
  return value;
}

std::int32_t weapon_class_of(std::string_view v) {
  if (v == "mg") return 1;
  if (v == "smg") return 2;
  if (v == "spread") return 3;
  if (v == "pistol") return 4;
  return 0;
}

constexpr std::string_view kSoundKeys[weapons::kWeaponSoundSlots] = {
    "fireSound",          "fireSoundPlayer", "fireLastSound",       "fireLastSoundPlayer",
    "emptyFireSound",     "emptyFireSoundPlayer", "reloadSound",    "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound",   "pullbackSoundPlayer", "rechamberSound"};

}  // namespace

weapons::WeaponStats grenmark_weapon_from_file(const WeaponFile& f) {
  const weapons::WeaponStats t = weapons::imported_weapon_template();
  weapons::WeaponStats w = t;
  w.name = f.name;
  w.label.clear();
  w.clip_size = static_cast<std::uint32_t>(std::max(drelk::weapon_file_int(f, "clipSize"), 1));
  w.max_ammo = static_cast<std::uint32_t>(ammo(drelk::weapon_file_int(f, "maxAmmo"), w.clip_size));
  w.start_ammo = static_cast<std::uint32_t>(ammo(drelk::weapon_file_int(f, "startAmmo"), w.clip_size));
  w.anims.assign(weapons::kWeaponAnimSlots, std::nullopt);
  for (const weapons::AnimKey& a : weapons::kWeaponAnimKeys)
    if (auto v = drelk::weapon_file_nonempty(f, a.key)) w.anims[a.slot] = std::string(*v);

  w.damage = number_or(f, "damage", t.damage);
  w.min_damage = number_or(f, "minDamage", t.min_damage);
  w.max_damage_range = number_or(f, "maxDamageRange", t.max_damage_range);
  w.min_damage_range = number_or(f, "minDamageRange", t.min_damage_range);
  const float fire = number_or(f, "fireTime", t.fire_time);
  w.fire_time = std::isnan(fire) || fire < 0.01f ? 0.01f : fire;
  w.rechamber_time = flag(f, "boltAction") ? number_or(f, "rechamberTime", 0.0f) : 0.0f;
  w.reload_time = number_or(f, "reloadTime", t.reload_time);
  w.reload_empty_time = number_or(f, "reloadEmptyTime", t.reload_empty_time);
  w.reload_start_time = number_or(f, "reloadStartTime", 0.0f);
  w.reload_start_add_time = number_or(f, "reloadStartAddTime", 0.0f);
  w.reload_add_time = number_or(f, "reloadAddTime", 0.0f);
  w.reload_end_time = number_or(f, "reloadEndTime", 0.0f);
  w.reload_start_add = static_cast<std::uint32_t>(std::max(drelk::weapon_file_int(f, "reloadStartAdd"), 0));
  w.reload_ammo_add = static_cast<std::uint32_t>(std::max(drelk::weapon_file_int(f, "reloadAmmoAdd"), 1));
  w.ads_in_time = number_or(f, "adsTransInTime", t.ads_in_time);
  w.ads_out_time = number_or(f, "adsTransOutTime", t.ads_out_time);
  w.sprint_in_time = number_or(f, "sprintInTime", t.sprint_in_time);
  w.sprint_loop_time = number_or(f, "sprintLoopTime", t.sprint_loop_time);
  w.sprint_out_time = number_or(f, "sprintOutTime", t.sprint_out_time);
  w.drop_time = number_or(f, "dropTime", t.drop_time);
  w.raise_time = number_or(f, "raiseTime", t.raise_time);
  w.first_raise_time = number_or(f, "firstRaiseTime", t.first_raise_time);
  w.quick_drop_time = number_or(f, "quickDropTime", t.quick_drop_time);
  w.quick_raise_time = number_or(f, "quickRaiseTime", t.quick_raise_time);
  w.empty_drop_time = number_or(f, "emptyDropTime", t.drop_time);
  w.empty_raise_time = number_or(f, "emptyRaiseTime", t.raise_time);
  w.hip_spread_min[0] = number_or(f, "hipSpreadStandMin", 3.0f);
  w.hip_spread_min[1] = number_or(f, "hipSpreadDuckedMin", 2.5f);
  w.hip_spread_min[2] = number_or(f, "hipSpreadProneMin", 2.0f);
  w.hip_spread_max[0] = number_or(f, "hipSpreadMax", 7.0f);
  w.hip_spread_max[1] = number_or(f, "hipSpreadDuckedMax", 6.0f);
  w.hip_spread_max[2] = number_or(f, "hipSpreadProneMax", 5.0f);
  w.spread_fire_add = number_or(f, "hipSpreadFireAdd", t.spread_fire_add);
  w.spread_move_add = number_or(f, "hipSpreadMoveAdd", t.spread_move_add);
  w.spread_decay_rate = number_or(f, "hipSpreadDecayRate", t.spread_decay_rate);
  w.ads_spread = number_or(f, "adsSpread", 0.0f);
  auto kick = [&](const char* lo, const char* hi) {
    return weapons::view_kick_pair(number_or(f, lo, 0.0f), number_or(f, hi, 0.0f));
  };
  w.hip_view_kick_pitch = kick("hipViewKickPitchMin", "hipViewKickPitchMax");
  w.hip_view_kick_yaw = kick("hipViewKickYawMin", "hipViewKickYawMax");
  w.ads_view_kick_pitch = kick("adsViewKickPitchMin", "adsViewKickPitchMax");
  w.ads_view_kick_yaw = kick("adsViewKickYawMin", "adsViewKickYawMax");
  w.move_speed_scale = number_or(f, "moveSpeedScale", 1.0f);
  w.ads_move_speed_scale = number_or(f, "adsMoveSpeedScale", 1.0f);
  w.ads_zoom_fov = number_or(f, "adsZoomFov1", number_or(f, "adsZoomFov", 50.0f));
  w.ads_view_bob_mult = number_or(f, "adsViewBobMult", t.ads_view_bob_mult);
  w.ads_bob_factor = number_or(f, "adsBobFactor", t.ads_bob_factor);
  w.hip_idle_amount = number_or(f, "hipIdleAmount", t.hip_idle_amount);
  w.hip_idle_speed = number_or(f, "hipIdleSpeed", t.hip_idle_speed);
  w.ads_idle_amount = number_or(f, "adsIdleAmount", t.ads_idle_amount);
  w.ads_idle_speed = number_or(f, "adsIdleSpeed", t.ads_idle_speed);
  w.idle_crouch_factor = number_or(f, "idleCrouchFactor", 1.0f);
  w.idle_prone_factor = number_or(f, "idleProneFactor", 0.4f);
  w.reticle_side_size = number_or(f, "reticleSideSize", 8.0f);
  w.reticle_min_offset = number_or(f, "reticleMinOfs", 0.0f);
  w.reticle_center_size = number_or(f, "reticleCenterSize", 0.0f);
  w.location_multipliers = {number_or(f, "locHead", 1.4f), number_or(f, "locNeck", 1.0f),
                       number_or(f, "locTorsoUpper", 1.0f), number_or(f, "locTorsoLower", 1.0f),
                       number_or(f, "locRightLegUpper", 1.0f)};
  w.hip_view_kick_center_speed = number_or(f, "hipViewKickCenterSpeed", 1500.0f);
  w.ads_view_kick_center_speed = number_or(f, "adsViewKickCenterSpeed", 1500.0f);
  w.hip_reduced_kick_bullets = number_or(f, "hipGunKickReducedKickBullets", 0.0f);
  w.hip_reduced_kick_percent = number_or(f, "hipGunKickReducedKickPercent", 0.0f);
  w.ads_reduced_kick_bullets = number_or(f, "adsGunKickReducedKickBullets", 0.0f);
  w.ads_reduced_kick_percent = number_or(f, "adsGunKickReducedKickPercent", 0.0f);
  w.spread_ducked_decay = number_or(f, "hipSpreadDuckedDecay", 1.0f);
  w.spread_prone_decay = number_or(f, "hipSpreadProneDecay", 1.0f);
  w.spread_turn_add = number_or(f, "hipSpreadTurnAdd", 0.0f);
  w.fire_delay = number_or(f, "fireDelay", 0.0f) / 1000.0f;
  w.gun_max_pitch = number_or(f, "gunMaxPitch", 6.0f);
  w.gun_max_yaw = number_or(f, "gunMaxYaw", 6.0f);
  const float shots = number_or(f, "shotCount", 1.0f);
  w.pellets = std::isnan(shots) ? 1 : static_cast<std::uint32_t>(std::clamp(shots, 1.0f, 32.0f));
  auto lookup = [&](std::string_view key) {
    std::string k(key);
    if (!k.empty()) k[0] = base::ascii_lower(k[0]);
    return number_or(f, k, 0.0f);
  };
  w.hip_gun_kick = weapons::read_gun_kick(lookup, "Hip");
  w.ads_gun_kick = weapons::read_gun_kick(lookup, "Ads");
  w.segmented_reload = flag(f, "segmentedReload");
  w.fire_type = weapons::parse_fire_type(drelk::weapon_file_value(f, "fireType"));
  w.penetrate_type = weapons::parse_size_keyword(drelk::weapon_file_value(f, "penetrateType"));
  w.impact_type = weapons::parse_impact_type(drelk::weapon_file_value(f, "impactType"));
  w.weapon_class = weapon_class_of(drelk::weapon_file_value(f, "weaponClass"));
  w.player_anim_type = weapons::parse_player_anim_type(drelk::weapon_file_value(f, "playerAnimType"));
  w.ammo_counter_clip = weapons::parse_ammo_counter(drelk::weapon_file_value(f, "ammoCounterClip"));
  w.kill_icon_ratio = weapons::parse_kill_icon_ratio(drelk::weapon_file_value(f, "killIconRatio"));
  w.view_model = std::string(drelk::weapon_gun_model(f));
  w.world_model = std::string(drelk::weapon_world_model(f));
  for (std::size_t i = 0; i < weapons::kWeaponSoundSlots; ++i) w.sounds[i] = text(f, kSoundKeys[i]);
  w.kill_icon = name_or_none(f, "killIcon");
  w.reticle_side = name_or_none(f, "reticleSide");
  w.reticle_center = name_or_none(f, "reticleCenter");
  w.display_name = text(f, "displayName");
  const std::string overlay(base::trim_unicode(drelk::weapon_file_value(f, "adsOverlayShader")));
  if (overlay.empty() || overlay == "none")
    w.overlay.reset();
  else
    w.overlay = weapons::AdsOverlay{"peskar/" + overlay, number_or(f, "adsOverlayWidth", 480.0f),
                                        number_or(f, "adsOverlayHeight", 480.0f)};
  return w;
}

}  // namespace grenmark
