#pragma once
// The server query in the game: during a match the responder answers
// getinfo queries and sends heartbeats when TARNWICK_ADVERTISE is "1"; the
// server browser is polled every frame in every state.
#include "engine/core/app.hpp"
#include "net/browser.hpp"
#include "net/responder.hpp"

namespace server_query {

// Inserted before the plugin, replaces what set-up reads from the
// environment (tests bind on loopback with it).
struct ResponderConfigOverride {
  net::ResponderConfig config;
};

// The responder's step in a match (Update, the Input phase): answers the
// frame's queries and sends the heartbeat.
void query_responder(eng::World& world);

struct ServerQueryPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace server_query
