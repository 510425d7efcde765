#include "multiplayer/relay/server.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <future>
#include <mutex>
#include <random>
#include <unordered_map>

#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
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

// Writes of the control stream.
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
// One per relay thread, used only there.
struct TaskSet {
  std::size_t running = 0;
  bool stopping = false;  // the accept loop has ended
  std::vector<std::weak_ptr<Connection>> connections;
  void add(const std::shared_ptr<Connection>& c) {
    std::erase_if(connections, [](const auto& w) { return w.expired(); });
    connections.push_back(c);
  }
  void forget(const std::shared_ptr<Connection>& c) {
    std::erase_if(connections, [&](const auto& w) { return w.expired() || w.lock() == c; });
  }
  void close_all(std::string_view reason) {
    for (auto& w : connections)
      if (auto c = w.lock()) c->close(kCloseOrderly, reason);
    connections.clear();
  }
};

// What the relay's threads share: their endpoints (one port), the count of
// open connections and the accept budget.
struct Group {
  std::vector<std::shared_ptr<transport::Endpoint>> endpoints;
  std::vector<asio::io_context*> ios;
  std::vector<std::shared_ptr<TaskSet>> tasks;  // each used only on its thread
  std::atomic<std::size_t> open{0};
  std::atomic<std::uint64_t> handed_over{0};
  // Hosts on their way to a thread whose room does not exist yet, for each
  // thread: counted as its rooms, so that hosts deciding at once do not all
  // go to the same least loaded thread.
  std::unique_ptr<std::atomic<std::size_t>[]> arriving;
  std::mutex accept_mutex;
  std::optional<security::TokenBucket> accepts;
  // Connections in their handshake, by ticket (begin_handshake), with the
  // thread that serves each: an address's newest handshake closes its oldest
  // there.
  struct Handshake {
    asio::any_io_executor executor;
    std::weak_ptr<Connection> connection;
  };
  std::mutex handshakes_mutex;
  std::unordered_map<std::uint64_t, Handshake> handshakes;
  std::size_t threads() const { return endpoints.size(); }
};

struct Permit {
  explicit Permit(std::shared_ptr<Group> group) : group(std::move(group)) { ++this->group->open; }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() { --group->open; }
  std::shared_ptr<Group> group;
};

// A connection's handshake, counted against its address's bound of
// handshakes while it lasts.
struct HandshakeGuard {
  HandshakeGuard(std::shared_ptr<Group> group, RelayHandle handle, AddressKey address, asio::any_io_executor executor,
                 const std::shared_ptr<Connection>& c)
      : group(std::move(group)), handle(std::move(handle)), address(address) {
    std::lock_guard lock(this->group->handshakes_mutex);
    const auto t = begin_handshake(this->handle, address);
    ticket = t.ticket;
    this->group->handshakes[ticket] = Group::Handshake{std::move(executor), c};
    if (!t.displaced) return;
    auto it = this->group->handshakes.find(*t.displaced);
    if (it == this->group->handshakes.end()) return;
    asio::post(it->second.executor, [weak = it->second.connection] {
      if (auto old = weak.lock(); old && !old->handshake_done()) old->close(kCloseRefused, kTooManyHandshakes);
    });
    this->group->handshakes.erase(it);
  }
  HandshakeGuard(const HandshakeGuard&) = delete;
  HandshakeGuard& operator=(const HandshakeGuard&) = delete;
  ~HandshakeGuard() {
    std::lock_guard lock(group->handshakes_mutex);
    end_handshake(handle, address, ticket);
    group->handshakes.erase(ticket);
  }
  std::shared_ptr<Group> group;
  RelayHandle handle;
  AddressKey address;
  std::uint64_t ticket = 0;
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
  ~LeaveGuard() { leave_room(handle, room, *cell, removed); }
  RelayHandle handle;
  RoomId room;
  std::shared_ptr<PeerCell> cell;
  bool removed = false;  // the relay ended the session, not the member or its link
};

