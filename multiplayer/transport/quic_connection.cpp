// A QUIC connection on ngtcp2 with its GnuTLS crypto helpers: its making,
// TLS, the packets it reads and writes, acknowledgements and its end.
#include "multiplayer/transport/quic_internal.hpp"

#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <asio/use_awaitable.hpp>

namespace multiplayer::transport::detail {

namespace {

constexpr std::uint64_t kStreamWindow = 1024;
constexpr std::size_t kAckThreshold = 8;
constexpr std::chrono::milliseconds kAckHoldMargin{10};
// Packets whose acknowledgement may be held at once: beyond that the sender
// would soon wait on its congestion window.
constexpr std::uint32_t kAckHoldPackets = 20;
// AES-128-GCM first: every packet is sealed and its header masked with the
// agreed cipher, and AES-128 takes fewer rounds than AES-256 for both. The
// relay's order decides, whatever order a client offers.
const char* const kPriority =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:"
    "%DISABLE_TLS13_COMPAT_MODE:%SERVER_PRECEDENCE";

void rand_cb(std::uint8_t* dest, std::size_t destlen, const ngtcp2_rand_ctx*) { random_bytes(dest, destlen); }

void apply_settings(ngtcp2_settings& settings, ngtcp2_transport_params& params, bool server,
                    const ConnectionTimers& timers) {
  ngtcp2_settings_default(&settings);
  settings.initial_ts = timestamp();
  // A handshake lasts as long as its owner waits for it (the relay's limit,
  // a joining client's patience over a poor link); this is only a backstop.
  settings.handshake_timeout = nanoseconds(kHandshakeBackstop);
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
  ngtcp2_cid scid;
  scid.datalen = kCidLen;
  endpoint_->own_cid(scid);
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

void ConnectionImpl::send_connection_close(const ngtcp2_connection_close_error& ccerr) {
  std::uint8_t buf[kMaxPacket];
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi;
  const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(conn_, &ps.path, &pi, buf, sizeof buf, &ccerr, timestamp());
  if (n <= 0) return;
  endpoint_->send_to(buf, static_cast<std::size_t>(n), remote_);
  ++sent_packets_;
}

void ConnectionImpl::flush() {
  if (closed_ || in_flush_) return;
  in_flush_ = true;
  const ngtcp2_tstamp ts = timestamp();
  bool stream_blocked = false;
  const std::uint64_t sent_before = sent_packets_;
  drop_stale_datagrams(ts);
  // Over a link that answers nothing, datagrams would only fill the window.
  const bool link_down = link_unanswered(ts);
  bool packet_open = false;  // the library is still adding to the packet it began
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
    if (!dgram_out_.empty() && handshake_done_ && !link_down) {
      // A packet of datagrams alone is never sent again nor probed for when
      // it goes unanswered; see needs_retransmitted_frame.
      if (!packet_open && needs_retransmitted_frame()) ngtcp2_conn_extend_max_offset(conn_, kConnectionWindow);
      const Bytes& d = dgram_out_.front();
      ngtcp2_vec v{const_cast<std::uint8_t*>(d.data()), d.size()};
      int accepted = 0;
      // The last thing waiting closes its packet at once instead of in one more call.
      const std::uint32_t flags =
          dgram_out_.count() > 1 || (stream_id_ >= 0 && unsent > 0 && !stream_blocked) ? NGTCP2_WRITE_DATAGRAM_FLAG_MORE
                                                                                      : NGTCP2_WRITE_DATAGRAM_FLAG_NONE;
      n = ngtcp2_conn_writev_datagram(conn_, &ps.path, &pi, buf, kMaxPacket, &accepted, flags, ++dgram_id_, &v, 1, ts);
      if (accepted || n == NGTCP2_ERR_INVALID_ARGUMENT) dgram_out_.pop();
      packet_open = n == NGTCP2_ERR_WRITE_MORE;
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
      packet_open = n == NGTCP2_ERR_WRITE_MORE;
      if (n == NGTCP2_ERR_WRITE_MORE) continue;
      if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
          n == NGTCP2_ERR_STREAM_NOT_FOUND) {
        stream_blocked = true;
        continue;
      }
    } else {
      n = ngtcp2_conn_write_pkt(conn_, &ps.path, &pi, buf, kMaxPacket, ts);
      packet_open = false;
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
  if (sent_packets_ != sent_before && unanswered_since_ == UINT64_MAX && handshake_done_) {
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_, &stat);
    if (stat.bytes_in_flight > 0) {
      unanswered_since_ = ts;
      next_probe_ = ts + quiet_bound();
    }
  }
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

void ConnectionImpl::drop_stale_datagrams(ngtcp2_tstamp now) {
  const ngtcp2_tstamp max_wait = nanoseconds(kDatagramMaxWait);
  while (!dgram_out_.empty() && now > dgram_out_.front_queued_at() + max_wait) dgram_out_.pop();
}

// The library neither sends a packet of datagrams again nor arms its probe
// timer for one, yet counts it against the congestion window until it is
// acknowledged or declared lost, and declaring it lost takes the
// acknowledgement of a later packet. A peer that only receives datagrams
// and lost its own acknowledgement has nothing left to acknowledge: with the
// window full of such packets the connection sent nothing but bare
// acknowledgements until it timed out. So a packet of datagrams also carries
// a connection flow-control update (MAX_DATA), which the library does send
// again and probe for, whenever the window is half full, or more than the
// smallest window's worth waits or is in flight with nothing probed for: the
// newest packets of a window that fills are then always probed for, and a
// probe draws the peer's acknowledgement of everything before it. The extra
// credit the update grants is harmless: the one stream keeps its own small
// window.
bool ConnectionImpl::needs_retransmitted_frame() const {
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  const std::uint64_t load = stat.bytes_in_flight + dgram_out_.bytes();
  return 2 * load >= stat.cwnd ||
         (stat.loss_detection_timer == UINT64_MAX && load >= 2 * std::uint64_t{stat.max_tx_udp_payload_size});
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
    send_connection_close(ccerr);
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
    send_connection_close(ccerr);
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
  // The link answers: what waits is answered, or will be soon.
  last_received_ = ts;
  unanswered_since_ = UINT64_MAX;
  next_probe_ = UINT64_MAX;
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

int ConnectionImpl::on_new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t cidlen, void* user) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  cid->datalen = cidlen;
  self->endpoint_->own_cid(*cid);  // tagged for the endpoint that serves the connection now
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

ngtcp2_duration ConnectionImpl::quiet_bound() const {
  return std::max(nanoseconds(kQuietLink), 2 * ngtcp2_conn_get_pto(conn_));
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

}  // namespace multiplayer::transport::detail
