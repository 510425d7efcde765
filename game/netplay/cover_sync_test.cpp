// The guest's own soldier takes what only the host decides, frame by frame,
// from the own entry of the latest snapshot and the pawn table.
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/cover/cover.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"

namespace netplay {
namespace {

constexpr std::uint16_t kOwn = 7;
constexpr const char* kInLine = "netplay: our soldier is in cover on the host";
constexpr const char* kLeftLine = "netplay: our soldier left cover on the host";

// A guest world: the own pawn at the origin, a pawn table entry for it, a
// prediction history of five records, and the host's view of the pawn that
// each frame sends as the latest snapshot.
struct OwnPawn {
  eng::World world;
  eng::Entity me;
  PawnState host;
  std::uint32_t tick = 100;

  OwnPawn() {
    world.insert_resource(eng::RealTime{});
    GuestState g;
    g.own_pawn = kOwn;
    multiplayer::protocol::PawnInfo info;
    info.id = kOwn;
    info.name = "Guesty";
    g.pawn_table[kOwn] = info;
    world.insert_resource(std::move(g));
    world.insert_resource(predict::Prediction{});
    movement::Mover mover;
    mover.velocity = {3, 0, 0};
    mover.on_ground = true;
    me = world.spawn(eng::Transform::from_xyz(0, 0, 0), combat::Pawn{.name = "Guesty"}, combat::Health{},
                     mover, movement::ViewAngles{0.3f, 0.2f}, movement::LocalPlayer{});
    host.id = kOwn;
    health_of(host) = 100;
    fill_history();
  }
  void fill_history() {
    auto& p = world.resource_mut<predict::Prediction>();
    p.history.assign(5, predict::HistoryRecord{});
    p.unsent_ms = 12.0f;
  }
  // One guest frame a sixtieth of a second later, with a new snapshot.
  void frame() {
    world.resource_mut<eng::RealTime>().advance(std::chrono::microseconds(16667));
    Snapshot s;
    s.tick = ++tick;
    s.pawns = {host};
    world.resource_mut<GuestState>().latest = std::move(s);
    guest_cover_sync(world);
    world.apply_commands();
  }
  float now() const { return static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64()); }
  glm::vec3 position() const { return world.get<eng::Transform>(me)->translation; }
  bool history_dropped() const {
    const auto& p = world.resource<predict::Prediction>();
    return p.history.empty() && p.unsent_ms == 0.0f;
  }
  void set_host(glm::vec3 at, bool dead, std::optional<bool> cover_high, float yaw = 0.0f) {
    host.position = {at.x, at.y, at.z};
    host.yaw = yaw;
    dead_of(host) = dead ? 1 : 0;
    host.flags = pawn_flag::kOnGround;
    if (cover_high) host.flags |= pawn_flag::kInCover | (*cover_high ? pawn_flag::kCoverSide : 0);
  }
};

std::size_t count_lines(const eng::log::Capture& log, std::string_view text) {
  std::size_t n = 0;
  for (const std::string& l : log.lines()) n += l.find(text) != std::string::npos;
  return n;
}

// A run through the host's states: each change is applied once, with one
// log line for entering and one for leaving cover, and a repeated state
// changes nothing but the in-cover pull.
TEST(GuestCoverSync, TheOwnSoldierFollowsTheHostsStates) {
  OwnPawn g;
  struct Step {
    const char* name;
    glm::vec3 host_at;
    bool host_dead;
    std::optional<bool> host_cover_high;  // none: out of cover on the host
    std::optional<glm::vec3> want_at;     // none: wherever prediction left it
    std::optional<bool> want_cover_high;  // the local cover, none: out of cover
    bool want_dead;
    bool want_dropped;  // the prediction history emptied this frame
    std::size_t in_lines, left_lines;
  };
  const glm::vec3 spot{1, 0, 0};
  const Step steps[] = {
      {"alive, out of cover", spot, false, std::nullopt, glm::vec3(0), std::nullopt, false, false, 0, 0},
      {"high cover: 40 % of the way", spot, false, true, glm::vec3(0.4f, 0, 0), true, false, true, 1, 0},
      {"still in cover: 40 % of the rest", spot, false, true, glm::vec3(0.64f, 0, 0), true, false, true, 0, 0},
      {"out of cover: no pull", {5, 0, 0}, false, std::nullopt, glm::vec3(0.64f, 0, 0), std::nullopt, false, false,
       0, 1},
      {"low cover", spot, false, false, glm::vec3(0.784f, 0, 0), false, false, true, 1, 0},
      {"dead in cover: leaves cover and dies", {9, 0, 9}, true, false, glm::vec3(0.784f, 0, 0), std::nullopt, true,
       false, 0, 1},
      {"still dead", {9, 0, 9}, true, std::nullopt, glm::vec3(0.784f, 0, 0), std::nullopt, true, false, 0, 0},
      {"alive elsewhere: respawned there", {20, 0, -20}, false, std::nullopt, glm::vec3(20, 0, -20), std::nullopt,
       false, true, 0, 0},
      {"alive again: prediction's own", {21, 0, -20}, false, std::nullopt, glm::vec3(20, 0, -20), std::nullopt, false,
       false, 0, 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    eng::log::Capture log;
    g.fill_history();
    g.set_host(st.host_at, st.host_dead, st.host_cover_high);
    g.frame();
    if (st.want_at) {
      EXPECT_NEAR(g.position().x, st.want_at->x, 1e-4f);
      EXPECT_NEAR(g.position().z, st.want_at->z, 1e-4f);
    }
    const auto* c = g.world.get<cover::InCover>(g.me);
    ASSERT_EQ(c != nullptr, st.want_cover_high.has_value());
    if (c) {
      EXPECT_EQ(c->high, *st.want_cover_high);
      EXPECT_EQ(g.world.get<movement::Mover>(g.me)->velocity, glm::vec3(0.0f));
    }
    EXPECT_EQ(g.world.has<movement::Dead>(g.me), st.want_dead);
    EXPECT_EQ(g.world.has<movement::Frozen>(g.me), st.want_dead);
    EXPECT_EQ(g.history_dropped(), st.want_dropped);
    EXPECT_EQ(count_lines(log, kInLine), st.in_lines);
    EXPECT_EQ(count_lines(log, kLeftLine), st.left_lines);
  }
}

TEST(GuestCoverSync, CoverStartsNowWithItsSideAndNothingElse) {
  OwnPawn g;
  g.set_host({2, 0, 0}, false, true);
  g.frame();
  const float entered = g.now();
  ASSERT_TRUE(g.world.has<cover::InCover>(g.me));
  cover::InCover want;
  want.since = entered;
  want.high = true;
  EXPECT_EQ(*g.world.get<cover::InCover>(g.me), want);
  // Later frames keep the cover as it began.
  g.frame();
  g.frame();
  EXPECT_EQ(*g.world.get<cover::InCover>(g.me), want);
  // The pull closes in without overshooting.
  const float left = 2.0f * 0.6f * 0.6f * 0.6f;
  EXPECT_NEAR(g.position().x, 2.0f - left, 1e-4f);
}

TEST(GuestCoverSync, DeathWaitsForTheHostWithTheLastKillersName) {
  OwnPawn g;
  g.world.resource_mut<GuestState>().killer_name = "Hosty";
  g.set_host({0, 0, 0}, true, std::nullopt);
  g.frame();
  const movement::Dead* d = g.world.get<movement::Dead>(g.me);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->killer, std::optional<std::string>("Hosty"));
  EXPECT_EQ(d->respawn_at, std::numeric_limits<float>::infinity());
  EXPECT_FALSE(d->flag);
  EXPECT_TRUE(g.world.has<movement::Frozen>(g.me));
  EXPECT_FALSE(g.history_dropped()) << "dying does not move the pawn";
  // A newer kill does not rewrite a death already taken.
  g.world.resource_mut<GuestState>().killer_name = "Other";
  g.frame();
  EXPECT_EQ(g.world.get<movement::Dead>(g.me)->killer, std::optional<std::string>("Hosty"));

  // With no killer known the death names none.
  OwnPawn h;
  h.set_host({0, 0, 0}, true, std::nullopt);
  h.frame();
  ASSERT_TRUE(h.world.has<movement::Dead>(h.me));
  EXPECT_EQ(h.world.get<movement::Dead>(h.me)->killer, std::nullopt);
}

// A respawn, whether the host says alive or already in cover, puts the pawn
// at the host's position facing its yaw with level pitch, clears every
// marker of death and starts the mover afresh.
TEST(GuestCoverSync, RespawnTakesTheHostsPlaceAndFacing) {
  struct Case {
    const char* name;
    std::optional<bool> cover_high;
  };
  const Case cases[] = {{"alive", std::nullopt}, {"alive and in cover", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    OwnPawn g;
    g.world.insert(g.me, movement::Dead{}, movement::Frozen{}, player::AwaitingClass{});
    g.set_host({20, 1, -20}, false, c.cover_high, 1.5f);
    g.frame();
    EXPECT_FALSE(g.world.has<movement::Dead>(g.me));
    EXPECT_FALSE(g.world.has<movement::Frozen>(g.me));
    EXPECT_FALSE(g.world.has<player::AwaitingClass>(g.me));
    EXPECT_EQ(g.position(), glm::vec3(20, 1, -20)) << "no pull on the frame of the respawn";
    EXPECT_EQ(*g.world.get<movement::Mover>(g.me), movement::Mover{});
    EXPECT_EQ(g.world.get<movement::ViewAngles>(g.me)->yaw, 1.5f);
    EXPECT_EQ(g.world.get<movement::ViewAngles>(g.me)->pitch, 0.0f);
    EXPECT_TRUE(g.history_dropped());
    EXPECT_EQ(g.world.has<cover::InCover>(g.me), c.cover_high.has_value());
    EXPECT_EQ(count_lines(log, kInLine), c.cover_high ? 1u : 0u);
  }
}

TEST(GuestCoverSync, HealthCountsAndTeamComeFromTheHost) {
  OwnPawn g;
  struct Case {
    std::uint8_t health;
    std::uint16_t kills, deaths;
    std::uint8_t team;
    match::Team want_team;
  };
  const Case cases[] = {{73, 2, 1, 1, match::Team::Axis}, {100, 3, 1, 0, match::Team::Allies},
                        {0, 3, 2, 2, match::Team::Axis}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.health));
    auto& entry = g.world.resource_mut<GuestState>().pawn_table[kOwn];
    entry.kills = c.kills;
    entry.deaths = c.deaths;
    entry.team = c.team;
    health_of(g.host) = c.health;
    g.frame();
    EXPECT_EQ(g.world.get<combat::Health>(g.me)->hp, static_cast<float>(c.health));
    const combat::Pawn* p = g.world.get<combat::Pawn>(g.me);
    EXPECT_EQ(p->kills, c.kills);
    EXPECT_EQ(p->deaths, c.deaths);
    EXPECT_EQ(p->team, c.want_team);
    const NetIdentity* id = g.world.get<NetIdentity>(g.me);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->id, kOwn);
    EXPECT_EQ(id->health, static_cast<float>(c.health));
    EXPECT_EQ(id->kills, c.kills);
    EXPECT_EQ(id->name, "Guesty");
  }
  // Without a pawn table entry the counts and team stay; the health still follows.
  g.world.resource_mut<GuestState>().pawn_table.clear();
  health_of(g.host) = 40;
  g.frame();
  EXPECT_EQ(g.world.get<combat::Health>(g.me)->hp, 40.0f);
  EXPECT_EQ(g.world.get<combat::Pawn>(g.me)->kills, 3u);
  EXPECT_EQ(g.world.get<combat::Pawn>(g.me)->team, match::Team::Axis);
}

