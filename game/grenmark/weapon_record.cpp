/*
 * Turns a Grenmark weapon file into the game's WeaponStats by describing the format as data. The
 * row arrays tie file keys to WeaponStats members and say how each value is read, and kTable
 * gathers them with the sound, overlay and animation settings. grenmark_weapon_from_file hands
 * that table to the shared importer, then sets the name and label itself. Supporting another key
 * is therefore mostly a matter of adding a row.
 */
#include "game/grenmark/weapon_record.hpp"

namespace grenmark {
namespace {

using S = weapons::WeaponStats;
using weapons::field, weapons::element, weapons::read, weapons::set_code;
using weapons::CodeRead, weapons::CountRead, weapons::TextRead;

// Zero is the fallback for every word not listed, including an empty one, so a misspelled class is
// not reported but becomes 0.
std::int32_t weapon_class_of(std::string_view v) {
  if (v == "mg") return 1;
  if (v == "smg") return 2;
  if (v == "spread") return 3;
  if (v == "pistol") return 4;
  return 0;
}
// This and anim_type_code give the shared parsers the same signature as weapon_class_of, so they
// can stand in the rows of kCodes.
std::int32_t size_code(std::string_view v) { return weapons::parse_size_keyword(v); }
std::int32_t anim_type_code(std::string_view v) { return weapons::parse_player_anim_type(v); }

// Members are named by pointer, so renaming one in WeaponStats breaks the build here, while
// nothing in these rows checks the spelling of a file key. maxAmmo and startAmmo are read as
// AmmoInClips, not as the plain FileInt used for clipSize.
constexpr weapons::CountRow kCounts[] = {
    {"clipSize", &S::clip_size, CountRead::FileInt, 1},
    {"maxAmmo", &S::max_ammo, CountRead::AmmoInClips},
    {"startAmmo", &S::start_ammo, CountRead::AmmoInClips},
    {"reloadStartAdd", &S::reload_start_add, CountRead::FileInt, 0},
    {"reloadAmmoAdd", &S::reload_ammo_add, CountRead::FileInt, 1},
    {"shotCount", &S::pellets, CountRead::Pellets},
};

// Each row names a file key, its target and, where one is wanted, a fallback. In the spread arrays
// index 0 is standing, 1 ducked and 2 prone, for both minimum and maximum, so a hipSpreadDuckedMin
// that falls back puts 2.5 in hip_spread_min[1]. The location multipliers run from 0 for the head
// to 4 for the upper right leg. emptyDropTime and emptyRaiseTime name the ordinary drop and raise
// times as their fallback instead of a constant.
constexpr weapons::FloatRow kNumbers[] = {
    read("damage", field<&S::damage>),
    read("minDamage", field<&S::min_damage>),
    read("maxDamageRange", field<&S::max_damage_range>),
    read("minDamageRange", field<&S::min_damage_range>),
    read("fireTime", field<&S::fire_time>).at_least_10ms(),
    read("rechamberTime", field<&S::rechamber_time>).or_constant(0.0f).only_when("boltAction"),
    read("reloadTime", field<&S::reload_time>),
    read("reloadEmptyTime", field<&S::reload_empty_time>),
    read("reloadStartTime", field<&S::reload_start_time>).or_constant(0.0f),
    read("reloadStartAddTime", field<&S::reload_start_add_time>).or_constant(0.0f),
    read("reloadAddTime", field<&S::reload_add_time>).or_constant(0.0f),
    read("reloadEndTime", field<&S::reload_end_time>).or_constant(0.0f),
    read("adsTransInTime", field<&S::ads_in_time>),
    read("adsTransOutTime", field<&S::ads_out_time>),
    read("sprintInTime", field<&S::sprint_in_time>),
    read("sprintLoopTime", field<&S::sprint_loop_time>),
    read("sprintOutTime", field<&S::sprint_out_time>),
    read("dropTime", field<&S::drop_time>),
    read("raiseTime", field<&S::raise_time>),
    read("firstRaiseTime", field<&S::first_raise_time>),
    read("quickDropTime", field<&S::quick_drop_time>),
    read("quickRaiseTime", field<&S::quick_raise_time>),
    read("emptyDropTime", field<&S::empty_drop_time>).or_template(field<&S::drop_time>),
    read("emptyRaiseTime", field<&S::empty_raise_time>).or_template(field<&S::raise_time>),
    read("hipSpreadStandMin", element<&S::hip_spread_min, 0>).or_constant(3.0f),
    read("hipSpreadDuckedMin", element<&S::hip_spread_min, 1>).or_constant(2.5f),
    read("hipSpreadProneMin", element<&S::hip_spread_min, 2>).or_constant(2.0f),
    read("hipSpreadMax", element<&S::hip_spread_max, 0>).or_constant(7.0f),
    read("hipSpreadDuckedMax", element<&S::hip_spread_max, 1>).or_constant(6.0f),
    read("hipSpreadProneMax", element<&S::hip_spread_max, 2>).or_constant(5.0f),
    read("hipSpreadFireAdd", field<&S::spread_fire_add>),
    read("hipSpreadMoveAdd", field<&S::spread_move_add>),
    read("hipSpreadDecayRate", field<&S::spread_decay_rate>),
    read("adsSpread", field<&S::ads_spread>).or_constant(0.0f),
    read("moveSpeedScale", field<&S::move_speed_scale>).or_constant(1.0f),
    read("adsMoveSpeedScale", field<&S::ads_move_speed_scale>).or_constant(1.0f),
    // adsZoomFov1, when it reads, replaces adsZoomFov.
    read("adsZoomFov1", field<&S::ads_zoom_fov>).then_key("adsZoomFov").or_constant(50.0f),
    read("adsViewBobMult", field<&S::ads_view_bob_mult>),
    read("adsBobFactor", field<&S::ads_bob_factor>),
    read("hipIdleAmount", field<&S::hip_idle_amount>),
    read("hipIdleSpeed", field<&S::hip_idle_speed>),
    read("adsIdleAmount", field<&S::ads_idle_amount>),
    read("adsIdleSpeed", field<&S::ads_idle_speed>),
    read("idleCrouchFactor", field<&S::idle_crouch_factor>).or_constant(1.0f),
    read("idleProneFactor", field<&S::idle_prone_factor>).or_constant(0.4f),
    read("reticleSideSize", field<&S::reticle_side_size>).or_constant(8.0f),
    read("reticleMinOfs", field<&S::reticle_min_offset>).or_constant(0.0f),
    read("reticleCenterSize", field<&S::reticle_center_size>).or_constant(0.0f),
    read("locHead", element<&S::location_multipliers, 0>).or_constant(1.4f),
    read("locNeck", element<&S::location_multipliers, 1>).or_constant(1.0f),
    read("locTorsoUpper", element<&S::location_multipliers, 2>).or_constant(1.0f),
    read("locTorsoLower", element<&S::location_multipliers, 3>).or_constant(1.0f),
    read("locRightLegUpper", element<&S::location_multipliers, 4>).or_constant(1.0f),
    read("hipViewKickCenterSpeed", field<&S::hip_view_kick_center_speed>).or_constant(1500.0f),
    read("adsViewKickCenterSpeed", field<&S::ads_view_kick_center_speed>).or_constant(1500.0f),
    read("hipGunKickReducedKickBullets", field<&S::hip_reduced_kick_bullets>).or_constant(0.0f),
    read("hipGunKickReducedKickPercent", field<&S::hip_reduced_kick_percent>).or_constant(0.0f),
    read("adsGunKickReducedKickBullets", field<&S::ads_reduced_kick_bullets>).or_constant(0.0f),
    read("adsGunKickReducedKickPercent", field<&S::ads_reduced_kick_percent>).or_constant(0.0f),
    read("hipSpreadDuckedDecay", field<&S::spread_ducked_decay>).or_constant(1.0f),
    read("hipSpreadProneDecay", field<&S::spread_prone_decay>).or_constant(1.0f),
    read("hipSpreadTurnAdd", field<&S::spread_turn_add>).or_constant(0.0f),
    read("fireDelay", field<&S::fire_delay>).or_constant(0.0f).millis(),  // the file's thousandths
    read("gunMaxPitch", field<&S::gun_max_pitch>).or_constant(6.0f),
    read("gunMaxYaw", field<&S::gun_max_yaw>).or_constant(6.0f),
};

// Each word from the file goes through the row's parser and is stored as a number: a weaponClass
// of "spread" becomes 3. Words special to this format belong in weapon_class_of, since the
// weapons:: parsers are shared.
constexpr weapons::CodeRow kCodes[] = {
    {"fireType", set_code<&S::fire_type>, CodeRead::Word, weapons::parse_fire_type},
    {"penetrateType", set_code<&S::penetrate_type>, CodeRead::Word, size_code},
    {"impactType", set_code<&S::impact_type>, CodeRead::Word, weapons::parse_impact_type},
    {"weaponClass", set_code<&S::weapon_class>, CodeRead::Word, weapon_class_of},
    {"playerAnimType", set_code<&S::player_anim_type>, CodeRead::Word, anim_type_code},
    {"ammoCounterClip", set_code<&S::ammo_counter_clip>, CodeRead::Word, weapons::parse_ammo_counter},
    {"killIconRatio", set_code<&S::kill_icon_ratio>, CodeRead::Word, weapons::parse_kill_icon_ratio},
};

// Icons and reticles are read as Name, models and the display name as Raw. The displayName taken
// here is the weapon file's own value; the localized text is kept apart in GrenmarkGun.
constexpr weapons::TextRow kTexts[] = {
    {"gunModel", &S::view_model, TextRead::Raw},
    {"worldModel", &S::world_model, TextRead::Raw},
    {"killIcon", &S::kill_icon, TextRead::Name},
    {"reticleSide", &S::reticle_side, TextRead::Name},
    {"reticleCenter", &S::reticle_center, TextRead::Name},
    {"displayName", &S::display_name, TextRead::Raw},
};

// Two keys, the minimum and the maximum, fill one member, so each axis needs its own row for hip
// and for aimed fire.
constexpr weapons::KickRow kViewKicks[] = {
    {"hipViewKickPitchMin", "hipViewKickPitchMax", &S::hip_view_kick_pitch},
    {"hipViewKickYawMin", "hipViewKickYawMax", &S::hip_view_kick_yaw},
    {"adsViewKickPitchMin", "adsViewKickPitchMax", &S::ads_view_kick_pitch},
    {"adsViewKickYawMin", "adsViewKickYawMax", &S::ads_view_kick_yaw},
};

// Designated initializers must stay in the member order of ImportedWeaponTable. The sound keys
// repeat kSoundKeys in sounds.cpp, which decides what gets loaded, so the two lists should change
// together. The "peskar/" given for the overlay is the prefix grenmark_overlay_image strips before
// its lookup, so both must agree. No separate locations are given, since the loc rows in kNumbers
// already write location_multipliers.
const weapons::ImportedWeaponTable kTable{
    .flags = weapons::FlagRead::One,
    .counts = kCounts,
    .numbers = kNumbers,
    .codes = kCodes,
    .texts = kTexts,
    .view_kicks = kViewKicks,
    .gun_kick = weapons::GunKickKeys::FirstLetterLowered,
    .segmented_reload = "segmentedReload",
    .sounds = {"fireSound", "fireSoundPlayer", "fireLastSound", "fireLastSoundPlayer", "emptyFireSound",
               "emptyFireSoundPlayer", "reloadSound", "raiseSoundPlayer", "putawaySoundPlayer", "pullbackSound",
               "pullbackSoundPlayer", "rechamberSound"},
    .sound_read = TextRead::Raw,
    .sound_prefix = {},
    .overlay = {"adsOverlayShader", TextRead::Name, "peskar/", "adsOverlayWidth", "adsOverlayHeight"},
    .anims = weapons::kWeaponAnimKeys,
    .locations = std::nullopt,
};

}  // namespace

const weapons::ImportedWeaponTable& grenmark_weapon_table() { return kTable; }

// The name is set after the import so that it replaces whatever the mapping left there. It equals
// the key under which read_grenmark_tables_from stores the file, so the stats can be traced back
// to their entry in weapon_files.
weapons::WeaponStats grenmark_weapon_from_file(const drelk::WeaponFile& f) {
  weapons::WeaponStats w = weapons::map_imported_weapon({f.values, true}, kTable);
  w.name = f.name;
  // Cleared last, so no label from the import remains.
  w.label.clear();
  return w;
}

}  // namespace grenmark
