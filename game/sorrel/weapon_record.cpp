#include "game/sorrel/weapon_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/weapons/imported.hpp"

namespace sorrelguns {
namespace {

using tosvik::SorrelWeaponDef;

std::optional<float> number(const SorrelWeaponDef& d, std::string_view key) {
  auto it = d.fields.find(std::string(key));
  if (it == d.fields.end()) return std::nullopt;
  return base::parse_f32(base::trim_ascii(it->second));
}
float number_or(const SorrelWeaponDef& d, std::string_view key, float fallback) {
  return number(d, key).value_or(fallback);
}
std::optional<float> millis(const SorrelWeaponDef& d, std::string_view key) {
  auto v = number(d, key);
  return v ? std::optional<float>(*v / 1000.0f) : std::nullopt;
}
float millis_or(const SorrelWeaponDef& d, std::string_view key, float fallback) {
  return millis(d, key).value_or(fallback);
}
// Present and not 0; a NaN is not 0, so it counts as set.
bool flag(const SorrelWeaponDef& d, std::string_view key) {
  auto v = number(d, key);
  return v && *v != 0.0f;
}
std::string text(const SorrelWeaponDef& d, std::string_view key) { return tosvik::sorrel_weapon_field(d, key); }

weapons::KickRange view_kick(const SorrelWeaponDef& d, std::string_view min_key, std::string_view max_key) {
  return weapons::view_kick_pair(number_or(d, min_key, 0.0f), number_or(d, max_key, 0.0f));
}

std::int32_t weapon_class_code(tosvik::SorrelGunClass c) {
  using C = tosvik::SorrelGunClass;
  switch (c) {
    case C::Assault: return 0;
    case C::Smg: return 2;
    case C::Lmg: return 1;
    case C::Sniper: return 0;
    case C::Shotgun: return 3;
    case C::MachinePistol: return 2;
    case C::Pistol: return 4;
  }
  return 0;
}

std::uint8_t clamped_code(float v, float max) {
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::min(std::max(v, 0.0f), max));
}

// (definition slot, record slot) of the animations a Sorrel definition names.
constexpr std::pair<std::size_t, std::size_t> kAnimSlots[23] = {
    {1, 1},   {2, 2},   {3, 3},   {5, 5},   {6, 6},   {7, 7},   {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14},
    {16, 15}, {19, 18}, {20, 19}, {23, 22}, {24, 23}, {25, 24}, {32, 28}, {33, 29}, {34, 30}, {35, 31}, {36, 32}};

constexpr std::string_view kSoundFields[weapons::kWeaponSoundSlots] = {
    "fireSound",       "fireSoundPlayer",      "fireLastSound",    "fireLastSoundPlayer",
    "emptyFireSound",  "emptyFireSoundPlayer", "reloadSound",      "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound",     "pullbackSoundPlayer", "rechamberSound"};

constexpr bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const tosvik::SorrelWeaponDef* find_def(const tosvik::SorrelTables& tables, const std::string& name) {
  auto it = tables.weapon_defs.find(base::to_ascii_lower(name));
  return it == tables.weapon_defs.end() ? nullptr : &it->second;
}

}  // namespace

std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::uint32_t saturate_u32(float v, float min) {
  if (std::isnan(v) || v < min) v = min;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  if (v < 0.0f) return 0;
  return static_cast<std::uint32_t>(v);
}

std::string sorrel_sound_alias(const SorrelWeaponDef& def, std::string_view field) {
  std::string v = base::to_ascii_lower(base::trim_ascii(text(def, field)));
  return v.empty() ? v : "tosvik/" + v;
}

