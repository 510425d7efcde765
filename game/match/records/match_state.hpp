#pragma once
// The running match's record as every match feature reads it: the mode
// numbers, the score and outcome, the marks of a match to be left and of
// its mode, and the practice dummy's marker. The match flow (game/match)
// writes them; the bots, the modes and the rest read them without
// depending on the flow.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace match {

// Mode numbers.
inline constexpr std::uint8_t kWar = 0, kFreeForAll = 1, kDomination = 2, kSearchDestroy = 3, kHeadquarters = 4,
                              kSabotage = 5, kWar3p = 6;
inline constexpr std::uint8_t kRunning = 255;  // outcome while the match runs
inline constexpr std::uint8_t kNoTeam = 2;      // outcome of a tie, and "no team" where a team is optional

// The running match (resource, replaced at every match start).
struct MatchState {
  std::optional<std::string> winner;  // free-for-all only
  std::uint8_t outcome = kRunning;    // 0 Allies won, 1 Axis won, 2 no team won
  float end_time = 0.0f;
  std::uint32_t allies_score = 0;
  std::uint32_t axis_score = 0;
  float start_time = 0.0f;
  float time_limit = std::numeric_limits<float>::infinity();
  std::uint32_t score_limit = 0;  // 0: no score limit
  bool lobby_raised = false;
  // Set while the match is over when it will start again here, there being
  // no menus to go back to; a guest's copy takes it from the host's world
  // state and waits for the restart instead of leaving.
  bool restarts_in_place = false;
  std::uint8_t mode = 0;
  friend bool operator==(const MatchState&, const MatchState&) = default;
};

// Present: the match is to be left now; the menus remove it.
struct MatchOver {};
// Present: the host (or the only game of a local match) ends the match now,
// for everyone, as its rules end it at a limit: the result of the scores so
// far, the final board, the summary. The menus' End Game inserts it; the
// match's end takes it.
struct EndMatchNow {};
// The running match's mode.
struct MatchMode {
  std::uint8_t mode = 0;
};
// A practice dummy of the set-up: it stays where it was put, also across a
// restart in place.
struct PracticeDummy {};

}  // namespace match
