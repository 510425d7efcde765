#include "game/harness/frontend/summary_run.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/phase.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/ui.hpp"

namespace harness::frontend {
namespace {

constexpr double kShotAfter = 3.0, kExitAfter = 4.5;

}  // namespace

SummaryRunStep summary_run_step(double elapsed, std::uint8_t shot_state) {
  if (shot_state == 0 && elapsed > kShotAfter) return SummaryRunStep::Screenshot;
  if (shot_state == 1 && elapsed > kExitAfter) return SummaryRunStep::Exit;
  return SummaryRunStep::None;
}

void summary_test_run(eng::World& world) {
  const auto* switches = world.try_resource<SummaryRunSwitches>();
  if (!switches || !::ui::ui_records_present(world)) return;
  const bool record = switches->record;
  const std::optional<std::string> shot_path = switches->shot;
  const ::ui::MenuCore& core = world.resource<::ui::MenuCore>();
  if (core.open.empty()) return;
  const std::string_view top = core.open.back().name;
  if (top == "main_text" && record) {
    // A record of the profile's own XP, unless a match left one to show.
    const std::int32_t xp = ::ui::stat_get(world.resource<::ui::StatsStore>(), ::ui::progression::kXpStat);
    std::optional<::ui::frontend::MatchSummary>& s = world.resource_mut<::ui::frontend::MatchSummaryRecord>().summary;
    if (!s || (!s->pending && s->xp_before == 0)) s = ::ui::frontend::summary_test_record(xp);
    return;
  }
  if (top != "next_summary") return;
  if (!shot_path || shot_path->empty()) return;
  auto& shot_state = world.local<std::uint8_t>();
  const double elapsed =
      std::max<double>(static_cast<double>(::ui::frontend::next_now_ms(core) -
                                           world.resource<::ui::frontend::MatchSummaryRecord>().shown_ms),
                       0.0) /
      1000.0;
  switch (summary_run_step(elapsed, shot_state)) {
    case SummaryRunStep::None: break;
    case SummaryRunStep::Screenshot:
      shot_state = 1;
      if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) {
        spdlog::info("ui: match summary screenshot {}", *shot_path);
        world.send(eng::ScreenshotRequest{std::filesystem::path(*shot_path), {}});
      }
      break;
    case SummaryRunStep::Exit:
      shot_state = 2;
      world.send(eng::AppExit::success());
      break;
  }
}

void SummaryRunPlugin::build(eng::App& app) {
  // The run opens and photographs the menus' match summary.
  eng::needs<SummaryRunPlugin, ::ui::UiPlugin>(app);
  SummaryRunSwitches switches{base::env_present("TARNWICK_SUMMARYTEST"), base::env_text("TARNWICK_SUMMARYSHOT")};
  if (!switches.record && !switches.shot) return;
  app.insert_resource(std::move(switches));
  // Directly ahead of the summary's own system, where the record was fed
  // before: after the last writer of the menus ahead of it, the mastery
  // tracking, and before the summary, which opens the record in the same
  // frame and closes the summary on its own clock.
  app.add_systems(eng::Update, summary_test_run)
      .in_set(state::Step::Menus)
      .after(::ui::mastery::MasteryOrder::MasteryTrackingUpdate)
      .before(::ui::frontend::FrontendOrder::MatchSummarySystem)
      .reads<SummaryRunSwitches>()
      .reads<::ui::MenuCore, ::ui::StatsStore>()
      .writes<::ui::frontend::MatchSummaryRecord>();
}

}  // namespace harness::frontend
