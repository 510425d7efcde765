#include "game/ui/loading_card.hpp"

#include <algorithm>
#include <cmath>

#include "game/campaign/campaign.hpp"
#include "game/hq/hub.hpp"
#include "game/match/records/role.hpp"
#include "game/settle/settle.hpp"
#include "game/state/current_map.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/pause_menus.hpp"

namespace ui {

frontend::LoadingCardInfo loading_card_info(const eng::World& world, bool loading) {
  frontend::LoadingCardInfo info;
  info.map = state::current_map_name();
  info.loading = loading;
  info.mission_title = campaign::campaign_title(world);
  if (const auto* gate = world.try_resource<settle::SettleGate>()) info.settle_progress = gate->progress;
  // A campaign mission is no multiplayer mode and has no limits: its card shows the briefing.
  if (const auto* mission = world.try_resource<campaign::Campaign>()) {
    info.multiplayer_tips = false;
    for (const auto& objective : mission->mission.objectives) {
      if (objective.text.empty()) continue;
      if (!info.briefing.empty()) info.briefing += "  ";
      info.briefing += objective.text;
      if (!objective.text.ends_with('.')) info.briefing += '.';
    }
    return info;
  }
  // The hub plays on the match's machinery without its rules; its card
  // names the hub.
  if (world.has_resource<hq::Headquarters>()) {
    info.mission_title = std::string(kHqPauseTitle);
    return info;
  }
  if (const auto* config = world.try_resource<state::MatchConfig>()) {
    info.time_limit = std::isfinite(config->time_limit) ? std::max(config->time_limit, 0.0f) : 0.0f;
    info.score_limit = config->score_limit == state::kNoScoreLimit ? 0 : config->score_limit;
    info.hardcore = config->hardcore;
    // A networked match's rules are the host's, which the card does not know.
    if (!world.has_resource<match::NetStart>()) info.mode = config->mode;
  }
  return info;
}

}  // namespace ui
