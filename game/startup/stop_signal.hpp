#pragma once
// Stopping the program from outside: SIGTERM (a stop asked by the system or
// a supervisor) and SIGINT (Ctrl-C) end a running match as leaving it does
// (its recording closed, the stats saved), then the program, with status
// 128 + the signal's number. The handler only notes the signal; the frame
// loop does the rest. A second signal of either kind ends the program at
// once, as it would have without a handler.
//
// Also the start-up clean-up of what killed runs leave behind: temporary
// files of writes whose process has ended.
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/world.hpp"

namespace startup {

// Installs the handlers for SIGTERM and SIGINT.
void install_stop_signals();
// The signal noted so far, 0 for none (tests set and clear it).
int stop_signal_seen();
void set_stop_signal_seen(int signal);

// Every frame, first thing: after a signal, leaves a match being played and,
// once no match runs, asks the app to exit.
void stop_on_signal(eng::World& world);

// The folders whose leftovers start-up removes: the per-user folder
// (recordings and profiles below it), TARNWICK_PROFILEDIR and the
// "recordings" folder of the current one.
std::vector<std::filesystem::path> leftover_folders();
// Removes the temporary files of ended runs there and logs what went.
void remove_leftover_temp_files(eng::World& world);

}  // namespace startup
