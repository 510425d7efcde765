/*
 * Checks demo_parse and the state field accessors against demos built in memory. Helpers from
 * demo_writer.hpp append records to a byte vector, message bodies go through the DemoBits bit
 * writer, and the parsed result is compared with the states that went in. Bits must be written in
 * exactly the order the reader takes them, and a delta snapshot must be written against the same
 * old lists the reader will hold when it gets there. Some tests place bits by hand, which pins the
 * coding without the snapshot writer.
 */
#include "drelk/demo/reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "testing/drelk/demo/demo_writer.hpp"

namespace drelk::demo {
namespace {

using testing::DemoBits;
using testing::demo_state;
using testing::fbits;
using File = std::vector<std::uint8_t>;

// value() throws when the layout has no such name, so a misspelled field stops the test instead of
// comparing as some number.
std::uint32_t field(StateKind kind, const DemoState& s, const char* name) {
  return demo_state_field(kind, s, name).value();
}

File one_message(const DemoBits& w, std::int32_t seq = 1) {
  File f;
  testing::demo_protocol_record(f, 17);
  testing::demo_message_record(f, seq, w.bytes);
  return f;
}

// A case with an error text must fail with exactly that text; its counts are then not looked at.
// The other cases must parse, even when the file is cut short, and keep the records read before
// the cut.
TEST(DemoRecords, RecordWalkAndFailures) {
  const std::array<std::uint32_t, 13> archive{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  DemoBits cmd;
  testing::demo_write_server_command(cmd, 1, "hello");
  struct Case {
    const char* what;
    File file;
    const char* error;  // null: parses
    std::size_t archives, commands;
    std::uint32_t protocol;
  };
  auto build = [&](auto&& fn) {
    File f;
    fn(f);
    return f;
  };
  const Case cases[] = {
      {"empty file", {}, nullptr, 0, 0, 0},
      {"stock protocol", build([](File& f) { testing::demo_protocol_record(f, 16); }),
       "demo protocol 16 (stock Harnak) isn't supported yet, only Velmor", 0, 0, 0},
      {"protocol record cut before its number", File{2, 17, 0},
       "demo protocol 0 (stock Harnak) isn't supported yet, only Velmor", 0, 0, 0},
      {"unknown type after an archive",
       build([&](File& f) {
         testing::demo_archive_record(f, archive);
         // An archive record takes 53 bytes, one for the type and 13 words of 4, so this byte sits
         // at offset 53, the position the error must name.
         f.push_back(9);
       }),
       "unknown demo record type 9 at byte 53", 0, 0, 0},
      {"protocol 17 with archive and command",
       build([&](File& f) {
         testing::demo_protocol_record(f, 17);
         testing::demo_archive_record(f, archive);
         testing::demo_message_record(f, 1, cmd.bytes);
       }),
       nullptr, 1, 1, 17},
      {"no protocol record reads as 0", build([&](File& f) { testing::demo_message_record(f, 1, cmd.bytes); }),
       nullptr, 0, 1, 0},
      {"end marker stops the walk",
       build([&](File& f) {
         testing::demo_end_record(f);
         testing::demo_archive_record(f, archive);
       }),
       nullptr, 0, 0, 0},
      {"length 3 carries no payload and the walk goes on",
       build([&](File& f) {
         // The archive follows the message header directly. It is counted only if the reader skips
         // no bytes for a length of 3.
         testing::demo_raw_message_record(f, 1, 3, {});
         testing::demo_archive_record(f, archive);
       }),
       nullptr, 1, 0, 0},
      {"payload past the end keeps what came before",
       build([&](File& f) {
         testing::demo_archive_record(f, archive);
         // The length promises far more than the three bytes present, so the walk ends here, while
         // the archive already read must survive.
         testing::demo_raw_message_record(f, 1, 100, {1, 2, 3});
       }),
       nullptr, 1, 0, 0},
      {"huge length does not wrap", build([&](File& f) { testing::demo_raw_message_record(f, 1, 0x7FFFFFFF, {1}); }),
       nullptr, 0, 0, 0},
      {"negative length", build([&](File& f) { testing::demo_raw_message_record(f, 1, -8, {1, 2, 3, 4, 5, 6, 7}); }),
       nullptr, 0, 0, 0},
      {"cut-off archive", build([&](File& f) {
         testing::demo_archive_record(f, archive);
         // Leaves 52 of the 53 bytes. The record must be dropped whole, not stored with a partial
         // last word.
         f.pop_back();
       }),
       nullptr, 0, 0, 0},
      {"cut-off message header", File{0, 1, 0, 0, 0, 9}, nullptr, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = demo_parse(c.file);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.what;
      EXPECT_EQ(r.error().to_string(), c.error) << c.what;
      // A failed result holds no demo, so the checks below can't run on it.
      continue;
    }
    // The text after << is evaluated only when the assertion fails, so error() isn't called on a
    // good result.
    ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().to_string();
    EXPECT_EQ(r->archive_records.size(), c.archives) << c.what;
    EXPECT_EQ(r->server_commands.size(), c.commands) << c.what;
    EXPECT_EQ(r->protocol, c.protocol) << c.what;
    if (c.archives) {
      EXPECT_EQ(r->archive_records[0], archive) << c.what;
    }
  }
}

TEST(DemoMessages, GameStateCommandsAndClientNames) {
  for (std::uint32_t protocol : {17u, 18u}) {
    DemoBits w;
    w.wide_positions = protocol >= 18;
    testing::DemoGameStateOut g;
    g.protocol = protocol;
    // Index 0 comes twice and the later text must win. The index with its top bit set must not
    // show up in the map.
    g.config_strings = {{0, "first"}, {5, ""}, {0x80000000u, "negative"}, {7, "seven"}, {0, "again"}};
    g.tail = {-3, 44};
    testing::demo_write_game_state(w, g);
    testing::demo_write_client_info(w, 3, "Alder", "info3");
    // Client numbers end at 63, so 64 must be discarded. Its strings still have to be read past,
    // or the server command behind it would not decode.
    testing::demo_write_client_info(w, 64, "Nobody", "x");
    testing::demo_write_server_command(w, 9, "cs 1 \"text\"");
    w.byte(7);  // ends the message
    testing::demo_write_server_command(w, 10, "never read");
    File f;
    testing::demo_protocol_record(f, protocol);
    testing::demo_message_record(f, 1, w.bytes);
    auto r = demo_parse(f);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->config_strings, (std::map<std::uint32_t, std::string>{{0, "again"}, {7, "seven"}})) << protocol;
    EXPECT_EQ(r->game_state_tail, (std::array<std::int32_t, 2>{-3, 44})) << protocol;
    ASSERT_EQ(r->server_commands.size(), 1u) << protocol;
    EXPECT_EQ(r->server_commands[0].text, "cs 1 \"text\"");
    // No snapshot came before this command, so its time is still 0.
    EXPECT_EQ(r->server_commands[0].server_time, 0);
    ASSERT_EQ(r->client_info_history.size(), 1u);
    EXPECT_EQ(r->client_info_history[0].client, 3);
    EXPECT_EQ(r->client_info_history[0].name, "Alder");
    EXPECT_EQ(r->client_info.at(3), (std::pair<std::string, std::string>{"Alder", "info3"}));
    EXPECT_FALSE(r->client_info.contains(64));
  }
  // A config-string count of 9768 ends the game state's sub-commands.
  DemoBits w;
  // The count 9768 takes the place of the 0 byte that otherwise closes the sub-commands. The next
  // two words are therefore the tail, 1 and 2, and the last word must be consumed too, or the
  // command after it would start at the wrong place.
  w.byte(1), w.u32(0), w.byte(2), w.u32(9768), w.u32(1), w.u32(2), w.u32(0);
  testing::demo_write_server_command(w, 1, "after");
  auto r = demo_parse(one_message(w));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->config_strings.empty());
  EXPECT_EQ(r->game_state_tail, (std::array<std::int32_t, 2>{1, 2}));
  ASSERT_EQ(r->server_commands.size(), 1u);
  EXPECT_EQ(r->server_commands[0].text, "after");
}

// A demo of several snapshots built by delta coding against the previous one.
struct SnapFixture {
  // Differs from entity 5 of the first snapshot, 128 against 130 in trBase[0], so a reader that
  // ignored the baseline could not get that entity right.
  DemoState base5 = demo_state(StateKind::Entity, 5, {{"eType", 1}, {"lerp.pos.trBase[0]", fbits(128.0f)}});
  // The lists are both the writer's input and the expected result; file holds the encoded demo.
  std::vector<DemoState> first, second, clients1, clients2;
  File file;

