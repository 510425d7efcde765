#pragma once
// Two small command families: choosing the three kill streaks (kept in the
// stats), and the Find Match screen's requests, queued for the matchmaking
// code that drains them each update.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "game/ui/state.hpp"

namespace ui {

// 0 "uav", 1 "care_package", 2 "airstrike", 3 "sentry_gun", 4 "helicopter"; 255 none.
std::uint8_t streak_kind_from_name(std::string_view name);
// The chosen kinds, ascending: from stats 6950..6952 once 6953 is set, else 0, 2 and 4.
std::vector<std::uint8_t> streak_choices_from_stats(const UiState& state);
// True when the word is "streaktoggle" (the command is then handled, whatever its argument).
bool streak_toggle_command(UiState& state, std::span<const std::string> tokens);

struct MatchmakingRequest {
  enum Kind : std::uint8_t { Find = 0, Cancel = 1, Join = 2, Refresh = 3, Mode = 4, Full = 5, Ping = 6 };
  Kind kind = Find;
  std::uint64_t index = std::numeric_limits<std::uint64_t>::max();  // joins: the listing
  friend bool operator==(const MatchmakingRequest&, const MatchmakingRequest&) = default;
};
// The Find Match screen's side: its queue, and whether it is searching.
struct MatchmakingQueue {
  std::vector<MatchmakingRequest> requests;
  bool searching = false;
};
base::Guarded<MatchmakingQueue>& matchmaking_queue();
void matchmaking_ui_command(std::span<const std::string> tokens);

}  // namespace ui
