/*
 * Turns a body's stance, gait, direction and weapon into animation names, and works out how fast a
 * gait clip should play. The numbers run the same way throughout: gait 0 to 3 is idle, walk, run
 * and sprint, direction 0 to 3 is forward, back, left and right, stance 1 is crouched and 2 prone.
 * `body_base_anim_name` is the full table; the relaxed and stumble names replace parts of it and
 * fall back to it for the rest. Nothing is kept between calls, and no function checks that a clip
 * of the returned name exists.
 */
#include "game/thirdperson/names.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii.hpp"
#include "drelk/xanim/sample.hpp"
#include "game/movement/mantle.hpp"

namespace thirdperson {
namespace {

constexpr std::int32_t kClassMg = 1, kClassSmg = 2, kClassPistol = 4, kClassLauncher = 6;
constexpr std::uint8_t kAnimOther = 1, kAnimPistol = 2, kAnimSmg = 3, kAnimAutorifle = 4, kAnimSniper = 6,
                       kAnimLauncher = 7;

// Either mark is enough. The choices below ask for a pistol before a launcher, so a weapon marked
// as both counts as a pistol.
bool is_pistol(const BodyWeapon& w) { return w.weapon_class == kClassPistol || w.player_anim_type == kAnimPistol; }
bool is_launcher(const BodyWeapon& w) {
  return w.weapon_class == kClassLauncher || w.player_anim_type == kAnimLauncher;
}

std::string cat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string s(a);
  s += b;
  s += c;
  return s;
}

}  // namespace

std::string_view direction_name(std::uint8_t dir) {
  static constexpr std::array<std::string_view, 4> kNames = {"forward", "back", "left", "right"};
  // A direction past 3 reads as "right" and not past the end of the table.
  return kNames[std::min<std::size_t>(dir, 3)];
}

// The order of the tests decides: sprint comes before the stance, so a sprint has one name per
// weapon column in any stance. `aiming` matters only when idle, standing or crouched, and not with
// a grenade. A crouched run to the left with a pistol goes through the second column to
// "pb_crouch_run_left_pistol".
std::string body_base_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                                bool aiming) {
  const std::string_view d = direction_name(dir);
  const bool forward = dir == 0;
  if (kind == BodyWeaponKind::Grenade) {
    if (gait == 3) return "pb_sprint";
    if (stance == 2) {
      if (gait == 0) return "pb_prone_aim_grenade";
      return forward ? "pb_prone_grenade_crawl" : cat("pb_prone_grenade_crawl_", d);
    }
    if (stance == 1) {
      if (gait == 0) return "pb_crouch_grenade_pullpin";
      // The crouched walk with a grenade uses the pistol's clips; only the run has grenade clips
      // of its own.
      if (gait == 1) return cat("pb_crouch_walk_", d, "_pistol");
      return cat("pb_crouch_run_", d, "_grenade");
    }
    if (gait == 0) return "pb_stand_grenade_pullpin";
    // Walk and run share these names: walking back gives "pb_combatrun_back_loop_grenade".
    return forward ? "pb_combatrun_forward_loop_stickgrenade" : cat("pb_combatrun_", d, "_loop_grenade");
  }
  // The rifle, pistol and launcher columns.
  const int col = kind == BodyWeaponKind::Pistol ? 1 : kind == BodyWeaponKind::Launcher ? 2 : 0;
  // All three names are built before one is picked, so each argument must be valid whatever the
  // column.
  auto pick = [col](std::string a, std::string b, std::string c) { return col == 0 ? a : col == 1 ? b : c; };
  if (gait == 3) return pick("pb_sprint", "pb_sprint_pistol", "pb_sprint_RPG");
  if (stance == 2) {
    if (gait == 0) return pick("pb_prone_aim", "pb_prone_aim_pistol", "pb_prone_aim_RPG");
    // A crawl looks the same with every weapon but the grenade, which has returned above.
    static constexpr std::array<std::string_view, 4> kCrawl = {"pb_prone_crawl", "pb_prone_crawl_back",
                                                               "pb_prone_crawl_left", "pb_prone_crawl_right"};
    return std::string(kCrawl[std::min<std::size_t>(dir, 3)]);
  }
  if (stance == 1) {
    if (gait == 0)
      return aiming ? pick("pb_crouch_ads", "pb_crouch_ads_pistol", "pb_crouch_ads_RPG")
                    : pick("pb_crouch_alert", "pb_crouch_alert_pistol", "pb_crouch_alert_RPG");
    if (gait == 1)
      return pick(cat("pb_crouch_shoot_run_", d), cat("pb_crouch_walk_", d, "_pistol"),
                  cat("pb_crouch_walk_", d, "_RPG"));
    return pick(cat("pb_crouch_run_", d), cat("pb_crouch_run_", d, "_pistol"), cat("pb_crouch_run_", d, "_RPG"));
  }
  if (gait == 0)
    return aiming ? pick("pb_stand_ads", "pb_stand_ads_pistol", "pb_stand_ads_RPG")
                  : pick("pb_stand_alert", "pb_stand_alert_pistol", "pb_stand_alert_RPG");
  if (gait == 1)
    return pick(cat("pb_stand_shoot_walk_", d), cat("pb_combatwalk_", d, "_loop_pistol"), cat("pb_walk_", d, "_RPG_ads"));
  // The pistol's forward run is the one direction with a name outside the pattern; to the left it
  // is "pb_combatrun_left_loop_pistol".
  return pick(cat("pb_combatrun_", d, "_loop"), forward ? "pb_pistol_run_fast" : cat("pb_combatrun_", d, "_loop_pistol"),
              cat("pb_combatrun_", d, "_RPG"));
}