// Whether the relay ended a member's session for a fault of the member's
// (`routed` failed: a broken rule, a control write it did not take in time;
// or its connection closed for being too slow), rather than the member
// closing or its link going.
bool removed_by_relay(const Connection& c, bool routed) {
  const auto info = c.close_info();
  if (info && (info->by_peer || !info->application)) return false;
  if (!routed) return true;
  return info && info->code != kCloseOrderly;
}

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
  // Datagrams are forwarded as they arrive, inside the connection's receive
  // path: no queue and no wake of this task for each. The first one refused
  // ends the session here, and the ones after it are dropped.
  std::optional<base::Error> refused;
  Connection* conn = c.get();
  c->set_datagram_handler([&handle, &limits, &refused, room, conn, peer = cell.get()](std::span<const std::uint8_t> d) {
    if (refused) return;
    const PeerId self = peer->load();
    const bool host = self == kHostPeer;
    const Instant now = handle.now();
    if (host != limits.host) limits = new_session_limits(host, now);
    if (auto r = handle_datagram(handle, room, limits, self, d, now); !r) {
      refused = std::move(r.error());
      conn->notify();
    }
  });
  struct Unhook {
    Connection& c;
    ~Unhook() { c.set_datagram_handler(nullptr); }
  } unhook{*c};
  thread_local std::minstd_rand order{std::random_device{}()};
  for (;;) {
    if (refused) co_return std::unexpected(*refused);
    const PeerId self = cell->load();
    const bool host = self == kHostPeer;
    if (host != limits.host) limits = new_session_limits(host, handle.now());
    bool acted = false;
    const int first = static_cast<int>(order() % 3);
    for (int k = 0; k < 3 && !acted; ++k) {
      switch ((first + k) % 3) {
        case 0:
          if (auto m = queue->try_pop()) {
            acted = true;
            auto r = co_await write_control(*c, *m);
            if (!r) co_return r;
          } else if (queue->closed()) {
            co_return base::Result<void>{};  // the room was dissolved
          }
          break;
        case 1: {
          auto frame = transport::take_buffered_frame(*c);
          if (!frame) co_return base::Result<void>{};  // the control stream ended or failed
          if (*frame) {
            acted = true;
            auto r = handle_control_frame(handle, room, limits, elections, self, **frame, handle.now());
            if (!r) co_return r;
          }
          break;
        }
        case 2:
          if (c->closed()) co_return base::Result<void>{};
          break;
      }
    }
    // Everything the loop serves wakes the connection: no deadline needed.
    if (!acted && !refused) co_await c->wait(Deadline::max());
  }
}

asio::awaitable<base::Result<protocol::Hello>> read_hello(std::shared_ptr<Connection> c) {
  if (auto r = co_await c->accept_stream(in(kHandshakeLimit)); !r) co_return std::unexpected(r.error());
  auto first = co_await transport::read_control_frame(*c, in(kHandshakeLimit));
  if (!first) co_return std::unexpected(first.error());
  co_return protocol::decode_hello(*first);
}

// A member's session on its room's thread.
asio::awaitable<base::Result<void>> run_member(RelayHandle handle, std::shared_ptr<Connection> c,
                                               protocol::Hello hello, std::size_t thread) {
  auto weak = std::weak_ptr<Connection>(c);
  auto queue = std::make_shared<ControlQueue>(kControlQueueSize, [weak] {
    if (auto conn = weak.lock()) conn->notify();
  });
  auto cell = std::make_shared<PeerCell>(0);
  Member member{link_for(c), queue, cell};
  auto welcome = join_room(handle, hello, member, address_key(c->remote()), thread);
  if (!welcome) {
    // The player is told why: a lobby that does not exist has a code of its
    // own, every other refusal its reason.
    const base::Error& e = welcome.error();
    const std::string why = e.cause() ? e.cause()->message() : e.message();
    c->close(why == kNoSuchLobby ? kCloseNoSuchLobby : kCloseRefused, why);
    co_return std::unexpected(welcome.error());
  }
  LeaveGuard guard(handle, welcome->room, cell);
  const protocol::RelayControl welcome_message = *welcome;
  if (auto r = co_await write_control(*c, welcome_message); !r) co_return r;
  if (auto r = announce_join(handle, welcome->room, welcome->peer); !r) co_return r;
  auto routed = co_await route(handle, c, welcome->room, queue, cell);
  // A failed session (a broken rule) is closed with code 1 by the caller.
  guard.removed = removed_by_relay(*c, static_cast<bool>(routed));
  if (routed) c->close(kCloseOrderly, "session ended");
  co_return routed;
}

// The rest of a member's session after its connection was handed over to
// the room's thread.
asio::awaitable<void> continue_member(RelayHandle handle, std::shared_ptr<Group> group, std::size_t thread,
                                      std::shared_ptr<Connection> c, protocol::Hello hello,
                                      std::shared_ptr<Permit> permit, std::shared_ptr<AddressSlot> slot) {
  // The room opens as run_member starts, before its first wait.
  if (std::holds_alternative<protocol::hello::Host>(hello)) --group->arriving[thread];
  auto result = co_await run_member(handle, c, std::move(hello), thread);
  if (!result) c->close(kCloseRefused, kSessionRefused);
  slot.reset();
  permit.reset();
  --group->tasks[thread]->running;
}

