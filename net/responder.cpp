/*
 * Runs the query responder one frame at a time on state held in Host. The first step after a reset
 * only binds a socket and resolves the master; later steps send a heartbeat when due and then
 * drain the queued datagrams. A datagram must pass the size check, the limiter and the command
 * check, in that order, before a reply is built from the current MatchInfo. If set-up yields no
 * socket, the later steps do nothing until a reset.
 */
#include "net/responder.hpp"

#include <array>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/utf8.hpp"

namespace net {

ResponderConfig responder_config_from_env() {
  ResponderConfig config;
  // An unset variable compares unequal to "1", so it needs no separate check.
  config.advertise = base::env_text("TARNWICK_ADVERTISE") == "1";
  config.master_text = master_address_text();
  return config;
}

std::string master_address_text() {
  auto text = base::env_text("TARNWICK_MASTER");
  if (text && !text->empty()) return *text;
  return "127.0.0.1:20810";
}

std::optional<SocketAddress> resolve_master_address(std::string_view text) {
  std::string full(text);
  if (full.find(':') == std::string::npos) full += fmt::format(":{}", kFirstQueryPort);
  for (const auto& a : resolve_addresses(full))
    if (!a.v6) return a;
  return std::nullopt;
}

InfoMap build_info_map(std::string_view challenge, const MatchInfo& match) {
  static constexpr std::array<const char*, 7> kGameTypes = {"war", "dm", "dom", "sd", "koth", "sab", "war3p"};
  InfoMap map;
  info_insert(map, "challenge", challenge);
  info_insert(map, "clients", fmt::format("{}", match.clients));
  info_insert(map, "gamename", kGameName);
  const char* gametype = "war";
  // Mode 3 gives "sd". A missing mode, or one of 7 and above, keeps "war".
  if (match.mode && *match.mode < kGameTypes.size()) gametype = kGameTypes[*match.mode];
  info_insert(map, "gametype", gametype);
  info_insert(map, "hc", match.mode && match.hardcore ? "1" : "0");
  info_insert(map, "hostname", fmt::format("{}'s game", match.player_name.value_or("Player")));
  info_insert(map, "mapname", match.map_key);
  info_insert(map, "protocol", fmt::format("{}", kProtocol));
  info_insert(map, "pswrd", "0");
  info_insert(map, "sv_maxclients", "18");
  info_insert(map, "version", "0.1.0");
  return map;
}

std::string query_challenge_of(std::string_view rest) {
  // The NUL padding goes first, so that white space just before it becomes trailing and can be
  // trimmed.
  std::string text = base::utf8_lossy(trim_trailing_nuls(rest));
  std::string_view trimmed = base::trim_unicode(text);
  std::size_t pos = 0;
  // Counts characters, not bytes, so the cut never splits a sequence: 31 letters and two 2-byte
  // characters keep 33 bytes.
  for (int chars = 0; chars < 32 && pos < trimmed.size(); ++chars) base::decode_utf8_at(trimmed, pos);
  return std::string(trimmed.substr(0, pos));
}

namespace {

void set_up(Host& host, const ResponderConfig& config) {
  // Set before anything can fail, so a failed set-up isn't tried again each frame.
  host.set_up = true;
  if (!config.advertise) return;
  for (std::uint16_t port : config.ports) {
    auto socket = udp_bind_host_port(config.bind_host, port);
    if (!socket) continue;
    host.socket = std::move(*socket);
    break;
  }
  if (!host.socket) {
    spdlog::warn("net: ports {}-{} are taken; this game won't show in server browsers", kFirstQueryPort,
                 kLastQueryPort);
    return;
  }
  // On a blocking socket the receive loop would stall the game once the queue is empty, so a
  // failure here turns the responder off.
  if (!host.socket->set_nonblocking()) {
    host.socket.reset();
    return;
  }
  spdlog::info("net: answering server queries on port {}", host.socket->local_port());
  host.master = resolve_master_address(config.master_text);
  host.next_heartbeat = 0;
}

}  // namespace

void query_responder_step(Host& host, const ResponderConfig& config, float now, const MatchInfo& match,
                          Clock::time_point wall) {
  if (!host.set_up) {
    set_up(host, config);
    return;
  }
  if (!host.socket) return;
  if (now >= host.next_heartbeat) {
    if (host.master) host.socket->send_to(*host.master, heartbeat_packet());
    // Counted from now rather than from the missed deadline, so a long pause causes one heartbeat,
    // not several.
    host.next_heartbeat = now + kHeartbeatInterval;
  }
  if (!host.limiter) host.limiter = query_limiter_new(5, 2, 100, wall);
  std::array<std::uint8_t, 1024> buffer;
  while (auto datagram = host.socket->receive(buffer)) {
    std::span<const std::uint8_t> bytes(buffer.data(), datagram->size);
    // Short datagrams are dropped before the limiter and so spend no tokens; a long enough one
    // costs a token even if its command is wrong.
    if (bytes.size() < kPaddedSize) continue;
    if (!query_limiter_allow(*host.limiter, datagram->from, wall)) continue;
    auto split = split_oob_command(bytes);
    if (!split || split->command != "getinfo") continue;
    auto reply = info_response_packet(build_info_map(query_challenge_of(split->rest), match));
    host.socket->send_to(datagram->from, reply);
  }
}

// Assigning a fresh Host destroys the old socket, which closes it.
void query_responder_reset(Host& host) { host = Host{}; }

}  // namespace net
