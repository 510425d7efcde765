#pragma once
// How aiming down the sights looks and feels: the field of view the main
// view moves to while aiming and the look speed per mouse count. They read
// the applied settings and the scope style flags and write nothing.
#include <atomic>
#include <string_view>
#include <utility>

#include "game/player/process_wide.hpp"
#include "game/tune/tunable.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/stats.hpp"

namespace player {

// The scope style and the laptop screen's being on: game/player/scope_style.hpp.

// Z scaled for the player's field of view F (all degrees): the angle that
// looks as Z does in a 65 degree view.
float scaled_aim_fov(float z, float f);

// (hip, aimed) field of view in degrees for the weapon record (null: no
// weapon, aimed = hip's own zoom of 0).
std::pair<float, float> ads_fov_target(const eng::World& world, bool body_camera, const weapons::WeaponStats* record);

// The laser sight's zoom tunable `lasergun.zoom` (default 0.15) kept within 0..1.
float laser_tune_zoom();

// The current field of view of a hip/aim pair and a weapon state: the blend
// by max(ads, laser x zoom) (ads when that product is not a number).
float blended_fov(float hip, float aim, const weapons::WeaponState& state, float laser_zoom);

// A scope tunable (its name "scope.{}.<key>"): "scope.<weapon name without its
// trailing _mp>.<key>", else "scope.<sniper or acog>.<key>", else the default
// (the declared one, or `default_value` where it follows the weapon).
float scope_tune(const weapons::WeaponStats& record, const tune::Tunable& t);
float scope_tune(const weapons::WeaponStats& record, const tune::Tunable& t, float default_value);

// The eye relief now (inches) and the eyepiece's apparent scale at aim
// fraction `ads` (TARNWICK_SCOPE_RELIEF and TARNWICK_SCOPE_EYEPIECE win over
// the tunables when they read as numbers).
struct Relief {
  float relief_now = 0;
  float eyepiece_scale = 1;
};
Relief scope_relief_settings(const weapons::WeaponStats& record, float ads);

// (radians of turn per mouse count, the plain sensitivity).
std::pair<float, float> aim_look_scale(const eng::World& world, bool body_camera, const weapons::WeaponState& state);

}  // namespace player
