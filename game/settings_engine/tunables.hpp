/*
 * Pairs compile-time key texts with a default, a lower and an upper bound and a description, so
 * that readers name a constant and not a string. A key ending in {} is a pattern that stands for a
 * family of keys.
 */
#pragma once
// The tuning keys of settings_engine/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace settings_engine::tunable {

// The -1 is a marker and no real contrast, so a reader has to test the sign before using the
// value.
inline constexpr tune::Tunable kContrast{"contrast.{}", -1.0f, -tune::kNoLimit, tune::kNoLimit, "the map contrast, negative for none"};
inline constexpr tune::Tunable kSaturation{"saturation.{}", -1.0f, -tune::kNoLimit, tune::kNoLimit, "the map saturation, negative for none"};
// The one range here with a finite end: 2 is its lowest value.
inline constexpr tune::Tunable kShadowsFirst{"shadows.first", 12.0f, 2.0f, tune::kNoLimit, "far bound of the first shadow cascade; 10 at ultra shadows"};
inline constexpr tune::Tunable kShadowsUltraCascades{"shadows.ultra_cascades", 2.0f, -tune::kNoLimit, tune::kNoLimit, "shadows ultra cascades"};
inline constexpr tune::Tunable kShadowsUltraDistance{"shadows.ultra_distance", 90.0f, -tune::kNoLimit, tune::kNoLimit, "shadows ultra distance"};
inline constexpr tune::Tunable kSsaoQuality{"ssao.quality", 2.0f, -tune::kNoLimit, tune::kNoLimit, "ssao quality"};
inline constexpr tune::Tunable kSsaoThickness{"ssao.thickness", 3.0f, -tune::kNoLimit, tune::kNoLimit, "ssao thickness"};
inline constexpr tune::Tunable kTint{"tint.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map colour grading tint; a built-in look replaces the default"};
inline constexpr tune::Tunable kWarmth{"warmth.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map colour grading warmth; a built-in look replaces the default"};

}  // namespace settings_engine::tunable
