/*
 * Opens QUIC connections to a relay and runs either a room session or a lobby browser over them.
 * Both go through open_connection, which resolves the address, loads the certificate, takes the
 * first handshake to finish among overlapping attempts and writes the hello. A session then waits
 * for a welcome that fits its hello; after that a detached reader, pump_control, takes over the
 * control stream, queues messages in state shared with the session and changes the peer id when
 * the host role moves. Gameplay travels apart from this, as datagrams checked against that same
 * peer id. The queue has no lock, so reader and callers must run on one thread.
 */
#include "multiplayer/client/session.hpp"

#include <cerrno>
#include <cstring>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "base/fs.hpp"
#include "base/user_files.hpp"
#include "multiplayer/relay/rooms.hpp"

namespace multiplayer::client {

namespace {

using namespace protocol;
using transport::Clock;
using Udp = asio::ip::udp;

// Counted from the moment of the call, so a caller that waits several times gets the full five
// seconds for each wait.
transport::Deadline deadline() { return Clock::now() + kNetworkDeadline; }

// The reader's far deadline: it waits for frames as long as the connection lives.
transport::Deadline far_deadline() { return Clock::now() + std::chrono::hours(24); }

// The local address to bind for a remote one: the wildcard of the same family, since an IPv4
// socket can't reach an IPv6 relay, with port 0 so that the system picks a free port.
Udp::endpoint unspecified_like(const Udp::endpoint& remote) {
  if (remote.address().is_v6()) return Udp::endpoint(asio::ip::address_v6::any(), 0);
  return Udp::endpoint(asio::ip::address_v4::any(), 0);
}

// What open_connection hands over on success. The caller takes on closing both the connection and
// the endpoint.
struct Opened {
  std::shared_ptr<transport::Endpoint> endpoint;
  std::shared_ptr<transport::Connection> connection;
  transport::Deadline until;  // the join's last moment: the welcome comes by then
};

// A connection's end, as the player is told of it, while it joins.
ConnectFailure close_failure(const transport::CloseInfo& info) {
  // Tested before the by_peer cases, so a TLS alert counts as Untrusted whichever side raised it.
  // Application codes are a number space of their own, so the same number sent by an application
  // must not match here.
  if (info.code >= transport::kCryptoErrorFirst && info.code <= transport::kCryptoErrorLast && !info.application)
    return ConnectFailure::Untrusted;
  // The transport-level refusal, which comes before any application code could be sent. The
  // application-level refusals follow.
  if (info.by_peer && !info.application && info.code == transport::kConnectionRefused) return ConnectFailure::Refused;
  if (info.by_peer && info.application && info.code == relay::kCloseNoSuchLobby) return ConnectFailure::NoSuchLobby;
  // Every other application code from the relay is a refusal except the orderly one, which falls
  // through to Lost. The no-such-lobby test has to come before this line, or it would be reported
  // as Refused.
  if (info.by_peer && info.application && info.code != relay::kCloseOrderly) return ConnectFailure::Refused;
  if (!info.by_peer && !info.application) return ConnectFailure::TimedOut;  // idle or handshake time-out
  return ConnectFailure::Lost;
}

// Puts the failure into words and keeps the peer's reason as the error's cause, so the printed
// form reads like "the relay refused the connection: <reason>".
base::Error close_error(ConnectFailure why, const transport::CloseInfo& info) {
  switch (why) {
    case ConnectFailure::Refused:
      // Without a reason there is no cause to attach, which keeps an empty tail off the printed
      // message.
      if (info.reason.empty()) return base::Error("the relay refused the connection");
      return base::Error("the relay refused the connection", base::Error(info.reason));
    case ConnectFailure::NoSuchLobby: return base::Error("the relay has no such lobby");
    case ConnectFailure::Untrusted:
      return base::Error("the relay's certificate isn't the one trusted here", base::Error(info.reason));
    case ConnectFailure::TimedOut: return base::Error("the connection to the relay timed out", base::Error(info.reason));
    // Lost lands here, and so would the kinds that close_failure doesn't return, such as Setup or
    // Invalid.
    default: break;
  }
  return base::Error("the connection to the relay ended", base::Error(info.reason));
}

// Lets callers pass null when they don't want the failure kind, as Browser::connect does.
void set(ConnectFailure* out, ConnectFailure why) {
  if (out != nullptr) *out = why;
}

// Handshakes with the relay with the given patience: the connection of the
// first attempt that finishes, or why none did.
asio::awaitable<base::Result<std::shared_ptr<transport::Connection>>> handshake(
    asio::io_context& io, transport::Endpoint& endpoint, const Udp::endpoint& remote, std::optional<std::uint32_t> tag,
    const Patience& patience, ConnectFailure* failure) {
  // One dial in progress. `heard` is the packet count seen at the last look, and `last_heard` is
  // when that count last changed, or the time of the dial if it never did.
  struct Attempt {
    std::shared_ptr<transport::Connection> connection;
    std::uint64_t heard = 0;
    Clock::time_point last_heard;
  };
  const auto start = Clock::now();
  auto last_heard = start;
  // Set by the first packet on any attempt and never cleared. It decides which of the two give-up
  // rules below applies.
  bool answered = false;
  std::vector<Attempt> live;
  // Already due, so the first pass dials without waiting.
  auto next_attempt = start;
  std::optional<base::Error> last_error, last_refusal;
  auto drop_all = [&] {
    for (auto& a : live) a.connection->close(0, "");
    live.clear();
  };
  asio::steady_timer tick(io);
  for (;;) {
    // Read once per pass, so that the limits and the dialling below all judge the same moment.
    const auto now = Clock::now();
    for (auto it = live.begin(); it != live.end();) {
      auto& a = *it;
      // Nothing signals an arriving packet here; a changed counter is the sign of life. It
      // refreshes the attempt's own clock and also the shared one, so one talking attempt keeps
      // the whole connect going.
      if (const auto n = a.connection->received_packets(); n != a.heard) {
        a.heard = n;
        a.last_heard = last_heard = now;
        answered = true;
      }
      // The winner is copied out and erased before drop_all, which would otherwise close it with
      // the rest. `a` refers into the vector and is dead after the erase.
      if (a.connection->handshake_done() && !a.connection->closed()) {
        auto won = a.connection;
        live.erase(it);
        drop_all();
        co_return won;
      }
      if (a.connection->closed()) {
        const auto info = a.connection->close_info().value_or(transport::CloseInfo{});
        const ConnectFailure why = close_failure(info);
        // The relay's refusal of the attempt (its address full, the relay
        // busy) and a failed TLS handshake end the connect. A handshake the
        // relay let go for a newer one from the same address ends only that
        // attempt; it is told if nothing else gets through.
        if ((why == ConnectFailure::Refused && !info.application) || why == ConnectFailure::Untrusted) {
          drop_all();
          set(failure, why);
          co_return std::unexpected(close_error(why, info));
        }
        // Kept for the final message: the last error becomes the cause of a time-out, while a
        // refusal takes the place of the time-out altogether.
        last_error = close_error(why, info);
        if (why == ConnectFailure::Refused) last_refusal = last_error;
        it = live.erase(it);
        continue;
      }
      // For a join this is 6 seconds without a packet. Dropping the attempt frees its slot, so the
      // dialling step below can start a fresh one.
      if (now - a.last_heard >= patience.attempt_silence) {
        a.connection->close(0, "");
        it = live.erase(it);
        continue;
      }
      ++it;
    }
    // Measured from the start of the connect, not from the latest dial: a join gives up after 8
    // seconds if none of its attempts received a packet.
    if (!answered && now - start >= patience.no_answer) {
      drop_all();
      set(failure, ConnectFailure::NoAnswer);
      co_return base::fail("the relay didn't answer");
    }
    // Once something was heard there are two limits: the time since the last packet on any
    // attempt, and the total time, 60 seconds for a join. A slow link that still passes packets is
    // stopped by the second alone.
    if (answered && (now - last_heard >= patience.silence || now - start >= patience.patience)) {
      drop_all();
      // A refusal says more than a time-out, so it is what the player hears when the newer
      // attempts came to nothing.
      if (last_refusal) {
        set(failure, ConnectFailure::Refused);
        co_return std::unexpected(*last_refusal);
      }
      set(failure, ConnectFailure::TimedOut);
      co_return base::fail(last_error ? base::Error("the QUIC handshake timed out", *last_error)
                                      : base::Error("the QUIC handshake timed out"));
    }
    // A join dials at about 0, 1.5 and 3 seconds, then has its three attempts and waits for one to
    // drop out. A browser dials just once: its next dial is due 5 seconds after the first, and by
    // then one of the limits above, also 5 seconds, has ended the loop.
    if (live.size() < patience.attempts && now >= next_attempt) {
      auto dialled = endpoint.dial(remote, transport::kServerName, tag);
      if (!dialled) {
        drop_all();
        set(failure, ConnectFailure::Setup);
        co_return std::unexpected(dialled.error());
      }
      // The silence clock starts at the dial, so a new attempt has its full allowance before it is
      // dropped.
      live.push_back(Attempt{*dialled, 0, now});
      next_attempt = now + patience.attempt_every;
    }
    // A handshake takes round trips: looking twenty times a second costs nothing.
    tick.expires_after(std::chrono::milliseconds(20));
    // The timer's outcome goes into `ec` rather than being thrown; the loop looks at the
    // connections again either way.
    asio::error_code ec;
    co_await tick.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

// The steps a session and a browser share: resolve, load the certificate,
// bind, connect, open the control stream and send the hello.
asio::awaitable<base::Result<Opened>> open_connection(asio::io_context& io, const RelayEndpoint& relay,
                                                      const Hello& hello, const Patience& patience,
                                                      ConnectFailure* failure) {
  set(failure, ConnectFailure::Setup);
  // Failures from here until the endpoint is bound are reported as Setup, because nothing has been
  // dialled yet.
  auto remote = online::resolve_relay_address(relay);
  if (!remote) co_return std::unexpected(remote.error());
  auto certificate = load_relay_certificate(relay);
  if (!certificate) co_return std::unexpected(certificate.error());
  auto endpoint = transport::client_endpoint(io, unspecified_like(*remote), *certificate);
  if (!endpoint) co_return std::unexpected(endpoint.error());
  const auto start = Clock::now();
  // The limit runs from before the handshake, so time spent there is taken from the wait for the
  // welcome. A join gets max(60 s, 5 s) = 60 seconds in total, a browser 5.
  Opened opened{*endpoint, nullptr, start + std::max<Clock::duration>(patience.patience, kNetworkDeadline)};
  // The room the hello names steers the connection to its relay thread.
  auto connection = co_await handshake(io, *opened.endpoint, *remote, protocol::steering_tag(hello), patience, failure);
  if (!connection) {
    // handshake has already closed its attempts and set `failure` on each of its failing paths, so
    // just the endpoint is left to close.
    opened.endpoint->close();
    co_return std::unexpected(connection.error());
  }
  opened.connection = *connection;
  // Ends the join after the handshake succeeded. If the connection has closed, its close info
  // replaces the error passed in, because the relay's reason explains more than the failed write
  // it caused; otherwise the error stands and counts as TimedOut. Both connection and endpoint are
  // closed, as no Session or Browser owns them yet.
  auto fail = [&](base::Error e) -> base::Result<Opened> {
    if (const auto info = opened.connection->close_info()) {
      const ConnectFailure why = close_failure(*info);
      set(failure, why);
      e = close_error(why, *info);
    } else {
      set(failure, ConnectFailure::TimedOut);
    }
    opened.connection->close(0, "");
    opened.endpoint->close();
    return std::unexpected(std::move(e));
  };
  if (auto r = opened.connection->open_stream(); !r) co_return fail(r.error());
  auto bytes = encode_hello(hello);
  if (!bytes) co_return fail(bytes.error());
  if (auto r = co_await transport::write_control_frame(*opened.connection, *bytes, opened.until); !r)
    co_return fail(r.error());
  set(failure, ConnectFailure::Invalid);
  // `failure` now holds Invalid, which covers what a caller may still find wrong with the relay's
  // answer. A caller that meets another kind of failure has to set it itself.
  co_return opened;
}

}  // namespace

// What the reader task and the session share: the peer-id cell and the
// incoming control queue (one producer, one consumer, one thread).
struct Session::Shared {
  // Zero is the host, any other value a player. It starts with the welcome's id and can change
  // during the session through a HostSwap.
  std::atomic<PeerId> peer{0};
  std::deque<RelayControl> incoming;
  // Set once by the reader as it stops and never cleared. Messages may still be queued at that
  // point.
  bool ended = false;
};

namespace {

// Takes both pointers by value, so the coroutine keeps the connection and the shared state alive
// even if the Session is destroyed first. It runs until a read fails for good, a message is bad or
// out of role, or the queue is full.
asio::awaitable<void> pump_control(std::shared_ptr<transport::Connection> connection,
                                   std::shared_ptr<Session::Shared> shared) {
  for (;;) {
    auto frame = co_await transport::read_control_frame(*connection, far_deadline());
    if (!frame) {
      // The far deadline passing is no reason to stop while the connection lives. It is recognised
      // by its text, so this string must stay equal to the transport's message, or a session would
      // end after 24 hours.
      if (!connection->closed() && frame.error().message() == "timed out reading the control stream") continue;
      break;
    }
    auto message = decode_relay_control(*frame);
    // A HostSwap changes the peer id here, before the message is queued. The game can therefore
    // see the new peer_id() while it still has older messages to read.
    if (!message || !accept_control(*message, shared->peer)) break;
    // With 32 messages unread the next one is not stored and the session ends. Dropping single
    // messages instead would leave the game with a gap it couldn't notice.
    if (shared->incoming.size() >= kIncomingControlQueue) break;
    shared->incoming.push_back(std::move(*message));
    // Wakes a recv_control that found the queue empty; without it the message would lie there
    // until something else woke the waiter.
    connection->notify();
  }
  // Set before the waiters are woken, so that a recv_control resumed by the notify below finds the
  // end instead of going back to sleep.
  shared->ended = true;
  connection->close(1, "control channel closed or invalid");
  connection->notify();
}

}  // namespace

base::Error certificate_read_error(const std::filesystem::path& path, base::Error cause) {
  return base::Error("Couldn't read the relay certificate " + path.string(), std::move(cause));
}

namespace {
// A relay's certificate is a few hundred bytes.
constexpr std::uint64_t kMaxCertificateBytes = 64u << 10;
}  // namespace

// Tries three sources in a fixed order. A certificate file that is named but can't be read is an
// error and doesn't fall back to the other two, so a relay is never checked against a certificate
// other than the one named for it.
base::Result<Bytes> load_relay_certificate(const RelayEndpoint& relay) {
  // Certificates are small; a named one (a path of the relay list) and the
  // per-user one are read as every per-user file is, so that neither a pipe
  // nor a device nor a huge file can hold the join.
  if (relay.cert_file) {
    auto bytes = base::read_user_file(*relay.cert_file, kMaxCertificateBytes);
    if (!bytes) return base::fail(certificate_read_error(*relay.cert_file, bytes.error()));
    // The read can succeed and still hold no file. For a named certificate that is turned into the
    // system's "no such file" error, so that the message has a cause.
    if (!*bytes)
      return base::fail(certificate_read_error(
          *relay.cert_file, base::Error("reading " + relay.cert_file->string(), base::Error(std::strerror(ENOENT)))));
    return Bytes((*bytes)->begin(), (*bytes)->end());
  }
  if (relay.builtin_cert) return Bytes(relay.builtin_cert->begin(), relay.builtin_cert->end());
  // The shared file is optional: a failed read and an absent file both end in the message below.
  if (auto path = online::relay_cert_path()) {
    if (auto bytes = base::read_user_file(*path, kMaxCertificateBytes); bytes && *bytes)
      return Bytes((*bytes)->begin(), (*bytes)->end());
  }
  return base::fail("No relay certificate: nobody is hosting through this relay.");
}

// Picks the rule by the kind of hello. The host must be peer 0 and receive both secrets of the
// room; a player must have another id and receive neither.
base::Result<void> check_welcome(const Hello& hello, const control::Welcome& w) {
  return std::visit(
      Overload{
          [&](const hello::Host& h) -> base::Result<void> {
            // The map has to be the one asked for: a welcome for "mp_other" to a host that named
            // "mp_lobby" is refused.
            if (w.peer == 0 && w.invite && w.code && w.map == h.map) return {};
            return base::fail("invalid host welcome");
          },
          [&](const hello::JoinCode&) -> base::Result<void> {
            // A code doesn't tell the player which room it belongs to, so there is no room number
            // to compare. The two joins below name a room and do compare it.
            if (w.peer != 0 && !w.invite && !w.code) return {};
            return base::fail("invalid player welcome");
          },
          [&](const hello::JoinListed& j) -> base::Result<void> {
            if (w.room == j.room && w.peer != 0 && !w.invite && !w.code) return {};
            return base::fail("invalid player welcome");
          },
          [&](const hello::JoinInvite& j) -> base::Result<void> {
            if (w.room == j.room && w.peer != 0 && !w.invite && !w.code) return {};
            return base::fail("invalid player welcome");
          },
          [&](const hello::Browse&) -> base::Result<void> {
            return base::fail("browsing is a Browser, not a Session");
          },
      },
      hello);
}

bool accept_control(const RelayControl& message, std::atomic<PeerId>& own) {
  // Read once, before the visit, so a message is judged by the role held when it arrived.
  const PeerId p = own.load();
  return std::visit(Overload{
                        [&](const control::PeerJoined&) { return p == 0; },
                        [&](const control::PeerLeft&) { return p == 0; },
                        [&](const control::Message& m) { return (m.peer == 0) != (p == 0); },
                        [&](const control::HostSwap& s) {
                          // With a swap of 5, the host (0) becomes 5, player 5 becomes 0 and
                          // player 7 stays 7. A swap of 0 or none changes no id, yet the message
                          // is still accepted.
                          if (s.swap && *s.swap != 0) {
                            if (p == 0)
                              own.store(*s.swap);
                            else if (p == *s.swap)
                              own.store(0);
                          }
                          return true;
                        },
                        [](const auto&) { return false; },
                    },
                    message);
}

base::Result<void> check_send_inputs(PeerId own) {
  if (own == 0) return base::fail("host applies its own local inputs directly");
  return {};
}

base::Result<void> check_send_snapshot(PeerId own, PeerId target) {
  if (own != 0 || target == 0) return base::fail("only host sends snapshots to players");
  return {};
}

base::Result<void> check_send_message(PeerId own, PeerId to) {
  // True when both ends are the host or both are players. From 2 to 3 is refused, and so is 0 to
  // 0; 2 to 0 and 0 to 2 pass.
  if ((own == 0) == (to == 0)) return base::fail("players message the host; the host messages players");
  return {};
}

// Inputs is the form a player sends, so it is refused on arrival in either role. The host gets
// inputs as InputDelivery, which names the sender, and a player gets just the snapshots addressed
// to its own current id.
base::Result<void> check_received(PeerId own, const Gameplay& packet) {
  return std::visit(Overload{
                        [](const gameplay::Inputs&) -> base::Result<void> {
                          return base::fail("unexpected relay packet");
                        },
                        [&](const gameplay::InputDelivery& d) -> base::Result<void> {
                          if (own == 0 && d.sender != 0) return {};
                          return base::fail("unexpected input delivery");
                        },
                        [&](const Snapshot& s) -> base::Result<void> {
                          if (own != 0 && s.target == own) return {};
                          return base::fail("unexpected snapshot delivery");
                        },
                    },
                    packet);
}

asio::awaitable<base::Result<std::unique_ptr<Session>>> Session::connect(asio::io_context& io,
                                                                         const RelayEndpoint& relay, const Hello& hello,
                                                                         ConnectFailure* failure) {
  set(failure, ConnectFailure::Invalid);
  // Refused before anything is opened, so `failure` is still the Invalid set above.
  if (std::holds_alternative<hello::Browse>(hello)) co_return base::fail("browsing is a Browser, not a Session");
  auto opened = co_await open_connection(io, relay, hello, kJoinPatience, failure);
  if (!opened) co_return std::unexpected(opened.error());
  // The constructor is private, which std::make_unique can't reach.
  std::unique_ptr<Session> session(new Session());
  session->endpoint_ = opened->endpoint;
  session->connection_ = opened->connection;
  // From here the session's destructor closes whatever was opened. The
  // welcome may take as long as the join's patience allows; a relay that
  // turns the join down closes the connection with its reason.
  auto frame = co_await transport::read_control_frame(*session->connection_, opened->until);
  // If the relay closed the connection, its code and reason are reported instead of the read
  // error; a read that failed on an open connection counts as TimedOut.
  if (!frame) {
    if (const auto info = session->connection_->close_info()) {
      const ConnectFailure why = close_failure(*info);
      set(failure, why);
      co_return std::unexpected(close_error(why, *info));
    }
    set(failure, ConnectFailure::TimedOut);
    co_return std::unexpected(frame.error());
  }
  auto message = decode_relay_control(*frame);
  // This and the checks below leave `failure` at Invalid, as open_connection set it. Returning
  // early destroys the session, which closes the connection.
  if (!message) co_return std::unexpected(message.error());
  const auto* welcome = std::get_if<control::Welcome>(&*message);
  if (welcome == nullptr) co_return base::fail("relay did not send welcome");
  if (auto r = check_welcome(hello, *welcome); !r) co_return std::unexpected(r.error());
  session->room_ = welcome->room;
  session->map_ = welcome->map;
  session->invite_ = welcome->invite;
  session->code_ = welcome->code;
  session->shared_ = std::make_shared<Shared>();
  // Has to be in place before the reader starts, because the reader accepts messages by this id.
  // The reader in turn starts after the welcome is read, so two reads never compete for the
  // stream.
  session->shared_->peer.store(welcome->peer);
  asio::co_spawn(io, pump_control(session->connection_, session->shared_), asio::detached);
  co_return std::move(session);
}

Session::~Session() {
  if (connection_) connection_->close(0, "left match");
  if (endpoint_) endpoint_->close();
}

// The shared state exists once a welcome was accepted; before that the id reads as 0.
PeerId Session::peer_id() const { return shared_ ? shared_->peer.load() : 0; }

base::Result<void> Session::send_packet(const Gameplay& packet) {
  auto bytes = TW_TRY(encode_gameplay(packet));
  // A failed send on a live connection gets its own message, so the caller can tell a lost
  // datagram from a lost session.
  if (!connection_->send_datagram(bytes)) {
    if (connection_->closed()) return base::fail("connection closed");
    return base::fail("the datagram couldn't be sent");
  }
  return {};
}

base::Result<void> Session::send_inputs(std::span<const InputCmd> inputs) {
  TW_TRY_VOID(check_send_inputs(peer_id()));
  return send_packet(gameplay::Inputs{std::vector<InputCmd>(inputs.begin(), inputs.end())});
}

base::Result<void> Session::send_snapshot(PeerId target, Snapshot snapshot) {
  TW_TRY_VOID(check_send_snapshot(peer_id(), target));
  // Overwrites whatever target the caller left in the snapshot, so that the checked id and the
  // sent one can't differ.
  snapshot.target = target;
  return send_packet(std::move(snapshot));
}

asio::awaitable<base::Result<void>> Session::write_control(const RelayControl& message) {
  auto bytes = encode_relay_control(message);
  if (!bytes) co_return std::unexpected(bytes.error());
  co_return co_await transport::write_control_frame(*connection_, *bytes, deadline());
}

asio::awaitable<base::Result<void>> Session::send_message(PeerId to, const Bytes& body) {
  if (auto r = check_send_message(peer_id(), to); !r) co_return r;
  // write_control takes its argument by reference; a local of this coroutine lives until the
  // awaited write is done.
  const RelayControl message = control::Message{to, body};
  co_return co_await write_control(message);
}

asio::awaitable<base::Result<void>> Session::call_election() {
  if (peer_id() != 0) co_return base::fail("only the host calls an election");
  const RelayControl message = control::CallElection{};
  co_return co_await write_control(message);
}

asio::awaitable<base::Result<void>> Session::list_lobby(const std::optional<Listing>& listing) {
  if (peer_id() != 0) co_return base::fail("only the host lists a lobby");
  const RelayControl message = control::Listing{listing};
  co_return co_await write_control(message);
}

// The outer optional tells whether a datagram was there, the inner result whether it was good. A
// bad datagram is used up and reported without closing the connection, whereas a bad control
// message ends the session.
std::optional<base::Result<Gameplay>> Session::poll_packet() {
  auto datagram = connection_->recv_datagram();
  if (!datagram) return std::nullopt;
  auto packet = decode_gameplay(*datagram);
  if (!packet) return base::Result<Gameplay>(std::unexpected(packet.error()));
  if (auto r = check_received(peer_id(), *packet); !r) return base::Result<Gameplay>(std::unexpected(r.error()));
  return packet;
}

// Queued messages come before the end, so what arrived before the reader stopped is still
// delivered. `out` is written just for Message.
Session::ControlState Session::poll_control(std::optional<RelayControl>& out) {
  if (!shared_->incoming.empty()) {
    out = std::move(shared_->incoming.front());
    shared_->incoming.pop_front();
    return ControlState::Message;
  }
  return shared_->ended ? ControlState::Ended : ControlState::Empty;
}

asio::awaitable<base::Result<Gameplay>> Session::recv_packet() {
  for (;;) {
    // Polled before the closed test, so datagrams already received are handed out even after the
    // connection has ended.
    if (auto p = poll_packet()) co_return std::move(*p);
    if (connection_->closed()) co_return base::fail("connection closed");
    // The wait can also end for a control message or a notify(), so its result is ignored and the
    // loop polls again.
    co_await connection_->wait(far_deadline());
  }
}

asio::awaitable<std::optional<RelayControl>> Session::recv_control() {
  for (;;) {
    std::optional<RelayControl> out;
    switch (poll_control(out)) {
      case ControlState::Message:
        co_return out;
      case ControlState::Ended:
        // None means the session is over for good: `ended` stays set, so later calls return none
        // as well.
        co_return std::nullopt;
      case ControlState::Empty:
        break;
    }
    co_await connection_->wait(far_deadline());
  }
}

asio::awaitable<bool> Session::wait(transport::Deadline until) { co_return co_await connection_->wait(until); }
void Session::notify() { connection_->notify(); }
bool Session::is_closed() const { return connection_->closed(); }
std::optional<transport::CloseInfo> Session::close_info() const { return connection_->close_info(); }
std::chrono::nanoseconds Session::rtt() const { return connection_->rtt(); }
std::chrono::nanoseconds Session::quiet_for() const { return connection_->quiet_for(); }

asio::awaitable<base::Result<std::unique_ptr<Browser>>> Browser::connect(asio::io_context& io,
                                                                         const RelayEndpoint& relay) {
  const Hello browse = hello::Browse{};
  // No welcome follows a browse hello, so the browser is ready as soon as the hello is written. No
  // failure kind is passed on; the error text is what the caller gets.
  auto opened = co_await open_connection(io, relay, browse, kBrowsePatience, nullptr);
  if (!opened) co_return std::unexpected(opened.error());
  std::unique_ptr<Browser> browser(new Browser());
  browser->endpoint_ = opened->endpoint;
  browser->connection_ = opened->connection;
  co_return std::move(browser);
}

Browser::~Browser() {
  if (connection_) connection_->close(0, "done browsing");
  if (endpoint_) endpoint_->close();
}

// Sends one request and gathers pages until one is marked last. Pages carry nothing here that ties
// them to a request, so a second call must wait until the first has finished, or the two would
// take each other's pages.
asio::awaitable<base::Result<BrowseResult>> Browser::list(const RelayControl& request) {
  auto bytes = encode_relay_control(request);
  if (!bytes) co_return std::unexpected(bytes.error());
  if (auto r = co_await transport::write_control_frame(*connection_, *bytes, deadline()); !r)
    co_return std::unexpected(r.error());
  BrowseResult result;
  for (;;) {
    // The deadline is renewed for each page, so a long list may take more than five seconds in
    // all.
    auto frame = co_await transport::read_control_frame(*connection_, deadline());
    if (!frame) co_return std::unexpected(frame.error());
    auto message = decode_relay_control(*frame);
    if (!message) co_return std::unexpected(message.error());
    auto* page = std::get_if<control::Lobbies>(&*message);
    if (page == nullptr) co_return base::fail("relay sent something other than lobbies");
    // Checked before the page is added: 110 entries and 10 more make 120 and pass, one more entry
    // after that fails the whole list.
    if (result.entries.size() + page->entries.size() > kMaxBrowseEntries)
      co_return base::fail("relay sent too many lobbies");
    for (auto& e : page->entries) result.entries.push_back(std::move(e));
    if (page->last) {
      // Taken from the last page alone. It may be larger than the number of entries, for example
      // 130 with 120 returned.
      result.total = page->total;
      co_return result;
    }
  }
}

std::chrono::nanoseconds Browser::rtt() const { return connection_->rtt(); }
bool Browser::is_closed() const { return connection_->closed(); }

}  // namespace multiplayer::client