// Until the guest knows its pawn and the snapshot holds it, and while the
// local pawn is not exactly one, the host's word is not applied.
TEST(GuestCoverSync, NothingHappensWithoutTheOwnPawn) {
  struct Case {
    const char* name;
    void (*prepare)(OwnPawn&);
  };
  const Case cases[] = {
      {"own pawn unknown", [](OwnPawn& g) { g.world.resource_mut<GuestState>().own_pawn.reset(); }},
      {"own pawn missing from the snapshot", [](OwnPawn& g) { g.host.id = kOwn + 1; }},
      {"two local pawns",
       [](OwnPawn& g) {
         g.world.spawn(eng::Transform{}, combat::Pawn{}, combat::Health{}, movement::Mover{}, movement::ViewAngles{},
                       movement::LocalPlayer{});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    OwnPawn g;
    g.set_host({4, 0, 0}, true, true);
    health_of(g.host) = 10;
    c.prepare(g);
    g.frame();
    EXPECT_EQ(g.position(), glm::vec3(0.0f));
    EXPECT_FALSE(g.world.has<cover::InCover>(g.me));
    EXPECT_FALSE(g.world.has<movement::Dead>(g.me));
    EXPECT_EQ(g.world.get<combat::Health>(g.me)->hp, 100.0f);
    EXPECT_FALSE(g.history_dropped());
    EXPECT_EQ(count_lines(log, "netplay: our soldier"), 0u);
  }
  // No snapshot at all.
  OwnPawn g;
  guest_cover_sync(g.world);
  g.world.apply_commands();
  EXPECT_FALSE(g.history_dropped());
  EXPECT_FALSE(g.world.has<NetIdentity>(g.me));
}

}  // namespace
}  // namespace netplay
