/*
 * Keys with dots name settings that the world code looks up at run time; fill_world_params and its
 * helpers in world_params.cpp copy several of them into the material block.
 */
#pragma once
// The tuning keys of world/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace world::tunable {

// fill_world_params hands get_live 1 or 0 according to sun_live, and a result above 0.5 sets
// traced.x to -1.
inline constexpr tune::Tunable kGiLinear{"gi.linear", 0.0f, 0.0f, 1.0f, "switch: linear lightmaps; on by default while the sun is drawn live"};
inline constexpr tune::Tunable kLookNight{"look.night", 0.0f, -tune::kNoLimit, tune::kNoLimit, "look night"};
// The current map's name is passed along with this key. At both defaults, -1 here falls through to
// look.night's 0, which is below the 0.5 that world_lights_enabled asks for.
inline constexpr tune::Tunable kLookNightOfMap{"look.night.{}", -1.0f, -tune::kNoLimit, tune::kNoLimit, "the map night look switch; negative leaves it to look.night"};
inline constexpr tune::Tunable kMatclassAntitile{"matclass.antitile", 0.08f, -tune::kNoLimit, tune::kNoLimit, "matclass antitile"};
// Goes to surface.z, and matclass.antitile to surface.w, only for surfaces that get a material
// class.
inline constexpr tune::Tunable kMatclassDetail{"matclass.detail", 1.0f, -tune::kNoLimit, tune::kNoLimit, "matclass detail"};
inline constexpr tune::Tunable kProbeNormK{"probe.norm_k", 1.0f, -tune::kNoLimit, tune::kNoLimit, "probe norm k"};
inline constexpr tune::Tunable kProbeNormMax{"probe.norm_max", 1.0f, -tune::kNoLimit, tune::kNoLimit, "probe norm max"};
inline constexpr tune::Tunable kProbeNormalize{"probe.normalize", 1.0f, -tune::kNoLimit, tune::kNoLimit, "probe normalize"};
inline constexpr tune::Tunable kSunFull{"sun.full", 1.0f, 0.0f, 1.0f, "switch: a map's sun-less bake (profile livesun) is taken first, its sun drawn live"};
inline constexpr tune::Tunable kTodHour{"tod.hour", -1.0f, -tune::kNoLimit, tune::kNoLimit, "tod hour"};
inline constexpr tune::Tunable kUpscaleParallax{"upscale.parallax", 0.012f, 0.0f, tune::kNoLimit, "upscale parallax"};
inline constexpr tune::Tunable kWorldlightsScale{"worldlights.scale", 1.0f, -tune::kNoLimit, tune::kNoLimit, "worldlights scale"};

}  // namespace world::tunable
