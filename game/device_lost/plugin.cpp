#include "game/device_lost/device_lost.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/dev/program_env.hpp"

namespace device_lost {
namespace {

// The handler keeps its app's recent validation errors: the handler is the
// app's resource, so a second app in the process counts its own.
eng::RenderErrorHandler render_error_handler() {
  auto recent = std::make_shared<ValidationErrorWindow>();
  return {[recent](eng::World& world, const eng::RenderError& error) {
    RenderErrorContext ctx;
    ctx.exit = [&world](int code) { world.send(eng::AppExit::error(code)); };
    ctx.show_box = device_lost_message_box;
    ctx.test_switch = dev::program_env_vars();
    return handle_render_error(error.kind, error.message, std::chrono::steady_clock::now(), ctx, *recent);
  }};
}

}  // namespace

void DeviceLostPlugin::build(eng::App& app) {
  app.insert_resource(render_error_handler());
}

}  // namespace device_lost
