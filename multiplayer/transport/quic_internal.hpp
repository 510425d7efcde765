#pragma once
// What the parts of the QUIC transport share: the endpoint and connection
// types behind quic.hpp's interfaces, their limits and small helpers.
// Internal to the transport (quic_endpoint.cpp, quic_connection.cpp,
// quic_streams.cpp, quic_timers.cpp).
#include "multiplayer/transport/cid_table.hpp"
#include "multiplayer/transport/quic.hpp"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_set>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace multiplayer::transport::detail {

inline constexpr std::size_t kCidLen = 18;
inline constexpr std::size_t kMaxPacket = 1500;
inline constexpr std::uint64_t kConnectionWindow = 4096;
// A datagram that waited this long for the congestion window is dropped
// unsent: what it carried (a snapshot, a few inputs) is out of date by then,
// and the ones behind it are newer.
inline constexpr std::chrono::milliseconds kDatagramMaxWait{250};
// The longest a handshake may go on however long its owner waits.
inline constexpr std::chrono::milliseconds kHandshakeBackstop{90000};
// A connection whose packets that want an answer have gone unanswered this
// long (or twice its probe timeout, when that is longer) takes its link for
// down: it holds its datagrams back, so that they do not fill the congestion
// window with packets nobody will acknowledge, and sends a probe of its own
// at that pace until something comes. The library's own probes back off,
// doubling each time, and once the window is full they are all that goes:
// after a drop of a few seconds the stream came back only seconds after the
// link.
inline constexpr std::chrono::milliseconds kQuietLink{500};

