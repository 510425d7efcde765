/*
 * Polls the video's state once per frame and turns it into timed screenshot requests, then into a
 * program exit. `Local` carries the next due time, the picture count and the moment the video was
 * first seen done, and so links the branches: playing takes pictures, done starts the exit
 * countdown, and a video removed after that still leads to an exit.
 */
#include "game/harness/cinematic/cinematic_shots.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/state/phase.hpp"

namespace harness::cinematic {

void cinematic_screenshots(eng::World& world) {
  struct Local {
    double next_shot = 0;
    std::uint32_t count = 0;
    std::optional<double> end;
  };
  Local& local = world.local<Local>();
  // Read each frame (not once for the process), so that each app of a
  // process takes its own switch.
  const std::optional<std::string> folder = base::env_text("TARNWICK_CINEMATIC_SHOTS");
  if (!folder) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const auto* c = world.try_resource<::cinematic::Cinematic>();
  if (c && !c->done) {
    double every = 2.0;
    // A missing or unreadable number leaves the interval at 2 seconds.
    if (auto v = base::env_text("TARNWICK_CINEMATIC_EVERY"))
      if (auto f = base::parse_f64(*v)) every = *f;
    // `next_shot` starts at 0, so the first frame shown is photographed at once. The next time
    // counts from now, so a slow frame shifts later pictures and never causes a burst.
    if (c->shown_frame && now >= local.next_shot) {
      local.next_shot = now + every;
      std::error_code ec;
      std::filesystem::create_directories(*folder, ec);
      // The fourth picture, taken at frame 57, is named 003_f00057.png.
      const auto path = std::filesystem::path(*folder) / fmt::format("{:03}_f{:05}.png", local.count, *c->shown_frame);
      if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) world.send(eng::ScreenshotRequest{path, {}});
      ++local.count;
    }
  } else if (c && c->done) {
    if (!local.end) local.end = now;
    else if (now - *local.end > 0.5) world.send(eng::AppExit::success());
  } else if (!c && local.end && now - *local.end > 1.0) {
    world.send(eng::AppExit::success());
  }
}

void CinematicShotsPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, cinematic_screenshots)
      .in_set(state::Step::Script)
      .reads<::cinematic::Cinematic>()
      .writes<::cinematic::Queue>()
      .reads<eng::Time, eng::UiDefaultTarget, eng::SdlState>()
      .writes<::cinematic::Cinematic>()
      .sends<eng::AppExit, eng::ScreenshotRequest>()
      // It photographs the movie after the frame's playing of it.
      .after_writes<::cinematic::Cinematic, ::cinematic::Queue>();
}

}  // namespace harness::cinematic
