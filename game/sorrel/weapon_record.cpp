/*
 * Turns a match weapon name and its attachments into a weapon record. sorrel_weapon_from_def finds
 * the gun behind the name, sorrel_gun_for_attachments picks one of its definitions, and the shared
 * mapper reads that definition's text fields by the rules in kTable. The name, class, models and
 * animations are then written over the mapped record. The functions only read the tables, and the
 * definition pointers they pass around point into them, so the tables must stay alive and
 * unchanged while such a pointer is in use.
 */
#include "game/sorrel/weapon_record.hpp"

#include <algorithm>
#include <vector>

#include "base/ascii.hpp"
#include "game/weapons/imported.hpp"

namespace sorrel {
namespace {

using tosvik::SorrelWeaponDef;
using S = weapons::WeaponStats;
using weapons::field, weapons::element, weapons::read, weapons::set_code;
using weapons::CodeRead, weapons::CountRead, weapons::TextRead;

// Several classes share a code: snipers get the 0 of assault rifles and machine pistols the 2 of
// submachine guns, so a code cannot be turned back into the Sorrel class. A value outside the
// enumerators gives 0.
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

// (definition slot, record slot) of the animations a Sorrel definition names.
constexpr std::pair<std::size_t, std::size_t> kAnimSlots[23] = {
    {1, 1},   {2, 2},   {3, 3},   {5, 5},   {6, 6},   {7, 7},   {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14},
    {16, 15}, {19, 18}, {20, 19}, {23, 22}, {24, 23}, {25, 24}, {32, 28}, {33, 29}, {34, 30}, {35, 31}, {36, 32}};

// The last two columns are the smallest accepted value and the fall-back for a missing key. For
// iClipSize, "0" and "-4" both give 1, a missing key gives 30, and "1e20" stops at the largest
// 32-bit unsigned number. The Pellets read has limits of its own: shotCount "0" gives 1 and "100"
// gives 32.
constexpr weapons::CountRow kCounts[] = {
    {"iClipSize", &S::clip_size, CountRead::Unsigned, 1, 30.0f},
    {"iMaxAmmo", &S::max_ammo, CountRead::Unsigned, 0, 0.0f},
    {"iStartAmmo", &S::start_ammo, CountRead::Unsigned, 0, 0.0f},
    {"iReloadStartAdd", &S::reload_start_add, CountRead::Unsigned, 0, 0.0f},
    {"iReloadAmmoAdd", &S::reload_ammo_add, CountRead::Unsigned, 1, 1.0f},
    {"shotCount", &S::pellets, CountRead::Pellets},
};

// Fields named "i..." hold milliseconds; the record keeps seconds.
constexpr weapons::FloatRow kNumbers[] = {
    read("damage", field<&S::damage>),
    read("minDamage", field<&S::min_damage>),
    read("fMaxDamageRange", field<&S::max_damage_range>),
    read("fMinDamageRange", field<&S::min_damage_range>),
    read("iFireTime", field<&S::fire_time>).millis().at_least_10ms(),
    read("iRechamberTime", field<&S::rechamber_time>).millis().or_constant(0.0f).only_when("bBoltAction"),
    read("iReloadTime", field<&S::reload_time>).millis(),
    read("iReloadEmptyTime", field<&S::reload_empty_time>).then_key("iReloadTime").millis(),
    read("iReloadStartTime", field<&S::reload_start_time>).millis().or_constant(0.0f),
    read("iReloadStartAddTime", field<&S::reload_start_add_time>).millis().or_constant(0.0f),
    read("iReloadAddTime", field<&S::reload_add_time>).millis().or_constant(0.0f),
    read("iReloadEndTime", field<&S::reload_end_time>).millis().or_constant(0.0f),
    read("iAdsTransInTime", field<&S::ads_in_time>).millis(),
    read("iAdsTransOutTime", field<&S::ads_out_time>).millis(),
    read("sprintInTime", field<&S::sprint_in_time>).millis(),
    read("sprintLoopTime", field<&S::sprint_loop_time>).millis(),
    read("sprintOutTime", field<&S::sprint_out_time>).millis(),
    read("iFirstRaiseTime", field<&S::first_raise_time>).millis(),
    read("quickDropTime", field<&S::quick_drop_time>).millis(),
    read("quickRaiseTime", field<&S::quick_raise_time>).millis(),
    read("iRaiseTime", field<&S::raise_time>).millis(),
    read("iEmptyRaiseTime", field<&S::empty_raise_time>).millis().or_template(field<&S::raise_time>),
    read("iDropTime", field<&S::drop_time>).millis(),
    read("iEmptyDropTime", field<&S::empty_drop_time>).millis().or_template(field<&S::drop_time>),
    read("fHipSpreadStandMin", element<&S::hip_spread_min, 0>).or_constant(3.0f),
    read("fHipSpreadDuckedMin", element<&S::hip_spread_min, 1>).or_constant(2.5f),
    read("fHipSpreadProneMin", element<&S::hip_spread_min, 2>).or_constant(2.0f),
    read("hipSpreadStandMax", element<&S::hip_spread_max, 0>).or_constant(7.0f),
    read("hipSpreadDuckedMax", element<&S::hip_spread_max, 1>).or_constant(6.0f),
    read("hipSpreadProneMax", element<&S::hip_spread_max, 2>).or_constant(5.0f),
    read("fHipSpreadFireAdd", field<&S::spread_fire_add>),
    read("fHipSpreadMoveAdd", field<&S::spread_move_add>),
    read("fHipSpreadDecayRate", field<&S::spread_decay_rate>),
    read("fAdsSpread", field<&S::ads_spread>).or_constant(0.0f),
    read("moveSpeedScale", field<&S::move_speed_scale>).or_constant(1.0f),
    read("adsMoveSpeedScale", field<&S::ads_move_speed_scale>).or_constant(1.0f),
    read("fAdsZoomFov", field<&S::ads_zoom_fov>).or_constant(50.0f),
    read("fAdsViewBobMult", field<&S::ads_view_bob_mult>),
    read("fAdsBobFactor", field<&S::ads_bob_factor>),
    read("fHipIdleAmount", field<&S::hip_idle_amount>),
    read("hipIdleSpeed", field<&S::hip_idle_speed>),
    read("fAdsIdleAmount", field<&S::ads_idle_amount>),
    read("adsIdleSpeed", field<&S::ads_idle_speed>),
    read("fIdleCrouchFactor", field<&S::idle_crouch_factor>).or_constant(1.0f),
    read("fIdleProneFactor", field<&S::idle_prone_factor>).or_constant(0.4f),
    read("iReticleSideSize", field<&S::reticle_side_size>).or_constant(8.0f),
    read("iReticleMinOfs", field<&S::reticle_min_offset>).or_constant(0.0f),
    read("iReticleCenterSize", field<&S::reticle_center_size>).or_constant(0.0f),
    read("fHipViewKickCenterSpeed", field<&S::hip_view_kick_center_speed>).or_constant(1500.0f),
    read("fAdsViewKickCenterSpeed", field<&S::ads_view_kick_center_speed>).or_constant(1500.0f),
    read("fHipSpreadDuckedDecay", field<&S::spread_ducked_decay>).or_constant(1.0f),
    read("fHipSpreadProneDecay", field<&S::spread_prone_decay>).or_constant(1.0f),
    read("hipGunKickReducedKickBullets", field<&S::hip_reduced_kick_bullets>).or_constant(0.0f),
    read("hipGunKickReducedKickPercent", field<&S::hip_reduced_kick_percent>).or_constant(0.0f),
    read("adsGunKickReducedKickBullets", field<&S::ads_reduced_kick_bullets>).or_constant(0.0f),
    read("adsGunKickReducedKickPercent", field<&S::ads_reduced_kick_percent>).or_constant(0.0f),
    read("fHipSpreadTurnAdd", field<&S::spread_turn_add>).or_constant(0.0f),
    read("iFireDelay", field<&S::fire_delay>).millis().or_constant(0.0f),
    read("fGunMaxPitch", field<&S::gun_max_pitch>).or_constant(6.0f),
    read("fGunMaxYaw", field<&S::gun_max_yaw>).or_constant(6.0f),
};

// Saturated codes are held only to the 32-bit signed range, so fireType "3e10" becomes its
// maximum. Clamped ones run from 0 to the row's last number: penetrateType "7" gives 3, "-1" gives
// 0, and a missing key gives the fall-back 1.
constexpr weapons::CodeRow kCodes[] = {
    {"fireType", set_code<&S::fire_type>, CodeRead::Saturated, nullptr, 0.0f},
    {"impactType", set_code<&S::impact_type>, CodeRead::Saturated, nullptr, 2.0f},
    {"penetrateType", set_code<&S::penetrate_type>, CodeRead::Clamped, nullptr, 1.0f, 3.0f},
    {"playerAnimType", set_code<&S::player_anim_type>, CodeRead::Clamped, nullptr, 0.0f, 14.0f},
    {"killIconRatio", set_code<&S::kill_icon_ratio>, CodeRead::Saturated, nullptr, 0.0f},
    {"ammoCounterClip", set_code<&S::ammo_counter_clip>, CodeRead::Saturated, nullptr, 1.0f},
};

// The kill icon is trimmed before its prefix is added, so "  hud_m4 " becomes "tosvik/hud_m4". The
// reticle names get neither step.
constexpr weapons::TextRow kTexts[] = {
    {"killIcon", &S::kill_icon, TextRead::Trimmed, "tosvik/"},
    {"reticleSide", &S::reticle_side, TextRead::Raw},
    {"reticleCenter", &S::reticle_center, TextRead::Raw},
};

// Each pair is put in ascending order and scaled to hundredths, so a minimum of 40 with a maximum
// of 20 is stored as 0.2 and 0.4.
constexpr weapons::KickRow kViewKicks[] = {
    {"fHipViewKickPitchMin", "fHipViewKickPitchMax", &S::hip_view_kick_pitch},
    {"fHipViewKickYawMin", "fHipViewKickYawMax", &S::hip_view_kick_yaw},
    {"fAdsViewKickPitchMin", "fAdsViewKickPitchMax", &S::ads_view_kick_pitch},
    {"fAdsViewKickYawMin", "fAdsViewKickYawMax", &S::ads_view_kick_yaw},
};

// Goes in front of the trimmed, lower-cased sound name: "  WEAP_M4_Fire " becomes
// "tosvik/weap_m4_fire". A blank name stays empty and does not turn into a bare prefix.
constexpr std::string_view kSoundPrefix = "tosvik/";

// The order of the sound keys is the order of the record's sound slots: fireSound fills slot 0 and
// reloadSound slot 6, so inserting a key shifts those after it. The location list takes positions
// 2, 3, 4, 5 and 12, counted from 0, into the record's five multipliers. With NonZero flags a
// bBoltAction of "nan" counts as set. The animation keys stay empty because sorrel_weapon_from_def
// fills those slots by number.
const weapons::ImportedWeaponTable kTable{
    .flags = weapons::FlagRead::NonZero,
    .counts = kCounts,
    .numbers = kNumbers,
    .codes = kCodes,
    .texts = kTexts,
    .view_kicks = kViewKicks,
    .gun_kick = weapons::GunKickKeys::AsGiven,
    .segmented_reload = "bSegmentedReload",
    .sounds = {"fireSound", "fireSoundPlayer", "fireLastSound", "fireLastSoundPlayer", "emptyFireSound",
               "emptyFireSoundPlayer", "reloadSound", "raiseSoundPlayer", "putawaySoundPlayer", "pullbackSound",
               "pullbackSoundPlayer", "rechamberSound"},
    .sound_read = TextRead::Alias,
    .sound_prefix = kSoundPrefix,
    .overlay = {"overlayMaterial", TextRead::Raw, "tosvik/", "overlayWidth", "overlayHeight"},
    .anims = {},
    .locations = weapons::LocationList{"locationDamageMultipliers", {2, 3, 4, 5, 12}},
};

weapons::ImportedFile file_of(const SorrelWeaponDef& d) { return {d.fields, false}; }

// Only the requested name is lower-cased, so a definition is found only if its key in the map is
// lower-case already. The result points into the tables and is null when there is no such key.
const tosvik::SorrelWeaponDef* find_def(const tosvik::SorrelTables& tables, const std::string& name) {
  auto it = tables.weapon_defs.find(base::to_ascii_lower(name));
  return it == tables.weapon_defs.end() ? nullptr : &it->second;
}

}  // namespace

const weapons::ImportedWeaponTable& sorrel_weapon_table() { return kTable; }

std::vector<std::string> sorrel_kept_attachments(std::span<const std::string> allowed,
                                                 std::span<const std::string> attachments) {
  std::vector<std::string> kept;
  for (const std::string& a : attachments) {
    // The limit counts attachments kept, not those looked at: with laser not allowed, a request
    // for laser, silencer and grip still keeps silencer and grip.
    if (kept.size() == 2) break;
    // The allowed list is compared as it stands, so its names have to be lower-case to match.
    std::string lower = base::to_ascii_lower(a);
    if (std::find(allowed.begin(), allowed.end(), lower) != allowed.end()) kept.push_back(std::move(lower));
  }
  // Sorting comes after the limit because the request's order decides which two are kept, while
  // the variant names need them in alphabetical order. Silencer, acog and grip keep the first two
  // and give acog, silencer.
  std::sort(kept.begin(), kept.end());
  return kept;
}

const SorrelWeaponDef* sorrel_gun_for_attachments(const tosvik::SorrelTables& tables, const tosvik::SorrelGun& gun,
                                                  std::span<const std::string> attachments) {
  const std::vector<std::string> kept = sorrel_kept_attachments(gun.attachments, attachments);
  std::string full = gun.name;
  for (const std::string& a : kept) full += "_" + a;
  // For m4 with silencer and acog the names tried are m4_acog_silencer_mp, m4_acog_mp and m4_mp;
  // m4_silencer_mp is not tried. With nothing kept, this first lookup is already the plain gun's.
  if (const auto* d = find_def(tables, full + "_mp")) return d;
  if (!kept.empty())
    if (const auto* d = find_def(tables, gun.name + "_" + kept.front() + "_mp")) return d;
  return find_def(tables, gun.name + "_mp");
}

std::optional<weapons::WeaponStats> sorrel_weapon_from_def(const tosvik::SorrelTables& tables, std::string_view name,
                                                           std::span<const std::string> attachments) {
  constexpr std::string_view kPrefix = "tosvik_";
  // The prefix is matched with its case, unlike the gun's name after it: "tosvik_M4" finds m4,
  // "TOSVIK_M4" gives no record.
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

  // The mapper returns a whole record, so it has to run before the assignments below, which
  // replace what it left in those fields.
  weapons::WeaponStats w = weapons::map_imported_weapon(file_of(d), kTable);
  // The name is built from the request, not from the definition chosen: the caller's spelling and
  // every attachment stay in it, in the given order. For tosvik_m4 with silencer, acog and laser
  // it is "tosvik_m4_silencer_acog_laser_mp", even when the values come from m4_acog_mp.
  w.name = std::string(name) + "_";
  for (const std::string& a : attachments) w.name += a + "_";
  w.name += "mp";
  // Kill texts and damage messages carry the record's own name, as the base
  // game's records do, not the template's.
  w.label = w.name;
  w.display_name = gun->display;
  w.weapon_class = weapon_class_code(gun->weapon_class);
  // Only the first model of each list is used, and an empty list gives an empty name.
  w.view_model = d.gun_models.empty() ? std::string() : d.gun_models.front();
  w.world_model = d.world_models.empty() ? std::string() : d.world_models.front();
  // The numbering of the two sides drifts apart, so definition slot 16 goes to record slot 15 and
  // 36 to 32. A definition with a short list or an empty name leaves the record's slot as the
  // mapper set it.
  for (auto [from, to] : kAnimSlots)
    if (from < d.anim_names.size() && !d.anim_names[from].empty()) w.anims[to] = base::to_ascii_lower(d.anim_names[from]);
  return w;
}

}  // namespace sorrel
