/*
 * Checks the encoder and decoder of game messages against each other and against byte strings laid
 * out by hand. The small byte builders write fields without the encoder's clamping and cutting, so
 * a test can hand the decoder values the encoder would have changed. One table pins the error text
 * for damaged input, another test takes values exactly on a limit, and the last one shows how the
 * encoder alters input the decoder would refuse.
 */
#include "game/netplay/message.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace netplay {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the float's bytes as they lie in memory, which matches the wire on a little-endian
// machine. Nothing is clamped here, unlike in write_game_f32, so infinity, NaN and 100000.5 reach
// the decoder unchanged.
Bytes f32_bytes(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One length byte, then the characters as they are, with no check of length or range: 25 letters
// give the byte 25 and 25 more. The length is cast to one byte, so keep the text at 255 characters
// or fewer.
Bytes str(std::string_view s) {
  Bytes b{static_cast<std::uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// The values must be ones the encoder sends unchanged: printable text within its maximum, at most
// 8 kinds, floats within +-100000. Otherwise the repaired copy would differ from the original.
// CallIn appears with and without a target because its length on the wire depends on has_target.
TEST(GameMessage, EveryVariantRoundTrips) {
  const std::vector<GameMessage> all = {
      msg::RoundOver{},
      msg::AwardEarned{7},
      msg::StreakNotice{0, 3, "Ann", 1},
      msg::StreakState{500, 2, {1, 2, 3}},
      msg::Airstrike{-1, {1, 2, 3}, {-4, 5, -6}, 0.5f, 1.5f, -100000.0f},
      msg::ExplosiveGone{"claymore_mp", {10, 0, -3}},
      msg::MatchWinner{"Team Blue"},
      msg::Damaged{12, 40, 4},
      msg::StreakSignal{5},
      msg::CallIn{2, true, {7, 8, 9}},
      msg::CallIn{2, false, {}},
      msg::Ping{9999},
      msg::StreakChoice{{1, 4, 6}},
      msg::AirstrikeSelecting{true},
      msg::Chat{3, "Bo", 1, "hello there", true, false},
      msg::SeatPass{0x0123456789abcdefULL},
      msg::Rejoin{0xfedcba9876543210ULL},
      msg::Removed{msg::kRemovedReplaced},
  };
  for (const GameMessage& m : all) {
    const Bytes bytes = encode_game_message(m);
    auto back = decode_game_message(bytes);
    // Stops at the first failure, since there is no message to compare when decoding failed. The
    // index is the place in GameMessage, not the wire tag.
    ASSERT_TRUE(back) << "variant " << m.index() << ": " << back.error().message();
    EXPECT_EQ(*back, m) << "variant " << m.index();
  }
}

// The exact texts also pin the order of the checks. The chat with team 3 and a flag of 2 breaks
// two rules and must report the flag, so moving the team check ahead of the flags fails here.
TEST(GameMessage, DamagedBytesAreRefusedWithTheirOwnText) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  // Numbers go low byte first, so 3, 0 is sender 3. The cases then append name, team, text and the
  // two flag bytes in that order.
  const Bytes chat_head = {10, 3, 0};  // tag, sender 3
  // Each row starts with the wire tag. For example {8, 1, 0, 30, 5} is a Damaged from attacker 1
  // with amount 30 and location 5, one past the last valid location.
  const Case cases[] = {
      {"empty", {}, "truncated game message"},
      {"award without kind", {2}, "truncated game message"},
      {"tag 11", {11}, "unknown game message"},
      {"tag 0", {0}, "unknown game message"},
      {"tag 27", {27}, "unknown game message"},
      {"seat pass cut", {24, 1, 2, 3}, "truncated game message"},
      {"removal of no known kind", {26, 9}, "unknown removal"},
      {"round over with a byte more", {1, 0}, "trailing game bytes"},
      {"ping with one byte", {21, 5}, "truncated game message"},
      {"airstrike front short", {5, 1}, "truncated game message"},
      {"damaged front short", {8, 1, 0, 2}, "truncated game message"},
      {"chat name of 25", cat({chat_head, str(std::string(25, 'a'))}), "string too long"},
      {"chat text with 0x7F", cat({chat_head, str("Bo"), {1}, str("a\x7f"), {0, 0}}), "invalid string"},
      {"chat team 3", cat({chat_head, str("Bo"), {3}, str("hi"), {0, 0}}), "invalid team"},
      {"chat bad flag before team", cat({chat_head, str("Bo"), {3}, str("hi"), {2, 0}}), "invalid flag"},
      {"chat cut short", cat({chat_head, str("Bo"), {1}, str("hi"), {0}}), "truncated game message"},
      {"string of bad utf-8", cat({{7}, {2, 0xC3, 0x28}}), "invalid string"},
      {"damaged location 5", {8, 1, 0, 30, 5}, "invalid hit location"},
      {"streak choice of 9", {22, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "too many streaks"},
      {"streak state of 9", {4, 1, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "too many streaks"},
      {"streak list short", {22, 3, 1, 2}, "truncated game message"},
      {"call-in flag 2", {20, 1, 2}, "invalid flag"},
      {"call-in target cut", cat({{20, 1, 1}, f32_bytes(1), f32_bytes(2)}), "truncated game message"},
      {"float past the limit", cat({{6}, str("x"), f32_bytes(100000.5f), f32_bytes(0), f32_bytes(0)}),
       "invalid number"},
      {"streak notice without its flag", cat({{3, 0, 1}, str("Ann")}), "truncated game message"},
      {"streak notice name of 25", cat({{3, 0, 1}, str(std::string(25, 'a')), {0}}), "string too long"},
      {"streak notice with a byte more", cat({{3, 0, 1}, str("Ann"), {1, 0}}), "trailing game bytes"},
      {"streak state front short", {4, 1, 0, 0}, "truncated game message"},
      {"streak state list short", {4, 1, 0, 0, 3, 2, 1}, "truncated game message"},
      {"award with a byte more", {2, 1, 0}, "trailing game bytes"},
      {"streak signal without its kind", {9}, "truncated game message"},
      {"laptop flag 2", {23, 2}, "invalid flag"},
      {"airstrike second point cut",
       cat({{5, 1, 0}, f32_bytes(1), f32_bytes(2), f32_bytes(3), f32_bytes(4), f32_bytes(5)}), "truncated game message"},
      {"airstrike time not finite",
       cat({{5, 1, 0}, f32_bytes(1), f32_bytes(2), f32_bytes(3), f32_bytes(0), f32_bytes(0), f32_bytes(1),
            f32_bytes(std::numeric_limits<float>::infinity()), f32_bytes(0), f32_bytes(0)}),
       "invalid number"},
      {"call-in target past the limit", cat({{20, 2, 1}, f32_bytes(1), f32_bytes(-100001.0f), f32_bytes(3)}),
       "invalid number"},
      {"float not a number",
       cat({{6}, str("x"), f32_bytes(std::numeric_limits<float>::quiet_NaN()), f32_bytes(0), f32_bytes(0)}),
       "invalid number"},
  };
  // The row for bad UTF-8 is picked out by its `what` text and needs only some message, so
  // renaming that row would switch it to the exact comparison.
  for (const Case& c : cases) {
    auto r = decode_game_message(c.bytes);
    ASSERT_FALSE(r) << c.what;
    // The UTF-8 check names the sequence; ours keeps "invalid string" for
    // unprintable bytes only.
    if (std::string_view(c.what) == "string of bad utf-8")
      EXPECT_NE(r.error().message(), "") << c.what;
    else
      EXPECT_EQ(r.error().message(), c.error) << c.what;
  }
}

// The accepted side of the limits: a lone tag byte for a message without fields, location 4, and a
// coordinate of exactly -100000. A check that used >= instead of > would fail here.
TEST(GameMessage, EdgesThatDecode) {
  EXPECT_TRUE(std::holds_alternative<msg::RoundOver>(*decode_game_message(Bytes{1})));
  auto loc4 = decode_game_message(Bytes{8, 1, 0, 30, 4});
  ASSERT_TRUE(loc4);
  EXPECT_EQ(std::get<msg::Damaged>(*loc4).location, 4);
  auto low = decode_game_message(cat({{6}, str("x"), f32_bytes(-100000.0f), f32_bytes(0), f32_bytes(0)}));
  ASSERT_TRUE(low);
  EXPECT_EQ(std::get<msg::ExplosiveGone>(*low).position.x, -100000.0f);
}

TEST(GameMessage, TheEncoderRepairsWhatItCannotSend) {
  // Ten kinds are cut to eight.
  Bytes ten = encode_game_message(msg::StreakChoice{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
  // 22 is the tag and 8 the count after the cut, not the 10 passed in; kinds 9 and 10 are gone.
  EXPECT_EQ(ten, (Bytes{22, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
  // An infinite time goes as 0, a huge one at the limit.
  auto strike = decode_game_message(encode_game_message(
      msg::Airstrike{1, {}, {}, std::numeric_limits<float>::infinity(), 3e9f, std::nanf("")}));
  ASSERT_TRUE(strike);
  // Values that are not finite become 0 and 3e9 is clamped to 100000. The decoder refuses infinity
  // and NaN, so without the repair the whole message would be lost.
  EXPECT_EQ(std::get<msg::Airstrike>(*strike).time1, 0.0f);
  EXPECT_EQ(std::get<msg::Airstrike>(*strike).time2, 100000.0f);
  EXPECT_EQ(std::get<msg::Airstrike>(*strike).time3, 0.0f);
  // Call-in lengths with and without a target.
  EXPECT_EQ(encode_game_message(msg::CallIn{1, false, {5, 5, 5}}).size(), 3u);
  // Tag, kind and flag make 3 bytes; a target adds three floats of 4 bytes, 3 + 12 = 15.
  EXPECT_EQ(encode_game_message(msg::CallIn{1, true, {5, 5, 5}}).size(), 15u);
  // An accented letter is dropped; the rest decodes.
  auto winner = decode_game_message(encode_game_message(msg::MatchWinner{"\xC3\xA9tienne"}));
  ASSERT_TRUE(winner);
  // The letter is two bytes in UTF-8, 0xC3 and 0xA9, and both lie outside 32..126, so both are
  // dropped.
  EXPECT_EQ(std::get<msg::MatchWinner>(*winner).name, "tienne");
  // Over-long texts are cut at the field's maximum and still decode.
  auto chat = decode_game_message(encode_game_message(msg::Chat{0, std::string(40, 'n'), 2, std::string(300, 't')}));
  ASSERT_TRUE(chat);
  // The cut has to come before the length is written: 300 does not fit in the one length byte and
  // would wrap to 44.
  EXPECT_EQ(std::get<msg::Chat>(*chat).name.size(), 24u);
  EXPECT_EQ(std::get<msg::Chat>(*chat).text.size(), 150u);
}

}  // namespace
}  // namespace netplay
