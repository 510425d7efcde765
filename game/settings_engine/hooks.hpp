#pragma once
// What the layers above the settings appliers order against or put in the
// world for them: the set where the frame's sets are applied, and the
// exposure the hub adds to the colour grading.
#include <cstdint>

namespace settings_engine {

// The frame's set messages applied to the setting store, then the settings
// watch (Update, the input phase's menus step): the menus send their sets
// before it, and the settings' appliers (ApplySet::Frame) act after it.
enum class MenuSyncSet : std::uint8_t { Sync };

// Resource: the exposure (EV) added to the colour grading now, which the
// headquarters hub eases towards open sky or cover (0 outside it). Written
// by the hub, read by the colour grading.
struct ExposureOffset {
  float stops = 0;
};

}  // namespace settings_engine
