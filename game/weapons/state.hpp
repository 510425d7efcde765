#pragma once
// What a shooter asks of its weapon (`WeaponInput`), what the weapon in its
// hands is doing (`WeaponState`) and the optional aim that replaces the eyes
// (`FreeAim`). Clock times are the frame clock's elapsed seconds.
#include <array>
#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/weapons/stats.hpp"

namespace weapons {

// Component, written each frame by whoever drives the pawn.
struct WeaponInput {
  bool fire = false;     // the trigger is held
  bool aim = false;      // aim down the sights is held
  bool reload = false;   // a reload is asked for
  bool inspect = false;  // the inspection key was pressed this frame
};

// Component on every pawn that can shoot.
struct WeaponState {
  std::uint32_t busy = 0;       // 1 while a reload stage runs
  float busy_until = 0.0f;      // when the running reload stage ends
  std::optional<float> ammo_add_at;       // when the running stage moves rounds in
  std::optional<float> fire_delay_until;  // the first shot of a pull leaves no earlier
  WeaponRef stats;                        // the weapon in hand
  std::array<float, 2> view_kick_velocity{};  // pitch, yaw, degrees/s
  std::array<float, 2> view_kick{};           // pitch, yaw, degrees, each within +-10
  std::array<float, 2> gun_kick{};            // pitch, yaw, degrees
  std::array<float, 2> gun_kick_velocity{};   // pitch, yaw, degrees/s
  WeaponRef alt_stats;  // replaces `stats` for aim, spread, recoil, timing and the shot
  std::optional<std::array<float, 2>> last_view;  // pitch, yaw seen last frame
  std::uint32_t clip = 0;
  std::uint32_t reserve = 0;
  float next_shot_at = 0.0f;
  float ads = 0.0f;    // aim-down-sights fraction
  float laser = 0.0f;  // laser-aim fraction
  float bloom = 0.0f;  // hip-spread growth fraction
  float reduced_kick_left = 0.0f;
  float sprint_block_until = 0.0f;
  std::uint32_t burst_count = 0;  // shots in the current trigger pull
  std::uint32_t shots = 0;        // shots since the state was made
  bool fire_held = false;         // the trigger was held last frame
  std::uint8_t reload_phase = 0;  // 0 plain, 1 segmented start, 2 segmented loop, 3 segmented end

  // `alt_stats` when present, else `stats`.
  const WeaponStats* active() const { return alt_stats ? alt_stats.get() : stats.get(); }
  bool reloading() const { return busy == 1; }
};

// A state holding `weapon` with a full clip and the weapon's starting reserve.
WeaponState weapon_state_for(WeaponRef weapon);

// Marker: the pawn has a grenade (or another offhand item) in hand; the fire
// system then neither fires, aims nor reloads. The grenades keep it with
// their grenades::Offhand.
struct OffhandHeld {};

// Marker: the weapon in hand has a laser sight and is raised to laser aim
// instead of the sights. The laser keeps it with its own mode.
struct LaserAimMode {};

// The pawn's lit laser beam as the fire system aims along it: where it
// starts and where it points (unit, or zero). The laser keeps it with its
// own ray.
struct LaserBeam {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f};
};

// Component: the shot's origin and aim when they are not the eyes
// (third-person aim, cover).
struct FreeAim {
  glm::quat aim_rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the shot travels along its -Z
  glm::vec3 origin{0.0f};                          // metres
  float spread = 0.0f;                             // degrees, instead of the weapon's
  float kick_scale = 1.0f;                         // factor on each shot's view kick
  bool hold_fire = false;                          // neither fire nor aim
};

}  // namespace weapons
