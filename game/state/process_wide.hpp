#pragma once
// The vocabulary layer's process-wide values: only what other threads read,
// what is read once from the command line, and the tuning store. The
// campaign's hold on the loading screen is a resource
// (state::CampaignLoadingScreen).
//
// The tuning store (tune/store.cpp): the values of the live tuning file
// (its keys and numbers, the file's modification time), the defaults the
// code asked for (written back to the file as new lines) and the look
// editor's overlay. Its writers: the tuning plugin, which loads the file
// when the plugin is built and reloads it once a second if it changed (on
// the main thread); tune_get, from any thread, which records a default the
// first time a key is asked for; and the look editor's systems, which set
// and replace the overlay. Its readers are the tune_get calls in some
// ninety files, the map load's and the loaders' threads among them, where
// no world is at hand: so it stays in the process under a reader-writer
// lock. What it holds comes from the player's one tuning file, the same for
// every app; only the overlay is an app's doing, and only the look editor,
// a developer tool, writes it. Moving the store into the world would give
// each of those calls a world, so it is left for a change of its own.
//
// The timing probes' sink and whether the performance report is on
// (dev/timing.cpp, atomics): installed by the performance report's plugin
// and read by the probes in whichever thread's system they time; a probe
// only adds a span to the report, and no system reads the sink.
//
// The program's command-line arguments (dev/dev.cpp, set_program_args):
// stored once by the program's start (run_program) before any app exists,
// for the developer switches that also look at the command line; never
// changed after.
//
// The current map record (game/state/current_map.hpp: the map's key, its
// change count and showcase number) is read from any thread, the tuning
// store's per-map keys among them. What the match works out about its map
// (lit by its time-of-day bakes, raining, the daylight's reflection
// strength) is a resource (state::PerMapValues) the map load starts afresh;
// the generic climate row chosen for the map is a resource of the climate
// (atmos::climate::GenericClimateRow), which holds only for the map change
// it was chosen in.
//
// The showcase climate preset the climate hands on is a resource
// (tune::ShowcasePresetInForce): the per-map looks and exposure take it as
// an argument from the system that calls them, and the map load hands it to
// its world build. What stays process-wide of the per-map looks is the
// tuning store they read (above) and the current map's name and showcase
// number (the current map record).
#include <atomic>

namespace state {
// Both in tune/store.cpp.
// Raised by the look editor while it shows the base game's stock look:
// tune_get, on any thread, skips the look layer.
std::atomic<bool>& stock_look_shown();
// Raised at start-up, before any schedule runs, when a test switch is set,
// or by the audio plugin's build when it plays silent: all game sound stays silent and the tuning
// store's writes, from any thread, add no lines. Never lowered while an app
// runs.
std::atomic<bool>& quiet_test_run();
}  // namespace state
