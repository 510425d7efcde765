/*
 * Exercises the packet builders and readers, the infostring functions, the server-list parser and
 * the query limiter with literal bytes and fixed times, with no socket involved. The tables pair
 * raw input with the expected result and print the row's name or value on failure. Byte strings
 * with embedded NULs are built with an explicit length or a sv literal, since a plain C string
 * would end at the first NUL. The limiter tests pass their own time points, so the refill amounts
 * are exact and no test has to sleep.
 */
#include "net/packets.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_view_literals;
namespace net {
namespace {

// Converts each char to an unsigned byte, so "\xFF" becomes 255 whether or not char is signed.
Bytes raw(std::string_view text) { return Bytes(text.begin(), text.end()); }
// The view borrows the vector's storage. Passing a temporary packet works only within the same
// full expression, as the checks below do.
std::string_view as_text(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

TEST(QueryPackets, PaddingFillsShortPacketsOnly) {
  Bytes getinfo = oob_packet("getinfo 0123abcd");
  // Four marker bytes plus the 16 characters of "getinfo 0123abcd" make 20, which is also the
  // offset where the zero padding must begin.
  ASSERT_EQ(getinfo.size(), 20u);
  Bytes padded = pad_packet_512(getinfo);
  ASSERT_EQ(padded.size(), 512u);
  EXPECT_TRUE(std::equal(getinfo.begin(), getinfo.end(), padded.begin()));
  EXPECT_TRUE(std::all_of(padded.begin() + 20, padded.end(), [](std::uint8_t b) { return b == 0; }));
  // Neither a packet above the limit nor one of exactly 512 bytes may gain or lose a byte.
  EXPECT_EQ(pad_packet_512(Bytes(600, 'x')).size(), 600u);
  EXPECT_EQ(pad_packet_512(Bytes(512, 'x')), Bytes(512, 'x'));
}

TEST(QueryPackets, FixedPacketsCarryTheirCommands) {
  // The sv suffix keeps the final NUL in the expected prefix, so this also proves that padding
  // starts directly after the command text.
  EXPECT_TRUE(as_text(getservers_packet()).starts_with("\xFF\xFF\xFF\xFFgetservers tarnwick 1 full empty\0"sv));
  EXPECT_TRUE(as_text(heartbeat_packet()).starts_with("\xFF\xFF\xFF\xFFheartbeat tarnwick\n\0"sv));
  EXPECT_EQ(heartbeat_packet().size(), 512u);
  EXPECT_TRUE(as_text(getinfo_packet("00ab")).starts_with("\xFF\xFF\xFF\xFFgetinfo 00ab\0\0"sv));
  EXPECT_EQ(getservers_packet().size(), 512u);
}

TEST(QueryPackets, SplitsCommandAndRest) {
  struct Case {
    const char* name;
    std::string packet;
    std::optional<std::pair<std::string, std::string>> want;
  };
  using P = std::pair<std::string, std::string>;
  // The packets here are built from C strings and end at the first NUL. The "backslash starts the
  // rest" row therefore holds only the backslash and 0x7F after its command word; the full binary
  // entry is checked after the loop.
  const Case cases[] = {
      {"getinfo drops the space", "\xFF\xFF\xFF\xFFgetinfo 0123abcd", P{"getinfo", "0123abcd"}},
      {"infoResponse keeps the newline out", "\xFF\xFF\xFF\xFFinfoResponse\n\\a\\1", P{"infoResponse", "\\a\\1"}},
      {"backslash starts the rest", "\xFF\xFF\xFF\xFFgetserversResponse\\\x7F\0\0\x01\x71\x20",
       P{"getserversResponse", "\\\x7F"}},
      {"no delimiter", "\xFF\xFF\xFF\xFFgetinfo", P{"getinfo", ""}},
      {"empty command", "\xFF\xFF\xFF\xFF", P{"", ""}},
      {"three marker bytes", "\xFF\xFF\xFF", std::nullopt},
      {"wrong marker", "\xFF\xFF\xFF\xFEgetinfo x", std::nullopt},
      {"command not UTF-8", "\xFF\xFF\xFF\xFF\xC3getinfo x", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // The bytes need a named variable because the returned rest points into them.
    Bytes bytes = raw(c.packet);
    auto got = split_oob_command(bytes);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->command, c.want->first) << c.name;
    // Compares only as many bytes of the rest as the row lists.
    EXPECT_EQ(std::string(got->rest).substr(0, c.want->second.size()), c.want->second) << c.name;
  }
  // The explicit length keeps the embedded NULs: 4 marker bytes, 18 for the command and a 7-byte
  // entry make 29. The delimiter backslash belongs to the entry, so the rest must be 7 bytes, not
  // 6.
  Bytes with_list = raw(std::string("\xFF\xFF\xFF\xFFgetserversResponse\\\x7F\0\0\x01\x71\x20", 29));
  EXPECT_EQ(split_oob_command(with_list)->rest.size(), 7u);
}

TEST(QueryPackets, TrailingNulsAreTrimmed) {
  // Only the final run of NULs goes. The one between b and c stays, so 6 bytes become 4.
  EXPECT_EQ(trim_trailing_nuls(std::string_view("ab\0c\0\0", 6)), std::string_view("ab\0c", 4));
  EXPECT_EQ(trim_trailing_nuls(std::string_view("\0\0", 2)), "");
}

TEST(Infostrings, ParseTable) {
  struct Case {
    const char* name;
    std::string text;
    InfoMap want;
  };
  // The "empty keys and values" text is three backslashes, k and a backslash. It reads as an empty
  // key with an empty value, then key k with an empty value, so an empty value differs from a
  // missing one, which drops the key.
  const Case cases[] = {
      {"key without value dropped", "\\a\\1\\b", {{"a", "1"}}},
      {"text before first backslash dropped", "junk\\a\\1", {{"a", "1"}}},
      {"repeated key keeps second value", "\\a\\1\\a\\2", {{"a", "2"}}},
      {"empty keys and values", "\\\\\\k\\", {{"", ""}, {"k", ""}}},
      {"trailing newline and NULs removed", std::string("\\a\\1\n\0\0", 7), {{"a", "1"}}},
      {"no backslash at all", "plain", {}},
      {"empty", "", {}},
      {"values taken verbatim", "\\host name\\ my game ", {{"host name", " my game "}}},
  };
  for (const auto& c : cases) EXPECT_EQ(infostring_parse(c.text), c.want) << c.name;
}

TEST(Infostrings, JoinSortsAndDropsSeparators) {
  InfoMap map;
  // The quotes and the semicolon must vanish from the joined text, leaving mp_crash. The backslash
  // in "host\name" and the backslash and newline in the value below go the same way, giving
  // hostname and abc.
  info_insert(map, "mapname", "mp_\"crash\";");
  info_insert(map, "clients", "3");
  info_insert(map, "host\\name", "a\\b\nc");
  EXPECT_EQ(infostring_join(map), "\\clients\\3\\hostname\\abc\\mapname\\mp_crash");
  EXPECT_EQ(infostring_join({}), "");
  // Inserting an existing key replaces its value, unlike std::map::insert, which would keep "3".
  info_insert(map, "clients", "4");
  EXPECT_EQ(map.at("clients"), "4");
  EXPECT_EQ(as_text(info_response_packet({{"a", "1"}})), "\xFF\xFF\xFF\xFFinfoResponse\n\\a\\1");
}

TEST(Infostrings, UnsignedValues) {
  struct Case {
    const char* value;
    std::uint32_t want;
  };
  // 4294967295 is the largest 32-bit value and still reads; one more overflows to 0. Signs other
  // than a single plus, spaces and trailing letters give 0 too, so a caller can't tell a bad value
  // from a real "0".
  const Case cases[] = {{"18", 18},     {"+7", 7},   {"", 0},  {"+", 0},         {"-1", 0},
                        {"1x", 0},      {" 1", 0},   {"0", 0}, {"4294967295", 4294967295u},
                        {"4294967296", 0}, {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(info_get_u32({{"k", c.value}}, "k"), c.want) << c.value;
  EXPECT_EQ(info_get_u32({}, "k"), 0u);
}

TEST(QueryPackets, ChallengeIsEightLowercaseHexDigits) {
  // About one random value in sixteen starts with a zero digit, so fifty draws make it likely that
  // the padding to eight digits is exercised.
  for (int i = 0; i < 50; ++i) {
    std::string c = new_query_challenge();
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c.find_first_not_of("0123456789abcdef"), std::string::npos) << c;
  }
}

// Builds one 7-byte list entry with the port's high byte first: 28960 is 0x7120, so it ends in
// 0x71 0x20. The braces list single chars, which keeps zero bytes in the string.
std::string entry(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  return std::string{'\\', char(a), char(b), char(c), char(d), char(port >> 8), char(port & 0xFF)};
}

TEST(ServerList, EntriesEndMarkersAndBounds) {
  const std::string eot("\\EOT\0\0\0", 7);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<SocketAddress> want;
  };
  const auto a = SocketAddress::v4(10, 0, 0, 1, 28960), b = SocketAddress::v4(192, 168, 1, 9, 28961);
  // The row without a backslash swaps only the first byte of an otherwise whole 7-byte entry, so
  // that byte alone must stop the parse. A valid entry follows the end marker to show that nothing
  // after it is read, and the short tail has 3 of 7 bytes.
  const Case cases[] = {
      {"port 0 skipped", entry(10, 0, 0, 1, 28960) + entry(1, 2, 3, 4, 0) + entry(192, 168, 1, 9, 28961), {a, b}},
      {"entry without backslash ends", entry(10, 0, 0, 1, 28960) + "x" + entry(1, 1, 1, 1, 1).substr(1), {a}},
      {"end marker ends", entry(10, 0, 0, 1, 28960) + eot + entry(192, 168, 1, 9, 28961), {a}},
      {"short tail ignored", entry(10, 0, 0, 1, 28960) + "\\\x01\x02", {a}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_server_list(c.bytes, 100), c.want) << c.name;

  std::string many;
  // Fifty distinct valid entries against a limit of 20, so the cap and not the end of the data
  // stops the parse.
  for (int i = 0; i < 50; ++i) many += entry(10, 0, 0, std::uint8_t(i), 1000);
  EXPECT_EQ(parse_server_list(many, 20).size(), 20u);
}

TEST(SocketAddresses, TextAndLoopback) {
  EXPECT_EQ(SocketAddress::v4(127, 0, 0, 1, 28960).to_string(), "127.0.0.1:28960");
  SocketAddress six;
  six.v6 = true;
  six.ip[15] = 1;
  six.port = 28961;
  EXPECT_EQ(six.to_string(), "[::1]:28961");
  EXPECT_TRUE(six.is_loopback());
  // Bytes 2 and 3 form the group 0x000d, printed as "d" without leading zeros. The zero groups
  // between it and the final 1 collapse into "::".
  six.ip[0] = 0x20, six.ip[1] = 0x01, six.ip[3] = 0x0d;
  EXPECT_EQ(six.to_string(), "[2001:d::1]:28961");
  EXPECT_FALSE(six.is_loopback());
  EXPECT_TRUE(SocketAddress::v4(127, 9, 9, 9, 1).is_loopback());
  EXPECT_FALSE(SocketAddress::v4(128, 0, 0, 1, 1).is_loopback());
}

TEST(QueryLimiter, PerAddressBurstRefillAndGlobalBucket) {
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  // Burst 5, refill 2 per second, global rate 100. A new sender starts with a full bucket, so five
  // calls at the same instant pass and the sixth fails.
  auto limiter = query_limiter_new(5, 2, 100, t0);
  const auto one = SocketAddress::v4(10, 0, 0, 1, 5000);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(query_limiter_allow(limiter, one, t0)) << i;
  EXPECT_FALSE(query_limiter_allow(limiter, one, t0));
  // Another port of the same address shares its bucket.
  EXPECT_FALSE(query_limiter_allow(limiter, SocketAddress::v4(10, 0, 0, 1, 5001), t0));
  // Half a second at 2 tokens per second restores exactly one token, enough for one call and not
  // for a second.
  const auto half = t0 + std::chrono::milliseconds(500);
  EXPECT_TRUE(query_limiter_allow(limiter, one, half));
  EXPECT_FALSE(query_limiter_allow(limiter, one, half));

  auto global = query_limiter_new(5, 2, 100, t0);
  // A hundred different addresses spend one token each, so no sender's own bucket runs dry and
  // only the shared one does.
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(query_limiter_allow(global, SocketAddress::v4(10, 1, std::uint8_t(i / 256), std::uint8_t(i), 1), t0));
  // This address is new and has its full burst, so the refusal can only come from the empty global
  // bucket.
  EXPECT_FALSE(query_limiter_allow(global, SocketAddress::v4(10, 2, 0, 0, 1), t0));
  // A refused address does not charge the global bucket.
  auto uncharged = query_limiter_new(1, 0, 2, t0);
  // With burst 1 and no refill, the global bucket holds 2. The first call takes one and the
  // refused repeat takes none, which leaves one for the other address.
  EXPECT_TRUE(query_limiter_allow(uncharged, one, t0));
  EXPECT_FALSE(query_limiter_allow(uncharged, one, t0));
  EXPECT_TRUE(query_limiter_allow(uncharged, SocketAddress::v4(10, 0, 0, 2, 1), t0));
}

TEST(QueryLimiter, FullBucketsArePrunedFromABigTable) {
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  // The huge global rate keeps the shared bucket from refusing any of the 5000 senders, which
  // would disturb the table count.
  auto limiter = query_limiter_new(5, 2, 1e9f, t0);
  for (int i = 0; i < 5000; ++i)
    query_limiter_allow(limiter, SocketAddress::v4(10, 3, std::uint8_t(i >> 8), std::uint8_t(i), 1), t0);
  // At t0 each bucket has 4 of its 5 tokens left, so none is full and none may be pruned.
  EXPECT_EQ(limiter.table.size(), 5000u);
  // One second adds 2 tokens, capped at 5, so all 5000 old buckets are full. A full bucket carries
  // no more information than a missing one, so dropping it changes no later answer; only the new
  // sender's remains.
  query_limiter_allow(limiter, SocketAddress::v4(10, 4, 0, 0, 1), t0 + std::chrono::seconds(1));
  EXPECT_EQ(limiter.table.size(), 1u);
}

}  // namespace
}  // namespace net
