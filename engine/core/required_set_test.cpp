#include "engine/core/required_set.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/state.hpp"

namespace {

enum class Phase { Input, Move, Draw };
enum class Inner { One };
enum class Mode { A, B };

void fire_alarm(eng::World&) {}
void sound_alarm(eng::World&) {}
void lost_alarm(eng::World&) {}
// The line lost_alarm was last added from.
unsigned added_at = 0;

struct GameAlarmPlugin : eng::Plugin {
  void build(eng::App& app) override {
    added_at = __LINE__ + 1;
    app.add_systems(eng::Update, lost_alarm);
  }
};

// Each system of a required schedule sits in exactly one value of the enum,
// directly or through a set's parent, or the strict build stops naming it and
// where it was added; other schedules and exempt sources need none.
TEST(RequiredSet, NamesSystemsOutsideItAndWhereTheyWereAdded) {
  // Nothing the test adds is the engine's, though this file lies under
  // engine/: the layer that added a system decides, not its place.
  const eng::RequiredSet strict = eng::required_set<Phase>();
  struct Case {
    const char* what;
    std::function<void(eng::App&)> add;
    const char* broken;  // nullptr: builds
  };
  const Case cases[] = {
      {"in a value directly, or through a set's parent",
       [](eng::App& a) {
         a.add_systems(eng::Update, fire_alarm).in_set(Phase::Input);
         a.add_systems(eng::Update, sound_alarm).in_set(Inner::One);
         a.configure_sets(eng::Update, {Inner::One}).in_set(Phase::Draw);
       },
       nullptr},
      {"in a set of its own only",
       [](eng::App& a) {
         added_at = __LINE__ + 1;
         a.add_systems(eng::Update, lost_alarm).in_set(Inner::One);
       },
       "is in no set of"},
      {"added by a plugin, in none", [](eng::App& a) { a.add_plugin<GameAlarmPlugin>(); }, "is in no set of"},
      {"in two, one through a parent",
       [](eng::App& a) {
         a.configure_sets(eng::Update, {Inner::One}).in_set(Phase::Draw);
         added_at = __LINE__ + 1;
         a.add_systems(eng::Update, lost_alarm).in_set(Inner::One).in_set(Phase::Input);
       },
       "is in more than one set of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    c.add(app);
    const unsigned line = added_at;
    // A schedule that is not required takes a system in no set.
    app.add_systems(eng::PostUpdate, lost_alarm);
    const eng::ScheduleLabel required[] = {eng::Update, eng::PostUpdate};
    const std::vector<std::string> outside = eng::outside_required_set(app.schedule(eng::Update), strict);
    if (!c.broken) {
      EXPECT_TRUE(outside.empty());
      eng::require_set(app, strict, std::span(required, 1));
      app.update();
      continue;
    }
    const std::string expected =
        "lost_alarm (engine/core/required_set_test.cpp:" + std::to_string(line) + ") " + c.broken + " ";
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].substr(0, expected.size()), expected);
    EXPECT_NE(outside[0].find("Phase"), std::string::npos) << outside[0];
    EXPECT_DEATH(eng::require_set(app, strict, std::span(required, 1)),
                 "systems outside the required sets in Update:\n  lost_alarm \\(engine/core/required_set_test.cpp:" +
                     std::to_string(line) + "\\)");
    // Named with the PostUpdate one too once that schedule is required.
    EXPECT_EQ(eng::outside_required_set(app.schedule(eng::PostUpdate), strict).size(), 1u);
  }
}

// What the engine adds for itself (the state machinery of init_state, here
// asked for by the app and by a plugin of another layer) needs no set under
// the default exemption, while a system of any other layer does; a layer
// named exempt covers the systems its plugins add.
constexpr std::string_view kLookLayer = "look";
enum class LookMode { A };
struct LookAlarmPlugin : eng::LayerPlugin<kLookLayer> {
  void build(eng::App& app) override {
    app.init_state(LookMode::A);
    app.add_systems(eng::Update, sound_alarm);
  }
};

TEST(RequiredSet, TheEnginesOwnSystemsAreExempt) {
  eng::App app;
  app.init_state(Mode::A);
  app.add_plugin<LookAlarmPlugin>();
  app.add_systems(eng::Update, lost_alarm);
  eng::Schedule& transition = app.schedule(eng::StateTransition);
  ASSERT_EQ(transition.system_count(), 2u);
  EXPECT_TRUE(eng::outside_required_set(transition, eng::required_set<Phase>()).empty());
  EXPECT_EQ(eng::outside_required_set(transition, eng::required_set<Phase>({})).size(), 2u);
  eng::Schedule& update = app.schedule(eng::Update);
  EXPECT_EQ(eng::outside_required_set(update, eng::required_set<Phase>()).size(), 2u);
  const std::vector<std::string> outside =
      eng::outside_required_set(update, eng::required_set<Phase>({eng::kEngineLayer, kLookLayer}));
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_TRUE(outside[0].starts_with("lost_alarm (engine/core/required_set_test.cpp:")) << outside[0];
}

}  // namespace
