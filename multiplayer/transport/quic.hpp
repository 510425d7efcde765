#pragma once
// QUIC endpoints and connections for relay traffic: TLS 1.3 with one pinned
// relay certificate, the ALPN "tarnwick-mp/1", one bidirectional control
// stream and unreliable datagrams per connection, stateless retry on the
// server. Every object here belongs to the io_context it was made on and is
// used only from that context's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "base/error.hpp"
#include "multiplayer/transport/timers.hpp"

namespace multiplayer::transport {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
using Udp = asio::ip::udp;

inline constexpr std::string_view kAlpn = "tarnwick-mp/1";
inline constexpr std::string_view kServerName = "tarnwick-relay";

// How a connection ended: our own close or the peer's, an application close
// code with its reason, or a transport-level end (idle, handshake failure).
struct CloseInfo {
  bool by_peer = false;
  bool application = false;
  std::uint64_t code = 0;
  std::string reason;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Waits for the TLS handshake to finish (client and server).
  virtual asio::awaitable<base::Result<void>> handshake(Deadline deadline) = 0;
  virtual bool handshake_done() const = 0;
  // Client: opens the control stream. Server: waits for the peer to open it.
  virtual base::Result<void> open_stream() = 0;
  virtual asio::awaitable<base::Result<void>> accept_stream(Deadline deadline) = 0;

  // Control stream bytes.
  virtual asio::awaitable<base::Result<void>> read_exact(std::span<std::uint8_t> out, Deadline deadline) = 0;
  virtual asio::awaitable<base::Result<void>> write_all(std::span<const std::uint8_t> bytes, Deadline deadline) = 0;
  // Bytes buffered and not yet read; the error once the stream has ended or failed.
  virtual std::span<const std::uint8_t> stream_buffered() const = 0;
  virtual void stream_consume(std::size_t n) = 0;
  virtual std::optional<base::Error> stream_error() const = 0;

