/*
 * Checks the scripted network-test switches at two levels: the functions that turn switch texts
 * into overrides or a changed class are called directly, and whole games run the plugin with a
 * switch set in the environment. A game test sets its switch first, then builds the match, adds
 * the plugin and steps frames. Results are read from the host's world, the guest's world and the
 * captured log.
 */
#include "game/harness/netplay/nettest_runs.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/fill_in.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "testing/scoped_env.hpp"

namespace harness::netplay {
namespace {

using ::netplay::testing_support::Game;
using ::netplay::testing_support::member;
using ::netplay::testing_support::NetMatch;
using ::netplay::testing_support::Seen;
using ::netplay::testing_support::see;

// The runs' plugin in every game of the match, after its network play.
void add_runs(NetMatch& m) {
  // The games share one process environment, so every plugin built here sees the same switch; a
  // test must set it before this call.
  m.host->app.add_plugin<NetTestRunsPlugin>();
  for (auto& g : m.guests) g->app.add_plugin<NetTestRunsPlugin>();
}

TEST(NetTestOverrides, TheSwitchesTextsBecomeTheMatchsOverrides) {
  EXPECT_FALSE(nettest_overrides(std::nullopt, false, std::nullopt)) << "no switch, no overrides";
  // One switch is enough for overrides to exist, and the fields nobody asked for keep their
  // defaults.
  const auto lag = nettest_overrides(std::nullopt, true, std::nullopt);
  ASSERT_TRUE(lag);
  EXPECT_FALSE(lag->lag_compensation);
  EXPECT_FALSE(lag->snapshot_hz);
  EXPECT_EQ(lag->host_bots, 0u);

  struct Rate {
    const char* text;
    std::optional<float> hz;
  };
  // A set but unreadable text differs from an absent one: "word" still yields overrides, with the
  // rate left empty.
  for (const Rate& r : {Rate{"100", 100.0f}, Rate{"25", 25.0f}, Rate{"word", std::nullopt}, Rate{"", std::nullopt}}) {
    const auto o = nettest_overrides(std::string(r.text), false, std::nullopt);
    ASSERT_TRUE(o) << r.text;
    EXPECT_EQ(o->snapshot_hz, r.hz) << r.text;
    EXPECT_TRUE(o->lag_compensation) << r.text;
  }
  struct Bots {
    const char* text;
    std::uint64_t bots;
  };
  // Unreadable counts become 0 instead of cancelling the overrides. Only one sign is accepted, so
  // "+5" is 5 but "++2" is 0.
  for (const Bots& b : {Bots{"+5", 5}, Bots{"12", 12}, Bots{"", 0}, Bots{"-3", 0}, Bots{"ten", 0}, Bots{"++2", 0}}) {
    const auto o = nettest_overrides(std::nullopt, false, std::string(b.text));
    ASSERT_TRUE(o) << b.text;
    EXPECT_EQ(o->host_bots, b.bots) << b.text;
  }
}

TEST(NetMatch, TestBotsFillBothTeams) {
  struct Case {
    const char* value;
    std::size_t per_team;
  };
  // Asking for 12 ends as 8 a team, although nettest_overrides hands 12 on unchanged, so the limit
  // applies later, when the host's requests are made.
  for (Case c : {Case{"+5", 5}, Case{"12", 8}, Case{"", 0}, Case{"-3", 0}, Case{"ten", 0}, Case{"++2", 0}}) {
    const testing::ScopedEnv bots("TARNWICK_NETTEST_BOTS", c.value);
    Game host(0, {member(0, "Hosty")}, glm::vec3(0));
    host.app.add_plugin<NetTestRunsPlugin>();
    host.app.update();
    const auto& fill = host.world().resource<match::FillInRequests>().teams;
    // Each entry is the team number of one bot. For "+5" the list holds 10 entries, five of them
    // 1, which leaves five for the other team.
    EXPECT_EQ(fill.size(), 2 * c.per_team) << c.value;
    EXPECT_EQ(std::count(fill.begin(), fill.end(), 1), static_cast<long>(c.per_team)) << c.value;
  }
}

TEST(NetMatch, TheTestSwitchGivesAFriendEveryStreak) {
  struct Case {
    const char* value;  // null: unset
    std::uint8_t held;
  } cases[] = {{"1", 0x1f}, {"true", 0}, {"", 0}, {" 1", 0}, {nullptr, 0}};
  // Only the exact text counts: " 1" shows that blanks are not trimmed, and "true" is no
  // substitute.
  for (const Case& c : cases) {
    const testing::ScopedEnv give("TARNWICK_NETTEST_GIVE", c.value);
    eng::log::Capture log;
    NetMatch m(0, true);
    add_runs(m);
    // These frames must cover the guest's pawn appearing on the host, its streak record being
    // added and that state travelling back to the guest.
    m.frames(12);
    const char* what = c.value ? c.value : "unset";
    auto remote = m.remote_pawn(1);
    ASSERT_TRUE(remote) << what;
    // The record must exist even where 0 is expected, so that "holds none" is not confused with
    // "has no record yet".
    ASSERT_NE(m.host->world().get<killstreaks::Killstreak>(*remote), nullptr) << what;
    EXPECT_EQ(m.host->world().get<killstreaks::Killstreak>(*remote)->held, c.held) << what;
    EXPECT_EQ(m.host->world().get<killstreaks::Killstreak>(m.host->me)->held, 0) << what;  // not a friend
    EXPECT_EQ(log.contains("netplay: test: a friend holds every kill streak"), c.held != 0) << what;
    // The guest hears it through its streak state.
    EXPECT_EQ(m.guests[0]->world().get<killstreaks::Killstreak>(m.guests[0]->me)->held, c.held) << what;
  }
}


TEST(NetMatch, AGuestsTestClassReachesTheHostFittedToTheHostsGames) {
  // The test class is taken once per app, when the runs' plugin is built.
  const testing::ScopedEnv test_class("TARNWICK_NETTEST_CLASS", "tosvik_famas_mp,beretta:silencer");
  eng::log::Capture log;
  NetMatch m(::netplay::game_bit::kBase);
  add_runs(m);
  Game& guest = *m.guests[0];
  guest.app.init_resource<Seen<::netplay::MixedContentNotice>>();
  guest.app.add_systems(eng::Last, see<::netplay::MixedContentNotice>);
  // Each call empties the list, so the later check sees only notices raised since the first one.
  auto notices = [&] {
    std::vector<std::string> out;
    for (const ::netplay::MixedContentNotice& n : std::exchange(guest.world().resource_mut<Seen<::netplay::MixedContentNotice>>().list, {}))
      out.push_back(n.text);
    return out;
  };
  // The guest's first class (one it has from its start).
  loadout::PawnClass cls;
  cls.name = "custom1";
  // Three guns meet two pieces, so mp5 outlasts the switch, as the log line shows. The camo of 4
  // tells an original entry from a replaced one, whose camo is 0.
  for (const char* spec : {"m16:acog", "ak47", "mp5"}) cls.guns.push_back({spec, base::to_ascii_upper(spec), std::nullopt, 4});
  guest.world().insert(guest.me, cls);
  m.frames(9);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);