inline ngtcp2_duration nanoseconds(std::chrono::milliseconds d) {
  return static_cast<ngtcp2_duration>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

inline ngtcp2_tstamp timestamp() {
  return static_cast<ngtcp2_tstamp>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

inline void random_bytes(std::uint8_t* out, std::size_t n) { gnutls_rnd(GNUTLS_RND_RANDOM, out, n); }

inline ngtcp2_cid random_cid() {
  ngtcp2_cid cid;
  cid.datalen = kCidLen;
  random_bytes(cid.data, kCidLen);
  return cid;
}

// The steering tag at the front of a connection id (network order).
inline constexpr std::size_t kTagLen = 4;
inline void put_tag(std::uint8_t* at, std::uint32_t tag) {
  at[0] = static_cast<std::uint8_t>(tag >> 24);
  at[1] = static_cast<std::uint8_t>(tag >> 16);
  at[2] = static_cast<std::uint8_t>(tag >> 8);
  at[3] = static_cast<std::uint8_t>(tag);
}
// A random tag whose remainder by `of` is `index`.
inline std::uint32_t random_tag(std::uint32_t index, std::uint32_t of) {
  std::uint32_t r = 0;
  random_bytes(reinterpret_cast<std::uint8_t*>(&r), sizeof r);
  const std::uint64_t count = (std::uint64_t{UINT32_MAX} - index) / of + 1;  // tags in range with that remainder
  return static_cast<std::uint32_t>((r % count) * of + index);
}

static_assert(kMaxCidLen == NGTCP2_MAX_CIDLEN);
using transport::cid_key;
inline CidKey cid_key(const ngtcp2_cid& cid) { return cid_key(cid.data, cid.datalen); }

inline std::uint64_t random_salt() {
  std::uint64_t v = 0;
  gnutls_rnd(GNUTLS_RND_NONCE, &v, sizeof v);
  return v;
}

inline base::Error tls_error(std::string_view what, int rv) {
  return base::Error(std::string(what), base::Error(gnutls_strerror(rv)));
}

// Wakes every coroutine waiting on it. A waiter with a deadline has its own
// timer, whose expiry is the deadline; waiters without one share a timer that
// never expires, which the io_context keeps out of its timer heap, so such a
// wait costs no timer of its own.
class Signal {
 public:
  asio::awaitable<bool> wait(asio::io_context& io, Deadline deadline);
  void notify() {
    for (auto* t : waiters_) t->cancel();
    if (forever_waiters_ > 0) forever_->cancel();
  }
  bool idle() const { return waiters_.empty() && forever_waiters_ == 0; }
  // Before the owner changes threads: the shared timer belongs to the old
  // io_context and is let go there.
  void release(asio::io_context& old);

 private:
  std::list<asio::steady_timer*> waiters_;
  std::optional<asio::steady_timer> forever_;
  int forever_waiters_ = 0;
};

struct SockAddr {
  sockaddr_storage storage{};
  socklen_t len = 0;
  static SockAddr from(const Udp::endpoint& ep) {
    SockAddr a;
    std::memcpy(&a.storage, ep.data(), ep.size());
    a.len = static_cast<socklen_t>(ep.size());
    return a;
  }
  ngtcp2_addr addr() { return ngtcp2_addr{reinterpret_cast<ngtcp2_sockaddr*>(&storage), len}; }
};

// Datagrams waiting in one direction, with their byte count and the time
// each was queued. Buffers are kept for reuse, so a steady flow allocates
// nothing.
class DatagramQueue {
 public:
  bool empty() const { return items_.empty(); }
  std::size_t count() const { return items_.size(); }
  std::size_t bytes() const { return bytes_; }
  const Bytes& front() const { return items_.front().bytes; }
  ngtcp2_tstamp front_queued_at() const { return items_.front().queued_at; }
  void push(std::span<const std::uint8_t> d, ngtcp2_tstamp queued_at = 0) {
    Bytes b;
    if (!spare_.empty()) {
      b = std::move(spare_.back());
      spare_.pop_back();
    }
    b.assign(d.begin(), d.end());
    bytes_ += b.size();
    items_.push_back(Item{std::move(b), queued_at});
  }
  Bytes take() {
    Bytes b = std::move(items_.front().bytes);
    items_.pop_front();
    bytes_ -= b.size();
    return b;
  }
  void pop() {
    Bytes b = take();
    if (spare_.size() < kSpares) spare_.push_back(std::move(b));
  }

 private:
  static constexpr std::size_t kSpares = 16;
  struct Item {
    Bytes bytes;
    ngtcp2_tstamp queued_at = 0;
  };
  std::deque<Item> items_;
  std::vector<Bytes> spare_;
  std::size_t bytes_ = 0;
};

class EndpointImpl;

class ConnectionImpl final : public Connection, public std::enable_shared_from_this<ConnectionImpl> {
 public:
  ConnectionImpl(std::shared_ptr<EndpointImpl> endpoint, Udp::endpoint remote, bool server);
  ~ConnectionImpl() override;

  base::Result<void> init_client(const ngtcp2_cid& dcid, std::string_view server_name);
  base::Result<void> init_server(const ngtcp2_pkt_hd& hd, const ngtcp2_cid& odcid);

  asio::awaitable<base::Result<void>> handshake(Deadline deadline) override;
  bool handshake_done() const override { return handshake_done_; }
  base::Result<void> open_stream() override;
  base::Result<void> open_extra_stream();
  asio::awaitable<base::Result<void>> accept_stream(Deadline deadline) override;
  asio::awaitable<base::Result<void>> read_exact(std::span<std::uint8_t> out, Deadline deadline) override;
  asio::awaitable<base::Result<void>> write_all(std::span<const std::uint8_t> bytes, Deadline deadline) override;
  std::span<const std::uint8_t> stream_buffered() const override {
    return std::span<const std::uint8_t>(recv_.data() + recv_read_, recv_.size() - recv_read_);
  }
  void stream_consume(std::size_t n) override;
  std::optional<base::Error> stream_error() const override;
  bool send_datagram(std::span<const std::uint8_t> bytes) override;
  std::optional<Bytes> recv_datagram() override;
  std::optional<std::span<const std::uint8_t>> peek_datagram() const override {
    if (dgram_in_.empty()) return std::nullopt;
    return std::span<const std::uint8_t>(dgram_in_.front());
  }
  void pop_datagram() override {
    if (!dgram_in_.empty()) dgram_in_.pop();
  }
  void set_datagram_handler(DatagramHandler handler) override {
    dgram_handler_ = std::move(handler);
    while (dgram_handler_ && !dgram_in_.empty()) {
      dgram_handler_(dgram_in_.front());
      dgram_in_.pop();
    }
  }
  void close(std::uint64_t code, std::string_view reason) override;
  bool closed() const override { return closed_.load(std::memory_order_relaxed); }
  std::optional<CloseInfo> close_info() const override { return close_info_; }
  std::chrono::nanoseconds rtt() const override;
  std::chrono::nanoseconds quiet_for() const override {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(timestamp() - last_received_));
  }
  std::uint64_t sent_packets() const override { return sent_packets_; }
  std::uint64_t received_packets() const override { return received_packets_; }
  std::uint64_t lost_packets() const override;
  Udp::endpoint remote() const override { return remote_; }
  asio::awaitable<bool> wait(Deadline deadline) override;
  void notify() override { signal_.notify(); }

  void on_packet(const std::uint8_t* data, std::size_t len);
  // The endpoint's batched flush reaching this connection; `owner` is the
  // endpoint that queued it.
  void scheduled_flush(const EndpointImpl* owner);
  // Hands the connection to a sibling endpoint (called on the current
  // owner's thread); `then` runs on the new owner's thread once it has it.
  void move_to(std::shared_ptr<EndpointImpl> to, std::function<void(std::shared_ptr<Connection>)> then);
  const std::vector<CidKey>& cids() const { return cids_; }
  std::string cipher_name() const {
    if (!handshake_done_) return {};
    const char* name = gnutls_cipher_get_name(gnutls_cipher_get(session_));
    return name != nullptr ? name : "";
  }

 private:
  friend class EndpointImpl;
  static ngtcp2_callbacks callbacks(bool server);
  base::Result<void> make_tls(bool server, std::string_view server_name);
  void take_ack_settings(const ngtcp2_transport_params& params);
  void flush();
  // Flushes once the handlers already queued have run, so that datagrams and
  // acknowledgements produced in one turn share packets.
  void schedule_flush();
  // `now` is the caller's reading of the clock, taken during this turn.
  void arm_timer(ngtcp2_tstamp now);
  void arm_at(ngtcp2_tstamp expiry, ngtcp2_tstamp now);
  // When the timer has to run next: the library's expiry, but not before a
  // held acknowledgement is due.
  ngtcp2_tstamp next_wake() const;
  // The bound after which an unanswered link counts as down, and whether it is.
  ngtcp2_duration quiet_bound() const;
  bool link_unanswered(ngtcp2_tstamp now) const {
    return unanswered_since_ != UINT64_MAX && now >= unanswered_since_ + quiet_bound();
  }
  void end_ack_hold() {
    ack_since_ = UINT64_MAX;
    ack_held_ = false;
    held_packets_ = 0;
  }
  void finish(CloseInfo info);
  void fail_with(int liberr);
  // Writes and sends the packet that closes the connection with `ccerr`.
  void send_connection_close(const ngtcp2_connection_close_error& ccerr);
  void note_rtt();
  void attach();
  // Drops the queued datagrams that have waited too long to be worth sending.
  void drop_stale_datagrams(ngtcp2_tstamp now);
  // Before a packet that carries datagrams: whether it must also carry a
  // frame the library retransmits (see flush).
  bool needs_retransmitted_frame() const;

  // ngtcp2 callbacks.
  static int on_handshake_completed(ngtcp2_conn*, void* user);
  static int on_recv_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t id, std::uint64_t, const std::uint8_t* data,
                                 std::size_t len, void* user, void*);
  static int on_stream_open(ngtcp2_conn*, std::int64_t id, void* user);
  static int on_stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t id, std::uint64_t, void* user, void*);
  static int on_stream_reset(ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t, void* user, void*);
  static int on_acked_stream_data(ngtcp2_conn*, std::int64_t id, std::uint64_t offset, std::uint64_t len, void* user,
                                  void*);
  static int on_recv_datagram(ngtcp2_conn*, std::uint32_t, const std::uint8_t* data, std::size_t len, void* user);
  static int on_lost_datagram(ngtcp2_conn*, std::uint64_t, void* user);
  static int on_new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t cidlen, void* user);
  static int on_remove_cid(ngtcp2_conn*, const ngtcp2_cid* cid, void* user);
  static int on_extend_stream(ngtcp2_conn*, std::int64_t, std::uint64_t, void* user, void*);
  static ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref) {
    return static_cast<ConnectionImpl*>(ref->user_data)->conn_;
  }

  std::shared_ptr<EndpointImpl> endpoint_;
  asio::io_context* io_;  // the owning endpoint's; changes when the connection is handed over
  Udp::endpoint remote_;
  SockAddr local_addr_, remote_addr_;
  bool server_;
  ngtcp2_conn* conn_ = nullptr;
  gnutls_session_t session_ = nullptr;
  ngtcp2_crypto_conn_ref conn_ref_{};
  std::string server_name_;
  std::unique_ptr<asio::steady_timer> timer_;
  ngtcp2_tstamp armed_at_ = UINT64_MAX;  // expiry the timer is set for
  // Acknowledgements: the arrival of the first packet not yet answered by a
  // packet of ours, and whether its acknowledgement is held (see
  // ConnectionTimers::ack_hold). A read that brings anything beyond
  // datagrams answers at once.
  ngtcp2_duration ack_hold_ = 0;
  ngtcp2_duration max_ack_delay_ = 0;  // as we told the peer
  ngtcp2_tstamp ack_since_ = UINT64_MAX;
  bool ack_held_ = false;
  std::uint32_t held_packets_ = 0;  // received since ack_since_
  // The link: when what we sent began waiting for an answer with nothing
  // received since (none while nothing waits), and when our next own probe
  // is due while the link counts as down.
  ngtcp2_tstamp unanswered_since_ = UINT64_MAX;
  ngtcp2_tstamp next_probe_ = UINT64_MAX;
  ngtcp2_tstamp last_received_ = timestamp();
  bool urgent_ = false;  // set by the callbacks of the packet being read
  Signal signal_;
  std::vector<CidKey> cids_;
  // The endpoint whose socket receives this connection's packets when it
  // has been handed over, which passes them on; null otherwise.
  std::shared_ptr<EndpointImpl> home_;

  bool handshake_done_ = false;
  // Read from other threads (a browser asks about a room's host), so atomic;
  // written only by the owner.
  std::atomic<bool> closed_{false};
  std::atomic<std::int64_t> rtt_ns_{0};
  std::optional<CloseInfo> close_info_;
  bool in_flush_ = false;
  bool flush_posted_ = false;

  std::int64_t stream_id_ = -1;
  bool stream_fin_ = false;
  bool stream_reset_ = false;
  Bytes recv_;
  std::size_t recv_read_ = 0;
  std::uint64_t held_credit_ = 0;  // consumed bytes not yet given back to the peer

  // Stream bytes stay in their chunks until acknowledged, since ngtcp2
  // refers to them for retransmission. Offsets are stream offsets.
  struct Chunk {
    Bytes data;
    std::uint64_t offset = 0;
  };
  std::deque<Chunk> send_;
  std::uint64_t send_end_ = 0;   // offset after the last byte queued
  std::uint64_t send_base_ = 0;  // offset of the first unacknowledged byte
  std::uint64_t written_ = 0;    // offset after the last byte handed to ngtcp2

  DatagramQueue dgram_in_;
  DatagramHandler dgram_handler_;
  DatagramQueue dgram_out_;
  std::uint64_t dgram_id_ = 0;

  std::uint64_t sent_packets_ = 0;
  std::uint64_t received_packets_ = 0;
  std::uint64_t lost_datagrams_ = 0;
};

