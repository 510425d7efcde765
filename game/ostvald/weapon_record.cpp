#include "game/ostvald/weapon_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/weapons/imported.hpp"

namespace ostvald {
namespace {

using ulkor::WeaponFile;

std::optional<float> number(const WeaponFile& f, std::string_view key) {
  return base::parse_f32(base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key)));
}
float number_or(const WeaponFile& f, std::string_view key, float fallback) {
  return number(f, key).value_or(fallback);
}
bool flag(const WeaponFile& f, std::string_view key) {
  return base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key)) == "1";
}
std::string name_value(const WeaponFile& f, std::string_view key) {
  std::string_view v = base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key));
  if (v.empty() || v == "none") return {};
  return std::string(v);
}
std::string prefixed_name(const WeaponFile& f, std::string_view key) {
  std::string v = name_value(f, key);
  return v.empty() ? v : "ulkor/" + v;
}
std::optional<std::string> nonempty(const WeaponFile& f, std::string_view key) {
  auto v = ulkor::ulkor_weapon_file_nonempty(f, key);
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

weapons::KickRange view_kick(const WeaponFile& f, std::string_view min_key, std::string_view max_key) {
  return weapons::view_kick_pair(number_or(f, min_key, 0.0f), number_or(f, max_key, 0.0f));
}

std::int32_t weapon_class_of(std::uint8_t gun_class) {
  static constexpr std::int32_t kClasses[6] = {0, 0, 2, 3, 1, 4};
  return gun_class < 6 ? kClasses[gun_class] : 0;
}

constexpr std::string_view kSoundKeys[weapons::kWeaponSoundSlots] = {
    "fireSound",   "fireSoundPlayer",     "lastShotSound",       "lastShotSoundPlayer",
    "emptyFireSound", "emptyFireSoundPlayer", "reloadSound",      "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound", "pullbackSoundPlayer", "rechamberSound"};

}  // namespace

std::optional<std::int32_t> parse_table_int(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return base::parse_i32(text[0] == '+' ? text.substr(1) : text);
}

std::string ostvald_sound_alias_name(const WeaponFile& file, std::string_view key) {
  std::string v = base::to_ascii_lower(base::trim_unicode(ulkor::ulkor_weapon_file_value(file, key)));
  return v.empty() ? v : "ulkor/" + v;
}

std::optional<StatsRow> ostvald_statstable_row(std::vector<std::string> cells) {
  if (cells.size() < 3) return std::nullopt;
  auto n = parse_table_int(cells[0]);
  if (!n) return std::nullopt;
  StatsRow row;
  row.number = *n;
  row.heavy_machine_gun = cells[2] == "weapon_hmg";
  row.cells = std::move(cells);
  return row;
}

