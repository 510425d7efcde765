#include "game/netplay/records.hpp"

#include <gtest/gtest.h>

namespace netplay {
namespace {

InputRecord rec(std::uint32_t seq, std::uint16_t buttons = 0) {
  InputRecord r;
  r.seq = seq;
  r.buttons = buttons;
  r.duration = 16;
  return r;
}

std::vector<std::uint32_t> queued(const RemoteInputs& s) {
  std::vector<std::uint32_t> out;
  for (const auto& r : s.queue) out.push_back(r.seq);
  return out;
}

TEST(InputQueue, KeepsOnlyNewRecordsInOrder) {
  struct Case {
    const char* what;
    std::uint32_t last_applied;
    std::vector<std::uint32_t> already;  // queued before
    std::vector<std::uint32_t> packet;   // newest first
    std::vector<std::uint32_t> expect;
    std::size_t accepted;
  };
  std::vector<std::uint32_t> many;
  for (std::uint32_t s = 35; s >= 1; --s) many.push_back(s + 100);
  std::vector<std::uint32_t> newest30;
  for (std::uint32_t s = 6; s <= 35; ++s) newest30.push_back(s + 100);
  const Case cases[] = {
      {"after 5 applied", 5, {}, {7, 6, 5, 4, 3}, {6, 7}, 2},
      {"a repeat adds nothing", 5, {6, 7}, {7, 6, 5}, {6, 7}, 0},
      {"first packet", 0, {}, {3, 2, 1}, {1, 2, 3}, 3},
      {"across the wrap", 0xFFFFFFF0u, {}, {3, 0xFFFFFFF1u}, {0xFFFFFFF1u, 3}, 2},
      {"a burst keeps the newest 30", 0, {}, many, newest30, 35},
  };
  for (const Case& c : cases) {
    RemoteInputs slot;
    slot.last_applied = c.last_applied;
    for (auto s : c.already) slot.queue.push_back(rec(s));
    std::vector<InputRecord> packet;
    for (auto s : c.packet) packet.push_back(rec(s, 1));
    EXPECT_EQ(queue_input_records(slot, packet), c.accepted) << c.what;
    EXPECT_EQ(slot.received, c.accepted) << c.what;
    EXPECT_EQ(queued(slot), c.expect) << c.what;
  }
}

// One faulty or forged sequence number leaves the guest's real records
// taken: one far ahead is refused, and once one a little ahead was taken and
// applied, a run of the real ones behind it starts the stream again. The
// packets' repeats of the last few records never count towards that run.
TEST(InputQueue, AnOddSequenceNumberDoesNotStopTheGuestsInputs) {
  RemoteInputs slot;
  slot.last_applied = 100;
  EXPECT_EQ(queue_input_records(slot, std::vector<InputRecord>{rec(100 + 2147483647u)}), 0u);
  EXPECT_EQ(queue_input_records(slot, std::vector<InputRecord>{rec(102), rec(101), rec(100)}), 2u);
  EXPECT_EQ(queued(slot), (std::vector<std::uint32_t>{101, 102}));

  // A forged 400 was taken and applied: the real packets from 103 on (each
  // the newest and the four before it) look old, until a run of them
  // starts the stream again from the guest's own numbers.
  RemoteInputs odd;
  odd.last_applied = 400;
  auto packet = [](std::uint32_t newest) {
    std::vector<InputRecord> p;
    for (std::uint32_t k = 0; k < 5; ++k) p.push_back(rec(newest - k));
    return p;
  };
  // Repeats of the newest applied ones count nothing.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(queue_input_records(odd, packet(400)), 0u);
  for (std::uint32_t s = 103; s < 103 + kRestartAfterRefused - 1; ++s)
    EXPECT_EQ(queue_input_records(odd, packet(s)), 0u) << s;
  EXPECT_EQ(queue_input_records(odd, packet(103 + kRestartAfterRefused - 1)), 5u);
  EXPECT_EQ(odd.last_applied, 0u) << "the stream starts again from the guest's own numbers";
  EXPECT_EQ(queue_input_records(odd, packet(103 + kRestartAfterRefused)), 1u);
  EXPECT_EQ(queued(odd).size(), 6u);
}

TEST(InputQueue, LatchesButtonsAndTracksTheLatest) {
  RemoteInputs slot;
  queue_input_records(slot, std::vector<InputRecord>{rec(4, button::kFire), rec(3, button::kJump)});
  EXPECT_EQ(slot.latched_buttons, button::kFire | button::kJump);
  ASSERT_TRUE(slot.has_latest);
  EXPECT_EQ(slot.latest.seq, 4u);
  queue_input_records(slot, std::vector<InputRecord>{rec(2)});
  EXPECT_EQ(slot.latest.seq, 4u);
}

TEST(InputRecordWire, RoundTripsThroughTheGameplayPacket) {
  InputRecord r{77, 1.25f, -0.5f, 123456, button::kFire | button::kCoverTap, -127, 64, 2, 17};
  const auto back = from_wire(to_wire(r));
  EXPECT_EQ(back, r);
}

TEST(HostInbox, WhenFullDropsUnreliableFirstAndBoundsEachPlayer) {
  HostInbox inbox;
  inbox.capacity = 4;
  inbox.per_player = 3;
  EXPECT_TRUE(inbox.push(1, msg::Ping{10}));
  EXPECT_TRUE(inbox.push(1, msg::Chat{1, "a", 0, "one"}));
  EXPECT_TRUE(inbox.push(2, msg::Ping{20}));
  EXPECT_TRUE(inbox.push(2, msg::StreakChoice{{1}}));
  // Full: a reliable message evicts the oldest ping.
  EXPECT_TRUE(inbox.push(2, msg::CallIn{1, false, {}}));
  ASSERT_EQ(inbox.entries.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<msg::Chat>(inbox.entries[0].message));
  // The other ping goes next; then only reliable messages are left.
  EXPECT_TRUE(inbox.push(1, msg::Chat{1, "a", 0, "two"}));
  EXPECT_FALSE(inbox.push(1, msg::Ping{30}));  // nothing unreliable to evict
  for (const auto& e : inbox.entries) EXPECT_FALSE(is_unreliable(e.message));
  // Player 2 holds its share of reliable messages.
  HostInbox shares;
  shares.per_player = 2;
  EXPECT_TRUE(shares.push(2, msg::Chat{}));
  EXPECT_TRUE(shares.push(2, msg::Chat{}));
  EXPECT_FALSE(shares.push(2, msg::Chat{}));
  EXPECT_TRUE(shares.push(3, msg::Chat{}));
  EXPECT_EQ(shares.take().size(), 3u);
  EXPECT_TRUE(shares.entries.empty());
}

TEST(GuestClass, KeepsPerksAndKnownItemsOnly) {
  const std::vector<std::string> perks = {"specialty_", "bling", "specialty_fastreload", "xspecialty_a"};
  EXPECT_EQ(class_perks_of(perks), (std::vector<std::string>{"specialty_", "specialty_fastreload"}));
  struct Case {
    const char* item;
    bool kept;
  };
  for (Case c : {Case{"frag_grenade_mp", true}, Case{"specialty_", true}, Case{"smoke_grenade", true},
                 Case{"abc", false}, Case{"specialty", false}, Case{"", false}})
    EXPECT_EQ(keep_class_item(c.item), c.kept) << c.item;
}

TEST(HitLocations, TravelOneToOne) {
  for (std::uint8_t loc = 0; loc <= 4; ++loc) {
    EXPECT_EQ(wire_location(loc), loc);
    EXPECT_EQ(local_location(wire_location(loc)), loc);
  }
  EXPECT_EQ(wire_location(9), 0);
  EXPECT_EQ(local_location(9), 2);
}

TEST(WeaponNames, InternedOnceAndBounded) {
  const std::string_view a = intern_weapon_name("m16_mp");
  const std::string b = "m16_mp";
  EXPECT_EQ(intern_weapon_name(b).data(), a.data());
  for (int i = 0; i < 2000; ++i) intern_weapon_name("peer_name_" + std::to_string(i));
  EXPECT_LE(interned_name_count(), kMaxInternedNames + 1);
  EXPECT_EQ(intern_weapon_name("never_seen_before"), "unknown");
  EXPECT_EQ(intern_weapon_name("m16_mp").data(), a.data());
}

TEST(Ticks, CountSixtyASecondAndSaturate) {
  EXPECT_EQ(tick_of(-1.0f), 0u);
  EXPECT_EQ(tick_of(1.0f), 60u);
  EXPECT_EQ(tick_of(1e9f), 4294967295u);
  EXPECT_NEAR(wrap_angle(3.5f), 3.5f - 6.2831855f, 1e-5f);
  EXPECT_EQ(seq_diff(1, 0xFFFFFFFFu), 2);
}

}  // namespace
}  // namespace netplay
