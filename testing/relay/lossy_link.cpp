/*
 * Receives datagrams on a front socket, gives each new sender an upstream socket, and moves bytes
 * both ways through one shared queue. Both read loops hand what arrives to take(), which drops it
 * or copies it into `held`; arm() then waits on a single timer and sends what has fallen due.
 * Pending handlers keep the state alive through shared pointers, so the owning class has to call
 * stop() to end the loops. The queue, counters and settings have no lock and rely on a single
 * thread.
 */
#include "testing/relay/lossy_link.hpp"

#include <deque>
#include <map>
#include <random>
#include <vector>

#include <asio/steady_timer.hpp>

namespace testing_support {

namespace {
using Udp = asio::ip::udp;
using Clock = std::chrono::steady_clock;
}  // namespace

struct LossyLink::Impl : std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& io, const Udp::endpoint& listen, const Udp::endpoint& target, LossyLinkSettings settings)
      : io(io), front(io, listen), target(target), settings(settings), random(settings.seed), timer(io) {}

  // A sender's own socket toward the target, and where its answers go back to.
  struct Upstream {
    std::unique_ptr<Udp::socket> socket;
    Udp::endpoint sender;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
    Udp::endpoint from;
    std::uint64_t answers = 0;  // datagrams from the target for this sender
  };
  // A datagram on its way: it leaves through `socket` for `to` at `due`.
  struct Held {
    Clock::time_point due;
    // Not owned: points at `front` or at an Upstream's socket. Both live as long as the Impl,
    // since upstreams are never erased.
    Udp::socket* socket;
    Udp::endpoint to;
    std::vector<std::uint8_t> bytes;
  };

  asio::io_context& io;
  Udp::socket front;
  Udp::endpoint target;
  LossyLinkSettings settings;
  std::mt19937_64 random;
  std::uniform_real_distribution<double> unit{0.0, 1.0};
  std::map<Udp::endpoint, std::unique_ptr<Upstream>> upstreams;
  std::vector<std::uint8_t> front_buffer = std::vector<std::uint8_t>(65536);
  Udp::endpoint front_from;
  // The delay is the same for every datagram, so they fall due in the order they came.
  std::deque<Held> held;
  asio::steady_timer timer;
  bool timer_armed = false;
  bool stopped = false;
  std::uint64_t passed = 0, lost = 0;

  void take(Udp::socket& out, const Udp::endpoint& to, const std::uint8_t* data, std::size_t size) {
    // One number is drawn per datagram whatever the loss is, so set_loss() does not shift the
    // seeded sequence. The range starts at 0 and the test is strict, so a loss of 0 drops nothing.
    if (unit(random) < settings.loss) {
      ++lost;
      return;
    }
    ++passed;
    // The bytes are copied because the receive buffer is reused as soon as the next read starts.
    held.push_back(Held{Clock::now() + settings.delay, &out, to, std::vector<std::uint8_t>(data, data + size)});
    arm();
  }

  void arm() {
    // One wait at a time, aimed at the oldest datagram. With a 20 ms delay and arrivals at 0 and 5
    // ms, it fires at 20, sends the first, and arms again for 25.
    if (timer_armed || held.empty() || stopped) return;
    timer_armed = true;
    timer.expires_at(held.front().due);
    timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      self->timer_armed = false;
      if (ec || self->stopped) return;
      const auto now = Clock::now();
      while (!self->held.empty() && self->held.front().due <= now) {
        Held& h = self->held.front();
        asio::error_code ignored;
        h.socket->send_to(asio::buffer(h.bytes), h.to, 0, ignored);
        self->held.pop_front();
      }
      self->arm();
    });
  }

  void read_front() {
    front.async_receive_from(asio::buffer(front_buffer), front_from,
                             [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                               if (ec || self->stopped) return;
                               Upstream* up = self->upstream_for(self->front_from);
                               if (up) self->take(*up->socket, self->target, self->front_buffer.data(), n);
                               self->read_front();
                             });
  }

  Upstream* upstream_for(const Udp::endpoint& sender) {
    auto it = upstreams.find(sender);
    if (it != upstreams.end()) return it->second.get();
    auto up = std::make_unique<Upstream>();
    asio::error_code ec;
    up->socket = std::make_unique<Udp::socket>(io);
    up->socket->open(target.protocol(), ec);
    if (!ec) up->socket->bind(Udp::endpoint(front.local_endpoint().address(), 0), ec);
    // The datagram that led here is dropped without being counted, and the next one from this
    // sender tries again.
    if (ec) return nullptr;
    up->sender = sender;
    Upstream* raw = up.get();
    upstreams.emplace(sender, std::move(up));
    read_upstream(*raw);
    return raw;
  }

  void read_upstream(Upstream& up) {
    up.socket->async_receive_from(asio::buffer(up.buffer), up.from,
                                  [self = shared_from_this(), &up](const asio::error_code& ec, std::size_t n) {
                                    if (ec || self->stopped) return;
                                    const auto& limit = self->settings.answers;
                                    // With a limit of 1 the first answer passes (0 < 1) and the
                                    // second does not (1 < 1), yet both raise the count, so
                                    // senders_cut() sees 2 > 1. Without a limit nothing is
                                    // counted.
                                    if (!limit || up.answers++ < *limit)
                                      self->take(self->front, up.sender, up.buffer.data(), n);
                                    self->read_upstream(up);
                                  });
  }

  void stop() {
    if (stopped) return;
    // A handler already queued with a good result still runs after this; the flag is what makes it
    // return.
    stopped = true;
    asio::error_code ignored;
    timer.cancel();
    front.close(ignored);
    for (auto& [sender, up] : upstreams) up->socket->close(ignored);
    held.clear();
  }
};

LossyLink::LossyLink(asio::io_context& io, const asio::ip::udp::endpoint& listen,
                     const asio::ip::udp::endpoint& target, LossyLinkSettings settings)
    : impl_(std::make_shared<Impl>(io, listen, target, settings)) {
  // Started here and not in Impl's constructor, since shared_from_this() needs the owning shared
  // pointer to exist.
  impl_->read_front();
}

LossyLink::~LossyLink() { impl_->stop(); }

asio::ip::udp::endpoint LossyLink::endpoint() const { return impl_->front.local_endpoint(); }
void LossyLink::set_loss(double loss) { impl_->settings.loss = loss; }
double LossyLink::loss() const { return impl_->settings.loss; }
std::uint64_t LossyLink::passed() const { return impl_->passed; }
std::uint64_t LossyLink::lost() const { return impl_->lost; }
void LossyLink::stop() { impl_->stop(); }
std::size_t LossyLink::senders_cut() const {
  std::size_t n = 0;
  if (!impl_->settings.answers) return 0;
  for (const auto& [sender, up] : impl_->upstreams) n += up->answers > *impl_->settings.answers;
  return n;
}

}  // namespace testing_support
