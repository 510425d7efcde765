/*
 * Checks how airstrikes, streak notices, held kinds and awards travel from a host to its guests.
 * The airstrike tests call plain functions with made-up times and need no world. The guest tests
 * build a small app per case, spawn pawns, hand one message to guest_apply_world_event and run one
 * update; a system in the Last stage copies what was raised into a resource, which the test then
 * compares. The message is applied before the update, as the collector would otherwise find
 * nothing.
 */
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/netplay/world_events.hpp"
#include "game/player/local_player.hpp"
#include "game/state/award.hpp"

namespace netplay {
namespace {

using K = killstreaks::StreakKind;
using killstreaks::StreakNotice;

TEST(AirstrikeAnnouncements, EachStrikeOnceWithItsTimesFromNow) {
  std::vector<killstreaks::airstrike::Strike> strikes(2);
  strikes[0].start = 10.0f;
  strikes[0].jet_times = {12.0f, 13.5f, 15.25f};
  strikes[0].heading = {0, 0, -1};
  strikes[0].target = {1, 2, 3};
  strikes[1].start = 20.5f;  // waits its turn behind the first
  strikes[1].jet_times = {22.5f, 24.0f, 26.0f};
  // Stands in for the lookup of a pawn's network id: 7 for a pawn, -1 for none. Strike 0 alone
  // gets an owner, so the owner field tells the two announcements apart.
  const auto id = [](std::optional<eng::Entity> e) -> std::int16_t { return e ? 7 : -1; };
  strikes[0].owner = eng::Entity{3, 0};

  std::vector<float> announced;
  // Times go out as seconds from now, here 10: the first strike's jets at 12, 13.5 and 15.25
  // become 2, 3.5 and 5.25. `announced` carries the starts 10 and 20.5 on to the later calls.
  auto out = airstrike_announcements(announced, strikes, 10.0f, id);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (msg::Airstrike{7, {1, 2, 3}, {0, 0, -1}, 2.0f, 3.5f, 5.25f}));
  EXPECT_EQ(out[1].owner, -1);
  EXPECT_FLOAT_EQ(out[1].time1, 12.5f);
  EXPECT_FLOAT_EQ(out[1].time3, 16.0f);
  // Seen again in the next frames: nothing more.
  EXPECT_TRUE(airstrike_announcements(announced, strikes, 10.1f, id).empty());
  // A start is remembered while it is later than now less 30. At 39.9 the limit is 9.9 and both
  // stay; at 40.5 it is 10.5, so 10 is dropped and 20.5 stays, which is why one strike comes back,
  // with the first one's owner.
  EXPECT_TRUE(airstrike_announcements(announced, strikes, 39.9f, id).empty());
  // Still listed more than 30 s after its start: announced once more.
  out = airstrike_announcements(announced, strikes, 40.5f, id);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].owner, 7);
}

TEST(AirstrikeAnnouncements, AGuestsRecordStartsNowWithinThirtySeconds) {
  struct Case {
    const char* what;
    msg::Airstrike sent;
    glm::vec3 heading;
    std::array<float, 3> times;
  } cases[] = {
      {"as sent", {1, {5, 0, 5}, {0, 0, 1}, 2.0f, 3.5f, 5.0f}, {0, 0, 1}, {102.0f, 103.5f, 105.0f}},
      {"times limited", {1, {}, {3, 4, 0}, -5.0f, 31.0f, 100000.0f}, {1, 0, 0}, {100.0f, 130.0f, 130.0f}},
      {"a slanted line made flat", {1, {}, {0, 9, -2}, 0, 0, 0}, {0, 0, -1}, {100.0f, 100.0f, 100.0f}},
      {"no line at all", {1, {}, {0, 5, 0}, 0, 0, 0}, {1, 0, 0}, {100.0f, 100.0f, 100.0f}},
  };
  // With now at 100, a sent time of -5 gives 100 and 31 gives 130. The line (3, 4, 0) loses its
  // height and is scaled to length 1, giving (1, 0, 0); a line with nothing left once flat falls
  // back to that same direction.
  for (const Case& c : cases) {
    const auto s = strike_from_announcement(c.sent, std::nullopt, 100.0f);
    EXPECT_EQ(s.start, 100.0f) << c.what;
    EXPECT_EQ(s.target, c.sent.target) << c.what;
    EXPECT_NEAR(s.heading.x, c.heading.x, 1e-6f) << c.what;
    EXPECT_NEAR(s.heading.z, c.heading.z, 1e-6f) << c.what;
    EXPECT_EQ(s.heading.y, 0.0f) << c.what;
    EXPECT_EQ(s.jet_times, c.times) << c.what;
    EXPECT_FALSE(s.owner) << c.what;
  }
}

