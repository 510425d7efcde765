#pragma once
// The vocabulary layer's process-wide flags. Each is one value for the
// whole program by the game's own definition, written by one feature and
// read by others (the tuning store from any thread).
#include <atomic>

namespace state {
// Raised by the campaign while its own loading screen holds the generic one back.
std::atomic<bool>& campaign_loading_screen_flag();
}  // namespace state

namespace tune {
// Raised by the look editor while it shows the base game's stock look: tune_get skips the look layer.
std::atomic<bool>& stock_look_shown();
// Raised at start-up when a test switch is set: all game sound stays silent.
std::atomic<bool>& quiet_test_run();
}  // namespace tune
