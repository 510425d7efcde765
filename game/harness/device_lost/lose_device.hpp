#pragma once
// The lose-device run (TARNWICK_LOSEDEVICE, seconds): that long after the
// first frame the GPU device is destroyed, so the game's own handling of a
// lost device (device_lost/) ends the run. Added only with a renderer.
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::device_lost {

// Seconds after which the lose-device run destroys the GPU device.
struct LoseDeviceTest {
  float seconds = 0;
  bool done = false;
  std::optional<double> start;
};

// TARNWICK_LOSEDEVICE read unchanged as seconds; none when unset or not a number.
std::optional<float> lose_device_seconds(std::optional<std::string_view> value);

void lose_device_test(eng::World& world);

struct LoseDevicePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::device_lost
