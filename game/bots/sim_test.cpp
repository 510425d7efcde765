/*
 * Checks the reports' text against exact strings, so a change of wording, rounding or spacing in
 * the report code has to be made here too. The cost tests fill a fresh set of brain counters by
 * hand and read it back through the line builder, along with the global count of expanded nav
 * points, which is set again for each case. The last test is about something else: it runs a small
 * app to check what a layout edit clears from the navigation state and from a bot.
 */
#include "game/bots/sim.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/tactical.hpp"

namespace bots {
namespace {

// An empty tally comes first, since it would divide by zero without the guards. The second tally
// has 4 shots, 1 on a player and 2 on the world, which leaves 1, or 25%, for nothing.
TEST(SimReports, ShotLinesBeforeAndAfterShots) {
  ShotTally none;
  auto lines = sim_shot_lines(none);
  EXPECT_EQ(lines[0], "accuracy by range: 0-15 m -, 15-30 m -, 30-45 m -, 45+ m -");
  EXPECT_EQ(lines[1], "shot fates: 0 shots, player 0%, world 0%, nothing 100%; target out of view 0%, no fight 0%");
  EXPECT_EQ(lines[2], "shots by look source: ");
  ShotTally t;
  t.shots = 4;
  t.player = 1;
  t.world = 2;
  t.out_of_view = 1;
  t.bands[1] = {4, 1};
  // The look sources are printed in the map's key order, so "fight" comes before "prefire/unseen"
  // whatever the order of these lines. 1 hit in 3 shots rounds to 33%.
  t.by_look["fight"] = {3, 1};
  t.by_look["prefire/unseen"] = {1, 0};
  lines = sim_shot_lines(t);
  EXPECT_EQ(lines[0], "accuracy by range: 0-15 m -, 15-30 m 25% of 4, 30-45 m -, 45+ m -");
  EXPECT_EQ(lines[1], "shot fates: 4 shots, player 25%, world 50%, nothing 25%; target out of view 25%, no fight 0%");
  EXPECT_EQ(lines[2], "shots by look source: fight 3 (33% hit), prefire/unseen 1 (0% hit)");
  // Every shot met a player or the world: nothing is 0%, not "-0%".
  ShotTally all_met;
  // 13 and 43 make up all 56 shots. The shares are 23.2% and 76.8%, so taking them from 100 could
  // leave a tiny negative rest.
  all_met.shots = 56;
  all_met.player = 13;
  all_met.world = 43;
  EXPECT_EQ(sim_shot_lines(all_met)[1],
            "shot fates: 56 shots, player 23%, world 77%, nothing 0%; target out of view 0%, no fight 0%");
}

TEST(SimReports, BrainCostLinesFromKnownSpans) {
  // Spans in nanoseconds over a number of frames. A bot's perception and
  // decision often take well under a microsecond each; over 34 bots and a
  // report period they still add up to a figure, never to 0.00. A route's
  // cost is over every finished search, the ones that found no route too.
  struct Case {
    const char* name;
    // The rows below are filled by position, so a new field or a changed order here must be
    // followed in each of them. Times are totals in nanoseconds for the whole period, not per
    // frame.
    std::uint64_t frames, think, worst, routes, searches, route, worst_route, expanded, shared, perception, decide, act,
        motion, follow;
    const char* cost;
    const char* phases;
  };
  // In the 34-bot row, perception is 34 * 450 = 15,300 ns a frame, which prints as 0.02 ms. In the
  // one-frame row 0.015 prints as 0.01 and 0.025 as 0.03, because the nearest doubles lie just
  // below and just above those halves.
  const Case cases[] = {
      {"nothing counted", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       "behaviour cost: think 0.00 ms/frame (worst 0.0), routes 0 found of 0 searched (0.00 ms each, worst 0.0)",
       "behaviour cost phases (ms/frame): shared 0.00, perception 0.00, decide 0.00, act 0.00 "
       "(routes 0.00, motion 0.00, follow 0.00); 0 points expanded a search"},
      {"300 frames of 34 bots, sub-microsecond phases", 300, 300 * 1'250'000ull, 2'400'000, 4, 4, 4 * 350'000ull,
       600'000, 4 * 90, 300 * 90'000ull, 300 * 34 * 450ull, 300 * 34 * 700ull, 300 * 34 * 30'000ull,
       300 * 34 * 200ull, 300 * 34 * 900ull,
       "behaviour cost: think 1.25 ms/frame (worst 2.4), routes 4 found of 4 searched (0.35 ms each, worst 0.6)",
       "behaviour cost phases (ms/frame): shared 0.09, perception 0.02, decide 0.02, act 1.02 "
       "(routes 0.00, motion 0.01, follow 0.03); 90 points expanded a search"},
      {"one frame", 1, 8'000'000, 8'000'000, 1, 1, 5'000'000, 5'000'000, 0, 1'000'000, 15'000, 25'000, 6'000'000, 0,
       0, "behaviour cost: think 8.00 ms/frame (worst 8.0), routes 1 found of 1 searched (5.00 ms each, worst 5.0)",
       "behaviour cost phases (ms/frame): shared 1.00, perception 0.01, decide 0.03, act 6.00 "
       "(routes 5.00, motion 0.00, follow 0.00); 0 points expanded a search"},
      {"searches that found nothing", 300, 300 * 1'000'000ull, 3'000'000, 1, 4, 4 * 500'000ull, 800'000, 4 * 250,
       0, 0, 0, 0, 0, 0,
       "behaviour cost: think 1.00 ms/frame (worst 3.0), routes 1 found of 4 searched (0.50 ms each, worst 0.8)",
       "behaviour cost phases (ms/frame): shared 0.00, perception 0.00, decide 0.00, act 0.00 "
       "(routes 0.01, motion 0.00, follow 0.00); 250 points expanded a search"},
      {"no search found a route", 300, 0, 0, 0, 2, 2 * 400'000ull, 500'000, 2 * 40, 0, 0, 0, 0, 0, 0,
       "behaviour cost: think 0.00 ms/frame (worst 0.0), routes 0 found of 2 searched (0.40 ms each, worst 0.5)",
       "behaviour cost phases (ms/frame): shared 0.00, perception 0.00, decide 0.00, act 0.00 "
       "(routes 0.00, motion 0.00, follow 0.00); 40 points expanded a search"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This counter is global and not part of BrainCounters, so it has to be set for each case or
    // it would carry over. It holds a total: 4 * 90 points over 4 searches print as 90 a search.
    nav::nav_expanded_total().store(c.expanded);
    BrainCounters k;
    k.frame_count = c.frames;
    k.think_ns = c.think;
    k.worst_think_ns = c.worst;
    k.route_count = c.routes;
    k.search_count = c.searches;
    k.route_ns = c.route;
    k.worst_route_ns = c.worst_route;
    k.shared_ns = c.shared;
    k.perception_ns = c.perception;
    k.decide_ns = c.decide;
    k.act_ns = c.act;
    k.motion_ns = c.motion;
    k.follow_ns = c.follow;
    const auto [cost, phases] = brain_cost_lines(k);
    EXPECT_EQ(cost, c.cost);
    EXPECT_EQ(phases, c.phases);
    // The call starts the next period: every counter is back at zero.
    const auto [cost2, phases2] = brain_cost_lines(k);
    // The row with nothing counted doubles as the expected text of an emptied period, so it must
    // stay first in the table. It also shows that zero frames and zero searches don't divide by
    // zero.
    EXPECT_EQ(cost2, cases[0].cost);
    EXPECT_EQ(phases2, cases[0].phases);
  }
}

// The set-up costs 12 ms against 1 ms for a usual frame, enough to show if it leaked in: 311 ms
// over 300 frames would print 1.04 and not 1.00.
TEST(SimReports, TheBrainsSetUpFrameIsInNoCostLine) {
  // Frames of the brain closed in turn; the first one may be the set-up,
  // with the first searches of every bot in it. The report's first period
  // starts after it: neither its time nor its searches reach the lines.
  struct Frame {
    std::uint64_t whole_ns, route_ns;
    bool setup;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    const char* cost;
  };
  std::vector<Frame> after_setup{{12'000'000, 5'000'000, true}};
  std::vector<Frame> plain;
  // 299 ordinary frames in both lists, with frame 10 made different. One list gets a search of 0.2
  // ms there. The other gets a 3 ms frame, which gives 301 ms over 299 frames, printed as 1.01.
  for (int f = 0; f < 299; ++f) {
    after_setup.push_back({1'000'000, f == 10 ? 200'000u : 0u, false});
    plain.push_back({f == 10 ? 3'000'000u : 1'000'000u, 0, false});
  }
  const Case cases[] = {
      {"a set-up frame, then a period", after_setup,
       "behaviour cost: think 1.00 ms/frame (worst 1.0), routes 1 found of 1 searched (0.20 ms each, worst 0.2)"},
      {"a period alone", plain,
       "behaviour cost: think 1.01 ms/frame (worst 3.0), routes 0 found of 0 searched (0.00 ms each, worst 0.0)"},
      {"the set-up frame alone", {{12'000'000, 5'000'000, true}},
       "behaviour cost: think 0.00 ms/frame (worst 0.0), routes 0 found of 0 searched (0.00 ms each, worst 0.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nav::nav_expanded_total().store(0);
    BrainCounters k;
    for (const Frame& f : c.frames) {
      // A zero route time means that the frame ran no search. Otherwise it counts as one search
      // that found its route.
      if (f.route_ns) {
        nav::nav_expanded_total() += 30;
        k.route_ns += f.route_ns;
        // Load, compare and store are separate steps here, which loses nothing because the test
        // adds to the counters from one thread.
        k.worst_route_ns = std::max<std::uint64_t>(k.worst_route_ns.load(), f.route_ns);
        k.search_count += 1;
        k.route_count += 1;
      }
      k.act_ns += f.whole_ns / 2;
      // Closes the frame after its searches were added. For the set-up frame this has to drop
      // those searches as well as the time, or the expected lines wouldn't match.
      brain_frame_end(k, f.whole_ns, f.setup);
    }
    // Only the cost line is compared, so the act time and the expanded points added above don't
    // affect the result.
    EXPECT_EQ(brain_cost_lines(k).first, c.cost);
  }
}

// Fills what the reset should clear with values that aren't the defaults, so that finding it empty
// afterwards proves the reset ran. The first update, with no edit raised, proves that the system
// leaves it alone until then.
TEST(NavReset, ALayoutEditDropsTheGraphHeatAndEveryRoute) {
  eng::App app;
  eng::World& world = app.world();
  world.insert_resource(nav::NavGraph{});
  tactical::TeamIntel intel;
  intel.heat[0] = {1.0f, 2.0f};
  world.insert_resource(intel);
  NavTrouble trouble;
  trouble.counts[3] = 2;
  world.insert_resource(trouble);
  Bot b;
  b.route = {1, 2};
  b.route_cursor = 1;
  b.destination = glm::vec3(1.0f);
  b.hold_plan = HoldPlan{};
  b.last_post_spot = 4;
  b.behaviour = Behaviour::Hold;
  eng::Entity e = world.spawn(b);
  app.add_systems(eng::Update, nav_reset_after_edit);
  app.update();  // nothing raised: nothing changes
  EXPECT_TRUE(world.has_resource<nav::NavGraph>());
  EXPECT_EQ(world.get<Bot>(e)->route.size(), 2u);
  // The second call must return the same resource and not a fresh one, so two edits in a frame end
  // up as one raised flag.
  world.init_resource<LayoutChanged>().changed = true;
  world.init_resource<LayoutChanged>().changed = true;  // raised twice: one reset
  app.update();
  // The system lowers the flag itself. If it stayed up, the next update would clear the navigation
  // state again.
  EXPECT_FALSE(world.resource<LayoutChanged>().changed);
  EXPECT_FALSE(world.has_resource<nav::NavGraph>());
  EXPECT_TRUE(world.resource<tactical::TeamIntel>().heat[0].empty());
  EXPECT_TRUE(world.resource<NavTrouble>().counts.empty());
  // Looked up again after the updates, as the local `b` is only the value the entity was spawned
  // from. The behaviour is the one field checked to survive: a bot told to hold keeps doing so,
  // without its old plan or route.
  const Bot& after = *world.get<Bot>(e);
  EXPECT_TRUE(after.route.empty());
  EXPECT_FALSE(after.destination);
  EXPECT_FALSE(after.hold_plan);
  EXPECT_FALSE(after.last_post_spot);
  EXPECT_EQ(after.behaviour, Behaviour::Hold);
}

}  // namespace
}  // namespace bots