// A guest's world with its local pawn and the notices it raises.
struct Seen {
  std::vector<StreakNotice> notices;
};
void collect(eng::World& w) {
  std::vector<StreakNotice> got;
  for (const StreakNotice& n : w.read<StreakNotice>()) got.push_back(n);
  auto& seen = w.resource_mut<Seen>().notices;
  seen.insert(seen.end(), got.begin(), got.end());
}

TEST(GuestStreakEvents, NoticesSignalsAndTheHeldKinds) {
  struct Case {
    const char* what;
    GameMessage message;
    std::uint8_t held_before;
    std::vector<StreakNotice> notices;
    std::uint8_t held_after;
  } cases[] = {
      {"a named notice", msg::StreakNotice{0, 2, "Ann", 1}, 0, {{StreakNotice::CalledIn{"Ann", 1, K::Airstrike}}}, 0},
      {"a notice whose zero byte is not 0", msg::StreakNotice{1, 2, "Ann", 1}, 0, {}, 0},
      {"a notice of kind 5", msg::StreakNotice{0, 5, "Ann", 0}, 0, {}, 0},
      {"a notice with flag 2", msg::StreakNotice{0, 1, "Ann", 2}, 0, {}, 0},
      {"signal 0", msg::StreakSignal{0}, 0, {}, 0},
      {"signal 1", msg::StreakSignal{1}, 0, {{StreakNotice::NotAvailable{K::Uav}}}, 0},
      {"signal 5", msg::StreakSignal{5}, 0, {{StreakNotice::NotAvailable{K::Helicopter}}}, 0},
      {"signal 6", msg::StreakSignal{6}, 0, {}, 0},
      {"bits 0 and 2 over bit 2", msg::StreakState{7, 0b101, {}}, 0b100, {{StreakNotice::Earned{7, K::Uav}}}, 0b101},
      {"every bit cleared", msg::StreakState{0, 0, {}}, 0b10101, {}, 0},
      {"bits past the five kinds", msg::StreakState{3, 0xE0, {}}, 0, {}, 0},
  };
  // A signal is the kind plus one, so 1 names the UAV (0) and 5 the helicopter (4). For a streak
  // state, newly set bits raise a notice and cleared ones go silently.
  for (const Case& c : cases) {
    eng::App app;
    app.add_message<StreakNotice>();
    app.init_resource<Seen>();
    app.add_systems(eng::Last, collect);
    killstreaks::Killstreak ks;
    ks.held = c.held_before;
    const eng::Entity me = app.world().spawn(combat::Pawn{}, movement::LocalPlayer{}, ks);
    guest_apply_world_event(app.world(), c.message, 1.0f);
    app.update();
    EXPECT_EQ(app.world().resource<Seen>().notices, c.notices) << c.what;
    EXPECT_EQ(app.world().get<killstreaks::Killstreak>(me)->held, c.held_after) << c.what;
    // The count is taken over even where no notice is raised: the bits past the five kinds still
    // leave 3 kills.
    if (auto* s = std::get_if<msg::StreakState>(&c.message)) {
      EXPECT_EQ(app.world().get<killstreaks::Killstreak>(me)->kills, s->count) << c.what;
    }
  }
}

struct AwardsSeen {
  std::vector<state::Award> awards;
};
void collect_awards(eng::World& w) {
  std::vector<state::Award> got;
  for (const state::Award& a : w.read<state::Award>()) got.push_back(a);
  auto& seen = w.resource_mut<AwardsSeen>().awards;
  seen.insert(seen.end(), got.begin(), got.end());
}

TEST(GuestStreakEvents, AwardsReachTheOneLocalPawn) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    int local_pawns;
    bool raised;
  } cases[] = {
      {"a capture", 0, 1, true},
      {"a called streak", 5, 1, true},
      {"kind 6", 6, 1, false},
      {"kind 255", 255, 1, false},
      {"no local pawn", 5, 0, false},
      {"two local pawns", 5, 2, false},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.add_message<state::Award>();
    app.init_resource<AwardsSeen>();
    app.add_systems(eng::Last, collect_awards);
    std::optional<eng::Entity> me;
    // `me` ends as the last pawn spawned; it is read below just for the cases that raise an award,
    // and those have one local pawn.
    for (int i = 0; i < c.local_pawns; ++i) me = app.world().spawn(combat::Pawn{}, movement::LocalPlayer{});
    app.world().spawn(combat::Pawn{});  // someone else's
    guest_apply_world_event(app.world(), msg::AwardEarned{c.kind}, 1.0f);
    app.update();
    const auto& seen = app.world().resource<AwardsSeen>().awards;
    if (!c.raised) {
      EXPECT_TRUE(seen.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0], (state::Award{*me, c.kind})) << c.what;
  }
}

}  // namespace
}  // namespace netplay
