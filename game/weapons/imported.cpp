/*
 * Supplies the starting record for imported guns and turns the words and numbers of weapon files
 * into the codes that WeaponStats stores. The readers keep no state and report no errors: unknown
 * words fall back to a fixed code, so an import always gets a usable value. They differ in
 * trimming and letter case, which matters when a new file format is connected to them. The
 * animation table ties file keys to slot numbers that index a weapon's animation list.
 */
#include "game/weapons/imported.hpp"

#include <algorithm>
#include <string>

#include "base/number.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace weapons {

// Builds a new record on each call. Fields not set here keep the defaults of WeaponStats, and an
// importer that finds no value for a field leaves what stands here, so changing a number changes
// every gun whose file omits it.
WeaponStats imported_weapon_template() {
  WeaponStats w;
  w.name = "ak47_mp";
  w.view_model = "viewmodel_ak47_mp";
  w.world_model = "weapon_ak47";
  w.kill_icon = "hud_icon_ak47";
  w.reticle_side = "reticle_side_small";
  w.reticle_side_size = 8.0f;
  w.display_name = "WEAPON_AK47";
  w.label = "AK-47";
  w.damage = 40.0f, w.min_damage = 30.0f;
  w.max_damage_range = 1500.0f, w.min_damage_range = 3000.0f;
  w.fire_time = 0.085f;
  w.fire_type = 0;
  w.rechamber_time = 0.0f;
  w.clip_size = 30, w.max_ammo = 180, w.start_ammo = 90;
  w.reload_time = 2.5f, w.reload_empty_time = 3.25f;
  w.reload_start_add = 0, w.reload_ammo_add = 1;
  w.ads_in_time = 0.25f, w.ads_out_time = 0.25f;
  w.sprint_in_time = 0.3f, w.sprint_loop_time = 0.7f, w.sprint_out_time = 0.3f;
  w.drop_time = 0.6f, w.raise_time = 0.95f, w.first_raise_time = 1.4f;
  w.quick_drop_time = 0.25f, w.quick_raise_time = 0.75f;
  w.empty_drop_time = 0.0f, w.empty_raise_time = 0.0f;
  w.hip_spread_min[0] = 3.0f, w.hip_spread_min[1] = 2.5f, w.hip_spread_min[2] = 2.0f;
  w.hip_spread_max[0] = 7.0f, w.hip_spread_max[1] = 6.0f, w.hip_spread_max[2] = 5.0f;
  w.spread_fire_add = 0.6f, w.spread_move_add = 5.0f, w.spread_decay_rate = 4.0f;
  w.ads_spread = 0.0f;
  // Already in the form view_kick_pair returns: file values of -30 and 60 give this pair.
  w.hip_view_kick_pitch = w.ads_view_kick_pitch = {-0.3f, 0.6f};
  w.hip_view_kick_yaw = w.ads_view_kick_yaw = {-0.6f, 0.6f};
  w.hip_view_kick_center_speed = 1500.0f, w.ads_view_kick_center_speed = 1500.0f;
  w.spread_ducked_decay = 1.0f, w.spread_prone_decay = 1.0f;
  w.gun_max_pitch = 0.0f, w.gun_max_yaw = 0.0f;
  w.location_multipliers = {1.4f, 1.0f, 1.0f, 1.0f, 1.0f};
  w.pellets = 1;
  w.move_speed_scale = 1.0f, w.ads_move_speed_scale = 1.0f;
  w.ads_zoom_fov = 50.0f;
  w.ads_view_bob_mult = 0.2f, w.ads_bob_factor = 1.0f;
  w.hip_idle_amount = 30.0f, w.hip_idle_speed = 1.0f;
  w.ads_idle_amount = 40.0f, w.ads_idle_speed = 0.8f;
  w.idle_crouch_factor = 1.0f, w.idle_prone_factor = 0.4f;
  w.impact_type = 2;
  w.weapon_class = 0;
  w.kill_icon_ratio = 2;
  w.ammo_counter_clip = 1;
  w.penetrate_type = 2;
  w.player_anim_type = 4;
  return w;
}

GunKick read_gun_kick(const std::function<float(std::string_view)>& lookup, std::string_view prefix) {
  static constexpr std::string_view kSuffixes[8] = {"GunKickPitchMin", "GunKickPitchMax",  "GunKickYawMin",
                                                    "GunKickYawMax",   "GunKickAccel",     "GunKickSpeedMax",
                                                    "GunKickSpeedDecay", "GunKickStaticDecay"};
  GunKick out{};
  // The key is a temporary string, so lookup may read the view only during the call and must copy
  // it to keep it. The index is the position in GunKick, which makes the order of kSuffixes part
  // of the result.
  for (std::size_t i = 0; i < 8; ++i) out[i] = lookup(std::string(prefix) + std::string(kSuffixes[i]));
  return out;
}

