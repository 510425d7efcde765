#pragma once
// Connectionless server-query packets: four 0xFF bytes and a text command.
// Builders and readers of those packets, the backslash-separated infostrings
// they carry, the master server's address list, and the token buckets that
// keep the query responder from being used as a flood amplifier. Nothing here
// knows of the game; every reader takes untrusted bytes.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

inline constexpr std::string_view kGameName = "tarnwick";
inline constexpr std::uint32_t kProtocol = 1;
inline constexpr std::uint16_t kFirstQueryPort = 28960;
inline constexpr std::uint16_t kLastQueryPort = 28963;
inline constexpr std::size_t kPaddedSize = 512;

// An IPv4 or IPv6 socket address. For IPv4 only the first four bytes of `ip`
// are used and the rest stay zero, so == compares family, address and port.
struct SocketAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> ip{};
  std::uint16_t port = 0;

  static SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port);
  bool is_loopback() const;  // 127.0.0.0/8 or ::1
  // "1.2.3.4:28960" or "[::1]:28960".
  std::string to_string() const;
  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
  friend auto operator<=>(const SocketAddress&, const SocketAddress&) = default;
};

// Ordered byte-wise by key, one value per key.
using InfoMap = std::map<std::string, std::string, std::less<>>;

Bytes oob_packet(std::string_view payload);
// NUL bytes appended up to 512 bytes; longer packets are left alone.
Bytes pad_packet_512(Bytes packet);

struct OobCommand {
  std::string command;
  std::string_view rest;  // points into the packet
};
// None unless the packet starts with FF FF FF FF and its command word (up to
// the first space, newline or backslash) is valid UTF-8. The rest follows a
// space or newline delimiter, or starts at a backslash delimiter.
std::optional<OobCommand> split_oob_command(std::span<const std::uint8_t> packet);

std::string_view trim_trailing_nuls(std::string_view bytes);

// "\key\value..." in key order, with backslash, newline, double quote and
// semicolon removed from keys and values so no entry can forge another.
std::string infostring_join(const InfoMap& map);
// Text before the first backslash is dropped; a key without a value ends the
// parse; a repeated key keeps its last value.
InfoMap infostring_parse(std::string_view text);
void info_insert(InfoMap& map, std::string_view key, std::string_view value);
// Unsigned decimal with an optional '+'; anything else, missing or an
// overflow gives 0.
std::uint32_t info_get_u32(const InfoMap& map, std::string_view key);

Bytes info_response_packet(const InfoMap& map);
Bytes getinfo_packet(std::string_view challenge);   // padded to 512
Bytes getservers_packet();                          // padded to 512
Bytes heartbeat_packet();                           // padded to 512

// Eight lowercase hexadecimal digits of a random 32-bit number.
std::string new_query_challenge();

// The addresses of a master's server list (7-byte entries: '\\', IPv4, port
// big-endian), in order. A byte other than '\\' or the "EOT\0\0\0" entry ends
// the list; port 0 entries are skipped. At most `max_entries` are returned.
std::vector<SocketAddress> parse_server_list(std::string_view bytes, std::size_t max_entries);

// Token buckets per sender IP (port ignored) and one for all senders.
struct QueryLimiter {
  struct Bucket {
    float tokens = 0;
    Clock::time_point last;
  };
  float burst = 0;
  float rate = 0;
  float global_rate = 0;
  float global_tokens = 0;
  Clock::time_point global_last;
  std::map<SocketAddress, Bucket> table;
};

QueryLimiter query_limiter_new(float burst, float rate, float global_rate, Clock::time_point now = Clock::now());
bool query_limiter_allow(QueryLimiter& limiter, SocketAddress sender, Clock::time_point now);

}  // namespace net
