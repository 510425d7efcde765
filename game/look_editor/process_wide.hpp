#pragma once
// The tools layer's process-wide state: only the look editor's hold
// (look_editor/look.cpp), which is the tuning store's stock-look flag
// (tune::stock_look_shown, in game/state/process_wide.hpp): tune_get reads
// it from any thread, the loaders' included. The editor's other flags are
// its Editor resource, the map change whose environment requests it handled
// among them, and the map change whose look file was loaded is the app's
// look_editor::LookFileLoaded. The first-person scripted runs' clock is the
// app's first_person::ScriptedRunClock (game/harness/first_person/
// scripted.hpp).
#include <atomic>

namespace look_editor {
// While set, tune_get skips the look layer (the editor shows the stock look).
std::atomic<bool>& look_hold();
}  // namespace look_editor
