#pragma once
// The tools layer's process-wide flags: the look editor's, which the tuning
// store's stock-look flag backs (tune::stock_look_shown, read by tune_get on
// any thread).
#include <atomic>

namespace look_editor {
// The flags the look editor drives. The hold flag is the tuning store's
// stock-look flag: while set, tune_get skips the look layer.
std::atomic<bool>& look_hold();
std::atomic<bool>& look_hold_button();
std::atomic<bool>& look_water_found();
}  // namespace look_editor
