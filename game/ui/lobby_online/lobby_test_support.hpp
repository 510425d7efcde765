#pragma once
// One game of an online lobby for tests: its menu state, a session whose
// relay the test plays by hand (events in, commands out, the lobby
// messages decoded again) and its matchmaker.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "multiplayer/protocol/listing.hpp"

namespace ui::lobby_online::fixture {

struct Sent {
  std::uint16_t to = 0;
  mp::LobbyMessage message;
};

struct Game {
  UiState state = ui_state_new(nullptr, default_setting_pages(), StatsStore{});
  online::OnlineState session;
  eng::Channel<online::OnlineCommand> commands;
  eng::Channel<online::OnlineEvent> events;
  matchmaking::Matchmaker mm;
  layout::SyncedLayout synced;  // the game's host layout
  FrameInput in;
  std::size_t elections = 0;
  std::vector<std::optional<mp::Listing>> listings;

  // With `lobby_menu`, the menus hold an empty "private_match" that can be opened and closed.
  explicit Game(bool lobby_menu = false) {
    if (lobby_menu) {
      auto content = std::make_shared<UiContent>();
      auto m = std::make_shared<Menu>();
      m->window.name = "private_match";
      content->menus["private_match"] = m;
      state = ui_state_new(content, default_setting_pages(), StatsStore{});
    }
    session.link = std::make_unique<online::Link>(commands, events);
    session.status = online::status::Connecting{};
    in.now = 100;
    matchmaking::matchmaker_read_switches(mm);  // as the plugin reads them when built
  }
  LobbyState& lobby() { return state.lobby; }
  // A frame: the session's events taken as the network's step takes them,
  // and the lobby's share given to the lobby.
  FrameOutput step() {
    online::FrameEvents taken = online::online_take_events(session, std::chrono::steady_clock::now());
    return online_lobby_update(state, session, mm, synced, in, std::move(taken.lobby));
  }
  FrameOutput step(online::OnlineEvent e) {
    events.send(std::move(e));
    return step();
  }
  // The lobby messages sent since the last call.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (auto& c : commands.drain()) {
      if (auto* m = std::get_if<online::command::Message>(&c)) {
        auto decoded = mp::decode_lobby_message(m->bytes);
        EXPECT_TRUE(decoded) << "a message that does not decode";
        if (decoded) out.push_back({m->to, std::move(*decoded)});
      } else if (std::holds_alternative<online::command::CallElection>(c)) {
        ++elections;
      } else if (auto* l = std::get_if<online::command::Listing>(&c)) {
        listings.push_back(l->listing);
      }
    }
    return out;
  }
  void host() {
    step(online::event::Joined{7, 0, mp::LobbyCode::from("K7QM2X9D")});
    sent();
  }
  void guest(std::uint16_t peer) {
    step(online::event::Joined{7, peer, std::nullopt});
    sent();
  }
};

}  // namespace ui::lobby_online::fixture