  EXPECT_TRUE(log.contains("online: test class: tosvik_famas_mp, beretta:silencer, mp5"));
  const std::string notice = "Class changed: FAMAS_MP -> M4 (the host hasn't got Sorrel)";
  // The notice is logged by the HUD that shows it, with its guns' texts;
  // this match has no HUD, and netplay logs no line of names.
  EXPECT_FALSE(log.contains("online: notice: "));
  EXPECT_EQ(notices(), std::vector<std::string>{notice});
  // The guest's pawn carries what the host simulates.
  const loadout::PawnClass* own = guest.world().get<loadout::PawnClass>(guest.me);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->guns[0], (loadout::ClassGun{"m4", "M4", std::nullopt, 0}));
  const loadout::PawnClass* got = m.host->world().get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(got);
  // The switch left three guns, but the class the host holds has two: mp5 is gone by then.
  ASSERT_EQ(got->guns.size(), 2u);
  EXPECT_EQ(got->guns[0].spec, "m4");
  EXPECT_EQ(got->guns[1].spec, "beretta:silencer");
  EXPECT_FALSE(log.contains("can't run here")) << "the guest sent nothing the host lacks";

  // A later class goes through unchanged by the test switch.
  cls.guns = {{"tosvik_famas_mp:reflex", "TOSVIK_FAMAS_MP:REFLEX", std::nullopt, 2}, {"ak47", "AK47", std::nullopt, 1}};
  // The switch is spent by now. Were it applied again, the second gun would be beretta:silencer;
  // instead ak47 arrives with its camo of 1, while the host's fitting still turns the first into
  // m4.
  guest.world().insert(guest.me, cls);
  m.frames(4);
  // Fetched afresh, since the frames just run may have replaced the component the old pointer
  // referred to.
  got = m.host->world().get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->guns[0].spec, "m4");
  EXPECT_EQ(got->guns[1], (loadout::ClassGun{"ak47", "AK47", std::nullopt, 1}));
  // Its fitting is noticed too, in the guest's app.
  EXPECT_EQ(notices(), std::vector<std::string>{notice});
}


TEST(TestClass, PiecesOverwriteTheGunsInOrderUntilEitherRunsOut) {
  auto gun = [](const char* spec, std::uint64_t camo = 0) {
    return loadout::ClassGun{spec, base::to_ascii_upper(spec), std::nullopt, camo};
  };
  loadout::PawnClass cls;
  // The camos differ so that a kept gun can be told from one rebuilt with the default camo of 0.
  cls.guns = {gun("m16:acog", 3), gun("beretta", 2), gun("mp5", 1)};
  struct Case {
    const char* value;
    std::vector<std::string> specs;
  };
  const Case cases[] = {
      {"tosvik_famas_mp,peskar_mp5k_mp:silencer", {"tosvik_famas_mp", "peskar_mp5k_mp:silencer", "mp5"}},
      {"ak47", {"ak47", "beretta", "mp5"}},
      {"a,b,c,d", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    const loadout::PawnClass got = apply_test_class(cls, c.value);
    ASSERT_EQ(got.guns.size(), 3u) << c.value;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got.guns[i].spec, c.specs[i]) << c.value;
      // With "ak47", index 0 must equal a fresh entry with camo 0, while beretta and mp5 keep
      // camos 2 and 1. With "a,b,c,d" the fourth piece is dropped and the size stays 3.
      if (got.guns[i].spec != cls.guns[i].spec) {
        EXPECT_EQ(got.guns[i], gun(c.specs[i].c_str())) << c.value;
      } else {
        EXPECT_EQ(got.guns[i], cls.guns[i]) << c.value;
      }
    }
  }
}

}  // namespace
}  // namespace harness::netplay
