#pragma once
// The scripted chat (TARNWICK_CHATTEST): in a running match, from 4 s, five
// lines said by pawns of either side, one every 0.6 s (a team line, a dead
// sender's line among them); at 8 s a line typed into the open input, sent
// at 9 s as Enter would; at 9.5 s the panel's rows are logged. Lines of the
// local player reach the network, so a networked match's games hear each
// other's.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::chat {

void chat_test_script(eng::World& world);

// Adds the script when its switch is set.
struct ChatTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::chat
