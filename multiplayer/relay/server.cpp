#include "multiplayer/relay/server.hpp"

#include <random>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace multiplayer::relay {

namespace {

using namespace std::chrono_literals;
using transport::Clock;
using transport::Connection;
using transport::Deadline;

constexpr auto kWait = 5s;

class QuicLink final : public Link {
 public:
  explicit QuicLink(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
  void close(std::uint64_t code, std::string_view reason) override { c_->close(code, reason); }
  bool closed() const override { return c_->closed(); }
  std::chrono::nanoseconds rtt() const override { return c_->rtt(); }
  std::uint64_t lost_packets() const override { return c_->lost_packets(); }
  std::uint64_t sent_packets() const override { return c_->sent_packets(); }
  void send_datagram(std::span<const std::uint8_t> bytes) override { c_->send_datagram(bytes); }

 private:
  std::shared_ptr<Connection> c_;
};

// Counts the connection tasks and knows their connections, so that a
// shutdown can close browsers and handshakes as well as room members.
struct TaskSet {
  std::size_t running = 0;
  std::vector<std::weak_ptr<Connection>> connections;
  void add(const std::shared_ptr<Connection>& c) {
    std::erase_if(connections, [](const auto& w) { return w.expired(); });
    connections.push_back(c);
  }
  void close_all(std::string_view reason) {
    for (auto& w : connections)
      if (auto c = w.lock()) c->close(kCloseOrderly, reason);
    connections.clear();
  }
};

struct Permit {
  explicit Permit(std::shared_ptr<std::size_t> open) : open(std::move(open)) { ++*this->open; }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() { --*open; }
  std::shared_ptr<std::size_t> open;
};

// Gives the address's connection count back when the task ends.
struct AddressSlot {
  AddressSlot(RelayHandle handle, AddressKey address) : handle(std::move(handle)), address(address) {}
  AddressSlot(const AddressSlot&) = delete;
  AddressSlot& operator=(const AddressSlot&) = delete;
  ~AddressSlot() { release_address_slot(handle, address); }
  RelayHandle handle;
  AddressKey address;
};

struct LeaveGuard {
  LeaveGuard(RelayHandle handle, RoomId room, std::shared_ptr<PeerCell> cell)
      : handle(std::move(handle)), room(room), cell(std::move(cell)) {}
  LeaveGuard(const LeaveGuard&) = delete;
  LeaveGuard& operator=(const LeaveGuard&) = delete;
  ~LeaveGuard() { leave_room(handle, room, *cell); }
  RelayHandle handle;
  RoomId room;
  std::shared_ptr<PeerCell> cell;
};

Deadline in(std::chrono::seconds s) { return Clock::now() + s; }

// Callers pass a named message: a converted temporary inside a co_await
// expression is destroyed twice by this compiler.
asio::awaitable<base::Result<void>> write_control(Connection& c, const protocol::RelayControl& message) {
  auto bytes = protocol::encode_relay_control(message);
  if (!bytes) co_return std::unexpected(bytes.error());
  co_return co_await transport::write_control_frame(c, *bytes, in(kWait));
}

asio::awaitable<base::Result<void>> browse_loop(RelayHandle handle, std::shared_ptr<Connection> c) {
  const Instant start = handle.now();
  auto requests = new_browse_bucket(start);
  const Deadline end = Clock::now() + kBrowseLifetime;
  for (;;) {
    if (c->closed() || Clock::now() >= end) co_return base::Result<void>{};
    auto frame = transport::take_buffered_frame(*c);
    if (!frame) co_return std::unexpected(frame.error());
    if (!*frame) {
      co_await c->wait(std::min(end, Clock::now() + 1s));
      continue;
    }
    auto request = protocol::decode_relay_control(**frame);
    if (!request) co_return std::unexpected(request.error());
    if (!std::holds_alternative<protocol::control::ListLobbies>(*request) &&
        !std::holds_alternative<protocol::control::FindLobbies>(*request)) {
      co_return base::fail("browsers may only ask for lobbies");
    }
    if (!requests.try_take(1, handle.now())) co_return base::fail("browse rate limit exceeded");
    const auto answer = answer_browse(handle, *request, c->rtt());
    for (const auto& page : lobby_pages(answer)) {
      const protocol::RelayControl message = page;
      auto wrote = co_await write_control(*c, message);
      if (!wrote) co_return wrote;
    }
  }
}

asio::awaitable<base::Result<void>> run_browser(RelayHandle handle, std::shared_ptr<Connection> c) {
  auto result = co_await browse_loop(handle, c);
  (void)result;  // however it ended, the browser is let go the same way
  c->close(kCloseOrderly, "browse ended");
  co_return base::Result<void>{};
}

asio::awaitable<base::Result<void>> route(RelayHandle handle, std::shared_ptr<Connection> c, RoomId room,
                                          std::shared_ptr<ControlQueue> queue, std::shared_ptr<PeerCell> cell) {
  const Instant start = handle.now();
  auto elections = new_election_bucket(start);
  auto limits = new_session_limits(cell->load() == kHostPeer, start);
  thread_local std::minstd_rand order{std::random_device{}()};
  for (;;) {
    const PeerId self = cell->load();
    const bool host = self == kHostPeer;
    if (host != limits.host) limits = new_session_limits(host, handle.now());
    bool acted = false;
    const int first = static_cast<int>(order() % 4);
    for (int k = 0; k < 4 && !acted; ++k) {
      switch ((first + k) % 4) {
        case 0:
          if (auto d = c->recv_datagram()) {
            acted = true;
            auto r = handle_datagram(handle, room, limits, self, *d, handle.now());
            if (!r) co_return r;
          }
          break;
        case 1:
          if (auto m = queue->try_pop()) {
            acted = true;
            auto r = co_await write_control(*c, *m);
            if (!r) co_return r;
          } else if (queue->closed()) {
            co_return base::Result<void>{};  // the room was dissolved
          }
          break;
        case 2: {
          auto frame = transport::take_buffered_frame(*c);
          if (!frame) co_return base::Result<void>{};  // the control stream ended or failed
          if (*frame) {
            acted = true;
            auto r = handle_control_frame(handle, room, limits, elections, self, **frame, handle.now());
            if (!r) co_return r;
          }
          break;
        }
        case 3:
          if (c->closed()) co_return base::Result<void>{};
          break;
      }
    }
    if (!acted) co_await c->wait(Clock::now() + 1s);
  }
}

asio::awaitable<base::Result<void>> run_session(RelayHandle handle, std::shared_ptr<Connection> c) {
  if (auto r = co_await c->accept_stream(in(kWait)); !r) co_return r;
  auto first = co_await transport::read_control_frame(*c, in(kWait));
  if (!first) co_return std::unexpected(first.error());
  auto hello = protocol::decode_hello(*first);
  if (!hello) co_return std::unexpected(hello.error());
  if (std::holds_alternative<protocol::hello::Browse>(*hello)) co_return co_await run_browser(handle, c);

  auto weak = std::weak_ptr<Connection>(c);
  auto queue = std::make_shared<ControlQueue>(kControlQueueSize, [weak] {
    if (auto conn = weak.lock()) conn->notify();
  });
  auto cell = std::make_shared<PeerCell>(0);
  Member member{link_for(c), queue, cell};
  auto welcome = join_room(handle, *hello, member, address_key(c->remote()));
  if (!welcome) co_return std::unexpected(welcome.error());
  LeaveGuard guard(handle, welcome->room, cell);
  const protocol::RelayControl welcome_message = *welcome;
  if (auto r = co_await write_control(*c, welcome_message); !r) co_return r;
  if (auto r = announce_join(handle, welcome->room, welcome->peer); !r) co_return r;
  auto routed = co_await route(handle, c, welcome->room, queue, cell);
  if (routed) c->close(kCloseOrderly, "session ended");
  co_return routed;
}

asio::awaitable<void> handle_connection(RelayHandle handle, std::unique_ptr<transport::Incoming> incoming,
                                        std::shared_ptr<Permit> permit, std::shared_ptr<AddressSlot> slot,
                                        std::shared_ptr<TaskSet> tasks) {
  auto accepted = incoming->accept();
  if (accepted) {
    auto c = *accepted;
    tasks->add(c);
    if (co_await c->handshake(in(kWait))) {
      auto result = co_await run_session(handle, c);
      if (!result) c->close(kCloseRefused, "session rejected or closed");
    } else {
      c->close(kCloseRefused, "handshake failed");
    }
  }
  slot.reset();
  permit.reset();
  --tasks->running;
}

}  // namespace

std::shared_ptr<Link> link_for(std::shared_ptr<transport::Connection> connection) {
  return std::make_shared<QuicLink>(std::move(connection));
}

AddressKey address_key(const transport::Udp::endpoint& remote) {
  const auto a = remote.address();
  if (a.is_v4()) return AddressKey::ipv4(a.to_v4().to_bytes());
  return AddressKey::ipv6(a.to_v6().to_bytes());
}

asio::awaitable<void> serve(std::shared_ptr<transport::Endpoint> endpoint, RelayHandle handle) {
  auto executor = co_await asio::this_coro::executor;
  auto accepts = new_accept_bucket(handle.now());
  auto open = std::make_shared<std::size_t>(0);
  auto tasks = std::make_shared<TaskSet>();
  for (;;) {
    auto incoming = co_await endpoint->accept();
    if (!incoming) break;
    const AddressKey address = address_key(incoming->remote());
    if (admit_connection(handle, accepts, *open, address, handle.now()) != Admission::Admitted) {
      incoming->refuse();
      continue;
    }
    auto permit = std::make_shared<Permit>(open);
    auto slot = std::make_shared<AddressSlot>(handle, address);
    ++tasks->running;
    asio::co_spawn(executor, handle_connection(handle, std::move(incoming), permit, slot, tasks),
                   asio::detached);
  }
  close_all_members(handle, "relay shutdown");
  // Browsers and connections still in their handshake or hello are in no
  // room; they are closed too, so that the tasks end at once.
  tasks->close_all("relay shutdown");
  asio::steady_timer tick(executor);
  while (tasks->running > 0) {
    tick.expires_after(50ms);
    asio::error_code ec;
    co_await tick.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

}  // namespace multiplayer::relay