  // Unreliable datagrams. A datagram that cannot be sent is dropped (false).
  // Datagrams wait for the congestion window in a buffer of 16 KiB: a full
  // buffer drops its oldest for the newest, and one that waited 250 ms goes
  // unsent, so a slow link passes fewer datagrams but fresh ones.
  virtual bool send_datagram(std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<Bytes> recv_datagram() = 0;
  // The oldest received datagram, left in place (valid until the next call
  // on this connection), and dropping it: the same without a copy.
  virtual std::optional<std::span<const std::uint8_t>> peek_datagram() const = 0;
  virtual void pop_datagram() = 0;
  // Hands each received datagram to `handler` as it arrives, on the
  // connection's thread and inside its receive path, instead of queueing it;
  // datagrams already queued go to it first. The bytes are valid during the
  // call only, and the handler must not replace itself. An empty handler
  // queues again.
  using DatagramHandler = std::function<void(std::span<const std::uint8_t>)>;
  virtual void set_datagram_handler(DatagramHandler handler) = 0;

  // Closes with an application code and reason; no effect once closed.
  virtual void close(std::uint64_t code, std::string_view reason) = 0;
  virtual bool closed() const = 0;
  virtual std::optional<CloseInfo> close_info() const = 0;

  virtual std::chrono::nanoseconds rtt() const = 0;
  // How long nothing has come from the peer: since its last packet, or
  // since the connection was made when none has come.
  virtual std::chrono::nanoseconds quiet_for() const = 0;
  // QUIC packets sent and received on this connection.
  virtual std::uint64_t sent_packets() const = 0;
  virtual std::uint64_t received_packets() const = 0;
  virtual std::uint64_t lost_packets() const = 0;
  virtual Udp::endpoint remote() const = 0;

  // Resumes when anything happens on the connection (data, datagram, close,
  // notify()) or at the deadline; true when woken before it. Deadline::max()
  // waits without a deadline, which is cheaper.
  virtual asio::awaitable<bool> wait(Deadline deadline) = 0;
  virtual void notify() = 0;
};

// A connection attempt whose address has been validated by a retry.
class Incoming {
 public:
  virtual ~Incoming() = default;
  virtual Udp::endpoint remote() const = 0;
  virtual base::Result<std::shared_ptr<Connection>> accept() = 0;
  // Answers the attempt with a CONNECTION_REFUSED close carrying `reason`.
  virtual void refuse(std::string_view reason = {}) = 0;
};

class Endpoint {
 public:
  virtual ~Endpoint() = default;
  virtual Udp::endpoint local_endpoint() const = 0;
  // Client: connects and completes the handshake. With a steering tag the
  // first Initial's destination connection id is that tag (4 bytes, network
  // order) then 16 random bytes: a relay on N threads serves the connection
  // on thread tag % N (see server_endpoints). Without one it is all random.
  virtual asio::awaitable<base::Result<std::shared_ptr<Connection>>> connect(
      Udp::endpoint remote, std::string_view server_name, Deadline deadline,
      std::optional<std::uint32_t> steering_tag = std::nullopt) = 0;
  // Client: starts a connection and returns it before its handshake, which
  // goes on by itself (handshake(), handshake_done(), close_info()).
  virtual base::Result<std::shared_ptr<Connection>> dial(Udp::endpoint remote, std::string_view server_name,
                                                         std::optional<std::uint32_t> steering_tag = std::nullopt) = 0;
  // Server: the next validated attempt, or none once the endpoint is closed.
  virtual asio::awaitable<std::unique_ptr<Incoming>> accept() = 0;
  // Stops accepting and receiving.
  virtual void close() = 0;
};

// The QUIC transport error a peer refuses a connection with, and the range
// of the TLS alerts (a handshake that failed its certificate or protocol).
inline constexpr std::uint64_t kConnectionRefused = 0x2;
inline constexpr std::uint64_t kCryptoErrorFirst = 0x100;
inline constexpr std::uint64_t kCryptoErrorLast = 0x1ff;

struct RelayIdentity {
  Bytes certificate;  // DER
  Bytes private_key;  // PKCS#8 DER
};

// A fresh self-signed ECDSA P-256 certificate for "tarnwick-relay".
base::Result<RelayIdentity> relay_certificate();
// The same for another DNS name.
base::Result<RelayIdentity> self_signed_certificate(std::string_view dns_name);

base::Result<std::shared_ptr<Endpoint>> client_endpoint(asio::io_context& io, const Udp::endpoint& local,
                                                        std::span<const std::uint8_t> relay_certificate_der,
                                                        ConnectionTimers timers = {});
// The same with another application protocol; only tests want this.
base::Result<std::shared_ptr<Endpoint>> client_endpoint_offering(asio::io_context& io, const Udp::endpoint& local,
                                                                 std::span<const std::uint8_t> relay_certificate_der,
                                                                 std::string_view alpn);
base::Result<std::shared_ptr<Endpoint>> server_endpoint(asio::io_context& io, const Udp::endpoint& local,
                                                        std::span<const std::uint8_t> certificate_der,
                                                        std::span<const std::uint8_t> private_key_der,
                                                        ConnectionTimers timers = {});

// Server endpoints sharing one UDP port, one on each io_context (each run
// by a thread of its own). Every connection id of theirs starts with a
// 32-bit tag (network order), and the kernel delivers a packet to endpoint
// tag % N of the N, reading the tag from the packet's destination id: the
// ids an endpoint issues carry a tag of its own index, and its Retry keeps
// the tag of the client's first id, so a client that chose its tag is
// accepted on that endpoint and stays there. A packet too short to carry a
// tag goes to the first. A connection can be handed from one to another.
base::Result<std::vector<std::shared_ptr<Endpoint>>> server_endpoints(std::span<asio::io_context* const> ios,
                                                                     const Udp::endpoint& local,
                                                                     std::span<const std::uint8_t> certificate_der,
                                                                     std::span<const std::uint8_t> private_key_der,
                                                                     ConnectionTimers timers = {});
// Hands a server connection over to a sibling endpoint of its own. Called
// on the connection's thread while nothing waits on it; from then on the
// connection belongs to `to`'s thread, where `then` runs once it is there.
// Packets still arriving at the old socket are passed on to it.
void hand_over(std::shared_ptr<Connection> connection, Endpoint& to,
               std::function<void(std::shared_ptr<Connection>)> then);

// Datagrams the endpoint's socket took in, and of those the ones passed on
// to the sibling that a connection was handed over to. Read from any thread.
std::uint64_t received_datagrams(const Endpoint& endpoint);
std::uint64_t passed_on_datagrams(const Endpoint& endpoint);

// Asks the peer for a bidirectional stream beside the control stream. Both
// ends allow only the control stream, so this fails; only tests want it.
base::Result<void> open_extra_stream(Connection& connection);

// The cipher that protects the connection's packets ("AES-128-GCM"), empty
// before the handshake has agreed one.
std::string cipher_name(const Connection& connection);

// One control frame: a u16 length (1 to 1,400), then that many bytes.
asio::awaitable<base::Result<Bytes>> read_control_frame(Connection& stream, Deadline deadline);
asio::awaitable<base::Result<void>> write_control_frame(Connection& stream, std::span<const std::uint8_t> packet,
                                                        Deadline deadline);
// A complete frame already buffered, without waiting: none when incomplete.
base::Result<std::optional<Bytes>> take_buffered_frame(Connection& stream);

}  // namespace multiplayer::transport
