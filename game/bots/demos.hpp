#pragma once
// The demo reader: at start-up it reads every recorded demo of the installed
// base game on the io pool, learns the players' movement tracks and the
// per-map habits, and hands them over once; demos_poll publishes them as
// resources.
#include <filesystem>
#include <optional>
#include <vector>

#include "drelk/demo/tracks.hpp"
#include "engine/core/app.hpp"
#include "game/bots/learned.hpp"
#include "game/bots/motion.hpp"
#include "game/state/background_result.hpp"

namespace bots::demos {

// The players' movement for the bots' motion matching.
using MotionData = MotionDatabase;

struct DemoResult {
  MotionData motion;
  LearnedHabits habits;
};

// Present while the demo reader runs or its result waits to be taken. The
// reader is a job of the io pool, or in an app without task pools a thread
// of its own, waited for when the app goes.
struct Loading {
  state::BackgroundResult<DemoResult> reader;
};

// Whether a file name has the extension "dm_1" in any letter case.
bool is_demo_file(const std::filesystem::path& path);
// Reads and learns from the demos of `main/demos` under the install (none
// without an install).
DemoResult demos_reader(std::optional<std::filesystem::path> install);

// Creates the slot, starts the reader, inserts Loading and adds demos_poll.
void demos_setup(eng::App& app);
void demos_poll(eng::World& world);

}  // namespace bots::demos
