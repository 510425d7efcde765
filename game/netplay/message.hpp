#pragma once
// Game messages: the small binary records a networked match sends as the
// body of the lobby message `Game` (round over, awards, streak notices,
// airstrikes, damage feedback, chat, kill-streak requests, pings), and the
// primitive readers and writers they, the world-state block and the mirror
// section of the snapshots are built from. Little-endian, no padding.
//
//   auto bytes = netplay::encode_game_message(netplay::msg::Ping{42});
//   auto back = netplay::decode_game_message(bytes);  // error text on damage
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace netplay {

inline constexpr float kMaxWireFloat = 100000.0f;
inline constexpr std::size_t kMaxStreakKinds = 8;

namespace msg {
struct RoundOver {
  friend bool operator==(const RoundOver&, const RoundOver&) = default;
};
struct AwardEarned {
  std::uint8_t kind = 0;
  friend bool operator==(const AwardEarned&, const AwardEarned&) = default;
};
struct StreakNotice {
  std::uint8_t zero = 0;
  std::uint8_t kind = 0;
  std::string name;  // at most 24
  std::uint8_t flag = 0;
  friend bool operator==(const StreakNotice&, const StreakNotice&) = default;
};
struct StreakState {
  std::uint16_t count = 0;
  std::uint8_t held = 0;
  std::vector<std::uint8_t> kinds;  // at most 8
  friend bool operator==(const StreakState&, const StreakState&) = default;
};
struct Airstrike {
  std::int16_t owner = -1;
  glm::vec3 target{0.0f};
  glm::vec3 second{0.0f};
  float time1 = 0, time2 = 0, time3 = 0;
  friend bool operator==(const Airstrike&, const Airstrike&) = default;
};
struct ExplosiveGone {
  std::string weapon;  // at most 48
  glm::vec3 position{0.0f};
  friend bool operator==(const ExplosiveGone&, const ExplosiveGone&) = default;
};
struct MatchWinner {
  std::string name;  // at most 24
  friend bool operator==(const MatchWinner&, const MatchWinner&) = default;
};
struct Damaged {
  std::int16_t attacker = -1;
  std::uint8_t amount = 0;
  std::uint8_t location = 0;  // wire hit location 0..4
  friend bool operator==(const Damaged&, const Damaged&) = default;
};
struct StreakSignal {
  std::uint8_t kind = 0;
  friend bool operator==(const StreakSignal&, const StreakSignal&) = default;
};
struct CallIn {
  std::uint8_t kind = 0;
  bool has_target = false;
  glm::vec3 target{0.0f};  // only on the wire when has_target
  friend bool operator==(const CallIn& a, const CallIn& b) {
    return a.kind == b.kind && a.has_target == b.has_target && (!a.has_target || a.target == b.target);
  }
};
struct Ping {
  std::uint16_t ms = 0;
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct StreakChoice {
  std::vector<std::uint8_t> kinds;  // at most 8
  friend bool operator==(const StreakChoice&, const StreakChoice&) = default;
};
struct AirstrikeSelecting {
  bool selecting = false;
  friend bool operator==(const AirstrikeSelecting&, const AirstrikeSelecting&) = default;
};
// The host to a guest it seats: the pass back into that seat (rejoin.hpp).
struct SeatPass {
  std::uint64_t pass = 0;
  friend bool operator==(const SeatPass&, const SeatPass&) = default;
};
// A joiner to the host, before its Join: the pass of the seat it had.
struct Rejoin {
  std::uint64_t pass = 0;
  friend bool operator==(const Rejoin&, const Rejoin&) = default;
};
// The host to a guest it took out of the match, and why.
struct Removed {
  std::uint8_t why = 0;  // kRemovedReplaced
  friend bool operator==(const Removed&, const Removed&) = default;
};
inline constexpr std::uint8_t kRemovedReplaced = 0;  // its place went to its own new connection
struct Chat {
  std::int16_t sender = -1;  // player number
  std::string name;          // at most 24
  std::uint8_t team = 2;     // 0 Allies, 1 Axis, 2 none
  std::string text;          // at most 150
  bool team_only = false;
  bool zero = false;
  friend bool operator==(const Chat&, const Chat&) = default;
};
}  // namespace msg

// Variant numbers 0..16 in this order; the wire tags are kGameTags.
using GameMessage =
    std::variant<msg::RoundOver, msg::AwardEarned, msg::StreakNotice, msg::StreakState, msg::Airstrike,
                 msg::ExplosiveGone, msg::MatchWinner, msg::Damaged, msg::StreakSignal, msg::CallIn, msg::Ping,
                 msg::StreakChoice, msg::AirstrikeSelecting, msg::Chat, msg::SeatPass, msg::Rejoin, msg::Removed>;
inline constexpr std::uint8_t kGameTags[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 10, 24, 25, 26};

std::vector<std::uint8_t> encode_game_message(const GameMessage& message);
base::Result<GameMessage> decode_game_message(std::span<const std::uint8_t> bytes);

// Primitive readers; each fails with the message format's error texts
// ("truncated game message" on a shortfall).
base::Result<float> read_game_f32(base::ByteReader& cursor);
base::Result<glm::vec3> read_game_vec3(base::ByteReader& cursor);
base::Result<bool> read_game_flag(base::ByteReader& cursor);
base::Result<std::string> read_game_string(base::ByteReader& cursor, std::size_t max);
base::Result<std::vector<std::uint8_t>> read_game_bytes(base::ByteReader& cursor, std::size_t count);

// Primitive writers: a float not finite becomes 0, others are clamped to
// +-100000; a text keeps only its bytes in 32..126, cut at max (itself at
// most 255).
float wire_float(float v);
void write_game_f32(base::ByteWriter& out, float v);
void write_game_vec3(base::ByteWriter& out, glm::vec3 v);
void write_game_string(base::ByteWriter& out, std::string_view text, std::size_t max);

}  // namespace netplay
