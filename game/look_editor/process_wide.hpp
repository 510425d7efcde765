#pragma once
// The tools layer's process-wide state: only the look editor's hold
// (look_editor/look.cpp), which is the tuning store's stock-look flag
// (state::stock_look_shown, in game/state/process_wide.hpp): tune_get reads
// it from any thread, the loaders' included. The editor's other flags are
// its Editor resource, the map change whose environment requests it handled
// among them, and the map change whose look file was loaded is the app's
// look_editor::LookFileLoaded. The first-person scripted runs' clock is the
// app's harness::first_person::ScriptedRunClock (game/harness/first_person/
// scripted.hpp).
//
// A thread hand-off: the map editor's catalogue of the base game's zones and
// models (map_editor/stream.cpp), walked from the install on a thread of its
// own, started once, and handed to the editor through an atomic pointer when
// built; the program's exit stops the walk between two zones and joins it.
// The install is the same for every app.
//
// A generator seeded from the system: the map editor's brush scatter
// (map_editor/plugin.cpp, random_u32, one per thread), which places, turns
// and scales the models a brush stroke paints. The editor is no match, so
// nothing replays it, and TARNWICK_SEED is not meant to fix what a user
// paints. The editor's idling figures draw from a cosmetic stream seeded
// from the system for the same reason (map_editor/figures.cpp). The effects
// harness's repeated effects run in a match and draw from the match's
// cosmetic stream (harness/fx/fx_scenes.cpp).
#include <atomic>

namespace look_editor {
// While set, tune_get skips the look layer (the editor shows the stock look).
std::atomic<bool>& look_hold();
}  // namespace look_editor