  SnapFixture() {
    // Entity numbers rise through the list with small and large gaps, and the types differ because
    // the type selects which field list codes the entity.
    first = {demo_state(StateKind::Entity, 2, {{"eType", 0}, {"lerp.pos.trBase[0]", fbits(-40.0f)},
                                              {"lerp.apos.trBase[1]", fbits(90.0f)}, {"solid", 0x123456}}),
             demo_state(StateKind::Entity, 5, {{"eType", 1}, {"lerp.pos.trBase[0]", fbits(130.0f)},
                                              {"lerp.pos.trBase[1]", fbits(-2.0f)}, {"legsAnim", 700},
                                              {"lerp.u.player.movementDir", static_cast<std::uint32_t>(-3)}}),
             demo_state(StateKind::Entity, 9, {{"eType", 40}, {"eventParm", 77}, {"partBits[3]", 0xDEADBEEF}}),
             demo_state(StateKind::Entity, 700, {{"eType", 13}, {"time2", 12345}, {"groundEntityNum", 1022}})};
    clients1 = {demo_state(StateKind::Client, 0, {{"team", 1}, {"netname[0]", 0x41424344}}),
                demo_state(StateKind::Client, 7, {{"rank", 55}, {"maxSprintTimeMultiplier", fbits(1.5f)}})};
    // Set against the first list this covers each kind of change: 2 and 700 stay the same, 5
    // changes, 9 disappears and 12 is new.
    second = {first[0], first[1], demo_state(StateKind::Entity, 12, {{"eType", 3}, {"groundEntityNum", 77}}),
              first[3]};
    // Alters the copy in second, so first keeps 700 and legsAnim is the one field of entity 5 that
    // differs.
    second[1][*column_layout(StateKind::Entity).column("legsAnim")] = 701;
    // Client 0 stays, 7 leaves and 8 joins.
    clients2 = {clients1[0], demo_state(StateKind::Client, 8, {{"team", 2}})};

    testing::demo_protocol_record(file, 17);
    DemoBits g;
    testing::DemoGameStateOut gs;
    gs.baselines = {base5};
    testing::demo_write_game_state(g, gs);
    testing::demo_message_record(file, 1, g.bytes);

    DemoBits s1;
    testing::DemoSnapshotOut a;
    a.server_time = 1000;
    a.entities = first;
    // Must match the baseline sent in message 1. The reader starts entity 5 from that one, so
    // fields the writer leaves out would otherwise come back with other values.
    a.baselines = {{5, base5}};
    a.clients = clients1;
    a.player_prev = DemoState(column_layout(StateKind::Player).count, 0);
    // DemoSnapshot has no place for the player state or the HUD elements, but they come before the
    // entities in the bit stream. Filling them in proves that the reader consumes them to the
    // exact bit.
    a.player = demo_state(StateKind::Player, 0, {{"commandTime", 990}, {"origin[0]", fbits(3.0f)}});
    a.hud = true;
    a.hud_prev[0] = {DemoState(column_layout(StateKind::HudElement).count, 0)};
    a.hud_next[0] = {demo_state(StateKind::HudElement, 0, {{"type", 3}, {"color.rgba", 0xF8102030}})};
    testing::demo_write_snapshot(s1, a);
    // Follows the snapshot in the same message, so it must be stamped with that snapshot's time,
    // 1000.
    testing::demo_write_client_info(s1, 7, "Bram", "b");
    testing::demo_message_record(file, 2, s1.bytes);

    DemoBits s2;
    testing::DemoSnapshotOut b;
    b.server_time = 1050;
    // The base is the message's own sequence less this number: 3 - 1 = 2, the message that carried
    // the first snapshot.
    b.delta = 1;
    b.old_entities = first;
    b.entities = second;
    b.old_clients = clients1;
    b.clients = clients2;
    testing::demo_write_snapshot(s2, b);
    testing::demo_write_server_command(s2, 3, "after two");
    testing::demo_message_record(file, 3, s2.bytes);
  }
};

TEST(DemoSnapshots, DeltaChainRoundTrips) {
  SnapFixture fx;
  auto r = demo_parse(fx.file);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  ASSERT_EQ(r->snapshots.size(), 2u);
  EXPECT_EQ(r->snapshots[0].server_time, 1000);
  EXPECT_EQ(r->snapshots[0].entities, fx.first);
  EXPECT_EQ(r->snapshots[0].clients, fx.clients1);
  EXPECT_EQ(r->snapshots[1].server_time, 1050);
  EXPECT_EQ(r->snapshots[1].entities, fx.second);
  EXPECT_EQ(r->snapshots[1].clients, fx.clients2);
  ASSERT_EQ(r->client_info_history.size(), 1u);
  EXPECT_EQ(r->client_info_history[0].server_time, 1000);
  ASSERT_EQ(r->server_commands.size(), 1u);
  EXPECT_EQ(r->server_commands[0].server_time, 1050);
  const auto& e = r->snapshots[0].entities;
  EXPECT_EQ(demo_entity_type(e[1]), 1u);
  // trBase[2] was not set for this entity, so the third coordinate must come back as 0.
  EXPECT_EQ(demo_entity_origin(e[1]), (std::array<float, 3>{130.0f, -2.0f, 0.0f}));
  EXPECT_EQ(demo_entity_angles(e[0]), (std::array<float, 3>{0.0f, 90.0f, 0.0f}));
  EXPECT_EQ(field(StateKind::Entity, e[1], "lerp.u.player.movementDir"), static_cast<std::uint32_t>(-3));
  EXPECT_EQ(demo_state_field(StateKind::Entity, e[1], "no such field"), std::nullopt);
}

// Snapshots are kept by sequence in 32 slots, so sequences 2 and 34 share one. A delta whose base
// was not stored, or whose slot now holds another sequence, must be dropped. In the case of
// sequence 34 with delta 32 the base sits in the very slot the new snapshot will take, so it has
// to be used before it is overwritten.
TEST(DemoSnapshots, BadBasesDropOnlyThatSnapshot) {
  struct Case {
    const char* what;
    std::int32_t seq;
    std::uint8_t delta;
    bool kept;
    bool reuse = false;  // a snapshot at sequence 34 takes the base's slot first
  };
  const Case cases[] = {
      {"base is the previous snapshot", 3, 1, true},
      {"base was never stored", 3, 2, false},  // sequence 1 held a game state
      {"base slot reused 32 messages later", 35, 33, false, true},
      {"base 32 back whose slot is untouched", 34, 32, true},
      {"base 31 back still valid", 33, 31, true},
      {"delta 0 needs no base", 40, 0, true},
      {"base not positive", 2, 2, true},
  };
  for (const auto& c : cases) {
    File f;
    testing::demo_protocol_record(f, 17);
    DemoBits s1;
    testing::DemoSnapshotOut a;
    a.server_time = 100;
    a.entities = {demo_state(StateKind::Entity, 4, {{"eType", 2}, {"weapon", 9}})};
    testing::demo_write_snapshot(s1, a);
    testing::demo_message_record(f, 2, s1.bytes);
    if (c.reuse) {
      DemoBits r34;
      testing::DemoSnapshotOut x;
      x.server_time = 150;
      testing::demo_write_snapshot(r34, x);
      testing::demo_message_record(f, 34, r34.bytes);
    }
    DemoBits s2;
    testing::DemoSnapshotOut b;
    b.server_time = 200;
    b.delta = c.delta;
    // Mirrors the reader's rule: a base at sequence 0 or below counts as none. With sequence 2 and
    // delta 2 the base would be 0, so the entities must be written in full.
    const bool has_base = c.delta != 0 && c.seq - c.delta > 0;
    if (has_base) b.old_entities = a.entities;
    b.entities = {demo_state(StateKind::Entity, 4, {{"eType", 2}, {"weapon", 10}})};
    testing::demo_write_snapshot(s2, b);
    // Tells whether reading went on after the snapshot. A dropped snapshot takes the rest of its
    // message with it, so this command must vanish as well.
    testing::demo_write_server_command(s2, 0, "rest of message");
    testing::demo_message_record(f, c.seq, s2.bytes);
    DemoBits s3;  // a later snapshot without a base always reads
    testing::DemoSnapshotOut d;
    d.server_time = 300;
    testing::demo_write_snapshot(s3, d);
    testing::demo_message_record(f, c.seq + 1, s3.bytes);
    auto r = demo_parse(f);
    ASSERT_TRUE(r.has_value()) << c.what;
    // The first and last snapshots are expected in each case, which gives 2. A kept delta adds
    // one, and so does the snapshot at sequence 34.
    ASSERT_EQ(r->snapshots.size(), (c.kept ? 3u : 2u) + (c.reuse ? 1u : 0u)) << c.what;
    EXPECT_EQ(r->snapshots.back().server_time, 300) << c.what;
    EXPECT_EQ(r->server_commands.size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      // Index 1 is the delta snapshot because no kept case also writes the one at sequence 34.
      EXPECT_EQ(r->snapshots[1].entities, b.entities) << c.what;
      EXPECT_EQ(r->snapshots[1].server_time, 200) << c.what;
    }
  }
}

// Hand-made bits: a baseline coded field by field, then a snapshot that
// takes entities against their baselines unchanged.
TEST(DemoSnapshots, HandMadeFieldCodings) {
  DemoBits w;
  w.byte(1), w.u32(0);
  // Entity 5, type 1: movementDir (-8) payload 255, eventSequence (8) 255.
  w.byte(3), w.put(false), w.put(true), w.bits(5, 10);
  // The true bit says that fields follow and 7 is how many of the type's list are covered. Fields
  // beyond the seventh are not in the stream.
  w.put(false), w.put(true), w.bits(7, 6);
  w.put(true), w.put(true), w.byte(1);             // eType = 1
  // The seven-bit step is offset by 64: 64 stands for +0 and 70 for +6, which gives the origin 0,
  // 6, 0 checked below.
  w.put(false), w.bits(64, 7);                     // trBase[0], always coded: +0
  w.put(false), w.bits(70, 7);                     // trBase[1]: +6
  // The same payload 255 is used for two widths. As a signed 8-bit field it must widen to
  // 0xFFFFFFFF, while the unsigned eventSequence below stays 255.
  w.put(true), w.put(true), w.byte(255);           // movementDir
  w.put(false), w.put(false);                      // apos.trBase[1], trBase[2] unchanged
  w.put(true), w.put(true), w.byte(255);           // eventSequence
  // Entity 6, type 40 (the type-17 list): eventParm is its fifth field.
  w.byte(3), w.put(true);
  w.put(false), w.put(true), w.bits(5, 6);
  w.put(true), w.put(true), w.byte(40);
  w.put(false), w.put(false), w.put(false);        // three positions unchanged
  // Unlike the fields above, this one has no second flag between the changed bit and its byte.
  w.put(true), w.byte(77);                         // eventParm
  // Entities 7 and 8, general list: trDelta[0] (float, 22nd) set to 100.
  for (int n : {7, 8}) {
    w.byte(3), w.put(true);
    w.put(false), w.put(true), w.bits(22, 6);
    for (int i = 0; i < 21; ++i) w.put(false);
    // The third true bit selects a full 32-bit float; the snapshot below sends false there and
    // gets the 13-bit form.
    w.put(true), w.put(true), w.put(true), w.u32(fbits(100.0f));
    (void)n;
  }
  w.byte(0), w.u32(0), w.u32(0), w.u32(0);
  // Snapshot: 5 and 6 unchanged against their baselines; 7 and 8 take a
  // 13-bit integral payload of 0 and of 100 against 100.0.
  w.byte(6), w.u32(500), w.byte(0), w.byte(0);
  w.put(false), w.bits(0, 8);
  // Thirteen false bits leave out the optional player parts. The twelfth is the one the HUD case
  // in the next test sets.
  for (int i = 0; i < 13; ++i) w.put(false);
  w.put(false), w.put(true), w.bits(5, 10), w.put(false), w.put(false);
  w.put(true), w.put(false), w.put(false);
  for (std::uint32_t payload : {0u, 100u}) {
    w.put(true), w.put(false), w.put(true), w.bits(22, 6);
    for (int i = 0; i < 21; ++i) w.put(false);
    // The 13 bits go out as the low 5, then the high 8: 100 becomes 4 and 3, as 3 * 32 + 4 = 100.
    // The payload is combined with the old value, so 0 keeps 100.0 and 100 yields 0.0.
    w.put(true), w.put(true), w.put(false), w.bits(payload & 31, 5), w.byte(payload >> 5);
  }
  // Number 1023 closes the entity list; the false bit after it says that no client follows.
  w.put(false), w.put(true), w.bits(1023, 10);
  w.put(false);
  auto r = demo_parse(one_message(w));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->snapshots.size(), 1u);
  const auto& e = r->snapshots[0].entities;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0][0], 5u);
  EXPECT_EQ(field(StateKind::Entity, e[0], "lerp.u.player.movementDir"), 0xFFFFFFFFu);
  EXPECT_EQ(field(StateKind::Entity, e[0], "eventSequence"), 255u);
  EXPECT_EQ(demo_entity_origin(e[0]), (std::array<float, 3>{0.0f, 6.0f, 0.0f}));
  EXPECT_EQ(demo_entity_type(e[1]), 40u);
  EXPECT_EQ(field(StateKind::Entity, e[1], "eventParm"), 77u);
  EXPECT_EQ(std::bit_cast<float>(field(StateKind::Entity, e[2], "lerp.pos.trDelta[0]")), 100.0f);
  EXPECT_EQ(std::bit_cast<float>(field(StateKind::Entity, e[3], "lerp.pos.trDelta[0]")), 0.0f);
}

