// Load and fault runs of the relay on loopback. Not part of the test suite.
//
// relay_load: rooms of 18 members (a host and 17 players); every player sends
// inputs at 60 Hz and the host a snapshot to each player at 40 Hz, through a
// relay on threads of its own. The members are played by load-generator
// processes (one thread each), so that they do not share the relay's
// process; the CPUs this program may use are split, the first ones for the
// relay's threads and the rest for the generators. Reports datagrams
// forwarded per second, the loss seen by well-behaved peers, the relay's and
// the generators' CPU time per forwarded datagram, and the QUIC packets the
// relay took in and sent per forwarded datagram; a table of every run, with
// the one-thread relay's figure at the same room count and the figure
// without held acknowledgements beside it, and the most rooms carried under
// 0.1% loss, are printed at the end. The generators count arrivals as they
// come (no queue), each into counters of its own. Arguments: rooms, seconds
// of traffic, pawns per snapshot, relay threads, how long the relay and
// the members hold acknowledgements (ConnectionTimers::ack_hold; 0 sends
// them as soon as the QUIC library asks), and busy: 1 or 2 keeps every CPU the
// program may use busy with a spinning process of its own beside the relay
// and the generators for the whole run (a machine whose other work takes
// every core): with 1 the relay's threads ask to run ahead of it as the
// relay program's do, and so do the members, which stand for players on
// machines of their own; with 2 everybody keeps the ordinary priority. The
// busy runs are printed beside the idle ones. Then default_limits: 1 runs
// the relay with its default limits (1,024 connections, 20 accepts a second,
// burst 40) in place of the raised ones the large runs need, and churn: new
// clients a second, each from an address of its own, that connect, browse
// and leave while the rooms send (a refused one tries again 100 ms later).
// Every run also gives the snapshots' latency from the host's send to the
// player's receive (median and 99th percentile); the default limits' runs
// are printed beside the raised ones. Every run:
//   build/bin/relay_load --benchmark_filter=relay_load/
//
// relay_flood: one address (127.0.0.1) opens connections as fast as the
// relay answers while twenty clients from other loopback addresses
// (127.0.0.2 and up) each try once every 100 ms until they get in; reports
// how many of the others got in, their tries and wait, and what the flooding
// address achieved. The run without the flood is the reference.
//
// relay_snapshot_path: the relay's own work for one host snapshot in a full
// room (18 members, links that only count), without a network, beside the
// decode and encode of the same packet alone, the least any relay that checks
// what it forwards pays.
//
// relay_faults: one room where a player floods datagrams, one sends a
// malformed packet and one never reads its control stream while the host
// messages it; reports which of them lost their connection and how, and
// whether the host and a well-behaved player carried on.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <span>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/protocol/wire.hpp"
#include "multiplayer/relay/server.hpp"
#include "multiplayer/transport/quic.hpp"

namespace {

using namespace std::chrono_literals;
using namespace multiplayer;
using transport::Clock;
using transport::Connection;
using transport::Udp;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The load runs carry up to 128 rooms of 18 members (2,304 connections) and
// fill them in seconds, past the relay's default cap and accept rate: the
// relays here run with raised limits, given as the relay's settings (a value
// already in the environment stays).
const bool kRaisedRelayLimits = [] {
  ::setenv("TARNWICK_RELAY_MAX_CONNECTIONS", "4096", 0);
  ::setenv("TARNWICK_RELAY_ACCEPT_RATE", "240", 0);
  ::setenv("TARNWICK_RELAY_ACCEPT_BURST", "480", 0);
  return true;
}();

// A relay on a thread of its own.
struct RelayThread {
  asio::io_context io{1};
  std::shared_ptr<transport::Endpoint> endpoint;
  relay::RelayHandle handle = relay::new_handle();
  transport::RelayIdentity id = *transport::relay_certificate();
  std::thread thread;
  std::atomic<double> cpu{0};

  RelayThread() {
    endpoint = *transport::server_endpoint(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate,
                                           id.private_key);
    asio::co_spawn(io, relay::serve(endpoint, handle), asio::detached);
    thread = std::thread([this] {
      pthread_setname_np(pthread_self(), "relay");
      io.run();
    });
  }
  double cpu_now() {
    std::promise<double> p;
    auto f = p.get_future();
    asio::post(io, [&] { p.set_value(thread_cpu_seconds()); });
    return f.get();
  }
  ~RelayThread() {
    asio::post(io, [this] { endpoint->close(); });
    thread.join();
  }
};

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> out;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.push_back(c);
  return out;
}

