/*
 * Photographs the frames around the opening of the settle gate. The plugin stores the folder and
 * orders settle_shots after the gate's check, so a picture's name carries the gate state of its
 * own frame. System-local counters number the pictures and count those taken with the gate open.
 */
#include "game/harness/settle/settle_shots.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/settle/order_set.hpp"
#include "game/settle/settle.hpp"
#include "game/state/phase.hpp"

namespace harness::settle {

// A negative frame time counts as zero, and numbers past 999 take a fourth digit.
std::string settle_shot_name(std::uint32_t shot, float frame_seconds, bool gate_closed) {
  const long ms = std::lround(std::max(frame_seconds, 0.0f) * 1000.0f);
  return fmt::format("{:03}_{}ms_{}.png", shot, ms, gate_closed ? "settling" : "shown");
}

void settle_shots(eng::World& world) {
  const auto* shot = world.try_resource<SettleShot>();
  if (!shot || !world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  struct Count {
    std::uint32_t shot = 0;
    std::uint32_t frames = 0;
  };
  Count& c = world.local<Count>();
  // Only open-gate frames are counted, so the closed stretch has no limit; after five open ones
  // nothing more is taken, even if the gate closes again.
  if (c.frames >= 5) return;
  const bool closed = world.resource<::settle::SettleGate>().closed;
  if (!closed) ++c.frames;
  std::error_code ignored;
  std::filesystem::create_directories(shot->folder, ignored);
  const float d = world.resource<eng::RealTime>().delta_secs();
  world.send(eng::ScreenshotRequest{std::filesystem::path(shot->folder) / settle_shot_name(c.shot, d, closed), {}});
  ++c.shot;
}

void SettleShotsPlugin::build(eng::App& app) {
  auto folder = base::env_text("TARNWICK_SETTLESHOT");
  if (!folder) return;
  app.insert_resource(SettleShot{*folder});
  app.add_systems(eng::Last, settle_shots)
      .in_set(state::Step::Draw)
      .after(::settle::SettleOrder::SettleCheck)
      .reads<::settle::SettleGate, SettleShot, eng::RealTime>();
}

}  // namespace harness::settle
