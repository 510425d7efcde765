#pragma once
// The two-program test's settings and scripted choices in a networked
// match. Rates and rules go into the match's own netplay::NetOverrides:
// TARNWICK_NETTEST_SNAPHZ (snapshots a second), TARNWICK_NETTEST_NOLAGCOMP
// (present: lag compensation off), TARNWICK_NETTEST_BOTS (bots the host adds
// to each team). Scripted here: TARNWICK_NETTEST_GIVE exactly "1" gives every
// guest's pawn, once it has its streak record, every kill streak on the host;
// TARNWICK_NETTEST_CLASS's guns (split at commas) replace those of the local
// player's first changed class, once per app, in either role;
// TARNWICK_NETTEST_BROKEN exactly "1" makes a host a broken one, whose
// snapshots carry extra bytes no guest can read.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/loadout.hpp"
#include "game/netplay/netplay.hpp"

namespace harness::netplay {

// The overrides the switches' texts ask for; none when no switch is set.
// The rate counts when it reads as a number; the bot count is decimal
// digits, with one '+' allowed in front.
std::optional<::netplay::NetOverrides> nettest_overrides(const std::optional<std::string>& snapshot_hz, bool no_lag_compensation,
                                              const std::optional<std::string>& bots);

// The test class: the pieces of `value` split at commas overwrite the
// guns in order (each as a replaced entry) until guns or pieces run out.
loadout::PawnClass apply_test_class(loadout::PawnClass cls, std::string_view value);

// What the switches chose for the scripted systems (read when the plugin is built).
struct NetTestScripts {
  bool give_streaks = false;
  std::optional<std::string> test_class;
  bool broken_snapshots = false;
};

// Host: with broken_snapshots, the snapshots going out carry extra bytes
// that are not a world-state block.
void nettest_break_snapshots(eng::World& world);

// Host: with give_streaks, every guest's pawn just given its streak record
// holds every kill streak.
void nettest_give_streaks(eng::World& world);
// Both roles: with a test class, once per app, the first changed class of
// the local player gets the class's guns and the loadout is issued from it.
void nettest_class(eng::World& world);

// Fills NetOverrides and NetTestScripts from the switches (nothing without
// them); its two systems are added always, where the networked match ran
// them, and act only with their switch.
struct NetTestRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::netplay
