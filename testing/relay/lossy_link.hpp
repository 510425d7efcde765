#pragma once
// A bad network link between QUIC peers, for tests: a UDP forwarder on a
// loopback port that passes every datagram on to one target and the
// target's answers back to their sender, losing a share of them and holding
// the rest for a fixed delay, each way. Losses are drawn from a seeded
// generator. Every sender gets a socket of its own toward the target, so
// the target tells them apart. Runs on the io_context it is given; used from
// that context's thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

namespace testing_support {

struct LossyLinkSettings {
  double loss = 0.0;  // the share of datagrams lost, each way
  std::chrono::milliseconds delay{0};  // how long each datagram is held, each way
  std::uint64_t seed = 1;
  // When set, each sender gets only this many of the target's datagrams back
  // and the rest are dropped: with 1 a QUIC client sees the relay's Retry and
  // nothing after it, so its handshake stays half-open for as long as the
  // relay holds it.
  std::optional<std::uint64_t> answers;
};

class LossyLink {
 public:
  // Listens on `listen` (port 0: one the system picks) and forwards to `target`.
  LossyLink(asio::io_context& io, const asio::ip::udp::endpoint& listen, const asio::ip::udp::endpoint& target,
            LossyLinkSettings settings);
  ~LossyLink();
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Where senders send to.
  asio::ip::udp::endpoint endpoint() const;
  // The share lost from now on, and the share lost now.
  void set_loss(double loss);
  double loss() const;
  // Datagrams passed on and lost so far, both ways.
  std::uint64_t passed() const;
  std::uint64_t lost() const;
  // Senders that the target answered past `answers` (their handshakes the
  // target holds half-open).
  std::size_t senders_cut() const;
  // Closes the sockets; what is held is dropped.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace testing_support
