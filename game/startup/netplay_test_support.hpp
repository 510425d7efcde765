#pragma once
// For the whole-app tests: a networked match of a host's game and a guest's,
// each the whole app, in this process. A stand-in for the relay carries what
// each session queues to the other, as the session thread would. Its clocks
// are the wall's, so nothing in it may hang on when things happen: no bots
// (whose fights would vary), and the scripted chat's lines, which go to the
// other game, follow the game clock.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.hpp"
#include "game/online/netplay_link.hpp"
#include "game/online/online.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/ui/assets/content.hpp"
#include "game/ui/state.hpp"
#include "game/ui/state_view.hpp"
#include "testing/scoped_env.hpp"

namespace startup::testing_support {

// The networked match's frames: the guest joins, and both games' scripted
// chat lines (the last at 9 s) are sent.
inline constexpr int kNetworkedMatchFrames = 900;

// What each game of the networked match starts with: the sample map, no bots.
inline const std::vector<std::string> kNetworkedMatchArgs = {"--map", "mp_drillyard", "--bots", "0"};
// The switch each game runs under: the scripted chat.
inline constexpr std::pair<const char*, const char*> kNetworkedMatchSwitch = {"TARNWICK_CHATTEST", "1"};

// One game's ends of the channels its session would have to the relay.
struct RelayedGame {
  online::mp::PeerId peer = 0;
  eng::Channel<online::OnlineCommand> commands;
  eng::Channel<online::OnlineEvent> events;
};

// Delivers what each game queued this frame: lobby messages (decoded from
// their bytes) to the peer named or to everybody else, a guest's inputs to
// the host, the host's snapshots to the guest they are for.
inline void relay_frame(std::vector<RelayedGame>& games) {
  namespace mp = online::mp;
  for (RelayedGame& from : games)
    for (online::OnlineCommand& c : from.commands.drain()) {
      if (auto* m = std::get_if<online::command::Message>(&c)) {
        auto message = mp::decode_lobby_message(m->bytes);
        if (!message) continue;
        for (RelayedGame& to : games)
          if (to.peer != from.peer && (m->to == mp::kEveryPlayer || m->to == to.peer))
            (void)to.events.send(online::event::Message{*message, from.peer});
      } else if (auto* inputs = std::get_if<online::command::Inputs>(&c)) {
        for (RelayedGame& to : games)
          if (to.peer == 0 && from.peer != 0)
            (void)to.events.send(online::event::InputDelivery{{from.peer, inputs->inputs}});
      } else if (auto* snapshot = std::get_if<online::command::Snapshot>(&c)) {
        for (RelayedGame& to : games)
          if (to.peer == snapshot->target && from.peer == 0)
            (void)to.events.send(online::event::Snapshot{snapshot->snapshot});
      }
    }
}

// The host ("Hosty", peer 0, team 0) and a guest ("Guesty", peer 1, team 1)
// on the sample map, the scripted chat on for the match's whole run. Both
// games start with `args` (kNetworkedMatchArgs unless given), as the lobby
// gives every member the same match.
struct NetworkedMatch {
  NetworkedMatch() = default;
  explicit NetworkedMatch(std::vector<std::string> match_args) : args(std::move(match_args)) {}

  ::testing::ScopedEnv chat{kNetworkedMatchSwitch.first, kNetworkedMatchSwitch.second};
  std::vector<std::string> args = kNetworkedMatchArgs;
  std::vector<RelayedGame> relayed;
  std::vector<std::unique_ptr<eng::App>> games;  // the host's first

  // Builds each game's app with `build` (which puts in the game's plugins),
  // then, as the lobby's start of the match does, gives each its peer and
  // opens the match's session over the relay. False when the arguments are
  // refused.
  bool open(const std::function<void(eng::App&, const StartupInputs&)>& build) {
    namespace mp = online::mp;
    std::vector<mp::Member> members(2);
    const char* names[] = {"Hosty", "Guesty"};
    for (std::size_t g = 0; g < members.size(); ++g) {
      members[g].peer = static_cast<mp::PeerId>(g);
      members[g].profile.name = names[g];
      members[g].team = static_cast<std::uint8_t>(g);
    }
    relayed = std::vector<RelayedGame>(members.size());
    for (std::size_t g = 0; g < members.size(); ++g) {
      games.push_back(std::make_unique<eng::App>());
      eng::App& app = *games.back();
      app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
      auto in = read_startup_inputs(args);
      if (!in) return false;
      build(app, *in);
      relayed[g].peer = members[g].peer;
      auto& online_state = app.world().resource_mut<online::OnlineState>();
      online_state.status = online::status::InLobby{members[g].peer};
      online_state.link = std::make_unique<online::Link>(relayed[g].commands, relayed[g].events);
      online::start_netplay_session(app.world(), members);
    }
    return true;
  }

  // A frame of each game, background work waited for, then the relay.
  void frame() {
    for (auto& app : games) update_settled(*app);
    relay_frame(relayed);
  }
};

}  // namespace startup::testing_support
