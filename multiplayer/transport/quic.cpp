// QUIC on ngtcp2 with its GnuTLS crypto helpers, driven by Asio.
#include "multiplayer/transport/quic.hpp"
#include "multiplayer/transport/cid_table.hpp"

#include "base/panic.hpp"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace multiplayer::transport {

namespace {

constexpr std::size_t kCidLen = 18;
constexpr std::size_t kMaxPacket = 1500;
constexpr std::uint64_t kStreamWindow = 1024;
constexpr std::uint64_t kConnectionWindow = 4096;
constexpr std::size_t kSendWindow = 16384;
constexpr std::size_t kDatagramBuffer = 16384;
// Received datagrams not yet read: a host's snapshots to 17 players come in
// bursts of some 10 KB, and a busy relay may read two or three bursts before
// the host's session runs.
constexpr std::size_t kDatagramReceiveBuffer = 65536;
constexpr std::size_t kAckThreshold = 8;
constexpr std::chrono::milliseconds kAckHoldMargin{10};
// Packets whose acknowledgement may be held at once: beyond that the sender
// would soon wait on its congestion window.
constexpr std::uint32_t kAckHoldPackets = 20;
constexpr auto kRetryTokenLifetime = std::chrono::seconds(10);
constexpr std::size_t kMaxPendingAttempts = 256;
// Unread stream bytes we take in before holding back the peer's window.
constexpr std::size_t kMaxBufferedStream = 4096;
const char* const kPriority = "NORMAL:-VERS-ALL:+VERS-TLS1.3:%DISABLE_TLS13_COMPAT_MODE";

ngtcp2_duration nanoseconds(std::chrono::milliseconds d) {
  return static_cast<ngtcp2_duration>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

ngtcp2_tstamp timestamp() {
  return static_cast<ngtcp2_tstamp>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

Deadline from_timestamp(ngtcp2_tstamp ts) {
  return Deadline(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ts)));
}

void random_bytes(std::uint8_t* out, std::size_t n) { gnutls_rnd(GNUTLS_RND_RANDOM, out, n); }

ngtcp2_cid random_cid() {
  ngtcp2_cid cid;
  cid.datalen = kCidLen;
  random_bytes(cid.data, kCidLen);
  return cid;
}

static_assert(kMaxCidLen == NGTCP2_MAX_CIDLEN);
using transport::cid_key;
CidKey cid_key(const ngtcp2_cid& cid) { return cid_key(cid.data, cid.datalen); }

std::uint64_t random_salt() {
  std::uint64_t v = 0;
  gnutls_rnd(GNUTLS_RND_NONCE, &v, sizeof v);
  return v;
}

base::Error tls_error(std::string_view what, int rv) {
  return base::Error(std::string(what), base::Error(gnutls_strerror(rv)));
}

void rand_cb(std::uint8_t* dest, std::size_t destlen, const ngtcp2_rand_ctx*) { random_bytes(dest, destlen); }

// Wakes every coroutine waiting on it. A waiter with a deadline has its own
// timer, whose expiry is the deadline; waiters without one share a timer that
// never expires, which the io_context keeps out of its timer heap, so such a
// wait costs no timer of its own.
class Signal {
 public:
  asio::awaitable<bool> wait(asio::io_context& io, Deadline deadline) {
    asio::error_code ec;
    if (deadline == Deadline::max()) {
      if (!forever_ || &forever_->get_executor().context() != &io) {
        forever_.emplace(io, Deadline::max());
      }
      ++forever_waiters_;
      co_await forever_->async_wait(asio::redirect_error(asio::use_awaitable, ec));
      --forever_waiters_;
      co_return true;
    }
    asio::steady_timer timer(io, deadline);
    waiters_.push_back(&timer);
    auto it = std::prev(waiters_.end());
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    waiters_.erase(it);
    co_return ec == asio::error::operation_aborted;
  }
  void notify() {
    for (auto* t : waiters_) t->cancel();
    if (forever_waiters_ > 0) forever_->cancel();
  }
  bool idle() const { return waiters_.empty() && forever_waiters_ == 0; }
  // Before the owner changes threads: the shared timer belongs to the old
  // io_context and is let go there.
  void release(asio::io_context& old) {
    if (!forever_) return;
    asio::post(old, [t = std::make_shared<asio::steady_timer>(std::move(*forever_))] {});
    forever_.reset();
  }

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

// Datagrams waiting in one direction, with their byte count. Buffers are
// kept for reuse, so a steady flow allocates nothing.
class DatagramQueue {
 public:
  bool empty() const { return items_.empty(); }
  std::size_t count() const { return items_.size(); }
  std::size_t bytes() const { return bytes_; }
  const Bytes& front() const { return items_.front(); }
  void push(std::span<const std::uint8_t> d) {
    Bytes b;
    if (!spare_.empty()) {
      b = std::move(spare_.back());
      spare_.pop_back();
    }
    b.assign(d.begin(), d.end());
    bytes_ += b.size();
    items_.push_back(std::move(b));
  }
  Bytes take() {
    Bytes b = std::move(items_.front());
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
  std::deque<Bytes> items_;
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
  void end_ack_hold() {
    ack_since_ = UINT64_MAX;
    ack_held_ = false;
    held_packets_ = 0;
  }
  void finish(CloseInfo info);
  void fail_with(int liberr);
  void send_packet(const std::uint8_t* data, std::size_t len);
  void note_rtt();
  void attach();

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

class EndpointImpl final : public Endpoint, public std::enable_shared_from_this<EndpointImpl> {
 public:
  EndpointImpl(asio::io_context& io, bool server) : io(io), socket(io), server(server) {}
  ~EndpointImpl() override {
    if (cred) gnutls_certificate_free_credentials(cred);
  }

  base::Result<void> bind(const Udp::endpoint& local, bool share_port = false) {
    asio::error_code ec;
    socket.open(local.protocol(), ec);
    if (!ec && local.address().is_v6()) socket.set_option(asio::ip::v6_only(true), ec);
    if (!ec && share_port) {
      // Sockets of one user on one port: the kernel spreads peers over them
      // by address.
      const int one = 1;
      if (::setsockopt(socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0)
        ec = asio::error_code(errno, asio::system_category());
    }
    if (!ec) socket.bind(local, ec);
    if (!ec) {
      // A busy relay takes bursts from many peers; a larger socket buffer
      // keeps the kernel from dropping them before we read (best effort).
      // A server's sockets hold a few hundred milliseconds of a full relay's
      // traffic while its threads wait for a core: past the system's cap
      // where the process may (CAP_NET_ADMIN).
      asio::error_code ignored;
      const int size = share_port ? 32 << 20 : 4 << 20;
      socket.set_option(asio::socket_base::receive_buffer_size(size), ignored);
      socket.set_option(asio::socket_base::send_buffer_size(size), ignored);
      if (share_port) {
        asio::socket_base::receive_buffer_size got;
        socket.get_option(got, ignored);
        // The kernel reports twice what it was asked for, up to twice its cap.
        if (got.value() < 2 * size)
          (void)::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        asio::socket_base::send_buffer_size sent;
        socket.get_option(sent, ignored);
        if (sent.value() < 2 * size)
          (void)::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
      }
      // QUIC packets are never fragmented: they leave with the don't-fragment
      // bit, sized by the library rather than by the kernel's path MTU guess.
      // The kernel then also skips picking an IP id for each packet.
      if (local.address().is_v4()) {
        const int probe = IP_PMTUDISC_PROBE;
        (void)::setsockopt(socket.native_handle(), IPPROTO_IP, IP_MTU_DISCOVER, &probe, sizeof probe);
      } else {
        const int probe = IPV6_PMTUDISC_PROBE;
        (void)::setsockopt(socket.native_handle(), IPPROTO_IPV6, IPV6_MTU_DISCOVER, &probe, sizeof probe);
      }
      socket.non_blocking(true, ignored);
    }
    if (ec) return base::fail(base::Error("couldn't bind the QUIC endpoint", base::Error(ec.message())));
    local_ep = socket.local_endpoint(ec);
    random_bytes(retry_secret, sizeof retry_secret);
    return {};
  }

  void start() {
    asio::co_spawn(io, receive_loop(shared_from_this()), asio::detached);
  }

  Udp::endpoint local_endpoint() const override { return local_ep; }

  asio::awaitable<base::Result<std::shared_ptr<Connection>>> connect(Udp::endpoint remote, std::string_view server_name,
                                                                    Deadline deadline) override;
  asio::awaitable<std::unique_ptr<Incoming>> accept() override;
  // A server stops accepting; its connections go on until they end, and the
  // socket closes after the last. A client closes its connections at once.
  void close() override {
    if (stopped) return;
    stopped = true;
    attempts.clear();
    accept_signal.notify();
    if (!server) {
      auto open = std::move(by_cid);
      open.for_each([](const CidKey&, Route& route) {
        if (route.conn) route.conn->close(0, "endpoint closed");
      });
    }
    close_socket_when_idle();
  }

  void close_socket_when_idle() {
    if (stopped && by_cid.empty()) {
      send_outgoing();  // the last close packets still go out
      asio::error_code ec;
      socket.close(ec);
    }
  }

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

  void send_outgoing() {
    send_posted = false;
    std::size_t at = 0;
    while (at < outgoing.size() && socket.is_open()) {
      constexpr std::size_t kBatch = 64;
      mmsghdr msgs[kBatch];
      iovec iov[kBatch];
      const std::size_t count = std::min(kBatch, outgoing.size() - at);
      for (std::size_t i = 0; i < count; ++i) {
        Outgoing& o = outgoing[at + i];
        iov[i] = iovec{outgoing_bytes.data() + o.offset, o.size};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_name = o.to.data();
        msgs[i].msg_hdr.msg_namelen = static_cast<socklen_t>(o.to.size());
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
      }
      const int sent = ::sendmmsg(socket.native_handle(), msgs, static_cast<unsigned>(count), 0);
      if (sent <= 0) {
        if (sent < 0 && errno == EINTR) continue;
        break;  // the socket buffer is full (or the socket failed): the rest is dropped
      }
      at += static_cast<std::size_t>(sent);
    }
    outgoing.clear();
    outgoing_used = 0;  // the bytes stay allocated for the next turn
  }

  void add_cid(const CidKey& key, const std::shared_ptr<ConnectionImpl>& c) { by_cid.set(key, Route{c, nullptr}); }
  void remove_cid(const CidKey& key) {
    const Route* r = by_cid.find(key);
    if (r != nullptr && r->conn) by_cid.erase(key);
  }
  void forget(ConnectionImpl& c) {
    for (const auto& k : c.cids()) {
      const Route* r = by_cid.find(k);
      if (r != nullptr && r->conn.get() == &c) by_cid.erase(k);
    }
    close_socket_when_idle();
  }

  // Ids of a connection handed over to `to`: their packets, which the kernel
  // still delivers to this socket, are passed on. Run on this thread.
  void add_forward(const CidKey& key, EndpointImpl* to) { by_cid.set(key, Route{nullptr, to}); }
  void remove_forward(const CidKey& key, EndpointImpl* to) {
    const Route* r = by_cid.find(key);
    if (r != nullptr && !r->conn && r->forward == to) by_cid.erase(key);
    close_socket_when_idle();
  }
  // From another thread: packets for this endpoint's connections.
  void take_forwarded(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from) {
    bool wake = false;
    {
      std::lock_guard lock(inbox_mutex);
      wake = inbox.empty();
      inbox.push_back(Outgoing{inbox_bytes.size(), len, from});
      inbox_bytes.insert(inbox_bytes.end(), data, data + len);
    }
    if (wake) asio::post(io, [self = shared_from_this()] { self->drain_forwarded(); });
  }
  void drain_forwarded() {
    {
      std::lock_guard lock(inbox_mutex);
      std::swap(inbox, draining);
      std::swap(inbox_bytes, draining_bytes);
    }
    for (const Outgoing& p : draining) on_datagram(draining_bytes.data() + p.offset, p.size, p.to);
    draining.clear();
    draining_bytes.clear();
  }

  std::unique_ptr<Incoming> make_incoming(PendingAttempt attempt);
  void pending_done(const CidKey& key) { pending_keys.erase(key); }

  asio::io_context& io;
  Udp::socket socket;
  Udp::endpoint local_ep;
  bool server;
  bool stopped = false;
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

// ---- Connection ----

ConnectionImpl::ConnectionImpl(std::shared_ptr<EndpointImpl> endpoint, Udp::endpoint remote, bool server)
    : endpoint_(std::move(endpoint)),
      io_(&endpoint_->io),
      remote_(remote),
      local_addr_(SockAddr::from(endpoint_->local_ep)),
      remote_addr_(SockAddr::from(remote)),
      server_(server),
      timer_(std::make_unique<asio::steady_timer>(*io_)) {
  conn_ref_.get_conn = &ConnectionImpl::get_conn;
  conn_ref_.user_data = this;
}

ConnectionImpl::~ConnectionImpl() {
  if (conn_) ngtcp2_conn_del(conn_);
  if (session_) gnutls_deinit(session_);
}

ngtcp2_callbacks ConnectionImpl::callbacks(bool server) {
  ngtcp2_callbacks cb{};
  if (server) {
    cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  } else {
    cb.client_initial = ngtcp2_crypto_client_initial_cb;
    cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
  }
  cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  cb.encrypt = ngtcp2_crypto_encrypt_cb;
  cb.decrypt = ngtcp2_crypto_decrypt_cb;
  cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
  cb.update_key = ngtcp2_crypto_update_key_cb;
  cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  cb.rand = rand_cb;
  cb.handshake_completed = on_handshake_completed;
  cb.recv_stream_data = on_recv_stream_data;
  cb.stream_open = on_stream_open;
  cb.stream_close = on_stream_close;
  cb.stream_reset = on_stream_reset;
  cb.acked_stream_data_offset = on_acked_stream_data;
  cb.recv_datagram = on_recv_datagram;
  cb.lost_datagram = on_lost_datagram;
  cb.get_new_connection_id = on_new_cid;
  cb.remove_connection_id = on_remove_cid;
  cb.extend_max_stream_data = on_extend_stream;
  return cb;
}

namespace {
void apply_settings(ngtcp2_settings& settings, ngtcp2_transport_params& params, bool server,
                    const ConnectionTimers& timers) {
  ngtcp2_settings_default(&settings);
  settings.initial_ts = timestamp();
  settings.max_stream_window = kStreamWindow;
  settings.max_window = kConnectionWindow;
  // Acknowledgements wait for a few packets or the ack delay: most then ride
  // on a datagram going the same way instead of a packet of their own.
  settings.ack_thresh = kAckThreshold;
  ngtcp2_transport_params_default(&params);
  params.initial_max_streams_bidi = server ? 1 : 0;
  params.initial_max_streams_uni = 0;
  params.initial_max_stream_data_bidi_local = kStreamWindow;
  params.initial_max_stream_data_bidi_remote = kStreamWindow;
  params.initial_max_stream_data_uni = 0;
  params.initial_max_data = kConnectionWindow;
  params.max_idle_timeout = nanoseconds(timers.idle_timeout);
  params.max_datagram_frame_size = 65535;
  // A held acknowledgement leaves well inside the delay the peer allows for.
  if (timers.ack_hold > std::chrono::milliseconds::zero())
    params.max_ack_delay = std::max(params.max_ack_delay, nanoseconds(timers.ack_hold + kAckHoldMargin));
}
}  // namespace

void ConnectionImpl::take_ack_settings(const ngtcp2_transport_params& params) {
  ack_hold_ = nanoseconds(endpoint_->timers.ack_hold);
  max_ack_delay_ = params.max_ack_delay;
}

base::Result<void> ConnectionImpl::make_tls(bool server, std::string_view server_name) {
  int rv = gnutls_init(&session_, server ? GNUTLS_SERVER : GNUTLS_CLIENT);
  if (rv < 0) return base::fail(tls_error("couldn't start TLS", rv));
  rv = server ? ngtcp2_crypto_gnutls_configure_server_session(session_)
              : ngtcp2_crypto_gnutls_configure_client_session(session_);
  if (rv != 0) return base::fail("couldn't set up QUIC on the TLS session");
  if ((rv = gnutls_priority_set_direct(session_, kPriority, nullptr)) < 0)
    return base::fail(tls_error("couldn't set the TLS priorities", rv));
  if ((rv = gnutls_credentials_set(session_, GNUTLS_CRD_CERTIFICATE, endpoint_->cred)) < 0)
    return base::fail(tls_error("couldn't set the TLS credentials", rv));
  const std::string& protocol = endpoint_->alpn;
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(protocol.data())),
                      static_cast<unsigned>(protocol.size())};
  if ((rv = gnutls_alpn_set_protocols(session_, &alpn, 1, server ? GNUTLS_ALPN_MANDATORY : 0)) < 0)
    return base::fail(tls_error("couldn't set the application protocol", rv));
  if (!server) {
    server_name_ = std::string(server_name);
    if ((rv = gnutls_server_name_set(session_, GNUTLS_NAME_DNS, server_name_.data(), server_name_.size())) < 0)
      return base::fail(tls_error("couldn't set the server name", rv));
    // The relay must present a certificate that the one trusted certificate
    // vouches for, valid now, naming the server name. GnuTLS keeps the
    // pointer, so the name lives as long as the session.
    gnutls_session_set_verify_cert(session_, server_name_.c_str(), 0);
  }
  gnutls_session_set_ptr(session_, &conn_ref_);
  ngtcp2_conn_set_tls_native_handle(conn_, session_);
  return {};
}

base::Result<void> ConnectionImpl::init_client(const ngtcp2_cid& dcid, std::string_view server_name) {
  const ngtcp2_cid scid = random_cid();
  ngtcp2_path path{local_addr_.addr(), remote_addr_.addr(), nullptr};
  ngtcp2_settings settings;
  ngtcp2_transport_params params;
  apply_settings(settings, params, false, endpoint_->timers);
  const ngtcp2_callbacks cb = callbacks(false);
  int rv = ngtcp2_conn_client_new(&conn_, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &cb, &settings, &params, nullptr,
                                  this);
  if (rv != 0) return base::fail(base::Error("couldn't make a QUIC connection", base::Error(ngtcp2_strerror(rv))));
  ngtcp2_conn_set_keep_alive_timeout(conn_, nanoseconds(endpoint_->timers.keep_alive));
  take_ack_settings(params);
  TW_TRY_VOID(make_tls(false, server_name));
  cids_.push_back(cid_key(scid));
  endpoint_->add_cid(cids_.back(), shared_from_this());
  return {};
}

base::Result<void> ConnectionImpl::init_server(const ngtcp2_pkt_hd& hd, const ngtcp2_cid& odcid) {
  const ngtcp2_cid scid = random_cid();
  ngtcp2_path path{local_addr_.addr(), remote_addr_.addr(), nullptr};
  ngtcp2_settings settings;
  ngtcp2_transport_params params;
  apply_settings(settings, params, true, endpoint_->timers);
  params.original_dcid = odcid;
  params.retry_scid = hd.dcid;
  params.retry_scid_present = 1;
  params.stateless_reset_token_present = 1;
  params.disable_active_migration = 1;  // packets from another address are not taken
  random_bytes(params.stateless_reset_token, sizeof params.stateless_reset_token);
  const ngtcp2_callbacks cb = callbacks(true);
  int rv = ngtcp2_conn_server_new(&conn_, &hd.scid, &scid, &path, hd.version, &cb, &settings, &params, nullptr, this);
  if (rv != 0) return base::fail(base::Error("couldn't make a QUIC connection", base::Error(ngtcp2_strerror(rv))));
  ngtcp2_conn_set_keep_alive_timeout(conn_, nanoseconds(endpoint_->timers.keep_alive));
  take_ack_settings(params);
  TW_TRY_VOID(make_tls(true, {}));
  cids_.push_back(cid_key(scid));
  cids_.push_back(cid_key(hd.dcid));
  for (const auto& k : cids_) endpoint_->add_cid(k, shared_from_this());
  return {};
}

void ConnectionImpl::move_to(std::shared_ptr<EndpointImpl> to,
                             std::function<void(std::shared_ptr<Connection>)> then) {
  auto self = shared_from_this();
  const std::shared_ptr<EndpointImpl> from = endpoint_;
  flush();  // what is due leaves through the old socket (the same port)
  // Everything bound to the old io_context is let go there.
  timer_->cancel();
  armed_at_ = UINT64_MAX;
  asio::post(from->io, [t = std::shared_ptr<asio::steady_timer>(std::move(timer_))] {});
  signal_.release(from->io);
  // The kernel keeps delivering this connection's packets to the old socket.
  for (const auto& k : cids_) from->add_forward(k, to.get());
  home_ = from;
  endpoint_ = to;
  io_ = &to->io;
  asio::post(to->io, [self, then = std::move(then)] {
    self->attach();
    then(self);
  });
}

void ConnectionImpl::attach() {
  timer_ = std::make_unique<asio::steady_timer>(*io_);
  flush_posted_ = false;
  auto self = shared_from_this();
  for (const auto& k : cids_) endpoint_->add_cid(k, self);
  if (closed_) {
    endpoint_->forget(*this);
    return;
  }
  arm_timer(timestamp());
  flush();
}

void ConnectionImpl::send_packet(const std::uint8_t* data, std::size_t len) {
  endpoint_->send_to(data, len, remote_);
  ++sent_packets_;
}

void ConnectionImpl::flush() {
  if (closed_ || in_flush_) return;
  in_flush_ = true;
  const ngtcp2_tstamp ts = timestamp();
  bool stream_blocked = false;
  const std::uint64_t sent_before = sent_packets_;
  for (int guard = 0; guard < 4096; ++guard) {
    // Packets are written straight into the endpoint's outgoing bytes. A
    // packet the library is still adding to (WRITE_MORE) stays in the same
    // space, since nothing is committed in between.
    std::uint8_t* const buf = endpoint_->packet_space();
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info pi;
    ngtcp2_ssize n;
    const std::uint64_t unsent = send_end_ - written_;
    if (!dgram_out_.empty() && handshake_done_) {
      const Bytes& d = dgram_out_.front();
      ngtcp2_vec v{const_cast<std::uint8_t*>(d.data()), d.size()};
      int accepted = 0;
      // The last thing waiting closes its packet at once instead of in one more call.
      const std::uint32_t flags =
          dgram_out_.count() > 1 || (stream_id_ >= 0 && unsent > 0 && !stream_blocked) ? NGTCP2_WRITE_DATAGRAM_FLAG_MORE
                                                                                      : NGTCP2_WRITE_DATAGRAM_FLAG_NONE;
      n = ngtcp2_conn_writev_datagram(conn_, &ps.path, &pi, buf, kMaxPacket, &accepted, flags, ++dgram_id_, &v, 1, ts);
      if (accepted || n == NGTCP2_ERR_INVALID_ARGUMENT) dgram_out_.pop();
      if (n == NGTCP2_ERR_WRITE_MORE || n == NGTCP2_ERR_INVALID_ARGUMENT) continue;
    } else if (stream_id_ >= 0 && unsent > 0 && !stream_blocked) {
      // The unwritten tail, chunk by chunk.
      ngtcp2_vec vecs[16];
      std::size_t nvec = 0;
      for (auto& c : send_) {
        if (nvec == 16) break;
        const std::uint64_t end = c.offset + c.data.size();
        if (end <= written_) continue;
        const std::size_t skip = written_ > c.offset ? static_cast<std::size_t>(written_ - c.offset) : 0;
        vecs[nvec++] = ngtcp2_vec{c.data.data() + skip, c.data.size() - skip};
      }
      ngtcp2_ssize consumed = -1;
      n = ngtcp2_conn_writev_stream(conn_, &ps.path, &pi, buf, kMaxPacket, &consumed, NGTCP2_WRITE_STREAM_FLAG_MORE,
                                    stream_id_, vecs, nvec, ts);
      if (consumed > 0) written_ += static_cast<std::uint64_t>(consumed);
      if (n == NGTCP2_ERR_WRITE_MORE) continue;
      if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
          n == NGTCP2_ERR_STREAM_NOT_FOUND) {
        stream_blocked = true;
        continue;
      }
    } else {
      n = ngtcp2_conn_write_pkt(conn_, &ps.path, &pi, buf, kMaxPacket, ts);
    }
    if (n < 0) {
      in_flush_ = false;
      fail_with(static_cast<int>(n));
      return;
    }
    if (n == 0) break;
    endpoint_->commit_packet(static_cast<std::size_t>(n), remote_);
    ++sent_packets_;
  }
  in_flush_ = false;
  // The library puts the acknowledgement into the packets it writes once its
  // own ack delay (the smaller of the delay we allow and an eighth of the
  // round trip) has passed since the first unacknowledged arrival, or once
  // enough packets came; sooner than that it is still to come.
  if (sent_packets_ != sent_before && ack_since_ != UINT64_MAX) {
    const auto eighth = static_cast<ngtcp2_duration>(rtt_ns_.load(std::memory_order_relaxed) / 8);
    if (ts >= ack_since_ + std::min(max_ack_delay_, eighth) || held_packets_ >= kAckHoldPackets) end_ack_hold();
  }
  arm_timer(ts);
}

// Posts one flush behind the handlers already queued (at most one is
// pending), so that the datagrams and acknowledgements of one turn share
// packets instead of each sending its own.
void ConnectionImpl::schedule_flush() {
  if (flush_posted_ || closed_) return;
  flush_posted_ = true;
  endpoint_->want_flush(shared_from_this());
}

void ConnectionImpl::scheduled_flush(const EndpointImpl* owner) {
  // A flush queued before the connection was handed over is left to the new
  // owner (the hand-over ran on this thread, so endpoint_ is current here).
  if (endpoint_.get() != owner) return;
  flush_posted_ = false;
  flush();
}

void EndpointImpl::flush_all() {
  flush_posted = false;
  std::swap(to_flush, flushing);
  flushing_all = true;
  for (auto& c : flushing) c->scheduled_flush(this);
  flushing_all = false;
  flushing.clear();
  if (!outgoing.empty()) send_outgoing();
}

// The timer is moved only when the connection needs it earlier than it is
// set; a timer that fires early re-arms for the real expiry. Re-arming on
// every packet would cost a cancelled wait per packet.
void ConnectionImpl::arm_timer(ngtcp2_tstamp now) {
  if (closed_) return;
  arm_at(next_wake(), now);
}

ngtcp2_tstamp ConnectionImpl::next_wake() const {
  const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(conn_);
  if (!ack_held_ || ack_since_ == UINT64_MAX) return expiry;
  return std::max(expiry, ack_since_ + ack_hold_);
}

// Timers that are not yet due are set on a 1 ms grid, rounded up: the
// timers of an endpoint's many connections that fall due within the same
// millisecond then fire in one wake of its thread instead of one each.
constexpr ngtcp2_tstamp kTimerGrid = 1'000'000;

void ConnectionImpl::arm_at(ngtcp2_tstamp expiry, ngtcp2_tstamp now) {
  if (expiry == UINT64_MAX || expiry >= armed_at_) return;
  if (const ngtcp2_tstamp off = expiry % kTimerGrid;
      off != 0 && expiry < UINT64_MAX - kTimerGrid && expiry > now) {
    expiry += kTimerGrid - off;
    if (expiry >= armed_at_) return;
  }
  armed_at_ = expiry;
  timer_->expires_at(from_timestamp(expiry));
  timer_->async_wait([self = shared_from_this(), expiry, owner = endpoint_.get()](const asio::error_code& ec) {
    // A timer that fired just before the connection was handed over is the new owner's business.
    if (ec || self->endpoint_.get() != owner || self->closed_ || self->armed_at_ != expiry) return;
    self->armed_at_ = UINT64_MAX;
    const ngtcp2_tstamp now = timestamp();
    // The hold is over whether or not the library has anything due: what
    // arrives next starts a new one.
    if (self->ack_since_ != UINT64_MAX && now >= self->ack_since_ + self->ack_hold_) self->end_ack_hold();
    if (const ngtcp2_tstamp due = self->next_wake(); due > now) {
      self->arm_at(due, now);
      return;
    }
    // Whatever acknowledgement is due goes in the flush below.
    self->end_ack_hold();
    const int rv = ngtcp2_conn_handle_expiry(self->conn_, now);
    if (rv == NGTCP2_ERR_IDLE_CLOSE) {
      self->finish(CloseInfo{false, false, 0, "idle timeout"});
      return;
    }
    if (rv == NGTCP2_ERR_HANDSHAKE_TIMEOUT) {
      self->finish(CloseInfo{false, false, 0, "handshake timed out"});
      return;
    }
    if (rv != 0) {
      self->fail_with(rv);
      return;
    }
    self->flush();
  });
}

void ConnectionImpl::finish(CloseInfo info) {
  if (closed_) return;
  closed_ = true;
  close_info_ = std::move(info);
  timer_->cancel();
  auto keep = shared_from_this();
  endpoint_->forget(*this);
  if (auto home = std::exchange(home_, nullptr))
    asio::post(home->io, [home, keys = cids_, to = endpoint_.get()] {
      for (const auto& k : keys) home->remove_forward(k, to);
    });
  signal_.notify();
}

void ConnectionImpl::fail_with(int liberr) {
  if (closed_) return;
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  std::string reason = ngtcp2_strerror(liberr);
  if (liberr == NGTCP2_ERR_CRYPTO) {
    ngtcp2_connection_close_error_set_transport_error_tls_alert(&ccerr, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
    reason = "TLS handshake failed";
    if (const int tls = ngtcp2_conn_get_tls_error(conn_); tls != 0) reason += std::string(": ") + gnutls_strerror(tls);
  } else {
    ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, liberr, nullptr, 0);
  }
  if (liberr != NGTCP2_ERR_DROP_CONN && !ngtcp2_conn_is_in_closing_period(conn_) &&
      !ngtcp2_conn_is_in_draining_period(conn_)) {
    std::uint8_t buf[kMaxPacket];
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info pi;
    const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(conn_, &ps.path, &pi, buf, sizeof buf, &ccerr, timestamp());
    if (n > 0) send_packet(buf, static_cast<std::size_t>(n));
  }
  finish(CloseInfo{false, false, ccerr.error_code, reason});
}

void ConnectionImpl::close(std::uint64_t code, std::string_view reason) {
  if (closed_) return;
  if (!ngtcp2_conn_is_in_closing_period(conn_) && !ngtcp2_conn_is_in_draining_period(conn_)) {
    ngtcp2_connection_close_error ccerr;
    ngtcp2_connection_close_error_default(&ccerr);
    ngtcp2_connection_close_error_set_application_error(
        &ccerr, code, reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
    std::uint8_t buf[kMaxPacket];
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info pi;
    const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(conn_, &ps.path, &pi, buf, sizeof buf, &ccerr, timestamp());
    if (n > 0) send_packet(buf, static_cast<std::size_t>(n));
  }
  finish(CloseInfo{false, true, code, std::string(reason)});
}

void ConnectionImpl::on_packet(const std::uint8_t* data, std::size_t len) {
  if (closed_) return;
  auto keep = shared_from_this();
  ++received_packets_;
  ngtcp2_path path{local_addr_.addr(), remote_addr_.addr(), nullptr};
  ngtcp2_pkt_info pi{};
  const ngtcp2_tstamp ts = timestamp();
  urgent_ = false;
  const int rv = ngtcp2_conn_read_pkt(conn_, &path, &pi, data, len, ts);
  if (rv == NGTCP2_ERR_DRAINING) {
    ngtcp2_connection_close_error ccerr;
    ngtcp2_conn_get_connection_close_error(conn_, &ccerr);
    CloseInfo info;
    info.by_peer = true;
    info.application = ccerr.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION;
    info.code = ccerr.error_code;
    if (ccerr.reason) info.reason.assign(reinterpret_cast<const char*>(ccerr.reason), ccerr.reasonlen);
    finish(std::move(info));
    return;
  }
  if (rv != 0) {
    fail_with(rv);
    return;
  }
  note_rtt();
  if (ack_since_ == UINT64_MAX) {
    ack_since_ = ts;
    ack_held_ = ack_hold_ > 0;
  }
  if (urgent_ || !handshake_done_ || (stream_id_ >= 0 && send_end_ > written_) || ++held_packets_ >= kAckHoldPackets)
    ack_held_ = false;
  if (!ack_held_) {
    schedule_flush();
    return;
  }
  // Only datagrams came: the acknowledgement waits for a packet of ours (a
  // flush already due takes it along) or for the hold to end. Any earlier
  // expiry of the library's waits until then as well, so the timer need not
  // be asked for it.
  if (!flush_posted_) arm_at(ack_since_ + ack_hold_, ts);
}

int ConnectionImpl::on_handshake_completed(ngtcp2_conn*, void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  gnutls_datum_t proto{};
  const std::string& want = self->endpoint_->alpn;
  if (gnutls_alpn_get_selected_protocol(self->session_, &proto) != 0 || proto.size != want.size() ||
      std::memcmp(proto.data, want.data(), want.size()) != 0) {
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  self->handshake_done_ = true;
  self->signal_.notify();
  return 0;
}

int ConnectionImpl::on_recv_stream_data(ngtcp2_conn* conn, std::uint32_t flags, std::int64_t id, std::uint64_t,
                                        const std::uint8_t* data, std::size_t len, void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  if (id != self->stream_id_) {
    // Only the one control stream carries data; anything else is ignored
    // but its credit is returned so the connection window stays open.
    ngtcp2_conn_extend_max_offset(conn, len);
    return 0;
  }
  self->recv_.insert(self->recv_.end(), data, data + len);
  if (flags & NGTCP2_STREAM_DATA_FLAG_FIN) self->stream_fin_ = true;
  // Give the credit back at once while little is buffered; beyond that the
  // peer waits until the reader catches up.
  if (self->recv_.size() - self->recv_read_ <= kMaxBufferedStream) {
    ngtcp2_conn_extend_max_stream_offset(conn, id, len);
    ngtcp2_conn_extend_max_offset(conn, len);
  } else {
    self->held_credit_ += len;
  }
  self->signal_.notify();
  return 0;
}

int ConnectionImpl::on_stream_open(ngtcp2_conn*, std::int64_t id, void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  if (self->stream_id_ < 0) self->stream_id_ = id;
  self->signal_.notify();
  return 0;
}

int ConnectionImpl::on_stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t id, std::uint64_t, void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  if (id == self->stream_id_) {
    self->stream_fin_ = true;
    self->signal_.notify();
  }
  return 0;
}

int ConnectionImpl::on_stream_reset(ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t, void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  if (id == self->stream_id_) {
    self->stream_reset_ = true;
    self->signal_.notify();
  }
  return 0;
}

int ConnectionImpl::on_acked_stream_data(ngtcp2_conn*, std::int64_t id, std::uint64_t offset, std::uint64_t len,
                                         void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  if (id != self->stream_id_) return 0;
  self->urgent_ = true;
  // ngtcp2 reports acknowledged data in order; a chunk goes once all of it is.
  self->send_base_ = std::max(self->send_base_, offset + len);
  while (!self->send_.empty() && self->send_.front().offset + self->send_.front().data.size() <= self->send_base_)
    self->send_.pop_front();
  self->signal_.notify();
  return 0;
}

int ConnectionImpl::on_recv_datagram(ngtcp2_conn*, std::uint32_t, const std::uint8_t* data, std::size_t len,
                                     void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  if (self->dgram_handler_) {
    self->dgram_handler_(std::span<const std::uint8_t>(data, len));
    return 0;
  }
  if (self->dgram_in_.bytes() + len > kDatagramReceiveBuffer) return 0;  // the receive buffer is full: dropped
  self->dgram_in_.push(std::span<const std::uint8_t>(data, len));
  self->signal_.notify();
  return 0;
}

int ConnectionImpl::on_lost_datagram(ngtcp2_conn*, std::uint64_t, void* user) {
  ++static_cast<ConnectionImpl*>(user)->lost_datagrams_;
  return 0;
}

int ConnectionImpl::on_new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t cidlen, void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  cid->datalen = cidlen;
  random_bytes(cid->data, cidlen);
  random_bytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
  self->cids_.push_back(cid_key(*cid));
  self->endpoint_->add_cid(self->cids_.back(), self->shared_from_this());
  if (auto home = self->home_)
    asio::post(home->io, [home, key = self->cids_.back(), to = self->endpoint_.get()] { home->add_forward(key, to); });
  return 0;
}

int ConnectionImpl::on_remove_cid(ngtcp2_conn*, const ngtcp2_cid* cid, void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  const CidKey key = cid_key(*cid);
  self->endpoint_->remove_cid(key);
  if (auto home = self->home_)
    asio::post(home->io, [home, key, to = self->endpoint_.get()] { home->remove_forward(key, to); });
  std::erase(self->cids_, key);
  return 0;
}

int ConnectionImpl::on_extend_stream(ngtcp2_conn*, std::int64_t, std::uint64_t, void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  self->signal_.notify();
  return 0;
}

asio::awaitable<bool> ConnectionImpl::wait(Deadline deadline) {
  auto keep = shared_from_this();
  co_return co_await signal_.wait(*io_, deadline);
}

asio::awaitable<base::Result<void>> ConnectionImpl::handshake(Deadline deadline) {
  auto keep = shared_from_this();
  while (!handshake_done_) {
    if (closed_) {
      std::string why = close_info_->reason;
      if (why.empty()) why = "closed with error code " + std::to_string(close_info_->code);
      co_return base::fail(base::Error("the QUIC handshake failed", base::Error(why)));
    }
    if (Clock::now() >= deadline) co_return base::fail("the QUIC handshake timed out");
    co_await signal_.wait(*io_, deadline);
  }
  co_return base::Result<void>{};
}

base::Result<void> ConnectionImpl::open_stream() {
  if (closed_) return base::fail("connection closed");
  if (stream_id_ >= 0) return {};
  std::int64_t id;
  const int rv = ngtcp2_conn_open_bidi_stream(conn_, &id, nullptr);
  if (rv != 0) return base::fail(base::Error("couldn't open the control stream", base::Error(ngtcp2_strerror(rv))));
  stream_id_ = id;
  return {};
}

base::Result<void> ConnectionImpl::open_extra_stream() {
  if (closed_) return base::fail("connection closed");
  std::int64_t id;
  const int rv = ngtcp2_conn_open_bidi_stream(conn_, &id, nullptr);
  if (rv != 0) return base::fail(base::Error("the peer allows no other stream", base::Error(ngtcp2_strerror(rv))));
  // Granted after all: nothing is sent on it.
  ngtcp2_conn_shutdown_stream(conn_, id, 0);
  schedule_flush();
  return {};
}

asio::awaitable<base::Result<void>> ConnectionImpl::accept_stream(Deadline deadline) {
  auto keep = shared_from_this();
  while (stream_id_ < 0) {
    if (closed_) co_return base::fail("connection closed");
    if (Clock::now() >= deadline) co_return base::fail("timed out waiting for the control stream");
    co_await signal_.wait(*io_, deadline);
  }
  co_return base::Result<void>{};
}

void ConnectionImpl::stream_consume(std::size_t n) {
  n = std::min(n, recv_.size() - recv_read_);
  recv_read_ += n;
  if (recv_read_ == recv_.size()) {
    recv_.clear();
    recv_read_ = 0;
  } else if (recv_read_ > 8192) {
    recv_.erase(recv_.begin(), recv_.begin() + static_cast<std::ptrdiff_t>(recv_read_));
    recv_read_ = 0;
  }
  if (held_credit_ > 0 && !closed_ && recv_.size() - recv_read_ <= kMaxBufferedStream) {
    ngtcp2_conn_extend_max_stream_offset(conn_, stream_id_, held_credit_);
    ngtcp2_conn_extend_max_offset(conn_, held_credit_);
    held_credit_ = 0;
    flush();
  }
}

std::optional<base::Error> ConnectionImpl::stream_error() const {
  if (stream_reset_) return base::Error("the control stream was reset");
  if (closed_) return base::Error("connection closed");
  if (stream_fin_) return base::Error("the control stream ended");
  return std::nullopt;
}

asio::awaitable<base::Result<void>> ConnectionImpl::read_exact(std::span<std::uint8_t> out, Deadline deadline) {
  auto keep = shared_from_this();
  std::size_t got = 0;
  while (got < out.size()) {
    const auto have = stream_buffered();
    const std::size_t take = std::min(have.size(), out.size() - got);
    if (take > 0) {
      std::memcpy(out.data() + got, have.data(), take);
      got += take;
      stream_consume(take);
      continue;
    }
    if (auto e = stream_error()) co_return base::fail(*e);
    if (Clock::now() >= deadline) co_return base::fail("timed out reading the control stream");
    co_await signal_.wait(*io_, deadline);
  }
  co_return base::Result<void>{};
}

asio::awaitable<base::Result<void>> ConnectionImpl::write_all(std::span<const std::uint8_t> bytes, Deadline deadline) {
  auto keep = shared_from_this();
  if (stream_id_ < 0) co_return base::fail("no control stream");
  // Wait until the send window has room for the whole write.
  while (send_end_ - send_base_ + bytes.size() > kSendWindow && send_end_ > send_base_) {
    if (closed_) co_return base::fail("connection closed");
    if (Clock::now() >= deadline) co_return base::fail("timed out writing the control stream");
    co_await signal_.wait(*io_, deadline);
  }
  if (closed_) co_return base::fail("connection closed");
  send_.push_back(Chunk{Bytes(bytes.begin(), bytes.end()), send_end_});
  send_end_ += bytes.size();
  flush();
  co_return base::Result<void>{};
}

bool ConnectionImpl::send_datagram(std::span<const std::uint8_t> bytes) {
  if (closed_ || !handshake_done_) return false;
  if (dgram_out_.bytes() + bytes.size() > kDatagramBuffer) return false;
  dgram_out_.push(bytes);
  schedule_flush();
  return true;
}

std::optional<Bytes> ConnectionImpl::recv_datagram() {
  if (dgram_in_.empty()) return std::nullopt;
  return dgram_in_.take();
}

std::chrono::nanoseconds ConnectionImpl::rtt() const { return std::chrono::nanoseconds(rtt_ns_.load(std::memory_order_relaxed)); }

void ConnectionImpl::note_rtt() {
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  rtt_ns_.store(static_cast<std::int64_t>(stat.smoothed_rtt), std::memory_order_relaxed);
}

std::uint64_t ConnectionImpl::lost_packets() const {
  return lost_datagrams_ + (stream_id_ >= 0 ? ngtcp2_conn_get_stream_loss_count(conn_, stream_id_) : 0);
}

// ---- Incoming ----

class IncomingImpl final : public Incoming {
 public:
  IncomingImpl(std::shared_ptr<EndpointImpl> endpoint, PendingAttempt attempt)
      : endpoint_(std::move(endpoint)), attempt_(std::move(attempt)) {}
  ~IncomingImpl() override { endpoint_->pending_done(cid_key(attempt_.hd.dcid)); }
  Udp::endpoint remote() const override { return attempt_.remote; }
  base::Result<std::shared_ptr<Connection>> accept() override {
    auto conn = std::make_shared<ConnectionImpl>(endpoint_, attempt_.remote, true);
    TW_TRY_VOID(conn->init_server(attempt_.hd, attempt_.odcid));
    conn->on_packet(attempt_.packet.data(), attempt_.packet.size());
    return std::shared_ptr<Connection>(conn);
  }
  void refuse() override {
    std::uint8_t buf[kMaxPacket];
    const ngtcp2_ssize n = ngtcp2_crypto_write_connection_close(buf, sizeof buf, attempt_.hd.version, &attempt_.hd.scid,
                                                                &attempt_.hd.dcid, NGTCP2_CONNECTION_REFUSED, nullptr, 0);
    if (n > 0) endpoint_->send_to(buf, static_cast<std::size_t>(n), attempt_.remote);
  }

