#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "game/device_lost/device_lost.hpp"

namespace device_lost {

// The handler the renderer calls with each render error; the plugin
// installs it as a resource the render layer looks up.
struct RenderErrorHandler {
  std::function<RenderErrorAnswer(eng::World&, RenderErrorKind, std::string_view)> handle;
};

// Seconds after which the lose-device test destroys the GPU device, and
// the renderer's way of doing it (installed by the render layer).
struct LoseDeviceTest {
  float seconds = 0;
  bool done = false;
  std::optional<double> start;
};
struct DestroyDevice {
  std::function<void()> destroy;
};

struct DeviceLostPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// TARNWICK_LOSEDEVICE read unchanged as seconds; none when unset or not a number.
std::optional<float> lose_device_seconds(std::optional<std::string_view> value);

}  // namespace device_lost
