/*
 * Holds compile-time constants, one tuning value each, made of a key string, a default, a lower
 * and an upper limit and a label. Every limit pair runs from -tune::kNoLimit to tune::kNoLimit, so
 * no entry narrows its own range, and code that uses a value has to cope with negative or very
 * large numbers. The constants are inline, so files that include them share one object per key.
 */
#pragma once
// The tuning keys of character_look/, each declared once with its default, its
// range and what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace character_look::tunable {

inline constexpr tune::Tunable kCharlookFlatAmbient{"charlook.flat_ambient", 0.0f, -tune::kNoLimit, tune::kNoLimit, "character look flat ambient"};
inline constexpr tune::Tunable kCharlookFresnelMax{"charlook.fresnel_max", 2.0f, -tune::kNoLimit, tune::kNoLimit, "character look fresnel max"};
inline constexpr tune::Tunable kCharlookGearSpec{"charlook.gear_spec", 1.0f, -tune::kNoLimit, tune::kNoLimit, "character look gear spec"};
inline constexpr tune::Tunable kCharlookHarnakSpec{"charlook.harnak_spec", 0.5f, -tune::kNoLimit, tune::kNoLimit, "character look harnak spec"};
inline constexpr tune::Tunable kCharlookScatter{"charlook.scatter", 1.0f, -tune::kNoLimit, tune::kNoLimit, "character look scatter"};
// The three channel keys are independent: defaults fall from 1.0 for _r through 0.32 for _g to
// 0.18 for _b, so changing one alone shifts their ratio as well as the strength.
inline constexpr tune::Tunable kCharlookScatterB{"charlook.scatter_b", 0.18f, -tune::kNoLimit, tune::kNoLimit, "character look scatter b"};
inline constexpr tune::Tunable kCharlookScatterG{"charlook.scatter_g", 0.32f, -tune::kNoLimit, tune::kNoLimit, "character look scatter g"};
inline constexpr tune::Tunable kCharlookScatterR{"charlook.scatter_r", 1.0f, -tune::kNoLimit, tune::kNoLimit, "character look scatter r"};
inline constexpr tune::Tunable kCharlookShadeLift{"charlook.shade_lift", 0.12f, -tune::kNoLimit, tune::kNoLimit, "character look shade lift"};
inline constexpr tune::Tunable kCharlookSheen{"charlook.sheen", 0.35f, -tune::kNoLimit, tune::kNoLimit, "character look sheen"};
inline constexpr tune::Tunable kCharlookSheenRough{"charlook.sheen_rough", 0.5f, -tune::kNoLimit, tune::kNoLimit, "character look sheen rough"};
inline constexpr tune::Tunable kCharlookSkinSpec{"charlook.skin_spec", 0.25f, -tune::kNoLimit, tune::kNoLimit, "character look skin spec"};
inline constexpr tune::Tunable kCharlookWrap{"charlook.wrap", 0.5f, -tune::kNoLimit, tune::kNoLimit, "character look wrap"};

}  // namespace character_look::tunable
