#pragma once
// The headquarters hub's side in the menus: a used station runs its menu
// script over the hub's pause menu, "exec disconnect" (the pause menu's
// "Leave Headquarters") leaves the hub, and the training base's best times
// are kept in the player's stats (loaded once a base is built, stored when
// a run sets a new best).
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/app.hpp"

namespace ui {
struct StatsStore;
}

namespace hq::base {

// Stats 7800 + 10 course + k (k 0..4) in whole milliseconds, 0 past the end.
void best_times_store(ui::StatsStore& stats, std::uint32_t course, std::span<const float> list);
std::vector<float> best_times_load(const ui::StatsStore& stats, std::uint32_t course);

}  // namespace hq::base

namespace ui {

void hub_menus_register(eng::App& app);

}  // namespace ui