 private:
  std::shared_ptr<EndpointImpl> endpoint_;
  PendingAttempt attempt_;
};

std::unique_ptr<Incoming> EndpointImpl::make_incoming(PendingAttempt attempt) {
  return std::make_unique<IncomingImpl>(shared_from_this(), std::move(attempt));
}

// ---- Endpoint ----

asio::awaitable<void> EndpointImpl::receive_loop(std::shared_ptr<EndpointImpl> self) {
  // Connections hold their endpoint and the endpoint holds its connections.
  // Once nothing is received any more (the socket closed, or the io_context
  // went away with this loop still waiting) no connection can make progress,
  // so the endpoint lets go of them and the pair can be freed.
  struct ReleaseConnections {
    EndpointImpl& ep;
    ~ReleaseConnections() {
      auto open = std::move(ep.by_cid);
    }
  } release{*self};
  // Datagrams are taken in batches, one system call for up to kBatch of
  // them; a datagram larger than a slot is cut by the kernel and dropped here.
  constexpr std::size_t kBatch = 64, kSlot = 2048;
  std::vector<std::uint8_t> buf(kBatch * kSlot);
  std::array<mmsghdr, kBatch> msgs{};
  std::array<iovec, kBatch> iov{};
  std::array<sockaddr_storage, kBatch> names{};
  while (self->socket.is_open()) {
    asio::error_code ec;
    co_await self->socket.async_wait(Udp::socket::wait_read, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (ec == asio::error::operation_aborted || !self->socket.is_open()) break;
      continue;
    }
    // What is already waiting is taken without going back to the reactor,
    // up to a bound so that timers and other work get their turn.
    for (int round = 0; round < 8 && self->socket.is_open(); ++round) {
      for (std::size_t i = 0; i < kBatch; ++i) {
        iov[i] = iovec{buf.data() + i * kSlot, kSlot};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_name = &names[i];
        msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = ::recvmmsg(self->socket.native_handle(), msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        continue;  // e.g. an ICMP error reported on the socket
      }
      for (int i = 0; i < n && self->socket.is_open(); ++i) {
        const mmsghdr& m = msgs[static_cast<std::size_t>(i)];
        if (m.msg_hdr.msg_flags & MSG_TRUNC) continue;
        const socklen_t namelen = m.msg_hdr.msg_namelen;
        if (namelen == 0 || namelen > sizeof(sockaddr_storage)) continue;
        Udp::endpoint from;
        std::memcpy(from.data(), &names[static_cast<std::size_t>(i)], std::min<std::size_t>(namelen, from.capacity()));
        from.resize(std::min<std::size_t>(namelen, from.capacity()));
        self->on_datagram(buf.data() + static_cast<std::size_t>(i) * kSlot, m.msg_len, from);
      }
      if (static_cast<std::size_t>(n) < kBatch) break;
    }
  }
}

void EndpointImpl::on_datagram(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from) {
  // An empty datagram is nothing to us (and trips an assertion in the decoder).
  if (len == 0) return;
  ngtcp2_version_cid vc;
  if (ngtcp2_pkt_decode_version_cid(&vc, data, len, kCidLen) != 0) return;
  if (const Route* route = by_cid.find(cid_key(vc.dcid, vc.dcidlen))) {
    if (route->forward != nullptr) {
      route->forward->take_forwarded(data, len, from);
      return;
    }
    ConnectionImpl* conn = route->conn.get();  // on_packet keeps it alive
    if (conn->remote() == from) conn->on_packet(data, len);
    return;
  }
  if (server && !stopped) on_new_attempt(data, len, from);
}

void EndpointImpl::on_new_attempt(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from) {
  ngtcp2_pkt_hd hd;
  if (ngtcp2_accept(&hd, data, len) != 0) return;
  const ngtcp2_tstamp now = timestamp();
  SockAddr remote = SockAddr::from(from);
  std::uint8_t out[kMaxPacket];
  if (hd.token.len == 0 || hd.token.base[0] != NGTCP2_CRYPTO_TOKEN_MAGIC_RETRY) {
    // Not validated yet: a stateless retry. A client really at this address
    // comes back with the token.
    const ngtcp2_cid scid = random_cid();
    std::uint8_t token[NGTCP2_CRYPTO_MAX_RETRY_TOKENLEN];
    const ngtcp2_ssize toklen = ngtcp2_crypto_generate_retry_token(
        token, retry_secret, sizeof retry_secret, hd.version, reinterpret_cast<ngtcp2_sockaddr*>(&remote.storage),
        remote.len, &scid, &hd.dcid, now);
    if (toklen < 0) return;
    const ngtcp2_ssize n = ngtcp2_crypto_write_retry(out, sizeof out, hd.version, &hd.scid, &scid, &hd.dcid, token,
                                                     static_cast<std::size_t>(toklen));
    if (n > 0) send_to(out, static_cast<std::size_t>(n), from);
    return;
  }
  ngtcp2_cid odcid;
  if (ngtcp2_crypto_verify_retry_token(&odcid, hd.token.base, hd.token.len, retry_secret, sizeof retry_secret,
                                       hd.version, reinterpret_cast<ngtcp2_sockaddr*>(&remote.storage), remote.len,
                                       &hd.dcid,
                                       std::chrono::duration_cast<std::chrono::nanoseconds>(kRetryTokenLifetime).count(),
                                       now) != 0) {
    const ngtcp2_ssize n = ngtcp2_crypto_write_connection_close(out, sizeof out, hd.version, &hd.scid, &hd.dcid,
                                                                NGTCP2_INVALID_TOKEN, nullptr, 0);
    if (n > 0) send_to(out, static_cast<std::size_t>(n), from);
    return;
  }
  const CidKey key = cid_key(hd.dcid);
  if (pending_keys.contains(key) || attempts.size() >= kMaxPendingAttempts) return;  // a resend, or too many waiting
  pending_keys.insert(key);
  PendingAttempt attempt;
  attempt.hd = hd;
  attempt.hd.token = ngtcp2_vec{nullptr, 0};  // points into the receive buffer
  attempt.odcid = odcid;
  attempt.packet.assign(data, data + len);
  attempt.remote = from;
  attempts.push_back(std::move(attempt));
  accept_signal.notify();
}

asio::awaitable<std::unique_ptr<Incoming>> EndpointImpl::accept() {
  auto self = shared_from_this();
  while (attempts.empty()) {
    if (stopped) co_return nullptr;
    co_await accept_signal.wait(io, Deadline::max());
  }
  PendingAttempt a = std::move(attempts.front());
  attempts.pop_front();
  co_return make_incoming(std::move(a));
}

asio::awaitable<base::Result<std::shared_ptr<Connection>>> EndpointImpl::connect(Udp::endpoint remote,
                                                                                std::string_view server_name,
                                                                                Deadline deadline) {
  auto self = shared_from_this();
  if (stopped) co_return base::fail("the endpoint is closed");
  auto conn = std::make_shared<ConnectionImpl>(self, remote, false);
  ngtcp2_cid dcid = random_cid();
  if (auto r = conn->init_client(dcid, server_name); !r) co_return std::unexpected(r.error());
  conn->flush();
  if (auto r = co_await conn->handshake(deadline); !r) {
    conn->close(0, "");
    co_return std::unexpected(r.error());
  }
  co_return std::shared_ptr<Connection>(conn);
}

base::Result<void> check_timers(const ConnectionTimers& timers) {
  if (timers.keep_alive <= std::chrono::milliseconds::zero() || timers.keep_alive >= timers.idle_timeout)
    return base::fail("the keep-alive interval must be shorter than the idle timeout");
  if (timers.ack_hold < std::chrono::milliseconds::zero() || timers.ack_hold > std::chrono::milliseconds(200))
    return base::fail("an acknowledgement may be held for 0 to 200 ms");
  return {};
}

base::Result<std::shared_ptr<Endpoint>> make_client_endpoint(asio::io_context& io, const Udp::endpoint& local,
                                                             std::span<const std::uint8_t> relay_certificate_der,
                                                             std::string_view alpn, const ConnectionTimers& timers) {
  TW_TRY_VOID(check_timers(timers));
  auto ep = std::make_shared<EndpointImpl>(io, false);
  ep->alpn = std::string(alpn);
  ep->timers = timers;
  int rv = gnutls_certificate_allocate_credentials(&ep->cred);
  if (rv < 0) return base::fail(tls_error("couldn't make the TLS client configuration", rv));
  gnutls_datum_t der{const_cast<unsigned char*>(relay_certificate_der.data()),
                     static_cast<unsigned>(relay_certificate_der.size())};
  rv = gnutls_certificate_set_x509_trust_mem(ep->cred, &der, GNUTLS_X509_FMT_DER);
  if (rv < 0) return base::fail(tls_error("the relay certificate can't be trusted", rv));
  if (rv != 1) return base::fail("the relay certificate can't be trusted");
  TW_TRY_VOID(ep->bind(local));
  ep->start();
  return std::shared_ptr<Endpoint>(ep);
}

}  // namespace

base::Result<std::shared_ptr<Endpoint>> client_endpoint(asio::io_context& io, const Udp::endpoint& local,
                                                        std::span<const std::uint8_t> relay_certificate_der,
                                                        ConnectionTimers timers) {
  return make_client_endpoint(io, local, relay_certificate_der, kAlpn, timers);
}

base::Result<std::shared_ptr<Endpoint>> client_endpoint_offering(asio::io_context& io, const Udp::endpoint& local,
                                                                 std::span<const std::uint8_t> relay_certificate_der,
                                                                 std::string_view alpn) {
  return make_client_endpoint(io, local, relay_certificate_der, alpn, {});
}

base::Result<std::shared_ptr<Endpoint>> server_endpoint(asio::io_context& io, const Udp::endpoint& local,
                                                        std::span<const std::uint8_t> certificate_der,
                                                        std::span<const std::uint8_t> private_key_der,
                                                        ConnectionTimers timers) {
  TW_TRY_VOID(check_timers(timers));
  auto ep = std::make_shared<EndpointImpl>(io, true);
  ep->timers = timers;
  int rv = gnutls_certificate_allocate_credentials(&ep->cred);
  if (rv < 0) return base::fail(tls_error("couldn't make the TLS server configuration", rv));
  gnutls_datum_t cert{const_cast<unsigned char*>(certificate_der.data()), static_cast<unsigned>(certificate_der.size())};
  gnutls_datum_t key{const_cast<unsigned char*>(private_key_der.data()), static_cast<unsigned>(private_key_der.size())};
  rv = gnutls_certificate_set_x509_key_mem2(ep->cred, &cert, &key, GNUTLS_X509_FMT_DER, nullptr, GNUTLS_PKCS_PLAIN);
  if (rv < 0) return base::fail(tls_error("the relay certificate and key don't fit", rv));
  TW_TRY_VOID(ep->bind(local));
  ep->start();
  return std::shared_ptr<Endpoint>(ep);
}

base::Result<std::vector<std::shared_ptr<Endpoint>>> server_endpoints(std::span<asio::io_context* const> ios,
                                                                     const Udp::endpoint& local,
                                                                     std::span<const std::uint8_t> certificate_der,
                                                                     std::span<const std::uint8_t> private_key_der,
                                                                     ConnectionTimers timers) {
  if (ios.empty()) return base::fail("no threads for the QUIC endpoints");
  TW_TRY_VOID(check_timers(timers));
  std::vector<std::shared_ptr<EndpointImpl>> group;
  Udp::endpoint at = local;
  for (asio::io_context* io : ios) {
    auto ep = std::make_shared<EndpointImpl>(*io, true);
    ep->timers = timers;
    int rv = gnutls_certificate_allocate_credentials(&ep->cred);
    if (rv < 0) return base::fail(tls_error("couldn't make the TLS server configuration", rv));
    gnutls_datum_t cert{const_cast<unsigned char*>(certificate_der.data()), static_cast<unsigned>(certificate_der.size())};
    gnutls_datum_t key{const_cast<unsigned char*>(private_key_der.data()), static_cast<unsigned>(private_key_der.size())};
    rv = gnutls_certificate_set_x509_key_mem2(ep->cred, &cert, &key, GNUTLS_X509_FMT_DER, nullptr, GNUTLS_PKCS_PLAIN);
    if (rv < 0) return base::fail(tls_error("the relay certificate and key don't fit", rv));
    TW_TRY_VOID(ep->bind(at, true));
    at = ep->local_endpoint();  // the others take the port the first was given
    if (!group.empty()) std::memcpy(ep->retry_secret, group[0]->retry_secret, sizeof ep->retry_secret);
    group.push_back(ep);
  }
  std::vector<std::shared_ptr<Endpoint>> out;
  for (auto& ep : group) {
    ep->start();
    out.push_back(ep);
  }
  return out;
}

void hand_over(std::shared_ptr<Connection> connection, Endpoint& to,
               std::function<void(std::shared_ptr<Connection>)> then) {
  auto* quic = dynamic_cast<ConnectionImpl*>(connection.get());
  auto* target = dynamic_cast<EndpointImpl*>(&to);
  if (quic == nullptr || target == nullptr) base::panic("hand_over: not a QUIC connection and endpoint");
  quic->move_to(target->shared_from_this(), std::move(then));
}

base::Result<void> open_extra_stream(Connection& connection) {
  auto* quic = dynamic_cast<ConnectionImpl*>(&connection);
  if (quic == nullptr) return base::fail("not a QUIC connection");
  return quic->open_extra_stream();
}

}  // namespace multiplayer::transport
