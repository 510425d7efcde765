/*
 * Brings up a relay inside the test process and runs its coroutine on a background thread. The
 * constructor does the setup on the caller's thread (certificate, server, certificate file,
 * endpoint record) and starts the thread last; the destructor closes the server, stops the context
 * and joins. Rooms can also be filled directly through the handle, with links that have no network
 * behind them.
 */
#include "testing/relay/test_relay.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <fmt/format.h>

#include "base/fs.hpp"
#include "base/panic.hpp"
#include "multiplayer/relay/server.hpp"
#include "multiplayer/transport/quic.hpp"

namespace testing_support {

namespace mr = multiplayer::relay;
namespace mt = multiplayer::transport;

struct TestRelay::Impl {
  asio::io_context io;
  std::shared_ptr<mt::Endpoint> server;
  std::thread thread;
};

TestRelay::TestRelay() : handle(mr::new_handle()), impl_(std::make_unique<Impl>()) {
  auto id = mt::relay_certificate();
  if (!id) base::panic("test relay: no certificate");
  auto server = mt::server_endpoint(impl_->io, mt::Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                                    id->certificate, id->private_key);
  if (!server) base::panic("test relay: no endpoint");
  impl_->server = *server;
  const auto cert = dir_.path() / "relay.der";
  if (!base::atomic_write_file(cert, id->certificate)) base::panic("test relay: certificate not written");
  endpoint = multiplayer::online::RelayEndpoint{
      "test", fmt::format("127.0.0.1:{}", impl_->server->local_endpoint().port()), cert, std::nullopt};
  // Spawned before the thread starts, so run() finds work waiting and does not return at once.
  asio::co_spawn(impl_->io, mr::serve(impl_->server, handle), asio::detached);
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

TestRelay::~TestRelay() {
  // Posted so that close() runs on the thread that serves the relay.
  asio::post(impl_->io, [impl = impl_.get()] { impl->server->close(); });
  // serve() returns once its connections have ended; stop regardless after a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  impl_->io.stop();
  // The thread holds a raw pointer to Impl, so it has to end before impl_ is destroyed.
  impl_->thread.join();
}

namespace {
// A link with no peer: it remembers that close() was called, drops datagrams and reports fixed
// figures.
struct HeldLink : mr::Link {
  bool is_closed = false;
  void close(std::uint64_t, std::string_view) override { is_closed = true; }
  bool closed() const override { return is_closed; }
  std::chrono::nanoseconds rtt() const override { return std::chrono::milliseconds(10); }
  std::uint64_t lost_packets() const override { return 0; }
  std::uint64_t sent_packets() const override { return 1; }
  void send_datagram(std::span<const std::uint8_t>) override {}
};
}  // namespace

void TestRelay::fill_room(const multiplayer::protocol::LobbyCode& code) {
  for (std::uint8_t i = 0; i < mr::kMaxMembers; ++i) {
    // The loop index is the last byte of the member's address, so no two members share an address
    // key.
    mr::Member m{std::make_shared<HeldLink>(), std::make_shared<mr::ControlQueue>(),
                 std::make_shared<mr::PeerCell>(0)};
    (void)mr::join_room(handle, multiplayer::protocol::hello::JoinCode{code}, m, mr::AddressKey::ipv4({10, 9, 0, i}));
  }
}

std::filesystem::path TestRelay::other_certificate() {
  auto other = mt::relay_certificate();
  if (!other) base::panic("test relay: no certificate");
  // The name is fixed, so every call returns the same path.
  const auto path = dir_.path() / "other.der";
  if (!base::atomic_write_file(path, other->certificate)) base::panic("test relay: certificate not written");
  return path;
}

}  // namespace testing_support
