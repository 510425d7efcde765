/*
 * Installs the render error handler as an app resource and, when an environment variable gives a
 * number of seconds, a system that destroys the render device after that time. The handler only
 * gathers the clock, the exit and the message box; handle_render_error decides. The test's
 * progress lives in its own resource, so the device is destroyed once.
 */
#include "game/device_lost/device_lost.hpp"

#include <memory>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/dev/program_env.hpp"
#include "game/state/phase.hpp"

namespace device_lost {
namespace {

// The handler keeps its app's recent validation errors: the handler is the
// app's resource, so a second app in the process counts its own.
eng::RenderErrorHandler render_error_handler() {
  // Copies of the handler share this window through the pointer, so a copy goes on with the same
  // count.
  auto recent = std::make_shared<ValidationErrorWindow>();
  return {[recent](eng::World& world, const eng::RenderError& error) {
    RenderErrorContext ctx;
    ctx.exit = [&world](int code) { world.send(eng::AppExit::error(code)); };
    ctx.show_box = device_lost_message_box;
    ctx.test_switch = dev::program_env_vars();
    return handle_render_error(error.kind, error.message, std::chrono::steady_clock::now(), ctx, *recent);
  }};
}

void lose_device_test(eng::World& world) {
  auto& t = world.resource_mut<LoseDeviceTest>();
  const double now = world.resource<const eng::RealTime>().elapsed_secs_f64();
  // The first run starts the clock: with 2 seconds and a first run at 10.0, the device goes on the
  // first run at or after 12.0.
  if (!t.start) t.start = now;
  if (t.done) return;
  if (now - *t.start < t.seconds) return;
  t.done = true;
  spdlog::warn("TARNWICK_LOSEDEVICE: destroying the GPU device");
  eng::destroy_render_device(world);
}

}  // namespace

std::optional<float> lose_device_seconds(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return base::parse_f32(*value);
}

void DeviceLostPlugin::build(eng::App& app) {
  app.insert_resource(render_error_handler());
  auto text = base::env_text("TARNWICK_LOSEDEVICE");
  auto secs = lose_device_seconds(text ? std::optional<std::string_view>(*text) : std::nullopt);
  if (secs && app.has_plugin<eng::RenderPlugin>()) {
    app.insert_resource(LoseDeviceTest{*secs, false, std::nullopt});
    app.add_systems(eng::Last, lose_device_test).in_set(state::Phase::Present);
  }
}

}  // namespace device_lost