TEST(DemoSnapshots, MalformedCountsDropTheSnapshot) {
  struct Case {
    const char* what;
    void (*damage)(DemoBits&);
  };
  const Case cases[] = {
      {"player field count above its table", [](DemoBits& w) { w.put(false), w.bits(142, 8); }},
      {"HUD field index 40",
       [](DemoBits& w) {
         w.put(false), w.bits(0, 8);
         for (int i = 0; i < 11; ++i) w.put(false);
         // One HUD element whose field index is 40, which the reader must refuse before using it
         // on a state.
         w.put(true), w.bits(1, 5), w.bits(40, 6);
       }},
      {"entity field count above 59",
       [](DemoBits& w) {
         w.put(false), w.bits(0, 8);
         for (int i = 0; i < 13; ++i) w.put(false);
         w.put(true), w.put(false), w.put(true), w.bits(60, 6);
       }},
      {"client number above 63",
       [](DemoBits& w) {
         w.put(false), w.bits(0, 8);
         for (int i = 0; i < 13; ++i) w.put(false);
         w.put(false), w.put(true), w.bits(1023, 10);
         w.put(true), w.put(true);  // client 0
         w.put(false), w.put(false);
         // Four bits per client: one more follows, number plus one, then two false bits for no
         // change. After 63 rounds the number is 63, and the next step reaches 64.
         for (int i = 0; i < 63; ++i) w.put(true), w.put(true), w.put(false), w.put(false);  // 1..63
         w.put(true), w.put(true);  // 64
       }},
      {"entity list repeating one number",
       [](DemoBits& w) {
         w.put(false), w.bits(0, 8);
         for (int i = 0; i < 13; ++i) w.put(false);
         w.put(false), w.put(true), w.bits(3, 10), w.put(false), w.put(false);
         // A short step of 0 repeats entity 3. With 1101 entries the list passes
         // kMaxSnapshotEntities, the bound that stops a list which makes no progress.
         for (int i = 0; i < 1100; ++i) w.put(false), w.put(false), w.bits(0, 4), w.put(false), w.put(false);
       }},
      {"message cut inside the snapshot", [](DemoBits& w) { w.put(false), w.bits(5, 8); }},
  };
  for (const auto& c : cases) {
    File f;
    testing::demo_protocol_record(f, 17);
    DemoBits w;
    // A well-formed snapshot head: time 10 and delta 0. Each damage function therefore starts
    // writing at the player state.
    w.byte(6), w.u32(10), w.byte(0), w.byte(0);
    c.damage(w);
    testing::demo_message_record(f, 1, w.bytes);
    DemoBits ok;
    testing::DemoSnapshotOut s;
    s.server_time = 20;
    s.entities = {demo_state(StateKind::Entity, 1, {{"eType", 1}})};
    testing::demo_write_snapshot(ok, s);
    testing::demo_message_record(f, 2, ok.bytes);
    auto r = demo_parse(f);
    ASSERT_TRUE(r.has_value()) << c.what;
    // The good message after the damaged one must be the sole survivor, so damage may not spill
    // over the message boundary.
    ASSERT_EQ(r->snapshots.size(), 1u) << c.what;
    EXPECT_EQ(r->snapshots[0].server_time, 20) << c.what;
  }
}

