/*
 * Checks the layout writer, its fingerprint, the raw DEFLATE helpers and the sync from host to
 * guest. The sync tests pack text as the host does, hand the messages to
 * layout_sync_apply_host_layout and read the override left in the fixture's synced_. That state
 * carries over between deliveries within a test, so their order matters.
 */
#include "game/layout/sync.hpp"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "base/hash.hpp"
#include "engine/core/log.hpp"

namespace layout {
namespace {

namespace ml = layout;

constexpr const char* kText =
    "# yard's placed objects\n"
    "crate_big 100 200 300 0 0 0 1 1\n"
    "@light 0 0 64 0 0 0 1 1 1 0.5 0.5 2 12 1\n"
    "barrel 10.5 -20 0 0 0.70711 0 0.70711 2.5 # a comment\n";

struct Sync : ::testing::Test {
  // Tells no override for this map (nullopt) from an override of empty text (""), which is what a
  // refused layout or a "no layout" message leaves.
  std::optional<std::string> installed(std::string_view map) const {
    const auto& o = synced_.layout;
    if (!o || o->first != map) return std::nullopt;
    return o->second;
  }
  // A packed stream cut into parts as the host sends them.
  void deliver_stream(std::string_view map, const std::vector<std::uint8_t>& stream) {
    // Rounds up: 2001 bytes make 3 parts, the last holding 1 byte.
    const std::size_t parts = (stream.size() + kLayoutPartBytes - 1) / kLayoutPartBytes;
    for (std::size_t i = 0; i < parts; ++i) {
      const std::size_t from = i * kLayoutPartBytes, to = std::min(stream.size(), from + kLayoutPartBytes);
      layout_sync_apply_host_layout(synced_, map, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(parts),
                                    std::span(stream).subspan(from, to - from));
    }
  }
  void deliver(const std::vector<multiplayer::protocol::lobby::Layout>& parts) {
    for (const auto& p : parts) layout_sync_apply_host_layout(synced_, p.map, p.part, p.parts, p.data);
  }

  ml::SyncedLayout synced_;  // the guest's
};

TEST(LayoutText, WritesInchesAndTheFixedDecimals) {
  ml::LayoutLine l;
  l.name = "crate_big";
  // Written x y z is engine x, -z, y divided by 0.0254, so this gives 100 200 300. The negation is
  // also why an engine z of +0 comes out as -0.00 below.
  l.position = {100 * 0.0254f, 300 * 0.0254f, -200 * 0.0254f};
  l.extras = {1, 0.5f};
  const std::string text = layout_to_text("yard", std::span(&l, 1));
  EXPECT_TRUE(text.starts_with("# yard's placed objects, from the map editor (F7): model, x y z (Wrenfall units), "
                               "turn (quaternion), scale.\n"));
  EXPECT_TRUE(text.ends_with("crate_big 100.00 200.00 300.00 0.00000 0.00000 0.00000 1.00000 1.000 1.000 0.500\n"))
      << text;
  // An object at engine z = +0 is written with y as -0.00.
  ml::LayoutLine origin;
  origin.name = "m";
  EXPECT_TRUE(layout_to_text("", std::span(&origin, 1)).ends_with("m 0.00 -0.00 0.00 0.00000 0.00000 0.00000 1.00000 1.000\n"));
}

TEST(LayoutText, FingerprintFollowsTheObjectsAndTheirOrderOnly) {
  auto objects = ml::layout_parse_text(kText);
  ASSERT_EQ(objects.size(), 3u);
  const std::uint64_t base_print = layout_fingerprint(objects);
  // The header is not hashed, so no objects means hashing no bytes at all.
  EXPECT_EQ(layout_fingerprint({}), base::siphash13({}));
  // A comment line and other spacing change nothing.
  auto commented = ml::layout_parse_text(std::string("# more words\n") + kText + "\n   \n");
  EXPECT_EQ(layout_fingerprint(commented), base_print);
  // Parsing the writer's own text gives the same objects back.
  EXPECT_EQ(layout_fingerprint(ml::layout_parse_text(layout_to_text("other", objects))), base_print);
  std::swap(objects[0], objects[1]);
  EXPECT_NE(layout_fingerprint(objects), base_print);
  EXPECT_EQ(fingerprint_text(0xABC), "0000000000000abc");
}

TEST_F(Sync, PartsInAnyOrderInstallTheHostsText) {
  auto parts = layout_sync_pack_text("yard", kText);
  ASSERT_EQ(parts.size(), 1u);
  deliver(parts);
  EXPECT_EQ(installed("yard"), std::string(kText));

  // A bigger layout in several parts, delivered backwards with a repeat.
  std::string big = "# big\n";
  // A fixed seed repeats the same text on each run, and the random digits keep DEFLATE from
  // shrinking it into one or two parts.
  std::mt19937 rng(3);
  for (int i = 0; i < 900; ++i)
    big += "model_" + std::to_string(rng() % 100000) + " " + std::to_string(rng() % 5000) + " " +
           std::to_string(rng() % 5000) + " 8 0 0 0 1 1\n";
  auto many = layout_sync_pack_text("yard", big);
  ASSERT_GT(many.size(), 2u);
  std::reverse(many.begin(), many.end());
  // After the reversal part 0 is last, so leaving out the final element holds back just that part.
  deliver({many.begin(), many.end() - 1});
  EXPECT_EQ(installed("yard"), std::string(kText));  // still waiting for part 0
  // A part already gathered must not count as the missing one.
  deliver({many[1]});
  deliver({many.back()});
  EXPECT_EQ(installed("yard"), big);
}

TEST_F(Sync, AnotherMapOrCountStartsAgainAndNoLayoutHidesTheFiles) {
  std::string big;
  std::mt19937 rng(5);
  for (int i = 0; i < 900; ++i) big += "m" + std::to_string(rng()) + " 1 2 3 0 0 0 1 1\n";
  auto parts = layout_sync_pack_text("yard", big);
  ASSERT_GE(parts.size(), 2u);
  deliver({parts[0]});
  auto other = layout_sync_pack_text("docks", kText);
  deliver(other);  // discards the yard's gathered part
  EXPECT_EQ(installed("docks"), std::string(kText));
  // Part 0 went with the discarded gathering, so these parts cannot complete the yard's layout.
  deliver({parts.begin() + 1, parts.end()});
  EXPECT_EQ(installed("yard"), std::nullopt);

  // Text of white space alone packs as the message with parts 0, which installs empty text in
  // place of the docks' layout.
  auto none = layout_sync_pack_text("yard", " \n\t \r\n");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].parts, 0);
  deliver(none);
  EXPECT_EQ(installed("yard"), std::string());
}