// Only standing idle and the forward walk and run have relaxed names. Strafing, backing,
// sprinting, crouching and lying prone take the ordinary name, and `kind` and `aiming` count only
// there. The idle depends on the level: "mp_abc" gives "abc_dez_1_idle".
std::string relaxed_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                              bool aiming, std::string_view hub_level_key) {
  if (stance == 0) {
    if (gait == 0) {
      std::string_view level = hub_level_key;
      if (level.starts_with("mp_")) level.remove_prefix(3);
      return cat(level, "_dez_1_idle");
    }
    if (gait == 1 && dir == 0) return "patrol_bored_patrolwalk";
    if (gait == 2 && dir == 0) return "combat_jog";
  }
  return body_base_anim_name(stance, gait, dir, kind, aiming);
}

// Only the pistol has a set of its own; rifle, launcher and grenade share the other. The stance
// counts only for a body that is not moving, which keeps its ordinary name, and a sprint stumbles
// forward whatever the direction.
std::string stumble_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                              bool aiming) {
  const bool pistol = kind == BodyWeaponKind::Pistol;
  const std::string_view d = direction_name(dir);
  switch (gait) {
    case 1: return cat(pistol ? "pb_stumble_pistol_walk_" : "pb_stumble_walk_", d);
    case 2: return cat(pistol ? "pb_stumble_pistol_" : "pb_stumble_", d);
    case 3: return "pb_stumble_forward";
    default: return body_base_anim_name(stance, gait, dir, kind, aiming);
  }
}

// Gives the fitting deaths for the caller to choose from. The list is never empty and points at
// static tables, so it stays valid. The first match wins: downed, then prone, then crouched, then
// standing.
std::span<const std::string_view> death_anim_names(bool downed, std::uint8_t stance, std::uint8_t gait,
                                                   std::uint8_t dir) {
  static constexpr std::string_view kDowned[] = {"pb_laststand_death"};
  static constexpr std::string_view kProne[] = {"pb_prone_death_quickdeath"};
  static constexpr std::string_view kRunLeft[] = {"pb_death_run_left"};
  static constexpr std::string_view kRunRight[] = {"pb_death_run_right"};
  static constexpr std::string_view kRunBack[] = {"pb_death_run_back"};
  static constexpr std::string_view kCrouchRun[] = {"pb_crouchrun_death_drop", "pb_crouchrun_death_crumple"};
  static constexpr std::string_view kCrouch[] = {"pb_crouch_death_headshot_front", "pb_crouch_death_clutchchest",
                                                 "pb_crouch_death_flip", "pb_crouch_death_fetal",
                                                 "pb_crouch_death_falltohands"};
  static constexpr std::string_view kRun[] = {"pb_death_run_forward_crumple", "pb_death_run_onfront",
                                              "pb_death_run_stumble"};
  static constexpr std::string_view kStand[] = {
      "pb_stand_death_neckdeath",  "pb_stand_death_headchest_topple", "pb_stand_death_frontspin",
      "pb_stand_death_nervedeath", "pb_stand_death_legs",             "pb_stand_death_lowerback",
      "pb_stand_death_head_collapse", "pb_stand_death_neckdeath_thrash"};
  if (downed) return kDowned;
  if (stance == 2) return kProne;
  if (stance == 1) {
    // Crouched, only a run has deaths of its own; a run straight back shares the forward ones. Any
    // other gait dies as if still.
    if (gait != 2) return kCrouch;
    using Names = std::span<const std::string_view>;
    return dir == 2 ? Names(kRunLeft) : dir == 3 ? Names(kRunRight) : Names(kCrouchRun);
  }
  if (gait == 2 && dir == 1) return kRunBack;
  if (gait == 2 && dir == 2) return kRunLeft;
  if (gait == 2 && dir == 3) return kRunRight;
  // A sprint gets here whatever its direction, a run only when going forward; a standing walk
  // falls through to the still deaths.
  if (gait == 2 || gait == 3) return kRun;
  return kStand;
}