// Which thread serves a member: its room's (a new room stays with its
// host's thread unless that one has clearly more rooms than another); none
// of the others touches the room's members.
std::size_t thread_for(const RelayHandle& handle, Group& group, const protocol::Hello& hello, std::size_t here) {
  if (group.threads() == 1) return here;
  if (std::holds_alternative<protocol::hello::Host>(hello)) {
    std::vector<std::size_t> arriving(group.threads());
    for (std::size_t i = 0; i < arriving.size(); ++i) arriving[i] = group.arriving[i].load();
    return thread_for_new_room(handle, group.threads(), here, arriving);
  }
  return room_thread(handle, hello).value_or(here);  // no such room: the join fails here
}

asio::awaitable<void> handle_connection(RelayHandle handle, std::shared_ptr<Group> group, std::size_t thread,
                                        std::unique_ptr<transport::Incoming> incoming,
                                        std::shared_ptr<Permit> permit, AddressKey address) {
  auto tasks = group->tasks[thread];
  auto accepted = incoming->accept();
  std::shared_ptr<AddressSlot> slot;
  if (accepted) {
    auto c = *accepted;
    tasks->add(c);
    bool shaken = false;
    {
      const asio::any_io_executor here = co_await asio::this_coro::executor;
      HandshakeGuard guard(group, handle, address, here, c);
      shaken = static_cast<bool>(co_await c->handshake(in(kHandshakeLimit)));
    }
    // Only now does the connection count against its address's limit.
    if (shaken && !take_address_slot(handle, address)) {
      c->close(kCloseRefused, kTooManyFromAddress);
    } else if (shaken) {
      slot = std::make_shared<AddressSlot>(handle, address);
      auto hello = co_await read_hello(c);
      if (!hello) {
        c->close(kCloseRefused, kSessionRefused);
      } else if (std::holds_alternative<protocol::hello::Browse>(*hello)) {
        (void)co_await run_browser(handle, c);
      } else if (const std::size_t target = thread_for(handle, *group, *hello, thread); target == thread) {
        auto result = co_await run_member(handle, c, std::move(*hello), thread);
        if (!result) c->close(kCloseRefused, kSessionRefused);
      } else {
        tasks->forget(c);
        ++group->handed_over;
        if (std::holds_alternative<protocol::hello::Host>(*hello)) ++group->arriving[target];
        transport::hand_over(c, *group->endpoints[target],
                             [handle, group, target, hello = std::move(*hello), permit, slot](
                                 std::shared_ptr<Connection> moved) {
                               auto there = group->tasks[target];
                               if (there->stopping) {
                                 if (std::holds_alternative<protocol::hello::Host>(hello)) --group->arriving[target];
                                 moved->close(kCloseOrderly, "relay shutdown");
                                 return;
                               }
                               ++there->running;
                               there->add(moved);
                               asio::co_spawn(*group->ios[target],
                                              continue_member(handle, group, target, moved, hello, permit, slot),
                                              asio::detached);
                             });
      }
    } else {
      c->close(kCloseRefused, "handshake failed");
    }
  }
  slot.reset();
  permit.reset();
  --tasks->running;
}

