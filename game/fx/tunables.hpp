/*
 * Supplies the effect settings as compile-time constants that the effect code passes to tune::get
 * when it needs a value. The three numbers in an entry are the default, the lower limit and the
 * upper limit, with tune::kNoLimit standing for an open end. Counts and switches are floats too,
 * so a reader has to convert or compare them itself.
 */
#pragma once
// The tuning keys of fx/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace fx::tunable {

inline constexpr tune::Tunable kFxCaseBounce{"fx.case_bounce", 0.35f, 0.0f, 1.0f, "fx case bounce"};
inline constexpr tune::Tunable kFxCaseBounces{"fx.case_bounces", 3.0f, -tune::kNoLimit, tune::kNoLimit, "fx case bounces"};
inline constexpr tune::Tunable kFxCaseLinger{"fx.case_linger", 20.0f, 0.0f, tune::kNoLimit, "fx case linger"};
inline constexpr tune::Tunable kFxCaseSlide{"fx.case_slide", 0.55f, 0.0f, 1.0f, "fx case slide"};
inline constexpr tune::Tunable kFxLitCombat{"fx.lit_combat", 1.0f, -tune::kNoLimit, tune::kNoLimit, "fx lit combat"};
inline constexpr tune::Tunable kFxLitFloor{"fx.lit_floor", 0.4f, 0.0f, 1.0f, "fx lit floor"};
inline constexpr tune::Tunable kFxLitGain{"fx.lit_gain", 1.8f, 0.0f, tune::kNoLimit, "fx lit gain"};
inline constexpr tune::Tunable kFxMaxLights{"fx.max_lights", 8.0f, -tune::kNoLimit, tune::kNoLimit, "fx max lights"};
inline constexpr tune::Tunable kFxMuzzleLight{"fx.muzzle_light", 1.0f, 0.0f, 1.0f, "switch: fx muzzle light"};
// In milliseconds. The reader in weapon_fx.cpp applies the same minimum of 10 again.
inline constexpr tune::Tunable kFxMuzzleLightMs{"fx.muzzle_light_ms", 60.0f, 10.0f, tune::kNoLimit, "fx muzzle light ms"};
inline constexpr tune::Tunable kFxMuzzleLightRadius{"fx.muzzle_light_radius", 220.0f, 16.0f, tune::kNoLimit, "fx muzzle light radius"};
inline constexpr tune::Tunable kFxShading{"fx.shading", 0.0f, 0.0f, 1.0f, "fx shading"};
inline constexpr tune::Tunable kFxShowcase{"fx.showcase", 1.0f, 0.0f, 1.0f, "switch: fx showcase"};
inline constexpr tune::Tunable kFxSmokeLights{"fx.smoke_lights", 1.0f, 0.0f, tune::kNoLimit, "fx smoke lights"};
inline constexpr tune::Tunable kFxViewFlashSmoke{"fx.view_flash_smoke", 0.0f, 0.0f, 1.0f, "switch: fx view flash smoke"};
// Off by default. wisp_settings treats a value above 0 as on, so 0.5 counts as on.
inline constexpr tune::Tunable kFxWisp{"fx.wisp", 0.0f, 0.0f, 1.0f, "switch: fx wisp"};
inline constexpr tune::Tunable kFxWispGrey{"fx.wisp_grey", 0.8f, 0.0f, tune::kNoLimit, "fx wisp grey"};
// The lower limit matters: the shot counter is divided by this number, so it must not reach 0.
inline constexpr tune::Tunable kFxWispShots{"fx.wisp_shots", 3.0f, 1.0f, 1000000.0f, "fx wisp shots"};
inline constexpr tune::Tunable kFxWispSize{"fx.wisp_size", 0.12f, 0.01f, tune::kNoLimit, "fx wisp size"};

}  // namespace fx::tunable