std::string_view throw_anim_name(std::uint8_t stance, bool moving) {
  if (stance == 2) return "pt_prone_grenade_throw";
  if (stance == 1) return moving ? "pt_crouch_grenade_throw" : "pb_crouch_grenade_throw";
  return moving ? "pt_stand_grenade_throw" : "pb_stand_grenade_throw";
}

// The grenade in hand hides the weapon's own kind. Everything that is neither pistol nor launcher
// counts as a rifle, shotguns and submachine guns included.
BodyWeaponKind body_weapon_kind(const BodyWeapon& weapon, bool grenade_in_hand) {
  if (grenade_in_hand) return BodyWeaponKind::Grenade;
  if (is_pistol(weapon)) return BodyWeaponKind::Pistol;
  if (weapon.player_anim_type == kAnimLauncher || weapon.weapon_class == kClassLauncher) return BodyWeaponKind::Launcher;
  return BodyWeaponKind::Rifle;
}

// The weapon picks the row and the posture the column. Prone wins over moving, and a standing body
// reloads the same way whether it moves or not. An autorifle reloaded in a crouched walk takes
// column 2 of `kAuto`, "pt_reload_crouchwalk".
std::string_view reload_anim_name(const BodyWeapon& w, bool downed, std::uint8_t stance, bool moving) {
  if (downed) return "pt_laststand_reload";
  // Columns: stand, crouch idle, crouch moving, prone.
  const int col = stance == 2 ? 3 : stance == 1 ? (moving ? 2 : 1) : 0;
  using Row = std::array<std::string_view, 4>;
  static constexpr Row kPistol = {"pt_reload_stand_pistol", "pt_reload_crouch_pistol", "pt_reload_crouchwalk_pistol",
                                  "pt_reload_prone_pistol"};
  static constexpr Row kLauncher = {"pt_reload_stand_RPG", "pt_reload_stand_RPG", "pt_reload_stand_RPG",
                                    "pt_reload_prone_RPG"};
  static constexpr Row kSmg = {"pt_reload_stand_auto_mp40", "pt_reload_stand_auto_mp40", "pt_reload_crouchwalk",
                               "pt_reload_prone_auto"};
  static constexpr Row kAuto = {"pt_reload_stand_auto", "pt_reload_crouch_rifle", "pt_reload_crouchwalk",
                                "pt_reload_prone_auto"};
  static constexpr Row kOther = {"pt_reload_stand_rifle", "pt_reload_crouch_rifle", "pt_reload_crouch_rifle",
                                 "pt_reload_prone_auto"};
  const Row& row = is_pistol(w)                              ? kPistol
                   : is_launcher(w)                          ? kLauncher
                   : w.player_anim_type == kAnimSmg          ? kSmg
                   : w.player_anim_type == kAnimAutorifle    ? kAuto
                                                             : kOther;
  return row[static_cast<std::size_t>(col)];
}

