// The order pins' and allowed pairs' own rules, on small apps: a pin keeps
// what the declarations order, a row orders each first group before each
// second, a row the declarations already order is named, an unordered writer
// stops the strict build and an allowed pair passes it as it ran.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "game/killcam/killcam.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/game_app.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using Env = ::testing::ScopedEnv;

// A pin never turns round what the declarations (and the pins before it)
// already order: systems only some starts add, a harness's, can sit in a
// pinned group against a declared order, and two pins with a declaration
// between them would make a cycle (the HUD test's run stopped on one).
void pinned_a(eng::World&) {}
void pinned_x(eng::World&) {}
void pinned_b(eng::World&) {}
TEST(AppOrder, PinsKeepWhatTheDeclarationsOrder) {
  eng::App app;
  app.add_systems(eng::Update, pinned_a).after(pinned_b);
  app.add_systems(eng::Update, pinned_x);
  app.add_systems(eng::Update, pinned_b);
  eng::Schedule& s = app.schedule(eng::Update);
  const std::string a = added_from(s.node(0)) + ")", x = added_from(s.node(1)) + ")", b = added_from(s.node(2)) + ")";
  // a before x, then x before b: the second would close b -> a -> x -> b.
  const OrderPin pins[] = {{eng::Update, std::nullopt, {a}, {x}, "a test pin"},
                           {eng::Update, std::nullopt, {x}, {b}, "a test pin"}};
  pin_game_order(app, pins);
  EXPECT_EQ(s.order(), (std::vector<eng::SystemFn>{pinned_b, pinned_a, pinned_x}));
}

// A row with several groups on each side orders every first group before
// every second one, in the order the row lists them, and nothing else: the
// two seconds keep their own order of addition.
void late_first_a(eng::World&) {}
void late_first_b(eng::World&) {}
void early_then_x(eng::World&) {}
void early_then_y(eng::World&) {}
TEST(AppOrder, ARowOrdersEachFirstGroupBeforeEachOfItsSecond) {
  eng::App app;
  app.add_systems(eng::Update, early_then_y);
  app.add_systems(eng::Update, early_then_x);
  app.add_systems(eng::Update, late_first_b);
  app.add_systems(eng::Update, late_first_a);
  eng::Schedule& s = app.schedule(eng::Update);
  std::vector<std::string> at;
  for (std::size_t i = 0; i < s.system_count(); ++i) at.push_back(added_from(s.node(i)) + ")");
  const std::string &y = at[0], &x = at[1], &b = at[2], &a = at[3];
  const OrderPin pins[] = {{eng::Update, std::nullopt, {a, b}, {x, y}, "a test pin"}};
  struct Pair {
    std::string first, second;
    bool operator==(const Pair&) const = default;
  };
  std::vector<Pair> pairs;
  for (const PinnedPair& p : pinned_pairs(pins)) pairs.push_back({std::string(p.first), std::string(p.second)});
  EXPECT_EQ(pairs, (std::vector<Pair>{{a, x}, {a, y}, {b, x}, {b, y}}));
  pin_game_order(app, pins);
  EXPECT_EQ(s.order(), (std::vector<eng::SystemFn>{late_first_b, late_first_a, early_then_y, early_then_x}));
}

// A row whose every pair the declarations already order, one way or the
// other, is named as adding nothing; a row with one pair they leave open is
// not.
void declared_a(eng::World&) {}
void declared_b(eng::World&) {}
void declared_c(eng::World&) {}
TEST(AppOrder, RowsTheDeclarationsOrderAreNamed) {
  eng::App app;
  app.add_systems(eng::Update, declared_a);
  app.add_systems(eng::Update, declared_b).after(declared_a);
  app.add_systems(eng::Update, declared_c);
  eng::Schedule& s = app.schedule(eng::Update);
  const std::string a = added_from(s.node(0)) + ")", b = added_from(s.node(1)) + ")", c = added_from(s.node(2)) + ")";
  const OrderPin pins[] = {{eng::Update, std::nullopt, {a}, {b}, "declared"},
                           {eng::Update, std::nullopt, {b}, {a}, "declared the other way"},
                           {eng::Update, std::nullopt, {a}, {b, c}, "one pair open"},
                           {eng::Update, std::nullopt, {c}, {a}, "open"}};
  EXPECT_EQ(pins_ordered_by_declarations(app, pins), (std::vector<bool>{true, true, false, false}));
}

// A system added to the full app that writes checked state with no order
// against its readers stops the strict build, naming itself and the type.
void stray_killcam_writer(eng::World& world) { world.resource_mut<killcam::KillcamBusy>().busy = false; }
TEST(AppOrderDeathTest, AnUnorderedWriterStopsTheStrictBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  EXPECT_DEATH(
      {
        eng::App app;
        auto in = read_startup_inputs(std::vector<std::string>{});
        build_game_app(app, *in);
        app.add_systems(eng::Update, stray_killcam_writer).writes<killcam::KillcamBusy>();
        eng::Schedule& update = app.schedule(eng::Update);
        update.set_ambiguity_is_error(true);
        (void)update.order();
      },
      "conflicting access and no order in Update:(.|\n)*stray_killcam_writer(.|\n)*killcam::KillcamBusy");
}

// An allowed pair is ordered as it ran, so the strict build accepts it and
// the run order stays; without the pin the same pair is fatal.
struct Dial {
  int value = 0;
};
void read_dial(eng::World& world) { (void)world.resource<Dial>().value; }
void turn_dial(eng::World& world) { ++world.resource_mut<Dial>().value; }
TEST(AppOrderDeathTest, PinnedPairsKeepTheirOrderAndPassTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UnorderedPair pairs[] = {{eng::Update, turn_dial, read_dial, "a test pair: the dial is read for nothing"}};
  auto make = [] {
    auto app = std::make_unique<eng::App>();
    app->init_resource<Dial>();
    app->add_systems(eng::Update, read_dial).reads<Dial>();
    app->add_systems(eng::Update, turn_dial).writes<Dial>();
    return app;
  };
  auto pinned = make();
  const std::vector<eng::SystemFn> before = pinned->schedule(eng::Update).order();
  pin_unordered_pairs(*pinned, pairs);
  pinned->schedule(eng::Update).set_ambiguity_is_error(true);
  EXPECT_EQ(pinned->schedule(eng::Update).order(), before);
  EXPECT_EQ(before, (std::vector<eng::SystemFn>{read_dial, turn_dial}));
  EXPECT_DEATH(
      {
        auto loose = make();
        loose->schedule(eng::Update).set_ambiguity_is_error(true);
        (void)loose->schedule(eng::Update).order();
      },
      "read_dial(.|\n)*turn_dial(.|\n)*one writes");
}

// Each allowed pair of the app names two systems of one schedule and why
// their order does not matter.
TEST(AppOrder, AllowedPairsSayWhy) {
  for (const UnorderedPair& p : unordered_pairs()) {
    EXPECT_NE(p.a, nullptr);
    EXPECT_NE(p.b, nullptr);
    EXPECT_NE(p.a, p.b);
    EXPECT_GE(p.reason.size(), 20u);
  }
}

}  // namespace
}  // namespace startup
