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

#include "game/ui/find_match_view.hpp"
#include "game/ui/stats.hpp"

namespace ui {

// 0 "uav", 1 "care_package", 2 "airstrike", 3 "sentry_gun", 4 "helicopter"; 255 none.
std::uint8_t streak_kind_from_name(std::string_view name);
// The chosen kinds, ascending: from stats 6950..6952 once 6953 is set, else 0, 2 and 4.
std::vector<std::uint8_t> streak_choices_from_stats(const StatsStore& stats);
// True when the word is "streaktoggle" (the command is then handled, whatever its argument).
bool streak_toggle_command(StatsStore& stats, std::span<const std::string> tokens);

// Queues a Find Match command word's request in the UI state's matchmaking queue.
void matchmaking_ui_command(MatchmakingQueue& queue, std::span<const std::string> tokens);
}  // namespace ui
