#pragma once
// The tuning keys of vision/, each declared once with its default, its range and
// what it sets; read them with tune::get. The film keys are also read per map
// as "<key>.<map>".
#include "game/tune/tunable.hpp"

namespace vision::tunable {

inline constexpr tune::Tunable kFilmDirt{"film.dirt", 0.35f, 0.0f, 2.0f, "film dirt strength"};
inline constexpr tune::Tunable kFilmGrain{"film.grain", 0.025f, 0.0f, 0.2f, "film grain strength"};
inline constexpr tune::Tunable kFilmSplit{"film.split", 0.0f, 0.0f, 1.0f, "film split toning strength"};
inline constexpr tune::Tunable kFilmSplitDark{"film.split_dark", 215.0f, -tune::kNoLimit, tune::kNoLimit, "film split toning hue of the shadows"};
inline constexpr tune::Tunable kFilmSplitLight{"film.split_light", 35.0f, -tune::kNoLimit, tune::kNoLimit, "film split toning hue of the highlights"};
inline constexpr tune::Tunable kFilmVignette{"film.vignette", 0.25f, 0.0f, 1.0f, "film vignette strength"};

}  // namespace vision::tunable