void pin_to(pthread_t thread, std::span<const int> cpus) {
  if (cpus.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  pthread_setaffinity_np(thread, sizeof set, &set);
}

// The relay program's nice value for its serving threads.
constexpr int kRelayNice = -10;

// A relay on `threads` threads of its own, pinned to the given CPUs.
struct RelayThreads {
  transport::RelayIdentity id = *transport::relay_certificate();
  relay::RelayHandle handle = relay::new_handle();
  std::unique_ptr<relay::RelayServer> server;

  // `limits`, when given, in place of those of the environment.
  RelayThreads(int threads, std::span<const int> cpus, transport::ConnectionTimers timers = {}, bool raise = true,
               std::optional<relay::RelayLimits> limits = std::nullopt) {
    if (limits) handle.limits = *limits;
    server = *relay::RelayServer::start(Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate,
                                         id.private_key, static_cast<std::size_t>(threads), handle, timers);
    for (std::size_t i = 0; i < server->threads(); ++i) pin_to(server->native_thread(i), cpus);
    // As the relay program runs them: ahead of ordinary work where allowed.
    if (raise) raised = server->raise_priority(kRelayNice);
  }
  std::size_t raised = 0;
  Udp::endpoint local_endpoint() const { return server->local_endpoint(); }
  double cpu_now() const {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);  // the relay's threads are all this process does
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  ~RelayThreads() { server->stop(); }
};

struct ClientThread {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread{[this] { io.run(); }};
  std::vector<std::shared_ptr<transport::Endpoint>> endpoints;
  ~ClientThread() {
    asio::post(io, [this] {
      for (auto& e : endpoints) e->close();
      work.reset();
    });
    thread.join();
  }
};

// Latencies in nanoseconds, in buckets of about 3% of their value: below
// 32 ns one bucket each, then 32 buckets for each power of two.
inline constexpr std::size_t kLatencyBuckets = 32 * 40;
std::size_t latency_bucket(std::uint64_t ns) {
  if (ns < 32) return static_cast<std::size_t>(ns);
  const int e = 63 - __builtin_clzll(ns);  // at least 5
  const std::size_t b = static_cast<std::size_t>(e - 4) * 32 + ((ns >> (e - 5)) & 31);
  return std::min(b, kLatencyBuckets - 1);
}
// The least latency of a bucket.
double latency_of_bucket(std::size_t b) {
  if (b < 32) return static_cast<double>(b);
  const int e = static_cast<int>(b / 32) + 4;
  return std::ldexp(32.0 + static_cast<double>(b % 32), e - 5);
}

// The host writes the instant it sends a snapshot (steady clock, the same
// in every process) into the last 8 bytes of the snapshot's extra.
std::uint64_t steady_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

// What one load generator counts, on a cache line of its own so that the
// generators do not contend for it.
struct alignas(64) Tally {
  std::atomic<std::uint64_t> inputs_sent{0}, inputs_delivered{0};
  std::atomic<std::uint64_t> snapshots_sent{0}, snapshots_received{0};
  std::atomic<double> cpu_seconds{0};  // the generator's CPU time while the clients send
  // QUIC packets its connections sent and received while the clients send:
  // what the relay received and sent for it.
  std::atomic<std::uint64_t> packets_sent{0}, packets_received{0};
  // How long the snapshots that arrived while the clients send took from
  // the host's send to the player's receive (LatencyBuckets).
  std::array<std::atomic<std::uint32_t>, kLatencyBuckets> latency{};
  void count(std::atomic<std::uint64_t>& c) { c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  void count(std::atomic<std::uint32_t>& c) { c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
};

// Lives in memory shared with the generator processes: plain lock-free atomics.
struct Counters {
  std::atomic<int> phase{0};  // 0 connecting, 1 measuring, 2 draining, 3 stopping
  std::atomic<int> connected{0};
  std::atomic<std::uint64_t> inputs_sent{0}, inputs_delivered{0};
  std::atomic<std::uint64_t> snapshots_sent{0}, snapshots_received{0};
  std::atomic<int> lost_connections{0};
};

asio::awaitable<void> sleep_for(Clock::duration d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  asio::error_code ec;
  co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Connects, retrying while the relay's accept rate refuses us.
asio::awaitable<std::shared_ptr<Connection>> connect(transport::Endpoint& ep, Udp::endpoint relay,
                                                     const protocol::Hello& hello) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    // As the game's client does: the room the hello names steers the connection.
    auto c = co_await ep.connect(relay, transport::kServerName, Clock::now() + 5s, protocol::steering_tag(hello));
    if (c) {
      (*c)->open_stream();
      const auto bytes = *protocol::encode_hello(hello);
      co_await transport::write_control_frame(**c, bytes, Clock::now() + 5s);
      co_return *c;
    }
    co_await sleep_for(100ms);
  }
  co_return nullptr;
}

// Reads whatever the relay sends: control frames are drained, datagrams counted.
asio::awaitable<void> receive(std::shared_ptr<Connection> c, Counters& n, bool host) {
  while (n.phase.load() < 3 && !c->closed()) {
    bool any = false;
    while (auto d = c->recv_datagram()) {
      any = true;
      if (n.phase.load() >= 1) (host ? n.inputs_delivered : n.snapshots_received)++;
    }
    while (true) {
      auto f = transport::take_buffered_frame(*c);
      if (!f || !*f) break;
      any = true;
    }
    // Every datagram, frame and the close wake the connection.
    if (!any) co_await c->wait(transport::Deadline::max());
  }
  if (c->closed() && n.phase.load() < 3) n.lost_connections++;
}

protocol::Snapshot make_snapshot(std::uint16_t pawns) {
  protocol::Snapshot s;
  for (std::uint16_t i = 0; i < pawns; ++i) {
    protocol::PawnState p;
    p.id = i;
    p.position = {float(i), 2, 3};
    s.pawns.push_back(p);
  }
  s.extra = protocol::Bytes(16, 1);
  return s;
}

// A room's members as the generator drives them: every connection that got
// its welcome.
struct RoomMembers {
  std::shared_ptr<Connection> host;
  std::vector<std::shared_ptr<Connection>> players;
};

// The member connections of this generator process (which has one thread),
// for their packet counts.
std::vector<std::shared_ptr<Connection>>& generator_connections() {
  static std::vector<std::shared_ptr<Connection>> all;
  return all;
}

// Counts the datagrams a member receives as they arrive, without queueing them.
// A player also counts each snapshot's time from the host's send.
void count_arrivals(Connection& c, Counters& n, Tally& tally, bool host) {
  std::atomic<std::uint64_t>& counter = host ? tally.inputs_delivered : tally.snapshots_received;
  c.set_datagram_handler([&n, &tally, &counter, host](std::span<const std::uint8_t> d) {
    const int phase = n.phase.load(std::memory_order_relaxed);
    if (phase < 1) return;
    tally.count(counter);
    if (host || phase != 1 || d.size() < 8) return;
    std::uint64_t sent = 0;
    std::memcpy(&sent, d.data() + d.size() - 8, 8);
    const std::uint64_t now = steady_ns();
    if (sent != 0 && now >= sent) tally.count(tally.latency[latency_bucket(now - sent)]);
  });
}

asio::awaitable<void> player(transport::Endpoint& ep, Udp::endpoint relay, protocol::LobbyCode code, Counters& n,
                             Tally& tally, std::shared_ptr<RoomMembers> members) {
  const protocol::Hello hello = protocol::hello::JoinCode{code};
  auto c = co_await connect(ep, relay, hello);
  if (!c) co_return;
  auto welcome = co_await transport::read_control_frame(*c, Clock::now() + 5s);
  if (!welcome) co_return;
  count_arrivals(*c, n, tally, false);
  n.connected++;
  members->players.push_back(c);
  generator_connections().push_back(c);
}

// Drops a member's control frames (joins and leaves).
void drain(Connection& c) {
  while (true) {
    auto f = transport::take_buffered_frame(c);
    if (!f || !*f) break;
  }
}

// One coroutine and one timer drive a whole room: the players' inputs at
// 60 Hz, the host's snapshots at 40 Hz, and what arrived is counted at each
// of those instants, so the generator spends little beside its QUIC work.
asio::awaitable<void> room(std::vector<std::shared_ptr<transport::Endpoint>> eps, Udp::endpoint relay, Counters& n,
                           Tally& tally, std::uint16_t pawns) {
  const protocol::Hello hello = protocol::hello::Host{"load"};
  auto host = co_await connect(*eps[0], relay, hello);
  if (!host) co_return;
  auto frame = co_await transport::read_control_frame(*host, Clock::now() + 5s);
  if (!frame) co_return;
  auto welcome = protocol::decode_relay_control(*frame);
  if (!welcome) co_return;
  const auto code = *std::get<protocol::control::Welcome>(*welcome).code;
  count_arrivals(*host, n, tally, true);
  generator_connections().push_back(host);
  n.connected++;
  auto ex = co_await asio::this_coro::executor;
  auto members = std::make_shared<RoomMembers>();
  members->host = host;
  // 8 connections per address: players spread over the room's endpoints.
  for (int i = 0; i < 17; ++i) asio::co_spawn(ex, player(*eps[(i + 1) / 8], relay, code, n, tally, members), asio::detached);
  // The 17 snapshots of a round, encoded once; each round writes its tick in
  // place (little-endian, after the target).
  std::vector<protocol::Bytes> snapshots;
  {
    protocol::Snapshot snapshot = make_snapshot(pawns);
    for (std::uint16_t target = 1; target <= 17; ++target) {
      snapshot.target = target;
      snapshots.push_back(*protocol::encode_gameplay(snapshot));
    }
  }
  protocol::gameplay::Inputs inputs;
  inputs.commands.resize(2);
  std::uint32_t tick = 0, seq = 0;
  auto next_inputs = Clock::now(), next_snapshots = Clock::now();
  asio::steady_timer timer(ex);
  while (n.phase.load() < 3 && !host->closed()) {
    const auto now = Clock::now();
    drain(*host);
    for (auto& p : members->players) drain(*p);
    const bool sending = n.phase.load() == 1;
    if (now >= next_inputs) {
      next_inputs += std::chrono::microseconds(16667);
      if (sending) {
        for (auto& p : members->players) {
          inputs.commands[0].sequence = seq++;
          inputs.commands[1].sequence = seq++;
          const auto bytes = *protocol::encode_gameplay(inputs);
          if (p->send_datagram(bytes)) tally.count(tally.inputs_sent);
        }
      }
    }
    if (now >= next_snapshots) {
      next_snapshots += 25ms;
      if (sending) {
        ++tick;
        for (auto& bytes : snapshots) {
          std::memcpy(bytes.data() + protocol::kHeaderSize + 2, &tick, 4);
          const std::uint64_t sent = steady_ns();
          std::memcpy(bytes.data() + bytes.size() - 8, &sent, 8);
          if (host->send_datagram(bytes)) tally.count(tally.snapshots_sent);
        }
      }
    }
    timer.expires_at(std::min(next_inputs, next_snapshots));
    asio::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  for (auto& p : members->players)
    if (p->closed() && n.phase.load() < 3) n.lost_connections++;
  if (host->closed() && n.phase.load() < 3) n.lost_connections++;
}

// What the generator processes are told, in the shared block.
inline constexpr int kMaxGenerators = 64;

// What the churn process counts: clients that came, their attempts, and
// how many got in.
struct Churn {
  std::atomic<std::uint64_t> clients{0}, attempts{0}, admitted{0};
};

struct LoadShared {
  Counters n;
  Churn churn;
  std::array<Tally, kMaxGenerators> tallies;
  std::atomic<int> go{0};  // 1 once the relay listens, -1 to give up
  std::uint16_t port = 0;
  transport::ConnectionTimers timers;  // the members' and the relay's alike
  std::uint32_t certificate_size = 0;
  std::array<std::uint8_t, 4096> certificate{};
};

// One generator process: the rooms r with r % processes == index, on one thread.
[[noreturn]] void run_generator(LoadShared& shared, int index, int processes, int rooms, std::uint16_t pawns) {
  while (shared.go.load() == 0) std::this_thread::sleep_for(5ms);
  if (shared.go.load() < 0) _exit(0);
  const Udp::endpoint relay_at(asio::ip::make_address("127.0.0.1"), shared.port);
  const std::span<const std::uint8_t> cert(shared.certificate.data(), shared.certificate_size);
  {
    asio::io_context io(1);
    auto work = asio::make_work_guard(io);
    std::vector<std::shared_ptr<transport::Endpoint>> all;
    for (int r = index; r < rooms; r += processes) {
      // Three loopback addresses per room keep each under the per-address cap.
      std::vector<std::shared_ptr<transport::Endpoint>> eps;
      for (int k = 0; k < 3; ++k) {
        const int a = r * 3 + k;
        const auto address = asio::ip::make_address_v4(std::array<unsigned char, 4>{
            127, 1, static_cast<unsigned char>(a / 250), static_cast<unsigned char>(1 + a % 250)});
        auto ep = transport::client_endpoint(io, Udp::endpoint(address, 0), cert, shared.timers);
        if (!ep) _exit(3);
        eps.push_back(*ep);
        all.push_back(*ep);
      }
      asio::co_spawn(io, room(eps, relay_at, shared.n, shared.tallies[static_cast<std::size_t>(index)], pawns),
                     asio::detached);
    }
    std::thread stopper([&] {
      // The generator's own CPU time over the sending window, as the relay's.
      auto process_cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
      };
      while (shared.n.phase.load() < 1) std::this_thread::sleep_for(5ms);
      // Packets sent and received by the connections, counted on their thread.
      auto packets = [&] {
        std::promise<std::pair<std::uint64_t, std::uint64_t>> p;
        auto f = p.get_future();
        asio::post(io, [&p] {
          std::uint64_t sent = 0, received = 0;
          for (const auto& c : generator_connections()) {
            sent += c->sent_packets();
            received += c->received_packets();
          }
          p.set_value({sent, received});
        });
        return f.get();
      };
      const auto packets0 = packets();
      const double cpu0 = process_cpu();
      while (shared.n.phase.load() < 2) std::this_thread::sleep_for(5ms);
      Tally& tally = shared.tallies[static_cast<std::size_t>(index)];
      tally.cpu_seconds = process_cpu() - cpu0;
      while (shared.n.phase.load() < 3) std::this_thread::sleep_for(20ms);
      // Over the same span as the arrivals counted: the sending and what was in flight.
      const auto packets1 = packets();
      tally.packets_sent = packets1.first - packets0.first;
      tally.packets_received = packets1.second - packets0.second;
      asio::post(io, [&] {
        for (auto& e : all) e->close();
        work.reset();
      });
      std::this_thread::sleep_for(2s);
      io.stop();
    });
    io.run();
    stopper.join();
  }
  _exit(0);
}

// The churn process: while the clients send, `per_second` new clients a
// second, each from an address of its own, connect, say they browse and
// leave; a refused client tries again 100 ms later, as the generators' own
// members do, until it gets in or the sending ends.
asio::awaitable<void> churn_client(transport::Endpoint& ep, Udp::endpoint relay, LoadShared& shared) {
  shared.churn.clients++;
  const protocol::Hello hello = protocol::hello::Browse{};
  while (shared.n.phase.load() == 1) {
    shared.churn.attempts++;
    auto c = co_await ep.connect(relay, transport::kServerName, Clock::now() + 5s);
    if (c) {
      shared.churn.admitted++;
      (*c)->open_stream();
      const auto bytes = *protocol::encode_hello(hello);
      co_await transport::write_control_frame(**c, bytes, Clock::now() + 5s);
      (*c)->close(0, "done");
      co_return;
    }
    co_await sleep_for(100ms);
  }
}

[[noreturn]] void run_churn(LoadShared& shared, int per_second) {
  while (shared.go.load() == 0) std::this_thread::sleep_for(5ms);
  if (shared.go.load() < 0) _exit(0);
  const Udp::endpoint relay_at(asio::ip::make_address("127.0.0.1"), shared.port);
  const std::span<const std::uint8_t> cert(shared.certificate.data(), shared.certificate_size);
  while (shared.n.phase.load() < 1) std::this_thread::sleep_for(1ms);
  asio::io_context io(1);
  auto work = asio::make_work_guard(io);
  std::vector<std::shared_ptr<transport::Endpoint>> endpoints;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto next = Clock::now();
        for (int k = 0; shared.n.phase.load() == 1; ++k) {
          const auto address = asio::ip::make_address_v4(std::array<unsigned char, 4>{
              127, 2, static_cast<unsigned char>((k / 250) % 250), static_cast<unsigned char>(1 + k % 250)});
          auto ep = transport::client_endpoint(io, Udp::endpoint(address, 0), cert, shared.timers);
          if (ep) {
            endpoints.push_back(*ep);
            asio::co_spawn(io, churn_client(**ep, relay_at, shared), asio::detached);
          }
          next += std::chrono::microseconds(1'000'000 / per_second);
          asio::steady_timer t(io, next);
          asio::error_code ec;
          co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        while (shared.n.phase.load() < 3) co_await sleep_for(20ms);
        for (auto& e : endpoints) e->close();
        work.reset();
      },
      asio::detached);
  std::thread stopper([&] {
    while (shared.n.phase.load() < 3) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(2s);
    io.stop();
  });
  io.run();
  stopper.join();
  _exit(0);
}

// One spinning process pinned to each CPU this program may use, until the
// object goes: the rest of a busy machine.
struct CpuLoad {
  std::vector<pid_t> spinners;
  explicit CpuLoad(std::span<const int> cpus) {
    for (int cpu : cpus) {
      const pid_t pid = fork();
      if (pid == 0) {
        pin_to(pthread_self(), std::span(&cpu, 1));
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) spinners.push_back(pid);
    }
  }
  ~CpuLoad() {
    for (pid_t pid : spinners) kill(pid, SIGKILL);
    for (pid_t pid : spinners) waitpid(pid, nullptr, 0);
  }
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;
};

struct LoadRow {
  int rooms = 0, threads = 0, hold_ms = 0, busy = 0;
  double loss_pct = 0, per_second = 0, relay_us = 0, generator_us = 0;
  double packets_in = 0, packets_out = 0;  // the relay's, per forwarded datagram
  // Packets a relay thread's socket passed on to the thread serving their
  // connection, per forwarded datagram, and connections handed over.
  double passed_on = 0, handed_over = 0;
  // Snapshot latency, host to player, in microseconds; 1 for the relay's
  // default limits.
  double median_us = 0, p99_us = 0;
  int default_limits = 0;
};

// Printed when the program ends: every relay_load run, with two references
// beside it: the one-thread relay at the same room count, and the same run
// with acknowledgements sent as soon as the QUIC library asks (no hold, the
// relay as it was before it held them). Then, for each thread count and
// hold, the most rooms carried with under 0.1% loss.
struct LoadSummary {
  std::vector<LoadRow> rows;
  void add(const LoadRow& r) { rows.push_back(r); }
  const LoadRow* find(int rooms, int threads, int hold_ms, int busy = 0, int default_limits = 0) const {
    for (const LoadRow& o : rows)
      if (o.rooms == rooms && o.threads == threads && o.hold_ms == hold_ms && o.busy == busy &&
          o.default_limits == default_limits)
        return &o;
    return nullptr;
  }
  ~LoadSummary() {
    if (rows.empty()) return;
    std::printf("\nrelay_load: rooms of 18, CPU in microseconds and the relay's packets per forwarded datagram\n");
    std::printf("%6s %8s %8s %8s %12s %10s %8s %8s %18s %16s %14s %10s %11s\n", "rooms", "threads", "hold_ms",
                "loss_%", "datagrams/s", "relay_us", "pkts_in", "pkts_out", "1-thread relay_us", "no-hold relay_us",
                "generators_us", "passed_on", "handed_over");
    auto cell = [](const LoadRow* r, char (&out)[32]) {
      if (r) std::snprintf(out, sizeof out, "%.1f", r->relay_us);
      else std::snprintf(out, sizeof out, "-");
    };
    for (const LoadRow& r : rows) {
      if (r.busy || r.default_limits) continue;
      char single[32], unheld[32];
      cell(find(r.rooms, 1, r.hold_ms), single);
      cell(r.hold_ms != 0 ? find(r.rooms, r.threads, 0) : nullptr, unheld);
      std::printf("%6d %8d %8d %8.2f %12.0f %10.1f %8.2f %8.2f %18s %16s %14.1f %10.3f %11.0f\n", r.rooms, r.threads,
                  r.hold_ms, r.loss_pct, r.per_second, r.relay_us, r.packets_in, r.packets_out, single, unheld,
                  r.generator_us, r.passed_on, r.handed_over);
    }
    std::printf("\nmost rooms with under 0.1%% loss\n%8s %8s %6s %12s %10s\n", "threads", "hold_ms", "rooms",
                "datagrams/s", "relay_us");
    std::vector<std::pair<int, int>> seen;
    for (const LoadRow& r : rows) {
      if (r.busy || r.default_limits) continue;
      const std::pair key{r.threads, r.hold_ms};
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      const LoadRow* best = nullptr;
      for (const LoadRow& o : rows)
        if (!o.busy && !o.default_limits && o.threads == r.threads && o.hold_ms == r.hold_ms && o.loss_pct < 0.1 &&
            (!best || o.rooms > best->rooms))
          best = &o;
      if (best)
        std::printf("%8d %8d %6d %12.0f %10.1f\n", r.threads, r.hold_ms, best->rooms, best->per_second, best->relay_us);
      else
        std::printf("%8d %8d %6s\n", r.threads, r.hold_ms, "none");
    }
    bool any_busy = false;
    for (const LoadRow& r : rows) any_busy = any_busy || (r.busy && !r.default_limits);
    if (any_busy) {
      std::printf(
          "\nidle and busy machine (every CPU also spinning), loss in %% and relay CPU per datagram in us;\n"
          "raised: the relay's threads (and the members) ahead of the spinners, as the relay program asks\n");
      std::printf("%6s %8s %8s %7s %12s %12s %12s %12s %14s\n", "rooms", "threads", "hold_ms", "raised", "idle loss_%",
                  "busy loss_%", "idle relay_us", "busy relay_us", "busy dgrams/s");
      for (const LoadRow& r : rows) {
        if (!r.busy || r.default_limits) continue;
        const LoadRow* idle = find(r.rooms, r.threads, r.hold_ms, 0);
        char idle_loss[32] = "-", idle_us[32] = "-";
        if (idle) {
          std::snprintf(idle_loss, sizeof idle_loss, "%.3f", idle->loss_pct);
          std::snprintf(idle_us, sizeof idle_us, "%.1f", idle->relay_us);
        }
        std::printf("%6d %8d %8d %7s %12s %12.3f %12s %12.1f %14.0f\n", r.rooms, r.threads, r.hold_ms,
                    r.busy == 1 ? "yes" : "no", idle_loss, r.loss_pct, idle_us, r.relay_us, r.per_second);
      }
    }
    bool any_defaults = false;
    for (const LoadRow& r : rows) any_defaults = any_defaults || r.default_limits;
    if (any_defaults) {
      std::printf(
          "\nsnapshot latency, host's send to player's receive, in us: the relay's default limits\n"
          "(1,024 connections, 20 accepts a second, burst 40) beside the raised ones of the load runs\n");
      std::printf("%6s %8s %8s %6s %15s %12s %14s %11s %14s %12s\n", "rooms", "threads", "hold_ms", "busy",
                  "default median", "default p99", "raised median", "raised p99", "default loss_%", "raised loss_%");
      for (const LoadRow& r : rows) {
        if (!r.default_limits) continue;
        const LoadRow* raised = find(r.rooms, r.threads, r.hold_ms, r.busy, 0);
        char median[32] = "-", p99[32] = "-", loss[32] = "-";
        if (raised) {
          std::snprintf(median, sizeof median, "%.1f", raised->median_us);
          std::snprintf(p99, sizeof p99, "%.1f", raised->p99_us);
          std::snprintf(loss, sizeof loss, "%.3f", raised->loss_pct);
        }
        std::printf("%6d %8d %8d %6d %15.1f %12.1f %14s %11s %14.3f %12s\n", r.rooms, r.threads, r.hold_ms, r.busy,
                    r.median_us, r.p99_us, median, p99, r.loss_pct, loss);
      }
    }
    std::fflush(stdout);
  }
};

LoadSummary& summary() {
  static LoadSummary s;
  return s;
}

void relay_load(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const auto seconds = std::chrono::seconds(state.range(1));
  const auto pawns = static_cast<std::uint16_t>(state.range(2));
  const int threads = static_cast<int>(state.range(3));
  transport::ConnectionTimers timers;
  timers.ack_hold = std::chrono::milliseconds(state.range(4));
  // 1: busy, the relay and the members ahead of the other work where the
  // system allows it; 2: busy, everybody at the ordinary priority.
  const bool busy = state.range(5) != 0;
  const bool raise = state.range(5) != 2;
  // 1: the relay's default limits (1,024 connections, 20 accepts a second,
  // burst 40) in place of the raised ones the load runs need.
  const bool default_limits = state.range(6) != 0;
  // New clients a second that come, browse and leave while the rooms send.
  const int churn = static_cast<int>(state.range(7));
  for (auto _ : state) {
    const std::vector<int> cpus = allowed_cpus();
    const bool split = static_cast<int>(cpus.size()) > threads + 1;
    const std::span<const int> relay_cpus = split ? std::span(cpus).first(threads) : std::span<const int>(cpus);
    const std::span<const int> generator_cpus = split ? std::span(cpus).subspan(threads) : std::span<const int>(cpus);
    // Enough generators that they are not what limits the run.
    const int processes =
        std::clamp(rooms / 4, 1, std::min(kMaxGenerators, std::max(1, static_cast<int>(generator_cpus.size()))));

    void* block = mmap(nullptr, sizeof(LoadShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      state.SkipWithError("no shared memory");
      return;
    }
    auto* shared = new (block) LoadShared();
    shared->timers = timers;
    // The generators are forked before the relay starts any thread.
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        pin_to(pthread_self(), generator_cpus);
        // The members stand for players on machines of their own: on the busy
        // machine they run ahead of its other work as the relay does, so the
        // loss measured is the relay's, not theirs.
        if (busy && raise) {
          sched_param lowest{};
          lowest.sched_priority = sched_get_priority_min(SCHED_RR);
          if (pthread_setschedparam(pthread_self(), SCHED_RR, &lowest) != 0)
            (void)setpriority(PRIO_PROCESS, 0, kRelayNice);
        }
        run_generator(*shared, i, processes, rooms, pawns);
      }
      if (pid > 0) children.push_back(pid);
    }
    if (churn > 0) {
      const pid_t pid = fork();
      if (pid == 0) {
        pin_to(pthread_self(), generator_cpus);
        run_churn(*shared, churn);
      }
      if (pid > 0) children.push_back(pid);
    }
    // The spinners start after the generators' fork and before the relay's threads.
    std::optional<CpuLoad> load;
    if (busy) load.emplace(cpus);
    {
      RelayThreads relay(threads, relay_cpus, timers, raise,
                         default_limits ? std::optional(relay::RelayLimits{}) : std::nullopt);
      shared->port = relay.local_endpoint().port();
      shared->certificate_size = static_cast<std::uint32_t>(std::min(relay.id.certificate.size(), shared->certificate.size()));
      std::copy_n(relay.id.certificate.begin(), shared->certificate_size, shared->certificate.begin());
      shared->go = 1;
      Counters& n = shared->n;
      const int members = rooms * 18;
      const auto connect_deadline = Clock::now() + std::chrono::seconds(20 + members / 15);
      while (n.connected.load() < members && Clock::now() < connect_deadline) std::this_thread::sleep_for(50ms);
      const double cpu0 = relay.cpu_now();
      const std::uint64_t passed0 = relay.server->passed_on_datagrams();
      const auto t0 = Clock::now();
      n.phase = 1;
      std::this_thread::sleep_for(seconds);
      n.phase = 2;
      const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
      const double cpu = relay.cpu_now() - cpu0;
      const double passed = double(relay.server->passed_on_datagrams() - passed0);
      std::this_thread::sleep_for(500ms);  // what is in flight arrives
      n.phase = 3;
      double generator_cpu = 0;
      for (int i = 0; i < processes; ++i) {
        const Tally& t = shared->tallies[static_cast<std::size_t>(i)];
        n.inputs_sent += t.inputs_sent.load();
        n.inputs_delivered += t.inputs_delivered.load();
        n.snapshots_sent += t.snapshots_sent.load();
        n.snapshots_received += t.snapshots_received.load();
      }
      const double sent = double(n.inputs_sent + n.snapshots_sent);
      const double got = double(n.inputs_delivered + n.snapshots_received);
      state.counters["members"] = n.connected.load();
      state.counters["forwarded_per_s"] = got / elapsed;
      state.counters["loss_pct"] = sent > 0 ? 100.0 * (sent - got) / sent : 0;
      state.counters["input_loss_pct"] =
          n.inputs_sent ? 100.0 * double(n.inputs_sent - n.inputs_delivered) / double(n.inputs_sent) : 0;
      state.counters["snapshot_loss_pct"] =
          n.snapshots_sent ? 100.0 * double(n.snapshots_sent - n.snapshots_received) / double(n.snapshots_sent) : 0;
      state.counters["relay_cpu_us_per_dgram"] = got > 0 ? cpu * 1e6 / got : 0;
      state.counters["relay_cores_busy"] = cpu / elapsed;
      state.counters["relay_passed_on_per_dgram"] = got > 0 ? passed / got : 0;
      state.counters["relay_handed_over"] = static_cast<double>(relay.server->handed_over());
      state.counters["lost_connections"] = n.lost_connections.load();
      state.counters["generators"] = processes;
      state.counters["relay_threads_raised"] = static_cast<double>(relay.raised);
      for (pid_t pid : children) waitpid(pid, nullptr, 0);
      // Each generator wrote its CPU time before the end of the run.
      double relay_in = 0, relay_out = 0;
      for (int i = 0; i < processes; ++i) {
        const Tally& t = shared->tallies[static_cast<std::size_t>(i)];
        generator_cpu += t.cpu_seconds.load();
        relay_in += double(t.packets_sent.load());
        relay_out += double(t.packets_received.load());
      }
      state.counters["generator_cpu_us_per_dgram"] = got > 0 ? generator_cpu * 1e6 / got : 0;
      // QUIC packets the relay took in and sent out per forwarded datagram.
      state.counters["relay_packets_in_per_dgram"] = got > 0 ? relay_in / got : 0;
      state.counters["relay_packets_out_per_dgram"] = got > 0 ? relay_out / got : 0;
      state.counters["generator_cores_busy"] = generator_cpu / elapsed;
      // The snapshots' latency from the host's send to the player's receive.
      std::vector<std::uint64_t> latency(kLatencyBuckets, 0);
      std::uint64_t timed = 0;
      for (int i = 0; i < processes; ++i)
        for (std::size_t b = 0; b < kLatencyBuckets; ++b) {
          const std::uint32_t k = shared->tallies[static_cast<std::size_t>(i)].latency[b].load();
          latency[b] += k;
          timed += k;
        }
      auto percentile = [&](double p) {
        const auto want = static_cast<std::uint64_t>(p * static_cast<double>(timed));
        std::uint64_t seen = 0;
        for (std::size_t b = 0; b < kLatencyBuckets; ++b) {
          seen += latency[b];
          if (seen > want) return latency_of_bucket(b) / 1000.0;
        }
        return 0.0;
      };
      const double median_us = timed ? percentile(0.5) : 0, p99_us = timed ? percentile(0.99) : 0;
      if (churn > 0) {
        state.counters["churn_clients"] = static_cast<double>(shared->churn.clients.load());
        state.counters["churn_attempts"] = static_cast<double>(shared->churn.attempts.load());
        state.counters["churn_admitted"] = static_cast<double>(shared->churn.admitted.load());
      }
      state.counters["snapshot_median_us"] = median_us;
      state.counters["snapshot_p99_us"] = p99_us;
      summary().add(LoadRow{rooms, threads, static_cast<int>(state.range(4)), static_cast<int>(state.range(5)),
                            state.counters["loss_pct"], got / elapsed, got > 0 ? cpu * 1e6 / got : 0,
                            got > 0 ? generator_cpu * 1e6 / got : 0, got > 0 ? relay_in / got : 0,
                            got > 0 ? relay_out / got : 0, got > 0 ? passed / got : 0,
                            static_cast<double>(relay.server->handed_over()), median_us, p99_us,
                            default_limits ? 1 : 0});
    }
    shared->~LoadShared();
    munmap(block, sizeof(LoadShared));
  }
}

