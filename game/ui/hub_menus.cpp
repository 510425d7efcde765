/*
 * Runs three systems in a chain while the hub is active: the scripts of used stations, then the
 * leave request, then the best times. Stations and best times arrive as messages, while leaving is
 * a flag in the menu core. Best times travel between the training base's lists and the stats as
 * five slots a course.
 */
#include "game/ui/hub_menus.hpp"
#include "game/state/phase.hpp"
#include "game/ui/progression/progression_set.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "game/hq/base/base.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/stats.hpp"

namespace hq::base {

// Slots past the end of the list are written as 0, so a shorter list clears old entries. Course 1
// uses stats 7810 to 7814, and 12.345 seconds is stored as 12345.
void best_times_store(ui::StatsStore& stats, std::uint32_t course, std::span<const float> list) {
  for (std::size_t k = 0; k < 5; ++k) {
    const auto index = static_cast<std::int32_t>(7800 + 10 * course + k);
    const auto ms = k < list.size() ? static_cast<std::int32_t>(std::lround(list[k] * 1000.0)) : 0;
    // An existing value is left alone by try_emplace, so the comparison below decides whether it
    // changed; a newly added stat counts as changed even at 0.
    auto [it, added] = stats.stats.try_emplace(index, ms);
    if (added || it->second != ms) {
      it->second = ms;
      stats.changed = true;
    }
    (void)ui::stats_save_if_dirty(stats);
  }
}

std::vector<float> best_times_load(const ui::StatsStore& stats, std::uint32_t course) {
  std::vector<float> out;
  for (std::int32_t k = 0; k < 5; ++k) {
    const std::int32_t ms = ui::stat_get(stats, static_cast<std::int32_t>(7800 + 10 * course) + k);
    // Zero marks an empty slot, so two stored times give a list of two, not five.
    if (ms > 0) out.push_back(static_cast<float>(ms) / 1000.0f);
  }
  return out;
}

}  // namespace hq::base

namespace ui {
namespace {

bool hub_running(const eng::World& world) { return hq::hub_active(world); }

void hub_station_menus(eng::World& world) {
  for (const hq::StationUsed& used : world.read<hq::StationUsed>())
    if (auto state = try_menu_records_mut(world)) menu_run_script(*state, used.script, "hq_pause");
}

// "exec disconnect" (the pause menu's "Leave Headquarters") leaves the match.
void hub_leave_request(eng::World& world) {
  auto state = try_menu_records_mut(world);
  if (!state || !state->core.leave_match_requested) return;
  // Cleared at once, so one request leaves the hub only once.
  state->core.leave_match_requested = false;
  // Closing runs the menus' commands, which can alter the open list, so the loop is bounded: three
  // open menus allow at most six closes.
  for (std::size_t n = state->core.open.size() * 2; n > 0 && !state->core.open.empty(); --n)
    menu_close(*state, state->core.open.back().name);
  eng::log::info("headquarters: leaving");
  world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
}

void hub_best_times(eng::World& world) {
  auto* stats = world.try_resource_mut<StatsStore>();
  auto* b = world.try_resource_mut<hq::base::Base>();
  for (const hq::BestTimesChanged& changed : world.read<hq::BestTimesChanged>())
    if (stats && b)
      hq::base::best_times_store(*stats, changed.course, changed.course == 0 ? b->house_best : b->course_best);
  // Runs after the changes above are stored, so a best reported this frame is read back too. The
  // flag keeps later frames from replacing the base's lists.
  if (stats && b && !b->best_loaded) {
    b->house_best = hq::base::best_times_load(*stats, 0);
    b->course_best = hq::base::best_times_load(*stats, 1);
    b->best_loaded = true;
  }
}

}  // namespace

void hub_menus_register(eng::App& app) {
  app.add_message<hq::StationUsed>();
  app.add_message<hq::BestTimesChanged>();
  // The training base's runs follow the frame's stations and best times.
  app.add_systems(eng::Update, {hub_station_menus, hub_leave_request, hub_best_times})
      .in_set(state::Step::Hub)
      .in_set(MenuSet::Hub)
      .chain()
      .after(hq::HubSet::Frame)
      .before(hq::HubSet::Runs)
      .run_if(hub_running)
      .reads<hq::HubActive>()
      // The stations' scripts and the leave's closing run the menus'
      // commands, which reach every record of the menus.
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus, hq::base::Base>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Messages<hq::BestTimesChanged>, eng::Messages<hq::StationUsed>>();
}

}  // namespace ui