std::optional<ShotAnim> shot_anim_name(const BodyWeapon& w, bool downed, std::uint8_t stance, bool moving,
                                       bool aiming) {
  if (downed) return ShotAnim{"pt_laststand_fire"};
  // Each row: stand idle (hip, aimed), crouch idle (hip, aimed), moving, prone; empty = no animation.
  struct Row {
    std::string_view stand, stand_ads, crouch, crouch_ads, moving, prone;
    bool automatic;
  };
  static constexpr Row kPistol = {"pt_stand_shoot_pistol", "pb_stand__shoot_ads_pistol", "pt_crouch_shoot_pistol",
                                  "pt_crouch_shoot_ads_pistol", "", "pt_prone_shoot_pistol", false};
  static constexpr Row kLauncher = {"pt_stand_shoot_RPG", "pt_stand_shoot_RPG", "pt_crouch_shoot_ads",
                                    "pt_crouch_shoot_ads", "", "pt_prone_shoot_RPG", false};
  static constexpr Row kAutomatic = {"pt_stand_shoot_auto", "pt_stand_shoot_auto_ads", "pt_crouch_shoot_auto",
                                     "pt_crouch_shoot_auto_ads", "", "pt_prone_shoot_auto", true};
  static constexpr Row kShotgun = {"pt_stand_shoot_shotgun", "pt_stand_shoot_shotgun", "pt_stand_shoot_shotgun",
                                   "pt_stand_shoot_shotgun", "pt_stand_shoot_shotgun", "pt_prone_shoot_auto", false};
  static constexpr Row kSniper = {"pt_rifle_fire", "pt_rifle_fire_ads", "pt_crouch_shoot", "pt_crouch_shoot_ads",
                                  "", "pt_prone_shoot_auto", false};
  static constexpr Row kOther = {"pt_stand_shoot", "pt_stand_shoot_ads", "pt_crouch_shoot", "pt_crouch_shoot_ads",
                                 "", "pt_prone_shoot_auto", false};
  // The order matters: the weapon class is asked before the animation type, so an SMG-class weapon
  // whose type is `kAnimOther` fires as an automatic and not as a shotgun.
  const Row& row = is_pistol(w)                                                   ? kPistol
                   : is_launcher(w)                                               ? kLauncher
                   : w.weapon_class == kClassMg || w.weapon_class == kClassSmg    ? kAutomatic
                   : w.player_anim_type == kAnimOther                             ? kShotgun
                   : w.player_anim_type == kAnimSniper                            ? kSniper
                                                                                  : kOther;
  std::string_view name;
  // Prone comes first and moving second, so crouch and aim count only for a body that is standing
  // still.
  if (stance == 2)
    name = row.prone;
  else if (moving)
    name = row.moving;
  else if (stance == 1)
    name = aiming ? row.crouch_ads : row.crouch;
  else
    name = aiming ? row.stand_ads : row.stand;
  if (name.empty()) return std::nullopt;
  return ShotAnim{name, row.automatic};
}

std::string_view mantle_anim_name(std::size_t kind, bool over) {
  // Kinds past 6 use row 6.
  const movement::MantleRowName& row = movement::kMantleRows[std::min<std::size_t>(kind, 6)];
  if (!over) return row.climb;
  const std::string_view name = row.over;
  // One name in the table is swapped for another; climbs return above and are never renamed.
  return name == "player_mantle_over_low" ? "mp_mantle_over_low" : name;
}

// Never under 0.001 s, even with no frames or no frame rate, so callers can divide by it. 30
// frames at 30 a second last 1 s.
float clip_duration(const drelk::DecodedAnim& clip) {
  if (clip.framerate <= 0.0f) return 0.001f;
  return std::max(float(clip.numframes) / clip.framerate, 0.001f);
}

// Matches the clip's own ground speed to the body's, so that the feet do not slide. A run clip
// covering 150 units in 1 s has c = 150 / 1.36, about 110. A body at 4 m/s moves about 157 units a
// second, so the clip plays at about 1.43, under its limit of about 2.3.
float gait_playback_rate(const drelk::DecodedAnim& clip, float speed) {
  if (!clip.delta_trans) return 1.0f;
  const float d = clip_duration(clip);
  const drelk::AnimVec3 end = drelk::xanim_delta_trans_at(clip, 1.0f);
  const float travel = std::hypot(end[0], end[1]);  // horizontal in the outside game's axes
  const std::string name = base::to_ascii_lower(clip.name);
  auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  float h = 1.0f;
  // The first three words win over "run": "pb_crouch_run_left" keeps 1, while
  // "pb_combatrun_left_loop" gets 1.36. The larger divisor makes the clip count as slower and so
  // play faster.
  if (!(has("prone") || has("crouch") || has("walk")) && (has("run") || has("sprint"))) h = 1.36f;
  const float c = travel / d / h;
  // A clip that hardly travels plays at its normal rate; this also keeps the division below away
  // from zero.
  if (c < 1.0f) return 1.0f;
  // The upper limit falls in a straight line from 3 at c = 20 to 2 at c = 150, with no jump at
  // either end; c = 85 gives 2.5.
  const float m = c < 20.0f ? 3.0f : c < 150.0f ? 3.0f - (c - 20.0f) / 130.0f : 2.0f;
  // Dividing by 0.0254 brings metres into the clip's units. The lower limit keeps the legs moving
  // at very low speed.
  return std::clamp((speed / 0.0254f) / c, 0.1f, m);
}

}  // namespace thirdperson