struct FaultResult {
  std::atomic<int> flood_code{-1}, malformed_code{-1}, slow_code{-1};
  std::atomic<bool> host_alive{false}, good_player_alive{false};
  std::atomic<bool> done{false};
};

int close_code(const Connection& c) {
  auto info = c.close_info();
  return info && info->application ? static_cast<int>(info->code) : -2;
}

asio::awaitable<void> faults(std::shared_ptr<transport::Endpoint> ep, Udp::endpoint relay, FaultResult& out) {
  const protocol::Hello host_hello = protocol::hello::Host{"faults"};
  auto host = co_await connect(*ep, relay, host_hello);
  auto frame = co_await transport::read_control_frame(*host, Clock::now() + 5s);
  const auto welcome = std::get<protocol::control::Welcome>(*protocol::decode_relay_control(*frame));
  const protocol::Hello join = protocol::hello::JoinCode{*welcome.code};
  std::vector<std::shared_ptr<Connection>> players;
  for (int i = 0; i < 4; ++i) {
    auto p = co_await connect(*ep, relay, join);
    co_await transport::read_control_frame(*p, Clock::now() + 5s);
    players.push_back(p);
  }
  Counters ignore;
  ignore.phase = 1;
  auto ex = co_await asio::this_coro::executor;
  asio::co_spawn(ex, receive(host, ignore, true), asio::detached);
  asio::co_spawn(ex, receive(players[3], ignore, false), asio::detached);
  co_await sleep_for(200ms);

  // Flood: far more than a player's burst at once.
  const auto inputs = *protocol::encode_gameplay(protocol::gameplay::Inputs{{protocol::InputCmd{}}});
  for (int i = 0; i < 400; ++i) players[0]->send_datagram(inputs);
  // Malformed: not a gameplay packet at all.
  const protocol::Bytes junk(64, 0xAB);
  players[1]->send_datagram(junk);
  // Slow consumer: the host messages player 3, which never reads its stream.
  const auto message = *protocol::encode_relay_control(protocol::control::Message{3, protocol::Bytes(1000, 1)});
  for (int i = 0; i < 60 && !players[2]->closed() && !host->closed(); ++i) {
    co_await transport::write_control_frame(*host, message, Clock::now() + 5s);
    co_await sleep_for(20ms);
  }
  for (int i = 0; i < 50; ++i) {
    if (players[0]->closed() && players[1]->closed() && players[2]->closed()) break;
    co_await sleep_for(100ms);
  }
  out.flood_code = players[0]->closed() ? close_code(*players[0]) : -1;
  out.malformed_code = players[1]->closed() ? close_code(*players[1]) : -1;
  out.slow_code = players[2]->closed() ? close_code(*players[2]) : -1;
  out.host_alive = !host->closed();
  out.good_player_alive = !players[3]->closed();
  ignore.phase = 3;
  out.done = true;
}

