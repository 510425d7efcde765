/*
 * Declares the tuning constants for how hands grip and hold the laptop and the phone, and for the
 * laptop's view and a screen's size. Each entry gives its key, default, lowest value, highest
 * value and description, in that order. Being inline constexpr, the constants can be included from
 * many source files and still be one object each.
 */
#pragma once
// The tuning keys of killstreaks/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace killstreaks::tunable {

// Minus and plus kNoLimit leave a value unbounded on both sides, as for most entries here. The
// fingers and the thumb have separate keys, so one can be moved without the other.
inline constexpr tune::Tunable kHandsGripFingersIn{"hands.grip.fingers_in", 0.9f, -tune::kNoLimit, tune::kNoLimit, "hands grip fingers in"};
inline constexpr tune::Tunable kHandsGripFingersX{"hands.grip.fingers_x", 0.1f, -tune::kNoLimit, tune::kNoLimit, "hands grip fingers x"};
inline constexpr tune::Tunable kHandsGripFingersZ{"hands.grip.fingers_z", 0.0f, -tune::kNoLimit, tune::kNoLimit, "hands grip fingers z"};
inline constexpr tune::Tunable kHandsGripThumbIn{"hands.grip.thumb_in", 0.3f, -tune::kNoLimit, tune::kNoLimit, "hands grip thumb in"};
inline constexpr tune::Tunable kHandsGripThumbX{"hands.grip.thumb_x", 0.5f, -tune::kNoLimit, tune::kNoLimit, "hands grip thumb x"};
inline constexpr tune::Tunable kHandsGripThumbZ{"hands.grip.thumb_z", 0.8f, -tune::kNoLimit, tune::kNoLimit, "hands grip thumb z"};
inline constexpr tune::Tunable kHandsGripX{"hands.grip.x", -2.0f, -tune::kNoLimit, tune::kNoLimit, "hands grip x"};
inline constexpr tune::Tunable kHandsGripY{"hands.grip.y", 12.0f, -tune::kNoLimit, tune::kNoLimit, "hands grip y"};
inline constexpr tune::Tunable kHandsGripZ{"hands.grip.z", -0.5f, -tune::kNoLimit, tune::kNoLimit, "hands grip z"};
// Pitch, roll and yaw are in degrees and have no bounds, so 370 is as acceptable as 10.
inline constexpr tune::Tunable kHandsLaptopPitch{"hands.laptop.pitch", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop pitch in the hand, degrees"};
inline constexpr tune::Tunable kHandsLaptopRoll{"hands.laptop.roll", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop roll in the hand, degrees"};
// The range does not exclude zero or negative scales.
inline constexpr tune::Tunable kHandsLaptopScale{"hands.laptop.scale", 1.0f, -tune::kNoLimit, tune::kNoLimit, "laptop scale"};
// The only entry with a lower bound alone: 0.01 keeps the easing time above zero.
inline constexpr tune::Tunable kHandsLaptopViewEase{"hands.laptop.view_ease", 0.3f, 0.01f, tune::kNoLimit, "seconds to bring the laptop up or down"};
// A share of the height, not a percentage: 0.4 on a view 1080 pixels high is 432 pixels. Nothing
// caps it at 1.
inline constexpr tune::Tunable kHandsLaptopViewFill{"hands.laptop.view_fill", 0.4f, -tune::kNoLimit, tune::kNoLimit, "share of the view height the laptop screen fills"};
inline constexpr tune::Tunable kHandsLaptopViewTilt{"hands.laptop.view_tilt", 20.0f, -tune::kNoLimit, tune::kNoLimit, "laptop screen tilt in degrees"};
// The edges at -1 and 1 describe the scale and are not limits; 1.5 is accepted and lies beyond the
// right edge.
inline constexpr tune::Tunable kHandsLaptopViewX{"hands.laptop.view_x", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop screen position, -1 left edge to 1 right edge"};
// The scale spans 2 units from bottom to top, so 0.05 is 2.5 percent of the view height above the
// middle.
inline constexpr tune::Tunable kHandsLaptopViewY{"hands.laptop.view_y", 0.05f, -tune::kNoLimit, tune::kNoLimit, "laptop screen position, -1 bottom to 1 top"};
inline constexpr tune::Tunable kHandsLaptopX{"hands.laptop.x", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop placement in the hand, x"};
inline constexpr tune::Tunable kHandsLaptopY{"hands.laptop.y", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop placement in the hand, y"};
// The default is a half turn, so a change here is felt relative to 180 and not to 0.
inline constexpr tune::Tunable kHandsLaptopYaw{"hands.laptop.yaw", 180.0f, -tune::kNoLimit, tune::kNoLimit, "laptop yaw in the hand, degrees"};
inline constexpr tune::Tunable kHandsLaptopZ{"hands.laptop.z", 0.0f, -tune::kNoLimit, tune::kNoLimit, "laptop placement in the hand, z"};
// A switch held as a float between 0 and 1, on by default.
inline constexpr tune::Tunable kHandsPhoneMocap{"hands.phone.mocap", 1.0f, 0.0f, 1.0f, "switch: hands phone mocap"};
inline constexpr tune::Tunable kHandsPhonePitch{"hands.phone.pitch", -20.0f, -tune::kNoLimit, tune::kNoLimit, "phone pitch in the hand, degrees"};
inline constexpr tune::Tunable kHandsPhoneRoll{"hands.phone.roll", 0.0f, -tune::kNoLimit, tune::kNoLimit, "phone roll in the hand, degrees"};
inline constexpr tune::Tunable kHandsPhoneScale{"hands.phone.scale", 0.9f, -tune::kNoLimit, tune::kNoLimit, "phone scale"};
inline constexpr tune::Tunable kHandsPhoneSpeed{"hands.phone.speed", 1.8f, -tune::kNoLimit, tune::kNoLimit, "hands phone speed"};
inline constexpr tune::Tunable kHandsPhoneX{"hands.phone.x", 0.0f, -tune::kNoLimit, tune::kNoLimit, "phone placement in the hand, x"};
inline constexpr tune::Tunable kHandsPhoneY{"hands.phone.y", 0.5f, -tune::kNoLimit, tune::kNoLimit, "phone placement in the hand, y"};
// A half turn plus 10 degrees; the phone has its own placement keys, so tuning it leaves the
// laptop alone.
inline constexpr tune::Tunable kHandsPhoneYaw{"hands.phone.yaw", 190.0f, -tune::kNoLimit, tune::kNoLimit, "phone yaw in the hand, degrees"};
inline constexpr tune::Tunable kHandsPhoneZ{"hands.phone.z", -2.0f, -tune::kNoLimit, tune::kNoLimit, "phone placement in the hand, z"};
inline constexpr tune::Tunable kHandsScreenH{"hands.screen.h", 12.00708f, -tune::kNoLimit, tune::kNoLimit, "hands screen h"};
inline constexpr tune::Tunable kHandsScreenOff{"hands.screen.off", 0.06f, -tune::kNoLimit, tune::kNoLimit, "hands screen off"};
inline constexpr tune::Tunable kHandsScreenUp{"hands.screen.up", 0.0f, -tune::kNoLimit, tune::kNoLimit, "hands screen up"};
inline constexpr tune::Tunable kHandsScreenW{"hands.screen.w", 19.1f, -tune::kNoLimit, tune::kNoLimit, "hands screen w"};

}  // namespace killstreaks::tunable