// One thread's accept loop; at its end the thread's rooms, browsers and
// handshakes are closed and their tasks waited for.
asio::awaitable<void> serve_thread(std::shared_ptr<Group> group, std::size_t thread, RelayHandle handle) {
  auto executor = co_await asio::this_coro::executor;
  auto endpoint = group->endpoints[thread];
  auto tasks = group->tasks[thread];
  for (;;) {
    auto incoming = co_await endpoint->accept();
    if (!incoming) break;
    const AddressKey address = address_key(incoming->remote());
    Admission admission;
    {
      std::lock_guard lock(group->accept_mutex);
      admission = admit_connection(handle, *group->accepts, group->open.load(), address, handle.now());
    }
    if (admission != Admission::Admitted) {
      incoming->refuse(refusal_reason(admission));
      continue;
    }
    auto permit = std::make_shared<Permit>(group);
    ++tasks->running;
    asio::co_spawn(executor, handle_connection(handle, group, thread, std::move(incoming), permit, address),
                   asio::detached);
  }
  tasks->stopping = true;
  close_all_members(handle, "relay shutdown", thread);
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

std::shared_ptr<Group> make_group(std::vector<std::shared_ptr<transport::Endpoint>> endpoints,
                                  std::vector<asio::io_context*> ios, const RelayHandle& handle) {
  auto group = std::make_shared<Group>();
  group->endpoints = std::move(endpoints);
  group->ios = std::move(ios);
  for (std::size_t i = 0; i < group->endpoints.size(); ++i) group->tasks.push_back(std::make_shared<TaskSet>());
  group->arriving = std::make_unique<std::atomic<std::size_t>[]>(group->endpoints.size());
  group->accepts.emplace(new_accept_bucket(handle, handle.now()));
  return group;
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
  auto group = make_group({std::move(endpoint)}, {nullptr}, handle);
  co_await serve_thread(group, 0, std::move(handle));
}

struct RelayServer::Impl {
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::shared_ptr<Group> group;
  std::vector<std::thread> threads;
  std::atomic<std::size_t> serving{0};
  bool stopped = false;
};

base::Result<std::unique_ptr<RelayServer>> RelayServer::start(const transport::Udp::endpoint& local,
                                                              std::span<const std::uint8_t> certificate_der,
                                                              std::span<const std::uint8_t> private_key_der,
                                                              std::size_t threads, RelayHandle handle,
                                                              transport::ConnectionTimers timers) {
  std::unique_ptr<RelayServer> server(new RelayServer());
  Impl& impl = *server->impl_;
  std::vector<asio::io_context*> ios;
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    impl.ios.push_back(std::make_unique<asio::io_context>(1));
    ios.push_back(impl.ios.back().get());
  }
  auto endpoints = TW_TRY(transport::server_endpoints(ios, local, certificate_der, private_key_der, timers));
  handle.threads = ios.size();  // new rooms' ids and codes steer to their thread
  impl.group = make_group(std::move(endpoints), ios, handle);
  impl.serving = ios.size();
  for (std::size_t i = 0; i < ios.size(); ++i) {
    asio::co_spawn(*ios[i], serve_thread(impl.group, i, handle), [&impl](std::exception_ptr) { --impl.serving; });
    impl.threads.emplace_back([io = ios[i]] { io->run(); });
    // Named here, so the name is there once start returns.
    pthread_setname_np(impl.threads.back().native_handle(), "relay");
  }
  return server;
}

RelayServer::RelayServer() : impl_(std::make_unique<Impl>()) {}

std::size_t RelayServer::raise_priority(int nice) {
  // The nice value of a thread is its own on Linux: each serving thread sets
  // its own, on its own context.
  std::vector<std::future<bool>> answers;
  for (auto& io : impl_->ios) {
    auto done = std::make_shared<std::promise<bool>>();
    answers.push_back(done->get_future());
    asio::post(*io, [done, nice] {
      sched_param lowest{};
      lowest.sched_priority = sched_get_priority_min(SCHED_RR);
      done->set_value(pthread_setschedparam(pthread_self(), SCHED_RR, &lowest) == 0 ||
                      ::setpriority(PRIO_PROCESS, 0, nice) == 0);
    });
  }
  std::size_t raised = 0;
  for (auto& a : answers)
    if (a.wait_for(5s) == std::future_status::ready && a.get()) ++raised;
  return raised;
}

transport::Udp::endpoint RelayServer::local_endpoint() const { return impl_->group->endpoints[0]->local_endpoint(); }

std::size_t RelayServer::threads() const { return impl_->threads.size(); }

std::thread::native_handle_type RelayServer::native_thread(std::size_t i) { return impl_->threads.at(i).native_handle(); }

std::uint64_t RelayServer::handed_over() const { return impl_->group->handed_over.load(); }

std::uint64_t RelayServer::passed_on_datagrams() const {
  std::uint64_t n = 0;
  for (const auto& ep : impl_->group->endpoints) n += transport::passed_on_datagrams(*ep);
  return n;
}

void RelayServer::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  for (std::size_t i = 0; i < impl_->ios.size(); ++i)
    asio::post(*impl_->ios[i], [endpoint = impl_->group->endpoints[i]] { endpoint->close(); });
  // Every thread closes its own connections; a thread whose sockets still
  // have work after that is stopped.
  const auto give_up = Clock::now() + 10s;
  while (impl_->serving.load() > 0 && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);  // the last close packets go out
  for (auto& io : impl_->ios) io->stop();
  for (auto& t : impl_->threads) t.join();
}

RelayServer::~RelayServer() { stop(); }

}  // namespace multiplayer::relay