TEST_F(Sync, AnOverLargeOrMismatchedLayoutIsRefusedWithAMessage) {
  eng::log::Capture log;
  // 1 MiB and one byte of text packs into very few bytes.
  const std::string huge(kLayoutMaxText + 1, 'a');
  auto packed = deflate_raw(std::span(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()));
  ASSERT_TRUE(packed);
  base::ByteWriter w;
  // The fingerprint fits the text, so only the size cap can refuse it. DEFLATE shrinks by at most
  // about 1032 to 1, so the stream is just over 1000 bytes and goes in two parts.
  w.u64(layout_fingerprint(ml::layout_parse_text(huge))).bytes(*packed);
  deliver_stream("yard", w.buffer());
  EXPECT_EQ(installed("yard"), std::string());
  EXPECT_TRUE(log.contains("online: the host's yard layout didn't unpack (more than 1048576 bytes unpacked)"));

  // Exactly at the cap still unpacks.
  const std::string full(kLayoutMaxText, 'a');
  auto at_cap = deflate_raw(std::span(reinterpret_cast<const std::uint8_t*>(full.data()), full.size()));
  base::ByteWriter w2;
  w2.u64(layout_fingerprint(ml::layout_parse_text(full))).bytes(*at_cap);
  deliver_stream("yard", w2.buffer());
  EXPECT_EQ(installed("yard")->size(), kLayoutMaxText);

  // A fingerprint that does not match what unpacked.
  auto parts = layout_sync_pack_text("yard", kText);
  // Flips a bit in the leading 8 fingerprint bytes; the DEFLATE data behind them still unpacks, so
  // the comparison itself is what fails.
  parts[0].data[0] ^= 1;
  deliver(parts);
  EXPECT_EQ(installed("yard"), std::string());
  EXPECT_TRUE(log.contains("where the host announced"));

  // A corrupt stream.
  parts = layout_sync_pack_text("yard", kText);
  // Keeps the 8 fingerprint bytes and 4 bytes of DEFLATE data, too few to reach the stream's end.
  parts[0].data.resize(12);
  deliver(parts);
  EXPECT_EQ(installed("yard"), std::string());
}

TEST_F(Sync, TooBigToSendGoesAsNoLayout) {
  std::mt19937 rng(9);
  std::string noise;
  // Random picks among 94 characters hold about 6.55 bits each, so 90000 of them need some 73700
  // bytes packed, over the 64 * 1000 that the messages carry.
  for (int i = 0; i < 90000; ++i) noise.push_back(static_cast<char>(33 + rng() % 94));
  auto parts = layout_sync_pack_text("yard", noise);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].parts, 0);
}

TEST_F(Sync, AMapKeyThatIsNotOneFileNameIsDropped) {
  const char* bad[] = {"../etc", "a/b", "..", "", "a^b"};
  for (const char* key : bad) {
    // With parts 0 a good key would get an empty override, so a layout still unset shows that the
    // key was refused.
    layout_sync_apply_host_layout(synced_, key, 0, 0, {});
    EXPECT_EQ(synced_.layout, std::nullopt) << key;
  }
}

TEST(Deflate, RoundTripsAndRefusesACutStream) {
  std::string text(5000, 'x');
  auto packed = deflate_raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(packed);
  auto back = inflate_raw(*packed, 10000);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 5000u);
  // Half a stream never reaches its end marker.
  packed->resize(packed->size() / 2);
  EXPECT_FALSE(inflate_raw(*packed, 10000));
}

}  // namespace
}  // namespace layout
