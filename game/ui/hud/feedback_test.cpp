/*
 * Checks is_enemy against a table and drives extra_view_feedback through a small app whose clock
 * moves 0.1 s per update. A test sends messages, calls update so that take_extra_views hands them
 * over, then reads the records in ExtraHuds. Messages have to be sent before the update that
 * should see them, and expected times are read from the app's clock after it.
 */
#include "game/ui/hud/feedback.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/weapons/shot.hpp"

namespace ui::hud {
namespace {

TEST(HudFeedback, EnemiesByMode) {
  struct Case {
    std::uint8_t mode, team_a;
    std::uint32_t id_a;
    std::uint8_t team_b;
    std::uint32_t id_b;
    bool enemy;
  };
  // The last two rows pin down which field is ignored: in mode 1 equal ids are no enemies despite
  // different teams, while in mode 3 different teams are enemies despite equal ids.
  for (const Case& c : std::vector<Case>{{0, 0, 1, 1, 2, true}, {0, 0, 1, 0, 2, false}, {1, 0, 1, 0, 2, true},
                                         {1, 0, 1, 1, 1, false}, {3, 1, 5, 0, 5, true}})
    EXPECT_EQ(is_enemy(c.mode, c.team_a, c.id_a, c.team_b, c.id_b), c.enemy) << int(c.mode);
}

// The event intake's share for views 2-4, with the frame's messages read as
// the intake reads them.
void take_extra_views(eng::World& world) {
  // The messages are copied out first because extra_view_feedback takes plain vectors and reads no
  // messages itself.
  FrameCombat frame;
  for (const combat::Damage& d : world.read<combat::Damage>()) frame.damage.push_back(d);
  for (const weapons::HitConfirmed& h : world.read<weapons::HitConfirmed>()) frame.hits.push_back(h);
  for (const combat::Killed& k : world.read<combat::Killed>()) frame.kills.push_back(k);
  extra_view_feedback(world, frame);
}

// Slots 0, 1 and 3 have pawns and slot 2 has none, so a mark for the fourth player must land at
// index 2 and not simply in the next free record.
struct Views {
  eng::App app;
  eng::Entity first, second, fourth, enemy, mate;
  Views() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_message<combat::Damage>();
    app.add_message<weapons::HitConfirmed>();
    app.add_message<combat::Killed>();
    app.init_resource<ExtraHuds>();
    app.add_systems(eng::Update, take_extra_views);
    auto& w = app.world();
    auto pawn = [&](const char* name, std::uint32_t id, combat::Team team, glm::vec3 at) {
      return w.spawn(combat::Pawn{name, 0, 0, 0, id, team}, eng::Transform::from_translation(at));
    };
    first = pawn("P1", 1, combat::Team::Allies, {});
    second = pawn("P2", 2, combat::Team::Allies, {});
    fourth = pawn("P4", 4, combat::Team::Allies, {});
    w.insert(first, splitscreen::LocalSlot{0});
    w.insert(second, splitscreen::LocalSlot{1});
    w.insert(fourth, splitscreen::LocalSlot{3});
    // The enemy's z of 4 differs from the mate's 0, which lets a test tell whose position was
    // stored.
    enemy = pawn("E", 9, combat::Team::Axis, {3, 0, 4});
    mate = pawn("M", 8, combat::Team::Allies, {1, 0, 0});
    app.update();
  }
  ExtraHuds& extra() { return app.world().resource_mut<ExtraHuds>(); }
  // Only queues the message; nothing reaches the records until the next update.
  void damage(eng::Entity victim, std::optional<eng::Entity> attacker) {
    app.world().send(combat::Damage{victim, "ak47_mp", attacker, 10, combat::HitLocation::Torso});
  }
};

TEST(HudFeedback, SplitScreenDamageAndHits) {
  Views v;
  v.damage(v.first, v.enemy);   // slot 0: not this system's
  v.damage(v.second, v.second);  // self-inflicted
  v.damage(v.second, v.mate);    // a teammate outside hardcore
  v.damage(v.second, std::nullopt);
  v.app.update();
  // None of the four messages gets as far as asking for a record, so the list has not even grown.
  EXPECT_TRUE(v.extra().views.empty());
  v.damage(v.second, v.enemy);
  v.app.world().send(weapons::HitConfirmed{v.fourth, false});
  v.app.update();
  ASSERT_EQ(v.extra().views.size(), 3u);  // grown to slot 3
  ASSERT_EQ(v.extra().views[0].damage_directions.size(), 1u);
  EXPECT_FLOAT_EQ(v.extra().views[0].damage_directions[0].at.z, 4);
  const float at = v.app.world().resource<eng::Time>().elapsed_secs();
  EXPECT_FLOAT_EQ(v.extra().views[2].hit_time, at);
  // Keeps the mode and turns hardcore on, so the same teammate damage that was ignored above now
  // adds a second direction.
  v.app.world().insert_resource(combat::MatchRules{combat::match_mode(v.app.world()), true});
  v.damage(v.second, v.mate);
  v.app.update();
  EXPECT_EQ(v.extra().views[0].damage_directions.size(), 2u);
  // Entries go 2 s after they came (frames of 0.1 s).
  for (int i = 0; i < 19; ++i) v.app.update();
  // The enemy's entry came at T and the mate's at T + 0.1. After 19 more updates the clock is at T
  // + 2.0: the first entry is 2 s old and gone, the second is 1.9 s old and stays until the next
  // update.
  EXPECT_EQ(v.extra().views[0].damage_directions.size(), 1u);
  v.app.update();
  EXPECT_TRUE(v.extra().views[0].damage_directions.empty());
}

// The hitmarker of views 2-4: its pop starts with a hit after a pause and
// not with one that follows closely, and a kill by the view's pawn (not a
// suicide, not another view's) makes it the red kill marker.
TEST(HudFeedback, SplitScreenHitmarkerPopsAndKills) {
  Views v;
  auto now = [&] { return v.app.world().resource<eng::Time>().elapsed_secs(); };
  v.app.world().send(weapons::HitConfirmed{v.second, false});
  v.app.update();
  const float first = now();
  ASSERT_GE(v.extra().views.size(), 1u);
  // A fresh record counts as having paused, so its first hit opens a pop.
  EXPECT_FLOAT_EQ(v.extra().views[0].hit_start_time, first);
  EXPECT_FLOAT_EQ(v.extra().views[0].hit_time, first);
  // A hit alone leaves the kill time untouched.
  EXPECT_EQ(v.extra().views[0].kill_time, kNever);
  // 0.1 s later: a re-pop, the marker's start stays.
  v.app.world().send(weapons::HitConfirmed{v.second, false});
  v.app.update();
  EXPECT_FLOAT_EQ(v.extra().views[0].hit_start_time, first);
  EXPECT_FLOAT_EQ(v.extra().views[0].hit_time, now());
  // A second past the last hit: a new pop.
  for (int i = 0; i < 10; ++i) v.app.update();
  // Ten idle updates and the one below put 1.1 s between the hits, above the 0.7 s limit.
  v.app.world().send(weapons::HitConfirmed{v.second, false});
  v.app.update();
  EXPECT_FLOAT_EQ(v.extra().views[0].hit_start_time, now());

  struct Case {
    const char* what;
    eng::Entity victim;
    std::optional<eng::Entity> attacker;
    bool kill_marker;  // on the fourth slot's view
  };
  const Case cases[] = {
      {"the fourth slot kills an enemy", v.enemy, v.fourth, true},
      {"the fourth slot kills itself", v.fourth, v.fourth, false},
      {"the enemy kills the fourth slot", v.fourth, v.enemy, false},
      {"the second slot kills an enemy", v.enemy, v.second, false},
      {"a fall", v.fourth, std::nullopt, false},
  };
  // Each case gets a fresh fixture so that no earlier mark carries over. The entities in the table
  // come from v but are used in w, which relies on both fixtures spawning the same pawns in the
  // same order.
  for (const Case& c : cases) {
    Views w;
    w.app.world().send(combat::Killed{c.victim, "ak47_mp", c.attacker, combat::HitLocation::Torso});
    w.app.update();
    const float at = w.app.world().resource<eng::Time>().elapsed_secs();
    // The size check must come first: the second slot's kill grows the list to one record and a
    // fall leaves it empty, so index 2 would be out of range. No hit is sent, so the kill alone
    // has to set all three times.
    const bool marked = w.extra().views.size() >= 3 && w.extra().views[2].kill_time == at &&
                        w.extra().views[2].hit_time == at && w.extra().views[2].hit_start_time == at;
    EXPECT_EQ(marked, c.kill_marker) << c.what;
  }
}

}  // namespace
}  // namespace ui::hud
