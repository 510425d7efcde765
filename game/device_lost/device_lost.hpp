#pragma once
// Lost graphics devices and serious render errors end the game in order,
// telling the player once per run.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/process_wide.hpp"

namespace device_lost {

inline constexpr const char* kDeviceLostText =
    "The graphics device was lost (the GPU driver reset, or ran out of memory), so the game has to close.\n\n"
    "Closing other games and programs that use the GPU can help. Details are in tarnwick.log next to the game.";

// device_loss_reported: game/content/process_wide.hpp.

using RenderErrorKind = eng::render::RenderErrorKind;
using RenderErrorAnswer = eng::RenderErrorAnswer;

// Decides what a render error does. `now` is the monotonic instant of the
// error; `exit` sends the engine's exit message with the given code;
// `show_box` shows the message box (skipped by the caller's rules).
struct RenderErrorContext {
  std::function<void(int)> exit;
  std::function<void()> show_box;
  bool test_switch = false;  // program_env_vars(): no message box
};
// The validation errors of the last five seconds, each app's own: the
// fourth within that time quits. The renderer reports them from its
// systems, on the main thread.
struct ValidationErrorWindow {
  std::vector<std::chrono::steady_clock::time_point> times;
};
RenderErrorAnswer handle_render_error(RenderErrorKind kind, std::string_view message,
                                      std::chrono::steady_clock::time_point now, const RenderErrorContext& ctx,
                                      ValidationErrorWindow& recent);

// Shows the device-lost message box and waits until it is closed (standard
// error when no display exists).
void device_lost_message_box();
// Shows the box unless a test switch is set, then ends the process with code 1.
[[noreturn]] void device_lost_quit();

}  // namespace device_lost

namespace device_lost {

// Installs the render error handler (the lose-device run that provokes a
// loss is harness/device_lost/).
struct DeviceLostPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace device_lost
