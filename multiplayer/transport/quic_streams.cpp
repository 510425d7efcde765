// The control stream and the unreliable datagrams of a connection: what
// the application reads and writes, and the library's callbacks for them.
#include "multiplayer/transport/quic_internal.hpp"

#include <asio/use_awaitable.hpp>

namespace multiplayer::transport::detail {

namespace {

constexpr std::size_t kSendWindow = 16384;
constexpr std::size_t kDatagramBuffer = 16384;
// Received datagrams not yet read: a host's snapshots to 17 players come in
// bursts of some 10 KB, and a busy relay may read two or three bursts before
// the host's session runs.
constexpr std::size_t kDatagramReceiveBuffer = 65536;
// Unread stream bytes we take in before holding back the peer's window.
constexpr std::size_t kMaxBufferedStream = 4096;

}  // namespace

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

int ConnectionImpl::on_extend_stream(ngtcp2_conn*, std::int64_t, std::uint64_t, void* user, void*) {
  auto* self = static_cast<ConnectionImpl*>(user);
  self->urgent_ = true;
  self->signal_.notify();
  return 0;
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
  if (closed_ || !handshake_done_ || bytes.size() > kDatagramBuffer) return false;
  // A full buffer gives way to the newest: the oldest waiting go unsent.
  while (dgram_out_.bytes() + bytes.size() > kDatagramBuffer) dgram_out_.pop();
  dgram_out_.push(bytes, timestamp());
  schedule_flush();
  return true;
}

std::optional<Bytes> ConnectionImpl::recv_datagram() {
  if (dgram_in_.empty()) return std::nullopt;
  return dgram_in_.take();
}

}  // namespace multiplayer::transport::detail