struct PendingAttempt {
  ngtcp2_pkt_hd hd{};
  ngtcp2_cid odcid{};
  Bytes packet;
  Udp::endpoint remote;
};

// How an endpoint's socket shares its port with sibling endpoints (see bind).
enum class PortSharing { none, first_of_group, join_group };

class EndpointImpl final : public Endpoint, public std::enable_shared_from_this<EndpointImpl> {
 public:
  EndpointImpl(asio::io_context& io, bool server) : io(io), socket(io), server(server) {}
  ~EndpointImpl() override {
    if (cred) gnutls_certificate_free_credentials(cred);
  }

  base::Result<void> bind(const Udp::endpoint& local, PortSharing sharing = PortSharing::none);
  void start();

  Udp::endpoint local_endpoint() const override { return local_ep; }

  asio::awaitable<base::Result<std::shared_ptr<Connection>>> connect(
      Udp::endpoint remote, std::string_view server_name, Deadline deadline,
      std::optional<std::uint32_t> steering_tag = std::nullopt) override;
  base::Result<std::shared_ptr<Connection>> dial(Udp::endpoint remote, std::string_view server_name,
                                                 std::optional<std::uint32_t> steering_tag = std::nullopt) override;
  asio::awaitable<std::unique_ptr<Incoming>> accept() override;
  // A server stops accepting; its connections go on until they end, and the
  // socket closes after the last. A client closes its connections at once.
  void close() override;
  void close_socket_when_idle();