weapons::WeaponStats ostvald_weapon_from_file(const WeaponFile& f, std::uint8_t gun_class) {
  const weapons::WeaponStats t = weapons::imported_weapon_template();
  weapons::WeaponStats w = t;
  w.name = f.name;
  w.label.clear();

  w.clip_size = static_cast<std::uint32_t>(std::max(ulkor::ulkor_weapon_file_int(f, "clipSize"), 1));
  const bool bolt_action = flag(f, "boltAction");
  float fire_time = number_or(f, "fireTime", 0.085f);
  if (bolt_action) fire_time += number_or(f, "rechamberTime", 0.0f);
  w.fire_time = std::max(fire_time, 0.01f);
  w.rechamber_time = 0.0f;

  w.anims.assign(weapons::kWeaponAnimSlots, std::nullopt);
  for (const weapons::AnimKey& a : weapons::kWeaponAnimKeys) w.anims[a.slot] = nonempty(f, a.key);
  if (bolt_action) {
    auto fire = nonempty(f, "rechamberAnim");
    if (!fire) fire = nonempty(f, "fireAnim");
    w.anims[3] = fire;
    auto ads = nonempty(f, "adsRechamberAnim");
    if (!ads) ads = nonempty(f, "rechamberAnim");
    if (!ads) ads = nonempty(f, "adsFireAnim");
    w.anims[28] = ads;
  }

  w.damage = number_or(f, "damage", t.damage);
  w.min_damage = number_or(f, "minDamage", t.min_damage);
  w.max_damage_range = number_or(f, "maxDamageRange", t.max_damage_range);
  w.min_damage_range = number_or(f, "minDamageRange", t.min_damage_range);
  w.fire_type = weapons::parse_fire_type(ulkor::ulkor_weapon_file_value(f, "fireType"));
  w.max_ammo = static_cast<std::uint32_t>(std::max(ulkor::ulkor_weapon_file_int(f, "maxAmmo"), 0));
  w.start_ammo = static_cast<std::uint32_t>(std::max(ulkor::ulkor_weapon_file_int(f, "startAmmo"), 0));
  w.reload_time = number_or(f, "reloadTime", t.reload_time);
  w.reload_empty_time = number_or(f, "reloadEmptyTime", number(f, "reloadTime").value_or(t.reload_empty_time));
  w.segmented_reload = flag(f, "segmentedReload");
  w.reload_start_time = number_or(f, "reloadStartTime", 0.0f);
  w.reload_start_add_time = number_or(f, "reloadStartAddTime", 0.0f);
  w.reload_add_time = number_or(f, "reloadAddTime", 0.0f);
  w.reload_end_time = number_or(f, "reloadEndTime", 0.0f);
  w.reload_start_add = static_cast<std::uint32_t>(std::max(ulkor::ulkor_weapon_file_int(f, "reloadStartAdd"), 0));
  w.reload_ammo_add = static_cast<std::uint32_t>(std::max(ulkor::ulkor_weapon_file_int(f, "reloadAmmoAdd"), 1));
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
  // The template's drop and raise times, not the file's.
  w.empty_drop_time = number_or(f, "emptyDropTime", t.drop_time);
  w.empty_raise_time = number_or(f, "emptyRaiseTime", t.raise_time);
  w.hip_spread_min[0] = number_or(f, "hipSpreadStandMin", t.hip_spread_min[0]);
  w.hip_spread_min[1] = number_or(f, "hipSpreadDuckedMin", t.hip_spread_min[1]);
  w.hip_spread_min[2] = number_or(f, "hipSpreadProneMin", t.hip_spread_min[2]);
  w.hip_spread_max[0] = number_or(f, "hipSpreadMax", t.hip_spread_max[0]);
  w.hip_spread_max[1] = number_or(f, "hipSpreadDuckedMax", t.hip_spread_max[1]);
  w.hip_spread_max[2] = number_or(f, "hipSpreadProneMax", t.hip_spread_max[2]);
  w.spread_fire_add = number_or(f, "hipSpreadFireAdd", t.spread_fire_add);
  w.spread_move_add = number_or(f, "hipSpreadMoveAdd", t.spread_move_add);
  w.spread_decay_rate = number_or(f, "hipSpreadDecayRate", t.spread_decay_rate);
  w.ads_spread = number_or(f, "adsSpread", 0.0f);
  w.hip_view_kick_pitch = view_kick(f, "hipViewKickPitchMin", "hipViewKickPitchMax");
  w.hip_view_kick_yaw = view_kick(f, "hipViewKickYawMin", "hipViewKickYawMax");
  w.ads_view_kick_pitch = view_kick(f, "adsViewKickPitchMin", "adsViewKickPitchMax");
  w.ads_view_kick_yaw = view_kick(f, "adsViewKickYawMin", "adsViewKickYawMax");
  w.move_speed_scale = number_or(f, "moveSpeedScale", 1.0f);
  w.ads_move_speed_scale = number_or(f, "adsMoveSpeedScale", 1.0f);
  w.ads_zoom_fov = number_or(f, "adsZoomFov", 50.0f);
  w.ads_view_bob_mult = number_or(f, "adsViewBobMult", 0.2f);
  w.ads_bob_factor = number_or(f, "adsBobFactor", 1.0f);
  w.hip_idle_amount = number_or(f, "hipIdleAmount", 30.0f);
  w.hip_idle_speed = number_or(f, "hipIdleSpeed", 1.0f);
  w.ads_idle_amount = number_or(f, "adsIdleAmount", 40.0f);
  w.ads_idle_speed = number_or(f, "adsIdleSpeed", 0.8f);
  w.idle_crouch_factor = number_or(f, "idleCrouchFactor", 1.0f);
  w.idle_prone_factor = number_or(f, "idleProneFactor", 0.4f);
  w.view_model = std::string(ulkor::ulkor_weapon_gun_model(f));
  w.world_model = std::string(ulkor::ulkor_weapon_world_model(f));
  for (std::size_t i = 0; i < weapons::kWeaponSoundSlots; ++i) w.sounds[i] = ostvald_sound_alias_name(f, kSoundKeys[i]);
  w.penetrate_type = weapons::parse_size_keyword(ulkor::ulkor_weapon_file_value(f, "penetrateType"));
  w.impact_type = weapons::parse_impact_type(ulkor::ulkor_weapon_file_value(f, "impactType"));
  w.weapon_class = weapon_class_of(gun_class);
  w.player_anim_type = weapons::parse_player_anim_type(ulkor::ulkor_weapon_file_value(f, "playerAnimType"));
  w.kill_icon = prefixed_name(f, "killIcon");
  w.kill_icon_ratio = weapons::parse_kill_icon_ratio(ulkor::ulkor_weapon_file_value(f, "killIconRatio"));
  w.ammo_counter_clip = weapons::parse_ammo_counter(ulkor::ulkor_weapon_file_value(f, "ammoCounterClip"));
  w.reticle_side = name_value(f, "reticleSide");
  w.reticle_side_size = number_or(f, "reticleSideSize", 8.0f);
  w.reticle_min_offset = number_or(f, "reticleMinOfs", 0.0f);
  w.reticle_center = name_value(f, "reticleCenter");
  w.reticle_center_size = number_or(f, "reticleCenterSize", 0.0f);
  w.display_name = std::string(ulkor::ulkor_weapon_file_value(f, "displayName"));
  if (std::string overlay = prefixed_name(f, "adsOverlayShader"); !overlay.empty())
    w.overlay = weapons::AdsOverlay{std::move(overlay), number_or(f, "adsOverlayWidth", 480.0f),
                                        number_or(f, "adsOverlayHeight", 480.0f)};
  else
    w.overlay.reset();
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
  w.fire_delay = number_or(f, "fireDelay", 0.0f);
  auto lookup = [&](std::string_view key) {
    std::string k(key);
    if (!k.empty()) k[0] = base::ascii_lower(k[0]);
    return number_or(f, k, 0.0f);
  };
  w.hip_gun_kick = weapons::read_gun_kick(lookup, "Hip");
  w.ads_gun_kick = weapons::read_gun_kick(lookup, "Ads");
  w.gun_max_pitch = number_or(f, "gunMaxPitch", 6.0f);
  w.gun_max_yaw = number_or(f, "gunMaxYaw", 6.0f);
  // Clamped to 1..32 and the fraction dropped; NaN counts as 1.
  const float shots = number_or(f, "shotCount", 1.0f);
  w.pellets = std::isnan(shots) ? 1 : static_cast<std::uint32_t>(std::clamp(shots, 1.0f, 32.0f));
  return w;
}

}  // namespace ostvald