void relay_faults(benchmark::State& state) {
  for (auto _ : state) {
    RelayThread relay;
    ClientThread client;
    FaultResult result;
    asio::post(client.io, [&] {
      auto ep = *transport::client_endpoint(client.io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                                            relay.id.certificate);
      client.endpoints.push_back(ep);
      asio::co_spawn(client.io, faults(ep, relay.endpoint->local_endpoint(), result), asio::detached);
    });
    for (int i = 0; i < 300 && !result.done; ++i) std::this_thread::sleep_for(50ms);
    state.counters["flood_close_code"] = result.flood_code.load();
    state.counters["malformed_close_code"] = result.malformed_code.load();
    state.counters["slow_close_code"] = result.slow_code.load();
    state.counters["host_alive"] = result.host_alive.load();
    state.counters["good_player_alive"] = result.good_player_alive.load();
  }
}

struct CountingLink final : relay::Link {
  std::uint64_t sent = 0;
  void close(std::uint64_t, std::string_view) override {}
  bool closed() const override { return false; }
  std::chrono::nanoseconds rtt() const override { return 20ms; }
  std::uint64_t lost_packets() const override { return 0; }
  std::uint64_t sent_packets() const override { return sent; }
  void send_datagram(std::span<const std::uint8_t>) override { ++sent; }
};

