// QUIC endpoints driven by Asio: the UDP socket, batched receive and send,
// connection ids, stateless retry and accepting, hand-over between the
// sibling endpoints of one port, and the transport's public functions.
#include "multiplayer/transport/quic_internal.hpp"

#include "base/panic.hpp"

#include <gnutls/x509.h>

#include <linux/filter.h>
#include <netinet/in.h>

#include <array>
#include <cerrno>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace multiplayer::transport {

namespace detail {

namespace {

constexpr auto kRetryTokenLifetime = std::chrono::seconds(10);
constexpr std::size_t kMaxPendingAttempts = 256;

}  // namespace

base::Result<void> EndpointImpl::bind(const Udp::endpoint& local, PortSharing sharing) {
  asio::error_code ec;
  socket.open(local.protocol(), ec);
  if (!ec && local.address().is_v6()) socket.set_option(asio::ip::v6_only(true), ec);
  // Sockets of one user on one port: the kernel spreads peers over them.
  // The first of a group binds alone, so that its port is one nobody holds:
  // asked for port 0 with sharing already on, the kernel may hand out a port
  // another process of the same user shares, whose sockets then take part of
  // this group's packets (and a port given by number that another group
  // serves would be joined without a word). The rest join it by number.
  const int one = 1;
  auto share = [&] {
    if (::setsockopt(socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0)
      ec = asio::error_code(errno, asio::system_category());
  };
  if (!ec && sharing == PortSharing::join_group) share();
  if (!ec) socket.bind(local, ec);
  if (!ec && sharing == PortSharing::first_of_group) share();
  const bool share_port = sharing != PortSharing::none;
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

void EndpointImpl::start() {
  asio::co_spawn(io, receive_loop(shared_from_this()), asio::detached);
}

void EndpointImpl::close() {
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

void EndpointImpl::close_socket_when_idle() {
  if (stopped && by_cid.empty()) {
    send_outgoing();  // the last close packets still go out
    asio::error_code ec;
    socket.close(ec);
  }
}

void EndpointImpl::send_outgoing() {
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

void EndpointImpl::forget(ConnectionImpl& c) {
  for (const auto& k : c.cids()) {
    const Route* r = by_cid.find(k);
    if (r != nullptr && r->conn.get() == &c) by_cid.erase(k);
  }
  close_socket_when_idle();
}

void EndpointImpl::remove_forward(const CidKey& key, EndpointImpl* to) {
  const Route* r = by_cid.find(key);
  if (r != nullptr && !r->conn && r->forward == to) by_cid.erase(key);
  close_socket_when_idle();
}

void EndpointImpl::take_forwarded(const std::uint8_t* data, std::size_t len, const Udp::endpoint& from) {
  bool wake = false;
  {
    std::lock_guard lock(inbox_mutex);
    wake = inbox.empty();
    inbox.push_back(Outgoing{inbox_bytes.size(), len, from});
    inbox_bytes.insert(inbox_bytes.end(), data, data + len);
  }
  if (wake) asio::post(io, [self = shared_from_this()] { self->drain_forwarded(); });
}

void EndpointImpl::drain_forwarded() {
  {
    std::lock_guard lock(inbox_mutex);
    std::swap(inbox, draining);
    std::swap(inbox_bytes, draining_bytes);
  }
  for (const Outgoing& p : draining) on_datagram(draining_bytes.data() + p.offset, p.size, p.to);
  draining.clear();
  draining_bytes.clear();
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

namespace {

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
  void refuse(std::string_view reason) override {
    std::uint8_t buf[kMaxPacket];
    reason = reason.substr(0, 200);
    const ngtcp2_ssize n = ngtcp2_crypto_write_connection_close(
        buf, sizeof buf, attempt_.hd.version, &attempt_.hd.scid, &attempt_.hd.dcid, NGTCP2_CONNECTION_REFUSED,
        reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
    if (n > 0) endpoint_->send_to(buf, static_cast<std::size_t>(n), attempt_.remote);
  }

 private:
  std::shared_ptr<EndpointImpl> endpoint_;
  PendingAttempt attempt_;
};

}  // namespace

std::unique_ptr<Incoming> EndpointImpl::make_incoming(PendingAttempt attempt) {
  return std::make_unique<IncomingImpl>(shared_from_this(), std::move(attempt));
}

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
        bump(self->received);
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
      bump(passed_on);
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
    // comes back with the token, to the id chosen here: it keeps the tag of
    // the client's id, so the kernel brings it back to this socket.
    ngtcp2_cid scid = random_cid();
    if (group_size > 1 && hd.dcid.datalen >= kTagLen) std::memcpy(scid.data, hd.dcid.data, kTagLen);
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

base::Result<std::shared_ptr<Connection>> EndpointImpl::dial(Udp::endpoint remote, std::string_view server_name,
                                                             std::optional<std::uint32_t> steering_tag) {
  if (stopped) return base::fail("the endpoint is closed");
  auto conn = std::make_shared<ConnectionImpl>(shared_from_this(), remote, false);
  ngtcp2_cid dcid = random_cid();
  if (steering_tag) {
    // The tag, then as many random bytes as an untagged id has and more.
    dcid.datalen = NGTCP2_MAX_CIDLEN;
    random_bytes(dcid.data, dcid.datalen);
    put_tag(dcid.data, *steering_tag);
  }
  TW_TRY_VOID(conn->init_client(dcid, server_name));
  conn->flush();
  return std::shared_ptr<Connection>(conn);
}

asio::awaitable<base::Result<std::shared_ptr<Connection>>> EndpointImpl::connect(
    Udp::endpoint remote, std::string_view server_name, Deadline deadline, std::optional<std::uint32_t> steering_tag) {
  auto self = shared_from_this();
  auto conn = dial(remote, server_name, steering_tag);
  if (!conn) co_return std::unexpected(conn.error());
  if (auto r = co_await (*conn)->handshake(deadline); !r) {
    (*conn)->close(0, "");
    co_return std::unexpected(r.error());
  }
  co_return *conn;
}

}  // namespace detail

namespace {

using detail::ConnectionImpl;
using detail::EndpointImpl;
using detail::tls_error;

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

// A server endpoint with the relay's certificate and key, not yet bound.
// Steers each packet of a group's port to socket tag % n, the tag read from
// its destination connection id: after the first byte in a short header;
// after the first byte, the version and the id's length in a long one. The
// program sees the UDP payload. A load past the end ends it with 0, the
// first socket. False when the kernel refuses it.
bool steer_by_tag(int fd, std::uint32_t n) {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 0),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x80, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 6),
      BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 1),
      BPF_STMT(BPF_ALU | BPF_MOD | BPF_K, n),
      BPF_STMT(BPF_RET | BPF_A, 0),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0;
}

base::Result<std::shared_ptr<EndpointImpl>> make_server_endpoint(asio::io_context& io,
                                                                 std::span<const std::uint8_t> certificate_der,
                                                                 std::span<const std::uint8_t> private_key_der,
                                                                 const ConnectionTimers& timers) {
  auto ep = std::make_shared<EndpointImpl>(io, true);
  ep->timers = timers;
  int rv = gnutls_certificate_allocate_credentials(&ep->cred);
  if (rv < 0) return base::fail(tls_error("couldn't make the TLS server configuration", rv));
  gnutls_datum_t cert{const_cast<unsigned char*>(certificate_der.data()), static_cast<unsigned>(certificate_der.size())};
  gnutls_datum_t key{const_cast<unsigned char*>(private_key_der.data()), static_cast<unsigned>(private_key_der.size())};
  rv = gnutls_certificate_set_x509_key_mem2(ep->cred, &cert, &key, GNUTLS_X509_FMT_DER, nullptr, GNUTLS_PKCS_PLAIN);
  if (rv < 0) return base::fail(tls_error("the relay certificate and key don't fit", rv));
  return ep;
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
  auto ep = TW_TRY(make_server_endpoint(io, certificate_der, private_key_der, timers));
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
    auto ep = TW_TRY(make_server_endpoint(*io, certificate_der, private_key_der, timers));
    // The kernel numbers a port's sockets in the order they bind: endpoint i
    // is socket i.
    TW_TRY_VOID(ep->bind(at, group.empty() ? detail::PortSharing::first_of_group : detail::PortSharing::join_group));
    at = ep->local_endpoint();  // the others take the port the first was given
    ep->group_index = static_cast<std::uint32_t>(group.size());
    ep->group_size = static_cast<std::uint32_t>(ios.size());
    if (!group.empty()) std::memcpy(ep->retry_secret, group[0]->retry_secret, sizeof ep->retry_secret);
    group.push_back(ep);
  }
  // Best effort: without it the kernel spreads peers by address, and the
  // hand-over still brings each connection to the endpoint that serves it.
  if (group.size() > 1) (void)steer_by_tag(group[0]->socket.native_handle(), static_cast<std::uint32_t>(group.size()));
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

std::uint64_t received_datagrams(const Endpoint& endpoint) {
  return dynamic_cast<const EndpointImpl&>(endpoint).received.load(std::memory_order_relaxed);
}

std::uint64_t passed_on_datagrams(const Endpoint& endpoint) {
  return dynamic_cast<const EndpointImpl&>(endpoint).passed_on.load(std::memory_order_relaxed);
}

base::Result<void> open_extra_stream(Connection& connection) {
  auto* quic = dynamic_cast<ConnectionImpl*>(&connection);
  if (quic == nullptr) return base::fail("not a QUIC connection");
  return quic->open_extra_stream();
}

std::string cipher_name(const Connection& connection) {
  return dynamic_cast<const ConnectionImpl&>(connection).cipher_name();
}

}  // namespace multiplayer::transport
