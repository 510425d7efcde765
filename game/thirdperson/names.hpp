#pragma once
// Which base-game animation a body asks for in each situation, and the
// playback rate that makes a walk or run cycle match the pawn's speed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/models/anim_clip.hpp"

namespace thirdperson {

// Stances 0 stand, 1 crouch, 2 prone; gaits 0 idle, 1 walk, 2 run, 3 sprint;
// directions 0 forward, 1 back, 2 left, 3 right.
enum class BodyWeaponKind : std::uint8_t { Rifle = 0, Pistol = 1, Launcher = 2, Grenade = 3 };

std::string_view direction_name(std::uint8_t dir);

std::string body_base_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                                bool aiming);
// The headquarters hub's relaxed names (standing idle, walking and running
// forward), else the base name; `hub_level_key` is the hub level's key.
std::string relaxed_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                              bool aiming, std::string_view hub_level_key);
// While a hit reaction lasts (not prone); gait idle gives the base name.
std::string stumble_anim_name(std::uint8_t stance, std::uint8_t gait, std::uint8_t dir, BodyWeaponKind kind,
                              bool aiming);
std::span<const std::string_view> death_anim_names(bool downed, std::uint8_t stance, std::uint8_t gait,
                                                   std::uint8_t dir);
std::string_view throw_anim_name(std::uint8_t stance, bool moving);

// What the weapon in hand is, as the reload and shot tables test it.
struct BodyWeapon {
  std::int32_t weapon_class = 0;      // 0 rifle, 1 mg, 2 smg, 3 spread, 4 pistol, 5 grenade, 6 rocketlauncher, ...
  std::uint8_t player_anim_type = 0;  // 0 none, 1 other, 2 pistol, 3 smg, 4 autorifle, 5 mg, 6 sniper, 7 rocketlauncher, ...
};
BodyWeaponKind body_weapon_kind(const BodyWeapon& weapon, bool grenade_in_hand);
std::string_view reload_anim_name(const BodyWeapon& weapon, bool downed, std::uint8_t stance, bool moving);
struct ShotAnim {
  std::string_view name;
  bool automatic = false;  // ends 0.2 s after it starts
};
std::optional<ShotAnim> shot_anim_name(const BodyWeapon& weapon, bool downed, std::uint8_t stance, bool moving,
                                       bool aiming);

// The mantle row's animation: the up animation, or the over animation with
// the base game's player-only low over replaced by its multiplayer one.
std::string_view mantle_anim_name(std::size_t kind, bool over);

// A clip's length in seconds (frames / rate, at least 0.001).
float clip_duration(const drelk::DecodedAnim& clip);
// The rate a locomotion clip plays at for a horizontal speed (m/s).
float gait_playback_rate(const drelk::DecodedAnim& clip, float speed);

}  // namespace thirdperson