void relay_snapshot_path(benchmark::State& state) {
  const bool reference = state.range(0) != 0;
  auto handle = relay::new_handle();
  auto now = relay::Instant{} + 1000s;
  handle.clock = [&] { return now; };
  std::vector<std::shared_ptr<CountingLink>> links;
  auto member = [&] {
    links.push_back(std::make_shared<CountingLink>());
    return relay::Member{links.back(), std::make_shared<relay::ControlQueue>(), std::make_shared<relay::PeerCell>(0)};
  };
  const auto address = relay::AddressKey::ipv4({10, 0, 0, 1});
  const protocol::Hello host_hello = protocol::hello::Host{"bench"};
  const auto welcome = *relay::join_room(handle, host_hello, member(), address);
  const protocol::Hello join = protocol::hello::JoinCode{*welcome.code};
  for (int i = 0; i < 17; ++i) (void)relay::join_room(handle, join, member(), address);
  auto limits = relay::new_session_limits(true, now);
  protocol::Snapshot snapshot = make_snapshot(18);
  std::vector<protocol::Bytes> packets;
  for (std::uint16_t target = 1; target <= 17; ++target) {
    snapshot.target = target;
    packets.push_back(*protocol::encode_gameplay(snapshot));
  }
  std::uint32_t tick = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    // A newer tick for every round of targets, written in place (little-endian).
    auto& bytes = packets[i];
    if (i == 0) ++tick;
    std::memcpy(bytes.data() + protocol::kHeaderSize + 2, &tick, 4);  // after the target
    now += 2ms;  // inside the host's datagram allowance
    if (reference) {
      auto decoded = protocol::decode_gameplay(bytes);
      benchmark::DoNotOptimize(protocol::encode_gameplay(*decoded));
    } else if (!relay::handle_datagram(handle, welcome.room, limits, relay::kHostPeer, bytes, now)) {
      state.SkipWithError("snapshot refused");
      return;
    }
    i = (i + 1) % packets.size();
  }
  std::uint64_t forwarded = 0;
  for (auto& l : links) forwarded += l->sent;
  state.counters["forwarded"] = static_cast<double>(forwarded);
  state.SetItemsProcessed(state.iterations());
}