std::vector<std::string> sorrel_kept_attachments(std::span<const std::string> allowed,
                                                 std::span<const std::string> attachments) {
  std::vector<std::string> kept;
  for (const std::string& a : attachments) {
    if (kept.size() == 2) break;
    std::string lower = base::to_ascii_lower(a);
    if (std::find(allowed.begin(), allowed.end(), lower) != allowed.end()) kept.push_back(std::move(lower));
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

const SorrelWeaponDef* sorrel_gun_for_attachments(const tosvik::SorrelTables& tables, const tosvik::SorrelGun& gun,
                                                  std::span<const std::string> attachments) {
  const std::vector<std::string> kept = sorrel_kept_attachments(gun.attachments, attachments);
  std::string full = gun.name;
  for (const std::string& a : kept) full += "_" + a;
  if (const auto* d = find_def(tables, full + "_mp")) return d;
  if (!kept.empty())
    if (const auto* d = find_def(tables, gun.name + "_" + kept.front() + "_mp")) return d;
  return find_def(tables, gun.name + "_mp");
}

std::optional<weapons::WeaponStats> sorrel_weapon_from_def(const tosvik::SorrelTables& tables, std::string_view name,
                                                           std::span<const std::string> attachments) {
  constexpr std::string_view kPrefix = "tosvik_";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view gun_name = name.substr(kPrefix.size());
  const tosvik::SorrelGun* gun = nullptr;
  for (const tosvik::SorrelGun& g : tables.guns)
    if (base::iequals(g.name, gun_name)) {
      gun = &g;
      break;
    }
  if (!gun) return std::nullopt;
  const SorrelWeaponDef* dp = sorrel_gun_for_attachments(tables, *gun, attachments);
  if (!dp) return std::nullopt;
  const SorrelWeaponDef& d = *dp;

  const weapons::WeaponStats t = weapons::imported_weapon_template();
  weapons::WeaponStats w = t;
  w.name = std::string(name) + "_";
  for (const std::string& a : attachments) w.name += a + "_";
  w.name += "mp";
  // Kill texts and damage messages carry the record's own name, as the base
  // game's records do, not the template's.
  w.label = w.name;
  w.display_name = gun->display;
  w.weapon_class = weapon_class_code(gun->weapon_class);
  w.view_model = d.gun_models.empty() ? std::string() : d.gun_models.front();
  w.world_model = d.world_models.empty() ? std::string() : d.world_models.front();

  w.anims.assign(weapons::kWeaponAnimSlots, std::nullopt);
  for (auto [from, to] : kAnimSlots)
    if (from < d.anim_names.size() && !d.anim_names[from].empty()) w.anims[to] = base::to_ascii_lower(d.anim_names[from]);

  w.damage = number_or(d, "damage", t.damage);
  w.min_damage = number_or(d, "minDamage", t.min_damage);
  w.max_damage_range = number_or(d, "fMaxDamageRange", t.max_damage_range);
  w.min_damage_range = number_or(d, "fMinDamageRange", t.min_damage_range);
  w.fire_time = std::max(millis_or(d, "iFireTime", t.fire_time), 0.01f);
  w.fire_type = saturate_i32(number_or(d, "fireType", 0.0f));
  const bool bolt_action = flag(d, "bBoltAction");
  w.rechamber_time = bolt_action ? millis_or(d, "iRechamberTime", 0.0f) : 0.0f;
  w.segmented_reload = flag(d, "bSegmentedReload");
  w.clip_size = saturate_u32(number_or(d, "iClipSize", 30.0f), 1.0f);
  w.max_ammo = saturate_u32(number_or(d, "iMaxAmmo", 0.0f), 0.0f);
  w.start_ammo = saturate_u32(number_or(d, "iStartAmmo", 0.0f), 0.0f);
  w.reload_time = millis_or(d, "iReloadTime", t.reload_time);
  w.reload_empty_time = millis(d, "iReloadEmptyTime").value_or(millis(d, "iReloadTime").value_or(t.reload_empty_time));
  w.reload_start_time = millis_or(d, "iReloadStartTime", 0.0f);
  w.reload_start_add_time = millis_or(d, "iReloadStartAddTime", 0.0f);
  w.reload_add_time = millis_or(d, "iReloadAddTime", 0.0f);
  w.reload_end_time = millis_or(d, "iReloadEndTime", 0.0f);
  w.reload_start_add = saturate_u32(number_or(d, "iReloadStartAdd", 0.0f), 0.0f);
  w.reload_ammo_add = saturate_u32(number_or(d, "iReloadAmmoAdd", 1.0f), 1.0f);
  w.ads_in_time = millis_or(d, "iAdsTransInTime", t.ads_in_time);
  w.ads_out_time = millis_or(d, "iAdsTransOutTime", t.ads_out_time);
  w.sprint_in_time = millis_or(d, "sprintInTime", t.sprint_in_time);
  w.sprint_loop_time = millis_or(d, "sprintLoopTime", t.sprint_loop_time);
  w.sprint_out_time = millis_or(d, "sprintOutTime", t.sprint_out_time);
  w.first_raise_time = millis_or(d, "iFirstRaiseTime", t.first_raise_time);
  w.quick_drop_time = millis_or(d, "quickDropTime", t.quick_drop_time);
  w.quick_raise_time = millis_or(d, "quickRaiseTime", t.quick_raise_time);
  w.raise_time = millis_or(d, "iRaiseTime", t.raise_time);
  w.empty_raise_time = millis_or(d, "iEmptyRaiseTime", t.raise_time);
  w.drop_time = millis_or(d, "iDropTime", t.drop_time);
  w.empty_drop_time = millis_or(d, "iEmptyDropTime", t.drop_time);
  w.hip_spread_min = {number_or(d, "fHipSpreadStandMin", 3.0f), number_or(d, "fHipSpreadDuckedMin", 2.5f),
                      number_or(d, "fHipSpreadProneMin", 2.0f)};
  w.hip_spread_max = {number_or(d, "hipSpreadStandMax", 7.0f), number_or(d, "hipSpreadDuckedMax", 6.0f),
                      number_or(d, "hipSpreadProneMax", 5.0f)};
  w.spread_fire_add = number_or(d, "fHipSpreadFireAdd", t.spread_fire_add);
  w.spread_move_add = number_or(d, "fHipSpreadMoveAdd", t.spread_move_add);
  w.spread_decay_rate = number_or(d, "fHipSpreadDecayRate", t.spread_decay_rate);
  w.ads_spread = number_or(d, "fAdsSpread", 0.0f);
  w.hip_view_kick_pitch = view_kick(d, "fHipViewKickPitchMin", "fHipViewKickPitchMax");
  w.hip_view_kick_yaw = view_kick(d, "fHipViewKickYawMin", "fHipViewKickYawMax");
  w.ads_view_kick_pitch = view_kick(d, "fAdsViewKickPitchMin", "fAdsViewKickPitchMax");
  w.ads_view_kick_yaw = view_kick(d, "fAdsViewKickYawMin", "fAdsViewKickYawMax");
  w.move_speed_scale = number_or(d, "moveSpeedScale", 1.0f);
  w.ads_move_speed_scale = number_or(d, "adsMoveSpeedScale", 1.0f);
  w.ads_zoom_fov = number_or(d, "fAdsZoomFov", 50.0f);
  w.ads_view_bob_mult = number_or(d, "fAdsViewBobMult", t.ads_view_bob_mult);
  w.ads_bob_factor = number_or(d, "fAdsBobFactor", t.ads_bob_factor);
  w.hip_idle_amount = number_or(d, "fHipIdleAmount", t.hip_idle_amount);
  w.hip_idle_speed = number_or(d, "hipIdleSpeed", t.hip_idle_speed);
  w.ads_idle_amount = number_or(d, "fAdsIdleAmount", t.ads_idle_amount);
  w.ads_idle_speed = number_or(d, "adsIdleSpeed", t.ads_idle_speed);
  w.idle_crouch_factor = number_or(d, "fIdleCrouchFactor", 1.0f);
  w.idle_prone_factor = number_or(d, "fIdleProneFactor", 0.4f);
  w.impact_type = saturate_i32(number_or(d, "impactType", 2.0f));
  w.penetrate_type = clamped_code(number_or(d, "penetrateType", 1.0f), 3.0f);
  w.player_anim_type = clamped_code(number_or(d, "playerAnimType", 0.0f), 14.0f);
  w.kill_icon_ratio = saturate_i32(number_or(d, "killIconRatio", 0.0f));
  w.ammo_counter_clip = saturate_i32(number_or(d, "ammoCounterClip", 1.0f));
  w.reticle_side_size = number_or(d, "iReticleSideSize", 8.0f);
  w.reticle_min_offset = number_or(d, "iReticleMinOfs", 0.0f);
  w.reticle_center_size = number_or(d, "iReticleCenterSize", 0.0f);
  w.hip_view_kick_center_speed = number_or(d, "fHipViewKickCenterSpeed", 1500.0f);
  w.ads_view_kick_center_speed = number_or(d, "fAdsViewKickCenterSpeed", 1500.0f);
  w.spread_ducked_decay = number_or(d, "fHipSpreadDuckedDecay", 1.0f);
  w.spread_prone_decay = number_or(d, "fHipSpreadProneDecay", 1.0f);
  w.hip_reduced_kick_bullets = number_or(d, "hipGunKickReducedKickBullets", 0.0f);
  w.hip_reduced_kick_percent = number_or(d, "hipGunKickReducedKickPercent", 0.0f);
  w.ads_reduced_kick_bullets = number_or(d, "adsGunKickReducedKickBullets", 0.0f);
  w.ads_reduced_kick_percent = number_or(d, "adsGunKickReducedKickPercent", 0.0f);
  w.spread_turn_add = number_or(d, "fHipSpreadTurnAdd", 0.0f);
  w.fire_delay = millis_or(d, "iFireDelay", 0.0f);
  w.gun_max_pitch = number_or(d, "fGunMaxPitch", 6.0f);
  w.gun_max_yaw = number_or(d, "fGunMaxYaw", 6.0f);
  {
    const float shots = number_or(d, "shotCount", 1.0f);
    w.pellets = std::isnan(shots) ? 1u : static_cast<std::uint32_t>(std::min(std::max(shots, 1.0f), 32.0f));
  }

  // Gun kick fields carry the definitions' "f" for floats ("fHipGunKickPitchMin").
  auto kick = [&](std::string_view key) {
    if (auto v = number(d, "f" + std::string(key))) return *v;
    return number_or(d, key, 0.0f);
  };
  w.hip_gun_kick = weapons::read_gun_kick(kick, "Hip");
  w.ads_gun_kick = weapons::read_gun_kick(kick, "Ads");

  const std::string icon(base::trim_ascii(text(d, "killIcon")));
  w.kill_icon = icon.empty() ? std::string() : "tosvik/" + icon;
  w.reticle_side = text(d, "reticleSide");
  w.reticle_center = text(d, "reticleCenter");
  if (const std::string overlay = text(d, "overlayMaterial"); !overlay.empty())
    w.overlay = weapons::AdsOverlay{"tosvik/" + overlay, number_or(d, "overlayWidth", 480.0f),
                                    number_or(d, "overlayHeight", 480.0f)};
  else
    w.overlay.reset();

  // Blank-separated numbers; tokens that are not numbers drop out.
  std::vector<float> mults;
  {
    const std::string all = text(d, "locationDamageMultipliers");
    std::size_t at = 0;
    while (at < all.size()) {
      while (at < all.size() && blank(all[at])) ++at;
      std::size_t end = at;
      while (end < all.size() && !blank(all[end])) ++end;
      if (end > at)
        if (auto v = base::parse_f32(std::string_view(all).substr(at, end - at))) mults.push_back(*v);
      at = end;
    }
  }
  constexpr std::size_t kPositions[5] = {2, 3, 4, 5, 12};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t p = kPositions[i];
    w.location_multipliers[i] = p < mults.size() && mults[p] > 0.0f ? mults[p] : 1.0f;
  }

  for (std::size_t i = 0; i < weapons::kWeaponSoundSlots; ++i) w.sounds[i] = sorrel_sound_alias(d, kSoundFields[i]);
  return w;
}

}  // namespace sorrelguns
