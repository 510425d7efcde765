/*
 * Destroys the GPU device once, a set number of seconds after the system first runs. The plugin
 * adds the resource and the system together, so lose_device_test can take its resource for
 * granted.
 */
#include "game/harness/device_lost/lose_device.hpp"

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/phase.hpp"

namespace harness::device_lost {

void lose_device_test(eng::World& world) {
  auto& t = world.resource_mut<LoseDeviceTest>();
  const double now = world.resource<const eng::RealTime>().elapsed_secs_f64();
  // The first call sets the mark the wait is measured from, so a setting of 0 destroys the device
  // in that same call.
  if (!t.start) t.start = now;
  if (t.done) return;
  if (now - *t.start < t.seconds) return;
  t.done = true;
  spdlog::warn("TARNWICK_LOSEDEVICE: destroying the GPU device");
  eng::destroy_render_device(world);
}

std::optional<float> lose_device_seconds(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return base::parse_f32(*value);
}

void LoseDevicePlugin::build(eng::App& app) {
  auto text = base::env_text("TARNWICK_LOSEDEVICE");
  auto secs = lose_device_seconds(text ? std::optional<std::string_view>(*text) : std::nullopt);
  // Without a readable number or a renderer, neither resource nor system is added.
  if (secs && app.has_plugin<eng::RenderPlugin>()) {
    app.insert_resource(LoseDeviceTest{*secs, false, std::nullopt});
    app.add_systems(eng::Last, lose_device_test).in_set(state::Step::Draw);
  }
}

}  // namespace harness::device_lost