// relay_flood's argument: 1 with the flood, 0 without.
struct FloodCounters {
  std::atomic<bool> stop{false};
  std::atomic<int> flood_attempts{0}, flood_admitted{0};
  std::atomic<int> others_in{0}, others_attempts{0};
  std::atomic<std::int64_t> others_wait_us{0};
};

asio::awaitable<void> flooder(std::shared_ptr<transport::Endpoint> ep, Udp::endpoint relay, FloodCounters& n) {
  std::vector<std::shared_ptr<Connection>> held;  // what gets in stays open, as an attacker's would
  while (!n.stop.load()) {
    n.flood_attempts++;
    auto c = co_await ep->connect(relay, transport::kServerName, Clock::now() + 2s);
    if (c) {
      n.flood_admitted++;
      held.push_back(*c);
    }
  }
}

asio::awaitable<void> other(std::shared_ptr<transport::Endpoint> ep, Udp::endpoint relay, FloodCounters& n) {
  const auto start = Clock::now();
  while (!n.stop.load()) {
    n.others_attempts++;
    auto c = co_await ep->connect(relay, transport::kServerName, Clock::now() + 2s);
    if (c) {
      n.others_in++;
      n.others_wait_us += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      (*c)->close(0, "done");
      co_return;
    }
    co_await sleep_for(100ms);
  }
}

