#pragma once
// The relay's accept loop and its member and browser sessions over QUIC.
#include <memory>
#include <thread>

#include <asio/awaitable.hpp>

#include "multiplayer/relay/rooms.hpp"
#include "multiplayer/transport/quic.hpp"

namespace multiplayer::relay {

// Accepts connections until the endpoint is closed, then closes every
// connection, members, browsers and handshakes alike ("relay shutdown"), and
// returns once every connection task ended.
asio::awaitable<void> serve(std::shared_ptr<transport::Endpoint> endpoint, RelayHandle handle);

// A relay on threads of its own, each with a socket on one shared UDP port
// and the connections it serves. Every room lives on one thread. The kernel
// delivers each packet to the thread its connection id's steering tag names
// (transport::server_endpoints), and a room's id and code steer to its
// thread, so a guest's connection is accepted where its room lives. A member
// whose connection arrived on another thread all the same (an older client,
// a key that names no room here) is handed over to the room's thread once
// its hello names the room. A new room stays on the thread its host's
// connection arrived on unless that thread has clearly more rooms than
// another (thread_for_new_room).
class RelayServer {
 public:
  static base::Result<std::unique_ptr<RelayServer>> start(const transport::Udp::endpoint& local,
                                                          std::span<const std::uint8_t> certificate_der,
                                                          std::span<const std::uint8_t> private_key_der,
                                                          std::size_t threads, RelayHandle handle,
                                                          transport::ConnectionTimers timers = {});
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;
  ~RelayServer();
  transport::Udp::endpoint local_endpoint() const;
  std::size_t threads() const;
  std::thread::native_handle_type native_thread(std::size_t i);
  // Connections handed over to another thread so far, and datagrams passed
  // on by a thread's socket to the thread that serves their connection.
  std::uint64_t handed_over() const;
  std::uint64_t passed_on_datagrams() const;
  // Asks the system to run the serving threads ahead of ordinary work: in
  // the round-robin real-time class at its lowest priority where the
  // process may (CAP_SYS_NICE), else at the given nice value (below 0). On a
  // machine whose other work keeps every core busy, the relay's threads then
  // get a core when datagrams wait, instead of a fair share too small for
  // the traffic (a nice value counts only inside the process's own
  // scheduling group, the real-time class across them). The threads block
  // whenever nothing waits, so they never hold a core they do not use.
  // Answers how many threads got either; the others keep their priority.
  std::size_t raise_priority(int nice);
  // Closes every connection ("relay shutdown") and joins the threads.
  void stop();

 private:
  RelayServer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A member's connection as the tables see it.
std::shared_ptr<Link> link_for(std::shared_ptr<transport::Connection> connection);
AddressKey address_key(const transport::Udp::endpoint& remote);

}  // namespace multiplayer::relay
