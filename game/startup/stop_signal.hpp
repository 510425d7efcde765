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
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace startup {

// Installs the handlers for SIGTERM and SIGINT.
void install_stop_signals();
// The program's first step: a write to a console whose reader has gone
// (`tarnwick | head`, a launcher that stops reading) and a write past the
// file size limit fail as a write to a full disk does, instead of ending the
// program (SIGPIPE, SIGXFSZ ignored): a match goes on, and what it saves
// says whether it could. Programs the game starts get the default back.
void ignore_write_signals();
// The file size limit of this process (ulimit -f), none when there is none,
// and the warning start-up logs about one (empty without one).
std::optional<std::uint64_t> file_size_limit();
std::string file_size_limit_note(std::optional<std::uint64_t> limit);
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