void relay_flood(benchmark::State& state) {
  const bool flood = state.range(0) != 0;
  constexpr int kOthers = 20, kFloodTasks = 32;
  for (auto _ : state) {
    RelayThread relay;
    const Udp::endpoint relay_at = relay.endpoint->local_endpoint();
    FloodCounters n;
    ClientThread flood_thread, others_thread;
    if (flood) {
      asio::post(flood_thread.io, [&] {
        auto ep = *transport::client_endpoint(flood_thread.io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                                              relay.id.certificate);
        flood_thread.endpoints.push_back(ep);
        for (int i = 0; i < kFloodTasks; ++i) asio::co_spawn(flood_thread.io, flooder(ep, relay_at, n), asio::detached);
      });
      std::this_thread::sleep_for(1s);  // the flood is under way before the others come
    }
    asio::post(others_thread.io, [&] {
      for (int i = 0; i < kOthers; ++i) {
        const auto address = asio::ip::make_address_v4(std::array<unsigned char, 4>{127, 0, 0, static_cast<unsigned char>(2 + i)});
        auto ep = *transport::client_endpoint(others_thread.io, Udp::endpoint(address, 0), relay.id.certificate);
        others_thread.endpoints.push_back(ep);
        asio::co_spawn(others_thread.io, other(ep, relay_at, n), asio::detached);
      }
    });
    for (int i = 0; i < 100 && n.others_in.load() < kOthers; ++i) std::this_thread::sleep_for(50ms);
    n.stop = true;
    std::this_thread::sleep_for(100ms);
    const int in = n.others_in.load();
    state.counters["others_connected"] = in;
    state.counters["others_tries_each"] = in > 0 ? double(n.others_attempts.load()) / in : 0;
    state.counters["others_wait_ms"] = in > 0 ? double(n.others_wait_us.load()) / in / 1000.0 : 0;
    state.counters["flood_attempts"] = n.flood_attempts.load();
    state.counters["flood_admitted"] = n.flood_admitted.load();
  }
}

}  // namespace

