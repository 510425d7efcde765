#pragma once
// Match networking over the online session: online_receive drains the
// session once a frame as the network's step opens, sends the lobby its
// events and hands the match's, converted once (peer ids become player
// numbers), to match networking's session inbox, in the frame they came;
// what match networking queued on its OnlineSession goes out as online
// commands. A session that ended tells match networking that its
// connection is gone.
#include <optional>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/netplay/session.hpp"
#include "game/online/online.hpp"

namespace online {

// Starts match networking on this game's role in the lobby: the host is
// player 0, a player its own peer id.
void start_netplay_session(eng::World& world, std::vector<mp::Member> members);

// The session event match networking reads for an online event; none for
// the lobby's own (joining, elections, the end).
std::optional<netplay::SessionEvent> to_session_event(OnlineEvent&& e);
// Drains the session (OnlinePlugin adds it in netplay::NetStep::Drain).
void online_receive(eng::World& world);
void netplay_to_online(eng::World& world);

struct OnlineNetplayPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace online
