#pragma once
// The two-program test driver: unattended runs of a lobby match between two
// programs on one relay. TARNWICK_NETTEST_HOST names a file: the program
// opens a lobby from the menus, adds a bot to each team, writes the lobby's
// code to that file (never to the log) and starts the match when a friend
// has joined, in the mode TARNWICK_NETTEST_MODE names by its word ("sd")
// when set, after a colon the host's side ("sd:axis"; its joiner then comes
// onto the other). TARNWICK_NETTEST_JOIN names the file a guest reads the code
// from to join by it; the guest walks its soldier for its first seconds in
// the match, unless the pad test (TARNWICK_PADTEST) plays it. TARNWICK_NETTEST_LEAVE gives the seconds of match after which
// the program leaves it (the host quits, a guest leaves the lobby);
// TARNWICK_NETTEST_END names a file whose appearance makes the match's host
// end its match, as End Game does. Both log
// their soldier's place and the score every second of the match, and the
// final score when they are back in the menus; a guest then leaves the lobby
// and quits, the host quits once nobody else is in its lobby.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"

namespace harness::lobby_online {

// The code file written whole: a temporary name beside it, then renamed.
bool nettest_write_code(const std::string& path, std::string_view code);
// The code read back from the file; none while the file is missing or empty.
std::optional<std::string> nettest_read_code(const std::string& path);
// TARNWICK_NETTEST_LEAVE's value: seconds of match, finite and not negative,
// after "host:" or "guest:" when only the match's host or only a guest
// leaves (the relay's host election decides which program hosts).
struct LeavePlan {
  float after = 0;
  std::optional<bool> role;  // true: the match's host; false: a guest; none: either
};
std::optional<LeavePlan> nettest_leave_plan(const std::optional<std::string>& value);

// Adds the driver when TARNWICK_NETTEST_HOST or TARNWICK_NETTEST_JOIN is set.
struct NetTestDriverPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::lobby_online
