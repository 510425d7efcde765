/*
 * Turns the text values of an Ostvald weapon file into a weapon record, mostly by data: constant
 * tables pair each file key with a field, a way of reading it and a fall-back. The shared importer
 * applies them in one pass, and `ostvald_weapon_from_file` then sets what the tables cannot
 * express: name, label, class and the bolt-action animations. That order matters, because the
 * later steps overwrite what the importer wrote. The stats table's rows are parsed separately,
 * with a stricter reader for whole numbers.
 */
#include "game/ostvald/weapon_record.hpp"

#include <algorithm>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/weapons/imported.hpp"

namespace ostvald {
namespace {

using ulkor::WeaponFile;
using S = weapons::WeaponStats;
using weapons::field, weapons::element, weapons::read, weapons::set_code;
using weapons::CodeRead, weapons::CountRead, weapons::TextRead;

// Gives an owned copy of the value, so the result does not depend on the file staying alive, and
// nothing for a value that is missing or empty.
std::optional<std::string> nonempty(const WeaponFile& f, std::string_view key) {
  auto v = ulkor::ulkor_weapon_file_nonempty(f, key);
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// Translates the gun class into the record's own numbering, which has another order: 4, the
// machine guns, becomes 1, and 5, the pistols, becomes 4. Both kinds of rifle share 0, and so does
// a number above 5, which is checked before the array is read.
std::int32_t weapon_class_of(std::uint8_t gun_class) {
  static constexpr std::int32_t kClasses[6] = {0, 0, 2, 3, 1, 4};
  return gun_class < 6 ? kClasses[gun_class] : 0;
}
std::int32_t size_code(std::string_view v) { return weapons::parse_size_keyword(v); }
std::int32_t anim_type_code(std::string_view v) { return weapons::parse_player_anim_type(v); }

// The number at the end of a row is the least value and also stands in for a missing key:
// "clipSize" of "-5" gives 1. Fractions are cut off, so "7.9" gives 7. Pellets have limits of
// their own, 1 to 32, so "40" gives 32.
constexpr weapons::CountRow kCounts[] = {
    {"clipSize", &S::clip_size, CountRead::FileInt, 1},
    {"maxAmmo", &S::max_ammo, CountRead::FileInt, 0},
    {"startAmmo", &S::start_ammo, CountRead::FileInt, 0},
    {"reloadStartAdd", &S::reload_start_add, CountRead::FileInt, 0},
    {"reloadAmmoAdd", &S::reload_ammo_add, CountRead::FileInt, 1},
    {"shotCount", &S::pellets, CountRead::Pellets},
};

// A missing key takes the row's constant; a row without one keeps the template record's value,
// such as 40 for damage. `then_key` tries a second key of the file first, but `or_template` looks
// at the template alone: "dropTime" of 0.4 leaves the empty drop time at the template's 0.6. For a
// bolt-action gun 0.3 of fire time and 1.0 of rechamber time make 1.3, and the row without a key
// sets the rechamber time to 0, so that it is not counted twice. The 10 ms floor also catches NaN.
constexpr weapons::FloatRow kNumbers[] = {
    // A bolt-action gun's whole cycle lives in the fire time.
    read("fireTime", field<&S::fire_time>).or_constant(0.085f).plus_when("boltAction", "rechamberTime").at_least_10ms(),
    read({}, field<&S::rechamber_time>).or_constant(0.0f),
    read("damage", field<&S::damage>),
    read("minDamage", field<&S::min_damage>),
    read("maxDamageRange", field<&S::max_damage_range>),
    read("minDamageRange", field<&S::min_damage_range>),
    read("reloadTime", field<&S::reload_time>),
    read("reloadEmptyTime", field<&S::reload_empty_time>).then_key("reloadTime"),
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
    read("hipSpreadFireAdd", field<&S::spread_fire_add>).or_constant(0.6f),
    read("hipSpreadMoveAdd", field<&S::spread_move_add>).or_constant(5.0f),
    read("hipSpreadDecayRate", field<&S::spread_decay_rate>).or_constant(4.0f),
    read("adsSpread", field<&S::ads_spread>).or_constant(0.0f),
    read("moveSpeedScale", field<&S::move_speed_scale>).or_constant(1.0f),
    read("adsMoveSpeedScale", field<&S::ads_move_speed_scale>).or_constant(1.0f),
    read("adsZoomFov", field<&S::ads_zoom_fov>).or_constant(50.0f),
    read("adsViewBobMult", field<&S::ads_view_bob_mult>).or_constant(0.2f),
    read("adsBobFactor", field<&S::ads_bob_factor>).or_constant(1.0f),
    read("hipIdleAmount", field<&S::hip_idle_amount>).or_constant(30.0f),
    read("hipIdleSpeed", field<&S::hip_idle_speed>).or_constant(1.0f),
    read("adsIdleAmount", field<&S::ads_idle_amount>).or_constant(40.0f),
    read("adsIdleSpeed", field<&S::ads_idle_speed>).or_constant(0.8f),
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
    read("fireDelay", field<&S::fire_delay>).or_constant(0.0f),  // seconds already
    read("gunMaxPitch", field<&S::gun_max_pitch>).or_constant(6.0f),
    read("gunMaxYaw", field<&S::gun_max_yaw>).or_constant(6.0f),
};

// Each word is turned into a number by the parser in its row. The impact type is compared exactly,
// so "BULLET_SMALL" ends as the default 2 and not as 1, while " PISTOL " is still recognised as a
// player animation type and gives 2.
constexpr weapons::CodeRow kCodes[] = {
    {"fireType", set_code<&S::fire_type>, CodeRead::Word, weapons::parse_fire_type},
    {"penetrateType", set_code<&S::penetrate_type>, CodeRead::Word, size_code},
    {"impactType", set_code<&S::impact_type>, CodeRead::Word, weapons::parse_impact_type},
    {"playerAnimType", set_code<&S::player_anim_type>, CodeRead::Word, anim_type_code},
    {"killIconRatio", set_code<&S::kill_icon_ratio>, CodeRead::Word, weapons::parse_kill_icon_ratio},
    {"ammoCounterClip", set_code<&S::ammo_counter_clip>, CodeRead::Word, weapons::parse_ammo_counter},
};

// A value read as a name is trimmed, and "none" counts as no name: " hud_x " becomes
// "ulkor/hud_x", and "none" leaves the kill icon empty. The reticles and models get no prefix, so
// "ret" stays "ret".
constexpr weapons::TextRow kTexts[] = {
    {"gunModel", &S::view_model, TextRead::Raw},
    {"worldModel", &S::world_model, TextRead::Raw},
    {"killIcon", &S::kill_icon, TextRead::Name, "ulkor/"},
    {"reticleSide", &S::reticle_side, TextRead::Name},
    {"reticleCenter", &S::reticle_center, TextRead::Name},
    {"displayName", &S::display_name, TextRead::Raw},
};

// The file's values are divided by 100 and put in order: a minimum of 50 with a maximum of -20
// gives -0.2 to 0.5. A missing end counts as 0, and a NaN end takes the value of the other one.
constexpr weapons::KickRow kViewKicks[] = {
    {"hipViewKickPitchMin", "hipViewKickPitchMax", &S::hip_view_kick_pitch},
    {"hipViewKickYawMin", "hipViewKickYawMax", &S::hip_view_kick_yaw},
    {"adsViewKickPitchMin", "adsViewKickPitchMax", &S::ads_view_kick_pitch},
    {"adsViewKickYawMin", "adsViewKickYawMax", &S::ads_view_kick_yaw},
};

// Goes in front of every sound name, after the name has been trimmed and put in lower case: "
// Gun_Fire " becomes "ulkor/gun_fire".
constexpr std::string_view kSoundPrefix = "ulkor/";

// The position of a key in the sound list is the sound's index in the record, so "reloadSound" is
// 6 and "rechamberSound" is 11; inserting a key in the middle would shift every later sound. The
// hit location multipliers are rows of `kNumbers`, and `locations` is left empty. An overlay
// without width or height gets 480 for each.
const weapons::ImportedWeaponTable kTable{
    .flags = weapons::FlagRead::One,
    .counts = kCounts,
    .numbers = kNumbers,
    .codes = kCodes,
    .texts = kTexts,
    .view_kicks = kViewKicks,
    .gun_kick = weapons::GunKickKeys::FirstLetterLowered,
    .segmented_reload = "segmentedReload",
    .sounds = {"fireSound", "fireSoundPlayer", "lastShotSound", "lastShotSoundPlayer", "emptyFireSound",
               "emptyFireSoundPlayer", "reloadSound", "raiseSoundPlayer", "putawaySoundPlayer", "pullbackSound",
               "pullbackSoundPlayer", "rechamberSound"},
    .sound_read = TextRead::Alias,
    .sound_prefix = kSoundPrefix,
    .overlay = {"adsOverlayShader", TextRead::Name, "ulkor/", "adsOverlayWidth", "adsOverlayHeight"},
    .anims = weapons::kWeaponAnimKeys,
    .locations = std::nullopt,
};

}  // namespace

// The reference stays good for the whole run, as the table has static storage.
const weapons::ImportedWeaponTable& ostvald_weapon_table() { return kTable; }

std::optional<std::int32_t> parse_table_int(std::string_view text) {
  std::string_view digits = text;
  // Takes off one sign at most; in "+-5" the second sign then fails the digit check.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // Refuses a lone sign, blanks on either side and fractions, so "+", " 5" and "1.5" give nothing.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Only the plus is dropped before parsing; the minus has to stay, as it carries the value's
  // sign. `text` cannot be empty here, since at least one digit was found. A number out of range,
  // such as "2147483648", gives nothing.
  return base::parse_i32(text[0] == '+' ? text.substr(1) : text);
}

// Keeps a row only if it has at least three cells and its first is a whole number; any other row
// gives nothing.
std::optional<StatsRow> ostvald_statstable_row(std::vector<std::string> cells) {
  // Makes the reads of cells 0 and 2 below valid.
  if (cells.size() < 3) return std::nullopt;
  auto n = parse_table_int(cells[0]);
  if (!n) return std::nullopt;
  StatsRow row;
  row.number = *n;
  row.heavy_machine_gun = cells[2] == "weapon_hmg";
  // The cells are moved last, because the number and the machine-gun flag are read from them
  // above.
  row.cells = std::move(cells);
  return row;
}

weapons::WeaponStats ostvald_weapon_from_file(const WeaponFile& f, std::uint8_t gun_class) {
  // Must come first: it fills the whole record, and the lines below replace single fields in it.
  weapons::WeaponStats w = weapons::map_imported_weapon({f.values, true}, kTable);
  w.name = f.name;
  w.label.clear();
  w.weapon_class = weapon_class_of(gun_class);
  // A bolt-action gun fires with its rechamber animations.
  if (base::trim_unicode(ulkor::ulkor_weapon_file_value(f, "boltAction")) == "1") {
    // The value is trimmed before it is compared, so " 1 " counts as bolt-action too. The
    // rechamber animation is preferred, and the plain fire animation serves only when there is
    // none.
    auto fire = nonempty(f, "rechamberAnim");
    if (!fire) fire = nonempty(f, "fireAnim");
    // Slot 3 is where the table puts "fireAnim". It is assigned even when both keys are empty,
    // which leaves the slot empty.
    w.anims[3] = fire;
    // Tries the aimed rechamber animation, then the one from the hip, then the aimed fire
    // animation. A gun with "rechamberAnim" and "adsFireAnim" but no "adsRechamberAnim" therefore
    // uses "rechamberAnim" when aiming.
    auto ads = nonempty(f, "adsRechamberAnim");
    if (!ads) ads = nonempty(f, "rechamberAnim");
    if (!ads) ads = nonempty(f, "adsFireAnim");
    // Slot 28 is the one the table fills from "adsFireAnim".
    w.anims[28] = ads;
  }
  return w;
}

}  // namespace ostvald
