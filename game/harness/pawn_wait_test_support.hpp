#pragma once
// Runs a harness app frame by frame until it asks to exit, for the tests of
// the harnesses' ends.
#include <optional>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"

namespace harness {

struct HarnessEnd {
  std::optional<eng::AppExit> exit;
  float at = 0;  // the app clock when the run ended (or gave up)
};

// `before_frame(frame)` runs ahead of each update; gives up after `frames`.
template <class BeforeFrame>
HarnessEnd run_harness(eng::App& app, BeforeFrame&& before_frame, int frames = 1000) {
  HarnessEnd end;
  for (int frame = 0; frame < frames && !end.exit; ++frame) {
    before_frame(frame);
    app.update();
    end.at = app.world().resource<eng::Time>().elapsed_secs();
    end.exit = app.exit_requested();
  }
  return end;
}

}  // namespace harness
