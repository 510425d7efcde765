/*
 * Wraps POSIX UDP sockets in a move-only owner and turns address text into socket addresses. All
 * system calls go through two converters between SocketAddress and the sockaddr forms, so byte
 * order is handled there alone. Binding by host and port builds an address text, resolves it and
 * tries each result until one binds. Set-up calls report failure as an error with the system's
 * message, while sending and receiving report it through a plain bool or an empty optional.
 */
#include "net/udp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace net {
namespace {

// Returns the length of the family's own structure, which the socket calls need instead of the
// storage size. Zeroing first clears the fields not set here. The address bytes are already in
// network order and are copied as they are; only the port is swapped.
socklen_t to_sockaddr(const SocketAddress& a, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (a.v6) {
    auto* s = reinterpret_cast<sockaddr_in6*>(&out);
    s->sin6_family = AF_INET6;
    s->sin6_port = htons(a.port);
    std::memcpy(&s->sin6_addr, a.ip.data(), 16);
    return sizeof(sockaddr_in6);
  }
  auto* s = reinterpret_cast<sockaddr_in*>(&out);
  s->sin_family = AF_INET;
  s->sin_port = htons(a.port);
  std::memcpy(&s->sin_addr, a.ip.data(), 4);
  return sizeof(sockaddr_in);
}

// For IPv4 the last 12 bytes of ip stay zero, which comparing addresses and using them as map keys
// relies on. Other families give none.
std::optional<SocketAddress> from_sockaddr(const sockaddr* sa) {
  SocketAddress a;
  if (sa->sa_family == AF_INET) {
    const auto* s = reinterpret_cast<const sockaddr_in*>(sa);
    std::memcpy(a.ip.data(), &s->sin_addr, 4);
    a.port = ntohs(s->sin_port);
    return a;
  }
  if (sa->sa_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(sa);
    a.v6 = true;
    std::memcpy(a.ip.data(), &s->sin6_addr, 16);
    a.port = ntohs(s->sin6_port);
    return a;
  }
  return std::nullopt;
}

// Reads errno, so it must be called before another library call can overwrite it.
base::Error system_error(std::string what) { return base::Error(std::move(what), base::Error(std::strerror(errno))); }

}  // namespace

UdpSocket::~UdpSocket() { close(); }
// The source is left with -1, so only one object ever closes the descriptor.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this check a self-move would close the descriptor and then lose it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Resetting to -1 makes a second call harmless, and the other methods test for it or let the
// system call fail.
void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

base::Result<UdpSocket> UdpSocket::bind(const SocketAddress& address) {
  // SOCK_CLOEXEC keeps the descriptor from leaking into programs the process starts.
  int fd = ::socket(address.v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(system_error("creating a UDP socket"));
  // Owns the descriptor from here on, so a failed bind closes it on return, after the error text
  // has been built.
  UdpSocket socket(fd);
  sockaddr_storage sa;
  socklen_t len = to_sockaddr(address, sa);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0)
    return std::unexpected(system_error(fmt::format("binding {}", address.to_string())));
  return socket;
}

base::Result<void> UdpSocket::set_nonblocking() {
  // The current flags are read first so that setting O_NONBLOCK keeps the others.
  int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
    return std::unexpected(system_error("making a socket non-blocking"));
  return {};
}

base::Result<void> UdpSocket::set_broadcast() {
  int on = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    return std::unexpected(system_error("allowing broadcast"));
  return {};
}

// The way to learn which port the system chose after binding to port 0. A closed socket or a
// failed call gives 0.
std::uint16_t UdpSocket::local_port() const {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  auto a = from_sockaddr(reinterpret_cast<sockaddr*>(&sa));
  return a ? a->port : 0;
}

// True means the system accepted the whole datagram, not that it arrived.
bool UdpSocket::send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  sockaddr_storage sa;
  socklen_t len = to_sockaddr(to, sa);
  return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), len) ==
         static_cast<ssize_t>(bytes.size());
}

// A datagram of 1500 bytes read into a buffer of 1024 comes back with size 1024 and truncated set;
// the excess is lost.
std::optional<Datagram> UdpSocket::receive(std::span<std::uint8_t> buffer) {
  if (fd_ < 0) return std::nullopt;
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  // MSG_TRUNC makes the call report the datagram's real length.
  ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
  // An empty queue on a non-blocking socket ends here too, which is what stops a caller's drain
  // loop.
  if (n < 0) return std::nullopt;
  auto from = from_sockaddr(reinterpret_cast<sockaddr*>(&sa));
  // The datagram is already consumed, so an empty one is returned instead of none, and a drain
  // loop carries on with the next.
  if (!from) return Datagram{0, true, {}};
  Datagram d;
  d.truncated = static_cast<std::size_t>(n) > buffer.size();
  d.size = d.truncated ? buffer.size() : static_cast<std::size_t>(n);
  d.from = *from;
  return d;
}

std::vector<SocketAddress> resolve_addresses(std::string_view text) {
  // The last colon separates the port, so "[::1]:28960" splits into "[::1]" and "28960"; the
  // brackets are removed below.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {};
  std::string host(text.substr(0, colon));
  std::string port(text.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Allowing only one to five digits means stoul can't throw, and the next check rejects values
  // such as 70000.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return {};
  if (std::stoul(port) > 65535) return {};
  addrinfo hints{};
  // Without a socket type, getaddrinfo may list the same address once for each type. A host name,
  // unlike a numeric address, can make the call wait on a name server.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return {};
  std::vector<SocketAddress> out;
  for (addrinfo* ai = list; ai; ai = ai->ai_next)
    if (auto a = from_sockaddr(ai->ai_addr)) out.push_back(*a);
  ::freeaddrinfo(list);
  return out;
}

base::Result<UdpSocket> udp_bind_addr_text(std::string_view text) {
  auto addresses = resolve_addresses(text);
  if (addresses.empty()) return base::fail(fmt::format("nothing resolved for {}", text));
  // Holds the error of the last address tried. The list isn't empty here, so it is set whenever
  // the loop runs out.
  base::Error last;
  for (const auto& a : addresses) {
    auto socket = UdpSocket::bind(a);
    if (socket) return socket;
    last = std::move(socket.error());
  }
  return std::unexpected(std::move(last));
}

base::Result<UdpSocket> udp_bind_host_port(std::string_view host, std::uint16_t port) {
  // A colon in the host means an IPv6 literal, which gets brackets: "::1" and 28960 become
  // "[::1]:28960".
  if (host.find(':') != std::string_view::npos) return udp_bind_addr_text(fmt::format("[{}]:{}", host, port));
  return udp_bind_addr_text(fmt::format("{}:{}", host, port));
}

}  // namespace net
