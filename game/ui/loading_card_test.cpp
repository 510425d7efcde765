// Every start's loading card: each start leaves the match to come what its
// own code leaves (the command line's game type, the lobby's settings, the
// hub's and the campaign's match, a networked match's start record), and the
// card reads it as a player should: the mode and limits of a multiplayer
// match, the briefing of a mission, nothing of a mode where there is none.
#include "game/ui/loading_card.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/campaign/campaign.hpp"
#include "game/campaign/missions.hpp"
#include "game/hq/hub.hpp"
#include "game/match/records/role.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace ui {
namespace {

state::MatchConfig command_line(const char* game_type) {
  const state::GameMode* mode = state::find_game_mode(game_type);
  EXPECT_NE(mode, nullptr) << game_type;
  state::MatchConfig config;
  if (!mode) return config;
  config.mode = mode->number;
  config.time_limit = mode->time_limit;
  config.score_limit = mode->score_limit;
  return config;
}

state::MatchConfig lobby_start(std::uint32_t local_players) {
  UiRecords s = ui_records_new(nullptr, default_setting_pages(), StatsStore{});
  s.lobby.lobby.local_count = local_players;
  s.lobby.lobby.start_requested = true;
  auto config = lobby::take_private_match_settings(s.lobby.lobby);
  EXPECT_TRUE(config);
  return config.value_or(state::MatchConfig{});
}

TEST(LoadingCard, EveryStartsCardShowsWhatItsMatchIs) {
  struct Start {
    const char* name;
    std::function<void(eng::World&)> leave;
    std::uint8_t mode;
    std::vector<std::string> chips;
    bool briefing;
  };
  const Start starts[] = {
      {"--map, team deathmatch", [](eng::World& w) { w.insert_resource(command_line("war")); }, 0,
       {"10 min", "75 to win"}, false},
      {"--map, search and destroy", [](eng::World& w) { w.insert_resource(command_line("sd")); }, 3,
       {"10 min", "4 to win"}, false},
      {"the lobby", [](eng::World& w) { w.insert_resource(lobby_start(1)); }, 0, {"10 min", "75 to win"}, false},
      {"split screen from the lobby", [](eng::World& w) { w.insert_resource(lobby_start(2)); }, 0,
       {"10 min", "75 to win"}, false},
      {"the headquarters hub",
       [](eng::World& w) {
         w.insert_resource(hq::hub_match_config());
         w.insert_resource(hq::Headquarters{});
       },
       255, {}, false},
      {"a campaign mission",
       [](eng::World& w) {
         w.insert_resource(campaign::campaign_match_config());
         campaign::Mission mission;
         mission.level = "sp_outpost";
         mission.title = "Outpost";
         mission.objectives.push_back({});
         mission.objectives.back().text = "Take the outpost";
         w.insert_resource(campaign::campaign_script_runner_new(mission));
       },
       255, {}, true},
      {"a networked match, its host",
       [](eng::World& w) {
         w.insert_resource(lobby_start(1));
         w.insert_resource(match::NetStart{{}, 0});
       },
       255, {}, false},
      {"a networked match, a guest",
       [](eng::World& w) {
         w.insert_resource(lobby_start(1));
         w.insert_resource(match::NetStart{{}, 1});
       },
       255, {}, false},
  };
  for (const Start& start : starts) {
    for (const bool loading : {false, true}) {
      eng::World world;
      start.leave(world);
      const frontend::LoadingCardInfo info = loading_card_info(world, loading);
      EXPECT_EQ(info.mode, start.mode) << start.name;
      EXPECT_EQ(frontend::loading_card_chips(info), start.chips) << start.name;
      EXPECT_EQ(!info.briefing.empty(), start.briefing) << start.name;
      EXPECT_EQ(info.loading, loading) << start.name;
    }
  }
}

}  // namespace
}  // namespace ui
