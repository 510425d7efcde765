#pragma once
// A guest's pass back into its seat. The host gives each guest it seats a
// pass of its own (a random number nobody else is told); a program that
// comes back, its old connection not yet gone, shows the pass before it
// asks to join, and the host gives its old seat (its team, no bot making
// way) only to a joiner that shows a seated guest's pass. A name proves
// nothing: two players of one name both play, and one who takes another's
// name joins as a new player. The guest keeps its last pass in a file of its
// per-user folder ("rejoin.txt"), so that a program started again has it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace netplay {

// Resource: the last pass a host gave this game, and the file it is kept in
// (none: kept in memory only).
struct RejoinPass {
  std::optional<std::uint64_t> pass;
  std::optional<std::filesystem::path> file;
};

// The file's text for a pass, and the pass a file's text holds: none for a
// text this program did not write (anything but the first line's 16
// hexadecimal digits after "pass ").
std::string rejoin_pass_text(std::uint64_t pass);
std::optional<std::uint64_t> parse_rejoin_pass(std::string_view text);

// The pass kept at `file`: none when the file is missing, cannot be read or
// holds no pass (said in the log, and the file left as it is).
std::optional<std::uint64_t> read_rejoin_pass(const std::filesystem::path& file);
// Keeps `pass` in `file`, written whole.
base::Result<void> write_rejoin_pass(const std::filesystem::path& file, std::uint64_t pass);

// A new pass: 64 bits from the system's random source, never the match's
// seeded one (a pass is a secret, not a move of the game), never 0.
std::uint64_t new_rejoin_pass();

}  // namespace netplay
