/*
 * Pairs text keys with float defaults in compile-time constants, grouped by the prefixes gunpos,
 * lasergun and livehands. Every entry runs from minus to plus tune::kNoLimit, so no range narrows
 * a value here and code that reads one has to cope with large, zero and negative numbers. The
 * constants hold defaults and hold no state of their own.
 */
#pragma once
// The tuning keys of viewmodel/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace viewmodel::tunable {

inline constexpr tune::Tunable kGunposCloseBack{"gunpos.close_back", 4.0f, -tune::kNoLimit, tune::kNoLimit, "gun pulled back at the close gun position"};
inline constexpr tune::Tunable kGunposCloseIn{"gunpos.close_in", 1.4f, -tune::kNoLimit, tune::kNoLimit, "gun moved in at the close gun position"};
inline constexpr tune::Tunable kGunposCloseUp{"gunpos.close_up", 0.8f, -tune::kNoLimit, tune::kNoLimit, "gun raised at the close gun position"};
// The three standard offsets are half of the close ones: 2.0 against 4.0 back, 0.7 against 1.4 in
// and 0.4 against 0.8 up. Nothing enforces the ratio, so a change to one set leaves the other as
// it is.
inline constexpr tune::Tunable kGunposStandardBack{"gunpos.standard_back", 2.0f, -tune::kNoLimit, tune::kNoLimit, "gun pulled back at the standard gun position"};
inline constexpr tune::Tunable kGunposStandardIn{"gunpos.standard_in", 0.7f, -tune::kNoLimit, tune::kNoLimit, "gun moved in at the standard gun position"};
inline constexpr tune::Tunable kGunposStandardUp{"gunpos.standard_up", 0.4f, -tune::kNoLimit, tune::kNoLimit, "gun raised at the standard gun position"};
inline constexpr tune::Tunable kLasergunForward{"lasergun.forward", -1.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun forward"};
inline constexpr tune::Tunable kLasergunLeft{"lasergun.left", 1.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun left"};
inline constexpr tune::Tunable kLasergunPitch{"lasergun.pitch", -2.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun pitch"};
inline constexpr tune::Tunable kLasergunPivotForward{"lasergun.pivot_forward", 14.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun pivot forward"};
inline constexpr tune::Tunable kLasergunPivotLeft{"lasergun.pivot_left", -5.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun pivot left"};
inline constexpr tune::Tunable kLasergunPivotUp{"lasergun.pivot_up", -5.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun pivot up"};
// The pose test writes the default roll of -38, yaw of 2 and pitch of -2 into its expected
// rotation as plain numbers, so a new default here needs the same change there.
inline constexpr tune::Tunable kLasergunRoll{"lasergun.roll", -38.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun roll"};
inline constexpr tune::Tunable kLasergunUp{"lasergun.up", 1.5f, -tune::kNoLimit, tune::kNoLimit, "lasergun up"};
inline constexpr tune::Tunable kLasergunYaw{"lasergun.yaw", 2.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun yaw"};
inline constexpr tune::Tunable kLivehandsPivotFwd{"livehands.pivot_fwd", 10.0f, -tune::kNoLimit, tune::kNoLimit, "livehands pivot fwd"};
inline constexpr tune::Tunable kLivehandsPivotLeft{"livehands.pivot_left", -6.0f, -tune::kNoLimit, tune::kNoLimit, "livehands pivot left"};
inline constexpr tune::Tunable kLivehandsPivotUp{"livehands.pivot_up", -7.0f, -tune::kNoLimit, tune::kNoLimit, "livehands pivot up"};

}  // namespace viewmodel::tunable
