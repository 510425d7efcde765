/*
 * Gives the fire and night look code its adjustable values as compile-time constants; for the keys
 * fire_lights reads, tune_clamped applies the bounds and falls back to the default when a value is
 * not finite.
 */
#pragma once
// The tuning keys of fire/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace fire::tunable {

// Open on both sides, unlike the other keys here.
inline constexpr tune::Tunable kFireEmbers{"fire.embers", 1.0f, -tune::kNoLimit, tune::kNoLimit, "fire embers"};
inline constexpr tune::Tunable kFireLight{"fire.light", 1.0f, 0.0f, 10.0f, "fire light strength (clamped where read)"};
// Truncated to a whole number where read: 4.9 allows 4 lights, 0 none.
inline constexpr tune::Tunable kFireLights{"fire.lights", 4.0f, 0.0f, 32.0f, "most fire lights lit at once (clamped where read)"};
// Counted from the nearest fire; a light within the count also stops swaying.
inline constexpr tune::Tunable kFireShadows{"fire.shadows", 0.0f, 0.0f, 4.0f, "most fire lights casting shadows (clamped where read)"};
inline constexpr tune::Tunable kFireSmoke{"fire.smoke", 1.0f, 0.0f, 4.0f, "fire smoke amount (clamped where read)"};
inline constexpr tune::Tunable kLookFringe{"look.fringe", 0.4f, 0.0f, 1.0f, "night look fringe (clamped where read)"};
inline constexpr tune::Tunable kLookNightAmbient{"look.night_ambient", 0.035f, 0.0f, 1.0f, "night look ambient light (clamped where read)"};
inline constexpr tune::Tunable kLookNightEv{"look.night_ev", 1.0f, -3.0f, 3.0f, "night look exposure (clamped where read)"};
inline constexpr tune::Tunable kLookNightSky{"look.night_sky", 0.12f, 0.0f, 1.0f, "night look sky brightness (clamped where read)"};

}  // namespace fire::tunable