  // Packets wait for the end of the turn and go out together in one system
  // call. A full socket buffer drops them, as the network may.
  void send_to(const std::uint8_t* data, std::size_t len, const Udp::endpoint& to) {
    std::memcpy(packet_space(len), data, len);
    commit_packet(len, to);
  }
  // Room for a packet of up to `len` bytes after this turn's others, for the
  // library to write into in place; commit_packet sends what was written.
  // The space stays where it is until a packet is committed.
  std::uint8_t* packet_space(std::size_t len = kMaxPacket) {
    if (outgoing_bytes.size() < outgoing_used + len)
      outgoing_bytes.resize(std::max(outgoing_used + len, 2 * outgoing_bytes.size()));
    return outgoing_bytes.data() + outgoing_used;
  }
  void commit_packet(std::size_t len, const Udp::endpoint& to) {
    if (!socket.is_open()) return;
    outgoing.push_back(Outgoing{outgoing_used, len, to});
    outgoing_used += len;
    if (send_posted || flushing_all) return;  // the batched flush sends when it ends
    send_posted = true;
    asio::post(io, [self = shared_from_this()] { self->send_outgoing(); });
  }

  // Connections with something to send flush together once the handlers
  // already queued have run (the rest of this receive batch), in one posted
  // handler for the whole endpoint, and their packets leave in one sendmmsg.
  void want_flush(std::shared_ptr<ConnectionImpl> c) {
    to_flush.push_back(std::move(c));
    if (flush_posted) return;
    flush_posted = true;
    asio::post(io, [self = shared_from_this()] { self->flush_all(); });
  }
  void flush_all();

