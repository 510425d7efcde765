#pragma once
// The query responder: a running match answers getinfo queries on the first
// free UDP port of 28960..28963 with an infoResponse that describes it, and
// tells the master server it exists every five minutes. The game fills a
// `MatchInfo` each frame; everything else is here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/packets.hpp"
#include "net/udp.hpp"

namespace net {

inline constexpr float kHeartbeatInterval = 300.0f;

// What the reply says of the match.
struct MatchInfo {
  std::uint32_t clients = 0;
  std::optional<std::uint8_t> mode;   // none without a match configuration
  bool hardcore = false;
  std::optional<std::string> player_name;  // none when the profile record is missing
  std::string map_key;
};

// What set-up reads from the environment, and where it binds.
struct ResponderConfig {
  bool advertise = false;               // TARNWICK_ADVERTISE is exactly "1"
  std::string master_text;              // master_address_text()
  std::string bind_host = "0.0.0.0";
  std::vector<std::uint16_t> ports = {28960, 28961, 28962, 28963};
};
ResponderConfig responder_config_from_env();

struct Host {
  std::optional<QueryLimiter> limiter;
  std::optional<SocketAddress> master;
  std::optional<UdpSocket> socket;
  float next_heartbeat = 0;
  bool set_up = false;
};

// TARNWICK_MASTER when set and not empty, else "127.0.0.1:20810".
std::string master_address_text();
// Port 28960 is added to a text without a colon; the first IPv4 address.
std::optional<SocketAddress> resolve_master_address(std::string_view text);

// The reply's fields for a query with this challenge.
InfoMap build_info_map(std::string_view challenge, const MatchInfo& match);
// The challenge of a getinfo's rest: NUL padding dropped, invalid UTF-8
// replaced, white space trimmed, at most 32 characters.
std::string query_challenge_of(std::string_view rest);

// One frame of the responder; `now` is the app clock in seconds. The first
// run after a reset only sets up.
void query_responder_step(Host& host, const ResponderConfig& config, float now, const MatchInfo& match,
                          Clock::time_point wall = Clock::now());
// Closes the socket and puts every field back to its initial value.
void query_responder_reset(Host& host);

}  // namespace net
