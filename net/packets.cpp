/*
 * Builds and reads the query packets that servers, browsers and the master exchange: four 0xFF
 * bytes, a command word, then text or binary data. A received packet is split into command and
 * rest first; the rest then goes to the infostring or the server list reader. Malformed input
 * gives an empty or shorter result, or zero for a number. The limiter at the end decides which
 * queries get an answer, and its state belongs to the caller.
 */
#include "net/packets.hpp"

#include <algorithm>
#include <random>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace net {

// The remaining bytes of ip become zero, so equal v4 addresses are equal in every byte.
SocketAddress SocketAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  SocketAddress addr;
  addr.ip = {a, b, c, d};
  addr.port = port;
  return addr;
}

// All of 127.x.x.x counts for v4, but only ::1 for v6.
bool SocketAddress::is_loopback() const {
  if (!v6) return ip[0] == 127;
  for (std::size_t i = 0; i < 15; ++i)
    if (ip[i] != 0) return false;
  return ip[15] == 1;
}

std::string SocketAddress::to_string() const {
  if (!v6) return fmt::format("{}.{}.{}.{}:{}", ip[0], ip[1], ip[2], ip[3], port);
  // Shortest form: the longest run of two or more zero groups becomes "::".
  std::array<std::uint16_t, 8> g{};
  for (std::size_t i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>(ip[2 * i] << 8 | ip[2 * i + 1]);
  int best = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    // The strict comparison keeps the first of two equally long runs.
    if (j - i > best_len && j - i >= 2) best = i, best_len = j - i;
    i = j == i ? i + 1 : j;
  }
  std::string text = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      text += "::";
      // Skips the run; the loop adds the last step. For ::1 the run covers groups 0 to 6, so i
      // becomes 6, then 7, and the text ends as "[::1]" plus the port.
      i += best_len - 1;
      continue;
    }
    // No colon goes before the first group or straight after "::", which already ends in one.
    if (!text.ends_with(':') && text.size() > 1) text += ':';
    text += fmt::format("{:x}", g[i]);
  }
  return text + fmt::format("]:{}", port);
}

Bytes oob_packet(std::string_view payload) {
  // Fills everything with 0xFF, then the payload overwrites all but the first four bytes.
  Bytes out(4 + payload.size(), 0xFF);
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  return out;
}

// Fills up with zero bytes; a packet already that long is returned as it is, never cut.
Bytes pad_packet_512(Bytes packet) {
  if (packet.size() < kPaddedSize) packet.resize(kPaddedSize, 0);
  return packet;
}

// Gives none without the 0xFF mark or when the command word is not UTF-8. The rest is not checked,
// because a server list is binary.
std::optional<OobCommand> split_oob_command(std::span<const std::uint8_t> packet) {
  if (packet.size() < 4 || !std::all_of(packet.begin(), packet.begin() + 4, [](std::uint8_t b) { return b == 0xFF; }))
    return std::nullopt;
  std::string_view body(reinterpret_cast<const char*>(packet.data()) + 4, packet.size() - 4);
  std::size_t cut = body.find_first_of(" \n\\");
  std::string_view word = body.substr(0, cut);
  if (!base::is_valid_utf8(word)) return std::nullopt;
  OobCommand out{std::string(word), {}};
  if (cut == std::string_view::npos) return out;
  // A space or newline is dropped, but a backslash stays, because it is the first byte of the
  // infostring or list entry that follows.
  out.rest = body[cut] == '\\' ? body.substr(cut) : body.substr(cut + 1);
  return out;
}

std::string_view trim_trailing_nuls(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return bytes;
}

namespace {
// Drops the characters that would break the format, so the value a;b\c is written as abc.
void append_clean(std::string& out, std::string_view text) {
  for (char c : text)
    if (c != '\\' && c != '\n' && c != '"' && c != ';') out += c;
}
}  // namespace

std::string infostring_join(const InfoMap& map) {
  std::string out;
  for (const auto& [key, value] : map) {
    out += '\\';
    append_clean(out, key);
    out += '\\';
    append_clean(out, value);
  }
  return out;
}

// Text before the first backslash is ignored. "\a\1\b" gives a = 1 and drops b, which has no
// value, while "\a\" gives a an empty value.
InfoMap infostring_parse(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.remove_suffix(1);
  InfoMap map;
  std::size_t pos = text.find('\\');
  if (pos == std::string_view::npos) return map;
  std::string_view rest = text.substr(pos + 1);
  // Takes the text up to the next backslash and tells whether there was one, that is, whether
  // another piece follows.
  auto next_piece = [&rest](std::optional<std::string_view>& piece) {
    std::size_t cut = rest.find('\\');
    piece = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    return cut != std::string_view::npos;
  };
  for (;;) {
    std::optional<std::string_view> key, value;
    if (!next_piece(key)) break;  // the last piece is a key with no value
    bool more = next_piece(value);
    info_insert(map, *key, *value);
    if (!more) break;
  }
  return map;
}

