// The "matchmaking" thread: answers each browse request by asking every
// configured relay in turn through a browsing connection it keeps open
// between requests, starting the in-process test relay when the relay is
// local and nothing listens there.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "engine/core/log.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "multiplayer/client/session.hpp"

namespace matchmaking {

namespace {

namespace mo = multiplayer::online;
using multiplayer::client::Browser;
using Udp = asio::ip::udp;

std::string format_address(const Udp::endpoint& ep) {
  if (ep.address().is_v6()) return fmt::format("[{}]:{}", ep.address().to_string(), ep.port());
  return fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

// True when a UDP socket can be bound there, so nothing listens at the address.
bool nothing_listens(const Udp::endpoint& address) {
  asio::io_context io;
  Udp::socket socket(io);
  asio::error_code ec;
  socket.open(address.protocol(), ec);
  if (ec) return false;
  socket.bind(address, ec);
  const bool free = !ec;
  socket.close(ec);
  return free;
}

asio::awaitable<base::Result<std::unique_ptr<Browser>>> connect_browser(asio::io_context& io,
                                                                        const RelayEndpoint& relay) {
  // The built-in entry names no running relay: asking it only ends in a
  // handshake timeout, so the search tells the player how to name one instead.
  if (relay == mo::builtin_relay_endpoint()) co_return base::fail(std::string(kNoRelayConfigured));
  auto address = mo::resolve_relay_address(relay);
  if (!address) co_return std::unexpected(address.error());
  if (mo::relay_is_local(relay) && nothing_listens(*address)) {
    eng::log::info("matchmaking: no relay at {}; starting one", format_address(*address));
    if (auto started = mo::start_test_relay(*address); !started)
      eng::log::debug("matchmaking: test relay: {}", started.error().to_string());
  }
  co_return co_await Browser::connect(io, relay);
}

}  // namespace

const std::string_view kNoRelayConfigured = "not set up";

namespace {

std::uint16_t ping_of(std::chrono::nanoseconds rtt) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(rtt).count();
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(ms, 0, 65535));
}

asio::awaitable<void> browse_relays(asio::io_context& io, eng::Channel<BrowseRequest>& requests,
                                    eng::Channel<BrowseResult>& results) {
  const std::vector<RelayEndpoint> relays = mo::relay_list();
  std::vector<std::unique_ptr<Browser>> slots(relays.size());
  for (;;) {
    std::optional<BrowseRequest> request;
    while (!(request = requests.try_recv())) {
      if (requests.is_closed() || results.is_closed()) co_return;
      asio::steady_timer t(io, std::chrono::milliseconds(10));
      co_await t.async_wait(asio::use_awaitable);
    }
    BrowseResult result;
    result.kind = request->kind;
    const mp::LobbyQuery query{request->mode, request->map, request->hide_full, request->max_ping};
    const mp::RelayControl ask = request->kind == BrowseKind::List ? mp::RelayControl(mp::control::ListLobbies{query})
                                                                   : mp::RelayControl(mp::control::FindLobbies{query});
    for (std::size_t i = 0; i < relays.size(); ++i) {
      const RelayEndpoint& relay = relays[i];
      base::Result<multiplayer::client::BrowseResult> answer = base::fail("not asked");
      if (!slots[i] || slots[i]->is_closed()) {
        slots[i].reset();
        auto browser = co_await connect_browser(io, relay);
        if (browser)
          slots[i] = std::move(*browser);
        else
          answer = std::unexpected(browser.error());
      }
      if (slots[i]) answer = co_await slots[i]->list(ask);
      if (answer) {
        result.total += answer->total;
        for (auto& e : answer->entries) result.lobbies.push_back(FoundLobby{std::move(e), i});
        result.relays.push_back(RelayStatus{relay, std::nullopt, ping_of(slots[i]->rtt())});
      } else {
        eng::log::debug("matchmaking: relay {} ({}): {}", relay.label, relay.address, answer.error().to_string());
        slots[i].reset();
        result.relays.push_back(RelayStatus{relay, answer.error().message(), std::nullopt});
      }
    }
    if (request->kind == BrowseKind::List) sort_for_list(result.lobbies);
    if (!results.send(std::move(result))) co_return;
  }
}

}  // namespace

void matchmaking_thread(eng::Channel<BrowseRequest> requests, eng::Channel<BrowseResult> results) {
  try {
    asio::io_context io(1);
    asio::co_spawn(io, browse_relays(io, requests, results), [&](std::exception_ptr) { io.stop(); });
    io.run();
    io.restart();
    io.poll();
  } catch (const std::exception& e) {
    eng::log::debug("matchmaking: the thread ended: {}", e.what());
  }
  // The matchmaker's next send finds the thread gone.
  requests.close();
  results.close();
}

}  // namespace matchmaking
