#pragma once
// The program's start-up paths and the game's app.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/app.hpp"
#include "game/startup/options.hpp"

namespace startup {

// Everything start-up read from the command line and the environment.
struct StartupInputs {
  CommandLine cli;
  GameState initial = GameState::Frontend;
  std::vector<SplitscreenDevice> splitscreen;
  bool engine_audio = true;  // off when a test switch is in the environment
  bool windowed = false;     // a display exists: open the window and render
  bool append_log = false;   // the last run's log was moved aside: add to this run's file
};

// The three warm-up threads of the game path. Each lowers its own priority
// (lower_background_priority), builds one optional game's gun catalogue
// ahead of time (Grenmark; Ostvald, then its gun sounds; Sorrel, then its gun
// sounds) and ends. The threads start before the app exists; this resource
// owns them afterwards, and they are joined when it goes.
struct WarmupThreads {
  std::vector<std::jthread> threads;
};
// Starts them; a thread that cannot be started stops start-up
// (base::thread_refused: out of memory, or "failed to spawn thread").
WarmupThreads start_warmup_threads();

// Reads the command line and the environment (steps 4 to 6 of the game
// path); errors carry the option's message.
base::Result<StartupInputs> read_startup_inputs(std::span<const std::string> args);

// One game plugin of the app: its type's name and the step that adds it.
struct GamePlugin {
  std::string_view name;
  std::function<void(eng::App&)> add;
};

// The engine plugins and the start-up resources (the map, the command
// line's choices, the setting store), which any game plugin may read.
void build_game_base(eng::App& app, const StartupInputs& inputs);
// Every game plugin, in the order the game adds them. A plugin's build reads
// only what it owns, the engine's resources and the start-up resources, and
// ties among systems fall to the place they were added from, so any order of
// these gives the same app and the same order of systems.
std::vector<GamePlugin> game_plugins(const StartupInputs& inputs);
// Marks every schedule of the app to break ties among systems with no order
// between them by the place they were added from (engine/core/tie_break.hpp),
// not by which plugin came first.
void break_game_ties_by_place(eng::App& app);
// Builds the game's app from the inputs: the base, then every game plugin in
// its usual order, its ties broken by place.
void build_game_app(eng::App& app, const StartupInputs& inputs);

// The entry: bake, gallery or game path; returns the process exit status.
int run_program(int argc, char** argv);

}  // namespace startup