TEST(DemoDamage, CutsAndFlipsNeverFail) {
  SnapFixture fx;
  // Every cut of a good demo parses to a prefix of it, except a cut inside
  // the leading protocol record, which has lost its number.
  for (std::size_t n = 0; n <= fx.file.size(); ++n) {
    auto r = demo_parse(std::span(fx.file).first(n));
    // A protocol record is a type byte and a 4-byte number. With 1 to 4 bytes the number is lost,
    // reads as 0 and is refused as unsupported; no bytes at all is an empty demo, which parses.
    ASSERT_EQ(r.has_value(), n == 0 || n >= 5) << n;
    if (!r) continue;
    EXPECT_LE(r->snapshots.size(), 2u);
  }
  // Flipped bits inside the messages: the parse ends or goes on, never more.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so a failing round comes back the same on the next run.
  for (int round = 0; round < 300; ++round) {
    File f = fx.file;
    for (int k = 0; k < 3; ++k) {
      // Starting at 17 keeps the leading 5-byte protocol record intact, so failures can't come
      // from a changed protocol number. Record headers further on can still be hit.
      const std::size_t at = 17 + rng() % (f.size() - 17);
      f[at] = static_cast<std::uint8_t>(f[at] ^ (1u << (rng() % 8)));
    }
    auto r = demo_parse(f);
    // Either outcome is accepted, since a flip can turn a record type into an unknown one. What
    // may not happen is a crash or more snapshots than were written.
    if (r) {
      EXPECT_LE(r->snapshots.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace drelk::demo
