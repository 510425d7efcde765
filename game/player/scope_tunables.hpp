#pragma once
// The tuning keys of the scope (ui::scope3d), each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace player::tunable {

inline constexpr tune::Tunable kLasergunZoom{"lasergun.zoom", 0.15f, -tune::kNoLimit, tune::kNoLimit, "lasergun zoom"};
inline constexpr tune::Tunable kScopeEyepiece{"scope.{}.eyepiece", 6.0f, -tune::kNoLimit, tune::kNoLimit, "eyepiece scale, per weapon or per sniper/acog; 4.5 for sniper scopes"};
inline constexpr tune::Tunable kScopeRelief{"scope.{}.relief", 2.0f, -tune::kNoLimit, tune::kNoLimit, "eye relief in inches, per weapon or per sniper/acog; the default follows the weapon (1.5 for sniper scopes)"};
inline constexpr tune::Tunable kScopeRing{"scope.{}.ring", 0.86f, 0.55f, 1.5f, "scope ring size, per weapon or per sniper/acog"};
inline constexpr tune::Tunable kScopeZoom{"scope.{}.zoom", 1.0f, 0.05f, tune::kNoLimit, "scope zoom scale, per weapon or per sniper/acog"};

}  // namespace player::tunable
