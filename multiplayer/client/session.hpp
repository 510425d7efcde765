#pragma once
// The game's side of a relay connection. A Session is a member of one room
// (host or player) and carries the room's control messages and gameplay
// datagrams; a Browser asks a relay for its lobbies and joins nothing.
// Both trust exactly one certificate (load_relay_certificate) for the relay
// server name, and both live on one io_context and are used from its thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include "base/error.hpp"
#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/transport/quic.hpp"

namespace multiplayer::client {

using online::RelayEndpoint;
using protocol::Bytes;
using protocol::PeerId;
using protocol::RoomId;

// Every network wait of a browser, and of a session once it has joined.
inline constexpr std::chrono::seconds kNetworkDeadline{5};

// How long a connect keeps trying. A browser gives up after one attempt of
// kNetworkDeadline. A session (opening or joining a lobby) starts a new
// attempt every `attempt_every` while fewer than `attempts` are going (each
// attempt's handshake backs off on its own as its packets are lost), drops an
// attempt that heard nothing for `attempt_silence`, gives up when nothing at
// all came back within `no_answer`, and otherwise keeps on while the link
// passes anything: until it has been silent for the idle timeout that would
// end a match on it, or `patience` has gone by.
struct Patience {
  std::size_t attempts = 1;
  std::chrono::milliseconds attempt_every{5000};
  std::chrono::milliseconds attempt_silence{5000};
  std::chrono::milliseconds no_answer{5000};
  std::chrono::milliseconds silence{5000};
  std::chrono::milliseconds patience{5000};
};
inline constexpr Patience kBrowsePatience{};
inline constexpr Patience kJoinPatience{3, std::chrono::milliseconds(1500), std::chrono::milliseconds(6000),
                                        std::chrono::milliseconds(8000), transport::kDefaultIdleTimeout,
                                        std::chrono::milliseconds(60000)};

// What stopped a connect, so that the game can tell the player.
enum class ConnectFailure {
  Setup,        // nothing was sent: the address, the certificate or the socket
  NoAnswer,     // nothing came back from the relay's address
  Refused,      // the relay turned the connection or the join down (its reason is the error's cause)
  Untrusted,    // the TLS handshake failed: not the relay whose certificate is trusted here
  TimedOut,     // the relay answered, but the join did not finish while the link lasted
  Lost,         // the connection ended during the join without the relay's word
  NoSuchLobby,  // the relay has no such lobby
  Invalid,      // the relay's answer was not a welcome that fits the hello
};
inline constexpr std::size_t kIncomingControlQueue = 32;
inline constexpr std::size_t kMaxBrowseEntries = 120;

// "Couldn't read the relay certificate <path>", with the read error as cause.
base::Error certificate_read_error(const std::filesystem::path& path, base::Error cause);
// The relay's own certificate file, else its built-in certificate, else the
// shared file the in-process relay writes.
base::Result<Bytes> load_relay_certificate(const RelayEndpoint& relay);

// Whether a relay's Welcome fits the hello that asked for it.
base::Result<void> check_welcome(const protocol::Hello& hello, const protocol::control::Welcome& welcome);
// Whether the reader accepts a control message while its peer id is `own`;
// a HostSwap naming this session or the host moves `own` first.
bool accept_control(const protocol::RelayControl& message, std::atomic<PeerId>& own);

// Checks on the session's datagrams, by the current peer id.
base::Result<void> check_send_inputs(PeerId own);
base::Result<void> check_send_snapshot(PeerId own, PeerId target);
base::Result<void> check_send_message(PeerId own, PeerId to);
base::Result<void> check_received(PeerId own, const protocol::Gameplay& packet);

class Session {
 public:
  struct Shared;

  // Arguments of these coroutines are taken by reference and must be named
  // values of the caller: temporaries inside a co_await expression are not
  // safe with this compiler.
  // Connects, sends the hello and checks the relay's Welcome.
  // `failure`, when given, is set to what stopped a connect that failed.
  static asio::awaitable<base::Result<std::unique_ptr<Session>>> connect(asio::io_context& io,
                                                                         const RelayEndpoint& relay,
                                                                         const protocol::Hello& hello,
                                                                         ConnectFailure* failure = nullptr);
  // Closes the connection ("left match") and the endpoint ("session dropped").
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PeerId peer_id() const;
  RoomId room() const { return room_; }
  const std::string& map() const { return map_; }
  const std::optional<protocol::Secret>& invite() const { return invite_; }
  const std::optional<protocol::LobbyCode>& code() const { return code_; }

  base::Result<void> send_inputs(std::span<const protocol::InputCmd> inputs);
  base::Result<void> send_snapshot(PeerId target, protocol::Snapshot snapshot);
  asio::awaitable<base::Result<void>> send_message(PeerId to, const Bytes& body);
  asio::awaitable<base::Result<void>> call_election();
  asio::awaitable<base::Result<void>> list_lobby(const std::optional<protocol::Listing>& listing);

  // The next datagram without waiting: none when nothing is waiting, else
  // the decoded and accepted packet or why it was refused.
  std::optional<base::Result<protocol::Gameplay>> poll_packet();
  // The next queued control message without waiting.
  enum class ControlState { Message, Empty, Ended };
  ControlState poll_control(std::optional<protocol::RelayControl>& out);
  // Waiting forms of the two.
  asio::awaitable<base::Result<protocol::Gameplay>> recv_packet();
  asio::awaitable<std::optional<protocol::RelayControl>> recv_control();

  // Resumes when anything reaches the session, at notify() or at the deadline.
  asio::awaitable<bool> wait(transport::Deadline deadline);
  void notify();
  bool is_closed() const;
  // How the connection ended, once it has: by whom, the close code and reason.
  std::optional<transport::CloseInfo> close_info() const;
  std::chrono::nanoseconds rtt() const;
  // How long nothing has come from the relay.
  std::chrono::nanoseconds quiet_for() const;

 private:
  Session() = default;
  asio::awaitable<base::Result<void>> write_control(const protocol::RelayControl& message);
  base::Result<void> send_packet(const protocol::Gameplay& packet);

  std::shared_ptr<transport::Endpoint> endpoint_;
  std::shared_ptr<transport::Connection> connection_;
  std::shared_ptr<Shared> shared_;
  RoomId room_ = 0;
  std::string map_;
  std::optional<protocol::Secret> invite_;
  std::optional<protocol::LobbyCode> code_;
};

struct BrowseResult {
  std::vector<protocol::LobbyEntry> entries;
  std::uint16_t total = 0;
};

class Browser {
 public:
  static asio::awaitable<base::Result<std::unique_ptr<Browser>>> connect(asio::io_context& io,
                                                                         const RelayEndpoint& relay);
  // Closes the connection and the endpoint ("done browsing").
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // A ListLobbies or FindLobbies request, answered page by page.
  asio::awaitable<base::Result<BrowseResult>> list(const protocol::RelayControl& request);
  std::chrono::nanoseconds rtt() const;
  bool is_closed() const;

 private:
  Browser() = default;
  std::shared_ptr<transport::Endpoint> endpoint_;
  std::shared_ptr<transport::Connection> connection_;
};

}  // namespace multiplayer::client
