#pragma once
// The game's weapon record, one per gun variant, as the weapon definitions of
// every installed game fill it (times in seconds, ranges in inches).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace weapons {

// Gun kick of one stance: pitch min, pitch max, yaw min, yaw max,
// acceleration, maximum speed, speed decay, static decay.
using GunKick = std::array<float, 8>;
// A pair of floats, the smaller first.
using KickRange = std::array<float, 2>;

struct AdsOverlay {
  std::string material;
  float width = 0.0f, height = 0.0f;
  friend bool operator==(const AdsOverlay&, const AdsOverlay&) = default;
};

inline constexpr std::size_t kWeaponAnimSlots = 33;
inline constexpr std::size_t kWeaponSoundSlots = 12;

struct WeaponStats {
  std::string name;
  std::string view_model, world_model;
  // The animation slots, slot 0 first; none for a slot that names nothing.
  std::vector<std::optional<std::string>> anims;
  // fire, fire (player), last shot, last shot (player), empty fire, empty fire
  // (player), reload, raise (player), put away (player), pull back, pull back
  // (player), rechamber
  std::array<std::string, kWeaponSoundSlots> sounds;
  std::string kill_icon, reticle_side, reticle_center;
  float reticle_side_size = 0, reticle_min_offset = 0, reticle_center_size = 0;
  std::string display_name;  // localisation key
  std::optional<AdsOverlay> overlay;
  std::string label;  // the name damage messages and kill texts carry
  KickRange hip_view_kick_pitch{}, hip_view_kick_yaw{}, ads_view_kick_pitch{}, ads_view_kick_yaw{};
  GunKick hip_gun_kick{}, ads_gun_kick{};
  float hip_reduced_kick_bullets = 0, hip_reduced_kick_percent = 0, ads_reduced_kick_bullets = 0,
        ads_reduced_kick_percent = 0;
  float hip_view_kick_center_speed = 0, ads_view_kick_center_speed = 0;
  float spread_ducked_decay = 0, spread_prone_decay = 0;
  float gun_max_pitch = 0, gun_max_yaw = 0;
  // By hit location: head, neck, torso, lower torso, legs.
  std::array<float, 5> location_multipliers{};
  float spread_turn_add = 0;
  float fire_delay = 0;
  std::uint32_t pellets = 1;  // 1..32
  float damage = 0, min_damage = 0;
  float max_damage_range = 0, min_damage_range = 0;  // inches
  float fire_time = 0;
  std::int32_t fire_type = 0;  // 1 single, 2-4 burst, anything else automatic
  float rechamber_time = 0;
  std::uint32_t clip_size = 1, max_ammo = 0, start_ammo = 0;
  float reload_time = 0, reload_empty_time = 0, reload_start_time = 0, reload_start_add_time = 0, reload_add_time = 0,
        reload_end_time = 0;
  std::uint32_t reload_start_add = 0, reload_ammo_add = 1;
  float ads_in_time = 0, ads_out_time = 0, sprint_in_time = 0, sprint_loop_time = 0, sprint_out_time = 0,
        drop_time = 0, raise_time = 0, first_raise_time = 0, quick_drop_time = 0, quick_raise_time = 0,
        empty_drop_time = 0, empty_raise_time = 0;
  // Degrees by stance: stand, crouch, prone.
  std::array<float, 3> hip_spread_min{}, hip_spread_max{};
  float spread_fire_add = 0, spread_move_add = 0, spread_decay_rate = 0, ads_spread = 0;
  float move_speed_scale = 0, ads_move_speed_scale = 0, ads_zoom_fov = 0, ads_view_bob_mult = 0, ads_bob_factor = 0,
        hip_idle_amount = 0, hip_idle_speed = 0, ads_idle_amount = 0, ads_idle_speed = 0, idle_crouch_factor = 0,
        idle_prone_factor = 0;
  std::int32_t impact_type = 2;      // 1 small bullet, 2 other bullet, 3 armour-piercing, 4 shotgun
  std::int32_t weapon_class = 0;     // 0 rifle, 1 machine gun, 2 sub-machine gun, 3 spread, 4 pistol
  std::int32_t kill_icon_ratio = 1;
  std::int32_t ammo_counter_clip = 1;  // 1 magazine, 2 short magazine, 3 shotgun, 4 rocket, 5 belt-fed
  bool segmented_reload = false;
  std::uint8_t penetrate_type = 0;    // 0 none, 1 small, 2 medium, 3 large
  std::uint8_t player_anim_type = 0;  // 0-14

  friend bool operator==(const WeaponStats&, const WeaponStats&) = default;
};

// Records are immutable once built and outlive every holder; identity
// (the pointer) is what pickups and loadouts compare.
using WeaponRef = std::shared_ptr<const WeaponStats>;

}  // namespace weapons
