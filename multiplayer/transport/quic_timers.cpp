// Connection timers: the QUIC library's expiries and held acknowledgements
// on one timer per connection, and the waits of coroutines on a connection.
#include "multiplayer/transport/quic_internal.hpp"

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace multiplayer::transport::detail {

namespace {

Deadline from_timestamp(ngtcp2_tstamp ts) {
  return Deadline(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ts)));
}

// Timers that are not yet due are set on a 1 ms grid, rounded up: the
// timers of an endpoint's many connections that fall due within the same
// millisecond then fire in one wake of its thread instead of one each.
constexpr ngtcp2_tstamp kTimerGrid = 1'000'000;

}  // namespace

asio::awaitable<bool> Signal::wait(asio::io_context& io, Deadline deadline) {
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

void Signal::release(asio::io_context& old) {
  if (!forever_) return;
  asio::post(old, [t = std::make_shared<asio::steady_timer>(std::move(*forever_))] {});
  forever_.reset();
}

// The timer is moved only when the connection needs it earlier than it is
// set; a timer that fires early re-arms for the real expiry. Re-arming on
// every packet would cost a cancelled wait per packet.
void ConnectionImpl::arm_timer(ngtcp2_tstamp now) {
  if (closed_) return;
  arm_at(next_wake(), now);
}

ngtcp2_tstamp ConnectionImpl::next_wake() const {
  ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(conn_);
  if (ack_held_ && ack_since_ != UINT64_MAX) expiry = std::max(expiry, ack_since_ + ack_hold_);
  return std::min(expiry, next_probe_);
}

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
    // A link that answers nothing gets a probe of ours at a steady pace: a
    // flow-control update, which the library sends and resends, and which
    // the peer acknowledges at once when it gets it.
    const bool probe = self->next_probe_ != UINT64_MAX && now >= self->next_probe_;
    if (probe) {
      ngtcp2_conn_extend_max_offset(self->conn_, kConnectionWindow);
      self->next_probe_ = now + self->quiet_bound();
    }
    if (const ngtcp2_tstamp due = self->next_wake(); !probe && due > now) {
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

asio::awaitable<bool> ConnectionImpl::wait(Deadline deadline) {
  auto keep = shared_from_this();
  co_return co_await signal_.wait(*io_, deadline);
}

}  // namespace multiplayer::transport::detail
