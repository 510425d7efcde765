#pragma once
// Every TARNWICK_ environment switch the program reads, in one table: the
// name, the folder that reads it and what it does. Each switch is still read
// where it is used; this table only lists them. A name built at run time from
// a prefix is listed once as that prefix followed by "*". The section
// "Environment switches" of game/README.md is written from this table
// (scripts/switches-readme.sh), and the tests hold the table, that section
// and the source tree to each other.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dev {

// What setting a switch makes of a run. A player's setting and a developer's
// aid leave it an ordinary run: it saves the player's progress and holds the
// per-user folder against a second program. A test switch makes it a test
// run, which saves nothing of the player's.
enum class SwitchKind : std::uint8_t {
  Test,     // a developer's test switch: a test, a harness, a diagnostic or a cheat
  Setting,  // a player's own choice (the look, the pad, the window, the relay)
  Aid,      // a developer's aid that leaves the run an ordinary one
};

struct EnvSwitch {
  std::string_view name;     // "TARNWICK_AA", or a prefix "TARNWICK_FP_*"
  std::string_view owner;    // the folder that reads it, from the tree's root
  std::string_view meaning;  // one short line
  SwitchKind kind = SwitchKind::Test;
};

// The table, sorted by name.
std::span<const EnvSwitch> env_switches();
bool is_prefix_switch(const EnvSwitch& s);
// The row of `name`: its own row, else the prefix row covering it; null when none.
const EnvSwitch* find_env_switch(std::string_view name);
// The kind of the switch `name` (its row's); a name the table does not hold is a test switch.
SwitchKind env_switch_kind(std::string_view name);

// The README's section: its heading, a short note and a line per switch,
// each line ending in a newline.
std::string env_switches_readme_section();

}  // namespace dev