  void send_outgoing();

  // Fills `cid` (its length set) with random bytes; in a group of several
  // endpoints the first four are a tag that steers its packets here.
  void own_cid(ngtcp2_cid& cid) const {
    random_bytes(cid.data, cid.datalen);
    if (group_size > 1 && cid.datalen >= kTagLen) put_tag(cid.data, random_tag(group_index, group_size));
  }
  // Counted by the owner, read by others.
  static void bump(std::atomic<std::uint64_t>& c) {
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  void add_cid(const CidKey& key, const std::shared_ptr<ConnectionImpl>& c) { by_cid.set(key, Route{c, nullptr}); }
  void remove_cid(const CidKey& key) {
    const Route* r = by_cid.find(key);
    if (r != nullptr && r->conn) by_cid.erase(key);
  }
  void forget(ConnectionImpl& c);

  // Ids of a connection handed over to `to`: their packets, which the kernel
  // still delivers to this socket, are passed on. Run on this thread.
  void add_forward(const CidKey& key, EndpointImpl* to) { by_cid.set(key, Route{nullptr, to}); }
  void remove_forward(const CidKey& key, EndpointImpl* to);
  // From another thread: packets for this endpoint's connections.
  void take_forwarded(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from);
  void drain_forwarded();

  std::unique_ptr<Incoming> make_incoming(PendingAttempt attempt);
  void pending_done(const CidKey& key) { pending_keys.erase(key); }

  asio::io_context& io;
  Udp::socket socket;
  Udp::endpoint local_ep;
  bool server;
  bool stopped = false;
  // This endpoint's place in its group of siblings on one port (the kernel's
  // socket index for it), and the group's size.
  std::uint32_t group_index = 0, group_size = 1;
  std::atomic<std::uint64_t> received{0}, passed_on{0};
  std::string alpn{kAlpn};
  ConnectionTimers timers;
  gnutls_certificate_credentials_t cred = nullptr;
  std::uint8_t retry_secret[32];
  // A connection id names a connection of this endpoint, or a sibling that
  // a connection was handed over to.
  struct Route {
    std::shared_ptr<ConnectionImpl> conn;
    EndpointImpl* forward = nullptr;
  };
  CidTable<Route> by_cid{CidHash{random_salt()}};

  std::deque<PendingAttempt> attempts;
  // Packets of this turn, one after another in one buffer.
  struct Outgoing {
    std::size_t offset = 0;
    std::size_t size = 0;
    Udp::endpoint to;
  };
  std::vector<Outgoing> outgoing;
  std::vector<std::uint8_t> outgoing_bytes;  // only grows; the first outgoing_used bytes are packets
  std::size_t outgoing_used = 0;
  std::vector<std::shared_ptr<ConnectionImpl>> to_flush, flushing;
  bool flush_posted = false;
  bool flushing_all = false;
  // Packets other siblings received for our connections ("to" is the sender).
  std::mutex inbox_mutex;
  std::vector<Outgoing> inbox, draining;
  std::vector<std::uint8_t> inbox_bytes, draining_bytes;
  bool send_posted = false;
  std::unordered_set<CidKey, CidHash> pending_keys{64, CidHash{random_salt()}};
  Signal accept_signal;

 private:
  static asio::awaitable<void> receive_loop(std::shared_ptr<EndpointImpl> self);
  void on_datagram(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from);
  void on_new_attempt(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from);
};

}  // namespace multiplayer::transport::detail