// A repeated key keeps its last value.
void info_insert(InfoMap& map, std::string_view key, std::string_view value) {
  auto it = map.find(key);
  if (it != map.end())
    it->second = std::string(value);
  else
    map.emplace(std::string(key), std::string(value));
}

// Gives 0 for a missing key, an empty value, any character but digits after one optional plus, or
// a number above 4294967295. Callers cannot tell these from a real 0.
std::uint32_t info_get_u32(const InfoMap& map, std::string_view key) {
  auto it = map.find(key);
  if (it == map.end()) return 0;
  std::string_view text = it->second;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

Bytes info_response_packet(const InfoMap& map) { return oob_packet("infoResponse\n" + infostring_join(map)); }

Bytes getinfo_packet(std::string_view challenge) {
  return pad_packet_512(oob_packet(fmt::format("getinfo {}", challenge)));
}

Bytes getservers_packet() {
  return pad_packet_512(oob_packet(fmt::format("getservers {} {} full empty", kGameName, kProtocol)));
}

Bytes heartbeat_packet() { return pad_packet_512(oob_packet(fmt::format("heartbeat {}\n", kGameName))); }

// Always eight hex digits, with leading zeros. Each thread has its own generator, so no lock is
// needed.
std::string new_query_challenge() {
  thread_local std::mt19937 rng{std::random_device{}()};
  return fmt::format("{:08x}", static_cast<std::uint32_t>(rng()));
}

std::vector<SocketAddress> parse_server_list(std::string_view bytes, std::size_t max_entries) {
  std::vector<SocketAddress> out;
  // The position moves only past seven bytes known to be there, so the unsigned subtraction cannot
  // wrap. An incomplete last entry is ignored.
  for (std::size_t pos = 0; bytes.size() - pos >= 7 && out.size() < max_entries; pos += 7) {
    std::string_view entry = bytes.substr(pos, 7);
    if (entry[0] != '\\') break;
    if (entry.substr(1) == std::string_view("EOT\0\0\0", 6)) break;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(entry[i]); };
    auto port = static_cast<std::uint16_t>(b(5) << 8 | b(6));
    // Skipped entries do not count towards max_entries.
    if (port == 0) continue;
    out.push_back(SocketAddress::v4(b(1), b(2), b(3), b(4), port));
  }
  return out;
}

QueryLimiter query_limiter_new(float burst, float rate, float global_rate, Clock::time_point now) {
  QueryLimiter limiter;
  limiter.burst = burst;
  limiter.rate = rate;
  limiter.global_rate = global_rate;
  // The shared bucket starts full and holds one second's worth of queries.
  limiter.global_tokens = global_rate;
  limiter.global_last = now;
  return limiter;
}

namespace {
// A time that runs backwards counts as no time, so tokens are never taken away by it.
float seconds_between(Clock::time_point from, Clock::time_point to) {
  return to > from ? std::chrono::duration<float>(to - from).count() : 0.0f;
}
}  // namespace

// Each address has a bucket of tokens and all share another; a query needs one from both. With
// burst 3 and rate 1, three queries at once pass, a fourth is refused, and a second later one more
// passes.
bool query_limiter_allow(QueryLimiter& limiter, SocketAddress sender, Clock::time_point now) {
  limiter.global_tokens = std::min(
      limiter.global_tokens + seconds_between(limiter.global_last, now) * limiter.global_rate, limiter.global_rate);
  limiter.global_last = now;
  // Tested before the table is touched, so a query refused here adds no entry.
  if (limiter.global_tokens < 1.0f) return false;
  if (limiter.table.size() > 4096) {
    std::erase_if(limiter.table, [&](const auto& entry) {
      const auto& bucket = entry.second;
      // A bucket that would be full by now equals a new one, so removing it changes no decision.
      return bucket.tokens + seconds_between(bucket.last, now) * limiter.rate >= limiter.burst;
    });
  }
  // All ports of one address share a bucket.
  sender.port = 0;
  auto [it, added] = limiter.table.try_emplace(sender, QueryLimiter::Bucket{limiter.burst, now});
  auto& bucket = it->second;
  bucket.tokens = std::min(bucket.tokens + seconds_between(bucket.last, now) * limiter.rate, limiter.burst);
  bucket.last = now;
  if (bucket.tokens < 1.0f) return false;
  // Tokens are taken only when the query passes, so an address over its own limit uses up nothing
  // of the shared bucket.
  bucket.tokens -= 1.0f;
  limiter.global_tokens -= 1.0f;
  return true;
}

}  // namespace net
