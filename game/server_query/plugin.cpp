#include "game/server_query/server_query.hpp"

#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/pawn.hpp"
#include "game/dev/program_env.hpp"
#include "game/matchmaking/order_set.hpp"
#include "game/server_query/order_set.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/ui/browser/browser.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/ui.hpp"

namespace server_query {
namespace {

net::MatchInfo match_info(const eng::World& world) {
  net::MatchInfo info;
  for ([[maybe_unused]] auto [e, pawn] : world.query<combat::Pawn>()) ++info.clients;
  if (const auto* config = world.try_resource<state::MatchConfig>()) {
    info.mode = config->mode;
    info.hardcore = config->hardcore;
  }
  info.map_key = state::current_map_name();
  return info;  // no profile record yet: the host name reads "Player's game"
}

}  // namespace

void query_responder(eng::World& world) {
  const net::MatchInfo info = match_info(world);
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  const auto* override_config = world.try_resource<ResponderConfigOverride>();
  auto& host = world.resource_mut<net::Host>();
  // The environment is read at set-up only, once per match.
  net::ResponderConfig config;
  if (!host.set_up) config = override_config ? override_config->config : net::responder_config_from_env();
  net::query_responder_step(host, config, now, info);
}

namespace {

void query_responder_reset_system(eng::World& world) { net::query_responder_reset(world.resource_mut<net::Host>()); }

void browser_poll_system(eng::World& world) {
  if (!world.resource<net::Browser>().socket) return;
  net::browser_poll(world.resource_mut<net::Browser>());
}

// The browser menus' requests, and the rows they show.
void browser_menu_requests(eng::World& world) {
  const auto* view = world.try_resource<ui::BrowserView>();
  if (!view) return;
  const auto& browser = world.resource<net::Browser>();
  if (view->requests.empty() && view->filter_requests.empty() && view->filter == 0 &&
      view->list.size() == browser.rows.size() && view->rows == browser.rows.size())
    return;
  ui::browser::browser_apply_requests(world.resource_mut<ui::BrowserView>(), world.resource_mut<net::Browser>());
}

}  // namespace

void ServerQueryPlugin::build(eng::App& app) {
  app.insert_resource(net::Host{});
  // Under a developer test switch the favourites file is neither read nor written.
  app.insert_resource(net::browser_new(dev::program_env_vars() ? std::nullopt : net::default_favourites_file()));
  // The menus' requests and rows are settled before the menus' input reads
  // them, then the socket is polled.
  app.add_systems(eng::Update, browser_menu_requests)
      .in_set(state::Step::Menus)
      .after(matchmaking::MatchmakingOrder::MatchmakerSystem)
      .after(ui::lobby_online::LobbyOnlineOrder::OnlineLobbySystem)
      .before(ui::MenuSet::MenuInput)
      .writes<net::Browser, ui::BrowserView>();
  app.add_systems(eng::Update, browser_poll_system)
      .in_set(state::Step::Menus)
      .after(browser_menu_requests)
      .before(ui::MenuSet::MenuInput)
      .writes<net::Browser>();
  // The answers read the pawns before a campaign level's frame changes
  // them.
  app.add_systems(eng::Update, query_responder)
      .in_set(state::Step::Menus)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::Pawn, eng::RealTime, eng::State<state::GameState>, server_query::ResponderConfigOverride,
             state::MatchConfig>()
      .writes<net::Host>()
      .in_set(server_query::ServerQueryOrder::QueryResponder);
  app.add_systems(eng::OnExit(GameState::InGame), query_responder_reset_system).writes<net::Host>();
}

}  // namespace server_query
