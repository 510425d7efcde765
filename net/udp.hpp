#pragma once
// A small non-blocking UDP socket over the system's sockets, and address
// resolution from "host:port" texts. The query responder and the browser poll
// their sockets once a frame, so nothing here blocks.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "net/packets.hpp"

namespace net {

struct Datagram {
  std::size_t size = 0;       // bytes stored in the buffer
  bool truncated = false;     // the datagram was longer than the buffer
  SocketAddress from;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  static base::Result<UdpSocket> bind(const SocketAddress& address);

  bool is_open() const { return fd_ >= 0; }
  void close();
  base::Result<void> set_nonblocking();
  base::Result<void> set_broadcast();
  // 0 when the bound port cannot be read.
  std::uint16_t local_port() const;
  bool send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes);
  // None when nothing is waiting or the receive failed.
  std::optional<Datagram> receive(std::span<std::uint8_t> buffer);

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Every address of "host:port" (or "[v6]:port"), in the resolver's order.
// Empty when the text has no port or nothing resolves.
std::vector<SocketAddress> resolve_addresses(std::string_view text);

// Binds to the first resolved address that accepts; otherwise the last bind
// error, or "nothing resolved" with the text.
base::Result<UdpSocket> udp_bind_addr_text(std::string_view text);
base::Result<UdpSocket> udp_bind_host_port(std::string_view host, std::uint16_t port);

}  // namespace net