BENCHMARK(relay_snapshot_path)->ArgName("decode_encode_only")->Arg(0)->Arg(1);
BENCHMARK(relay_flood)->ArgName("flood")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// The one-thread runs and the runs without the hold are the references: the
// relay as it was configured before it had more threads, and before it held
// acknowledgements. 128 rooms of 18 members: 2,304 connections.
BENCHMARK(relay_load)
    ->ArgNames({"rooms", "seconds", "pawns", "threads", "ack_hold_ms", "busy", "default_limits", "churn"})
    ->Apply([](benchmark::internal::Benchmark* b) {
      const std::pair<int, int> runs[] = {{1, 1},  {8, 2},  {16, 1}, {16, 4}, {32, 1},  {32, 4},  {64, 1},
                                          {64, 2}, {64, 4}, {96, 4}, {128, 1}, {128, 4}, {128, 6}};
      for (int hold : {0, 30})
        for (auto [rooms, threads] : runs) b->Args({rooms, 5, 18, threads, hold, 0, 0, 0});
      // The same relay on a machine whose every core is busy with other work:
      // as the relay program runs it, and with nothing raised.
      for (int busy : {1, 2})
        for (auto [rooms, threads] : {std::pair{64, 4}, std::pair{128, 4}, std::pair{128, 6}})
          b->Args({rooms, 5, 18, threads, 30, busy, 0, 0});
      // The relay's default limits beside the raised ones, at sizes both carry.
      for (int defaults : {0, 1})
        for (auto [rooms, threads] : {std::pair{1, 1}, std::pair{8, 1}, std::pair{16, 4}, std::pair{32, 4}, std::pair{64, 4}})
          b->Args({rooms, 5, 18, threads, 30, 0, defaults, 0});
      // And with clients coming and going beside the rooms, 30 a second.
      for (int defaults : {0, 1})
        for (auto [rooms, threads] : {std::pair{8, 1}, std::pair{16, 4}})
          b->Args({rooms, 10, 18, threads, 30, 0, defaults, 30});
    })
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(relay_faults)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
