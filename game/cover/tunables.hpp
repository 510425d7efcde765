/*
 * Defines the cover tunables as inline constexpr objects, so all translation units that include
 * them share one object per key. Each entry passes tune::kNoLimit on both sides, so the declared
 * range adds no bound of its own, and code that reads a value has to cope with zero, negative or
 * crossed settings.
 */
#pragma once
// The tuning keys of cover/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace cover::tunable {

inline constexpr tune::Tunable kCoverStandOff{"cover.stand_off", 16.0f, -tune::kNoLimit, tune::kNoLimit, "cover stand off"};
inline constexpr tune::Tunable kCoverSlideHigh{"cover.slide_high", 120.0f, -tune::kNoLimit, tune::kNoLimit, "cover slide high"};
inline constexpr tune::Tunable kCoverSlideLow{"cover.slide_low", 85.0f, -tune::kNoLimit, tune::kNoLimit, "cover slide low"};
inline constexpr tune::Tunable kCoverEdgeMargin{"cover.edge_margin", 20.0f, -tune::kNoLimit, tune::kNoLimit, "cover edge margin"};
inline constexpr tune::Tunable kCoverProneRoom{"cover.prone_room", 70.0f, -tune::kNoLimit, tune::kNoLimit, "cover prone room"};
// The two pitch limits are set independently, so tuning can cross them: up at -50 with down at 40
// leaves no angle that satisfies both. clamp_cover_pitch in step.hpp is declared to leave the
// pitch unchanged for such a pair.
inline constexpr tune::Tunable kCoverPitchUpDeg{"cover.pitch_up_deg", 60.0f, -tune::kNoLimit, tune::kNoLimit, "cover pitch up deg"};
inline constexpr tune::Tunable kCoverPitchDownDeg{"cover.pitch_down_deg", 40.0f, -tune::kNoLimit, tune::kNoLimit, "cover pitch down deg"};
inline constexpr tune::Tunable kCoverCamRight{"cover.cam_right", 26.0f, -tune::kNoLimit, tune::kNoLimit, "cover cam right"};
inline constexpr tune::Tunable kCoverCamUp{"cover.cam_up", 8.0f, -tune::kNoLimit, tune::kNoLimit, "cover cam up"};
inline constexpr tune::Tunable kCoverCamBack{"cover.cam_back", 64.0f, -tune::kNoLimit, tune::kNoLimit, "cover cam back"};
inline constexpr tune::Tunable kCoverAdsCamRight{"cover.ads_cam_right", 18.0f, -tune::kNoLimit, tune::kNoLimit, "cover ads cam right"};
inline constexpr tune::Tunable kCoverAdsCamUp{"cover.ads_cam_up", 5.0f, -tune::kNoLimit, tune::kNoLimit, "cover ads cam up"};
inline constexpr tune::Tunable kCoverAdsCamBack{"cover.ads_cam_back", 34.0f, -tune::kNoLimit, tune::kNoLimit, "cover ads cam back"};
inline constexpr tune::Tunable kCoverAdsFov{"cover.ads_fov", 0.82f, -tune::kNoLimit, tune::kNoLimit, "cover ads fov"};

}  // namespace cover::tunable