std::int32_t parse_fire_type(std::string_view word) {
  const std::string w = base::to_ascii_lower(word);
  // Checked before the bursts, so a word holding both "single" and "burst" gives 1.
  if (w.find("single") != std::string::npos) return 1;
  // Only the first character counts and nothing is trimmed: "3-round burst" gives 3, but the same
  // word after a space gives 0.
  for (char n : {'2', '3', '4'})
    if (!w.empty() && w[0] == n && w.find("burst") != std::string::npos) return n - '0';
  return 0;
}

std::uint8_t parse_size_keyword(std::string_view word) {
  const std::string w = base::to_ascii_lower(base::trim_unicode(word));
  if (w == "small") return 1;
  if (w == "medium") return 2;
  if (w == "large") return 3;
  return 0;
}

KickRange view_kick_pair(float a, float b) {
  a /= 100.0f;
  b /= 100.0f;
  // NaN is replaced before min and max, whose result with a NaN depends on argument order. If both
  // sides are NaN the pair stays NaN. The inputs 60 and -30 come back as -0.3 and 0.6.
  if (a != a) a = b;
  if (b != b) b = a;
  return {std::min(a, b), std::max(a, b)};
}

std::int32_t parse_kill_icon_ratio(std::string_view v) {
  // Without a colon find gives npos and the whole text is kept. "4:1" gives 4.
  v = base::trim_unicode(v.substr(0, v.find(':')));
  std::string_view digits = v;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // Allows one sign followed by digits only, and also ensures that v[0] exists below. The plus
  // sign is dropped before parsing while a minus stays, so "+2" gives 2 and "-3" gives -3; a
  // number parse_i32 turns down gives 1.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 1;
  return base::parse_i32(v[0] == '+' ? v.substr(1) : v).value_or(1);
}

std::int32_t parse_impact_type(std::string_view raw) {
  if (raw == "bullet_small") return 1;
  if (raw == "bullet_ap") return 3;
  if (raw == "shotgun" || raw == "shotgun_ap") return 4;
  return 2;
}

std::uint8_t parse_player_anim_type(std::string_view raw) {
  // The position is the stored code, so words must not be reordered. The fallback of 4 is the same
  // as "autorifle".
  static constexpr std::string_view kWords[15] = {"none",  "other",  "pistol",         "smg",       "autorifle",
                                                  "mg",    "sniper", "rocketlauncher", "explosive", "grenade",
                                                  "turret", "c4",    "m203",           "hold",      "briefcase"};
  const std::string_view v = base::trim_unicode(raw);
  for (std::uint8_t i = 0; i < 15; ++i)
    if (base::iequals(v, kWords[i])) return i;
  return 4;
}

std::int32_t parse_ammo_counter(std::string_view raw) {
  // Only the case is folded; surrounding spaces are not trimmed and lead to the default 1.
  const std::string v = base::to_ascii_lower(raw);
  if (v == "shortmagazine") return 2;
  if (v == "shotgun") return 3;
  if (v == "rocket") return 4;
  if (v == "beltfed") return 5;
  return 1;
}

// Slot numbers have gaps, such as 4 and 8, and run up to 32, so a list indexed by them needs at
// least 33 entries. The extern declaration in the header lets other sources use this const array.
const AnimKey kWeaponAnimKeys[22] = {
    {1, "idleAnim"},         {2, "emptyIdleAnim"},   {3, "fireAnim"},        {5, "lastShotAnim"},
    {6, "rechamberAnim"},    {7, "meleeAnim"},       {9, "reloadAnim"},      {10, "reloadEmptyAnim"},
    {11, "reloadStartAnim"}, {12, "reloadEndAnim"},  {13, "raiseAnim"},      {14, "firstRaiseAnim"},
    {15, "dropAnim"},        {18, "quickRaiseAnim"}, {19, "quickDropAnim"},  {22, "sprintInAnim"},
    {23, "sprintLoopAnim"},  {24, "sprintOutAnim"},  {28, "adsFireAnim"},    {29, "adsLastShotAnim"},
    {31, "adsUpAnim"},       {32, "adsDownAnim"},
};

}  // namespace weapons
