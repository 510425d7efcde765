#pragma once
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "game/device_lost/device_lost.hpp"

namespace device_lost {

// Seconds after which the lose-device test destroys the GPU device.
struct LoseDeviceTest {
  float seconds = 0;
  bool done = false;
  std::optional<double> start;
};

// Installs the render error handler; with TARNWICK_LOSEDEVICE and a
// renderer, the lose-device test.
struct DeviceLostPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// TARNWICK_LOSEDEVICE read unchanged as seconds; none when unset or not a number.
std::optional<float> lose_device_seconds(std::optional<std::string_view> value);

}  // namespace device_lost
