#pragma once
// Match networking over the online session: the online state's inbox is
// handed to match networking's session inbox each frame (peer ids become
// player numbers), and what match networking queued on its OnlineSession
// goes out as online commands. A session that ended tells match
// networking that its connection is gone.
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/online/online.hpp"

namespace online {

// Starts match networking on this game's role in the lobby: the host is
// player 0, a player its own peer id.
void start_netplay_session(eng::World& world, std::vector<mp::Member> members);

void online_to_netplay(eng::World& world);
void netplay_to_online(eng::World& world);

struct OnlineNetplayPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace online
