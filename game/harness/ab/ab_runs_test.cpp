// The timed A/B comparisons: their clock, and what each switch flips when.
#include "game/harness/ab/ab_runs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "game/fire/fire.hpp"
#include "game/motes/motes.hpp"
#include "game/state/state.hpp"
#include "game/vision/film.hpp"
#include "game/world/world.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_params.hpp"
#include "testing/scoped_env.hpp"

namespace harness::ab {
namespace {

using ::testing::ScopedEnv;

// Checks the shared clock without an app, on both sides of each moment where a step changes.
TEST(AbClock, StepsFromTheStartAndTheShownHalves) {
  struct Case {
    double e, start, period;
    std::uint32_t step;
  };
  // Times before the start floor to a negative step and come out as 0. 6.49 is still step 0, as
  // 1.49 / 1.5 floors to 0, while 6.5 is step 1. The huge last time is clamped to the largest
  // 32-bit value before the cast.
  const Case steps[] = {
      {-3, 5, 1.5, 0},   {0, 5, 1.5, 0},    {6.49, 5, 1.5, 0}, {6.5, 5, 1.5, 1}, {7.99, 5, 1.5, 1},
      {8.0, 5, 1.5, 2},  {98, 5, 1.5, 62},  {6.49, 5.5, 1, 0}, {6.5, 5.5, 1, 1}, {7.49, 5.5, 1, 1},
      {7.5, 5.5, 1, 2},  {1e12, 5, 1.5, 4294967295u},
  };
  for (const Case& c : steps) EXPECT_EQ(ab_step(c.e, c.start, c.period), c.step) << c.e << " " << c.start;
  struct Shown {
    double e;
    bool shown;
  };
  // Odd steps are the shown ones: 6.5 s opens step 1, 8.0 s step 2 (off), 9.5 s step 3.
  const Shown shown[] = {{0, false},   {6.49, false}, {6.5, true},  {7.99, true},
                         {8.0, false}, {9.49, false}, {9.5, true}};
  for (const Shown& c : shown) EXPECT_EQ(ab_shown(c.e), c.shown) << c.e;
}

// An app of the comparisons alone on a 100 ms step; `frames` updates later
// the app time is about frames / 10 seconds.
struct AbApp {
  eng::App app;
  AbApp() {
    // Time advances by frame count and not by the wall clock, so the moments checked below do not
    // depend on the machine's speed.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    // The probe box comparison runs only in InGame, so the app starts there.
    app.add_plugin(state::StatePlugin(state::GameState::InGame));
    // The lamp and probe box tests add their materials to this collection.
    eng::init_asset<world::WorldMaterial>(app);
    app.add_plugin<AbRunsPlugin>();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) app.update();
  }
};

// Turns on one switch at a time and reads all three resources, so a switch that reaches another
// feature shows up.
TEST(AbRuns, EachSwitchForcesOnlyItsFeatureOffOnTheTourClock) {
  using Forced = std::function<std::optional<bool>(const eng::World&)>;
  // The null pointer only carries the type R. The reader has three answers: no value when the
  // resource was never inserted, true when forced off, false when shown.
  const auto read = []<class R>(const R*) {
    return Forced([](const eng::World& w) -> std::optional<bool> {
      const auto* r = w.try_resource<R>();
      return r ? std::optional(r->off) : std::nullopt;
    });
  };
  struct Feature {
    const char* name;
    Forced forced;
  };
  const Feature features[] = {
      {"TARNWICK_FIRE_AB", read(static_cast<const fire::FiresForcedOff*>(nullptr))},
      {"TARNWICK_MOTES_AB", read(static_cast<const motes::MotesForcedOff*>(nullptr))},
      {"TARNWICK_FILMFX_AB", read(static_cast<const ::vision::LensEffectsForcedOff*>(nullptr))},
  };
  // One second late: off until 7.5 s, shown to 9 s, off again to 10.5 s.
  ScopedEnv late("TARNWICK_SHOT_LATE", "1");
  for (const Feature& on : features) {
    std::optional<ScopedEnv> env[std::size(features)];
    // The environment is set before the app is made, because the plugin reads its switches while
    // it is built.
    for (std::size_t i = 0; i < std::size(features); ++i)
      env[i].emplace(features[i].name, &features[i] == &on ? "1" : nullptr);
    AbApp a;
    // App time 7.0 s is tour time 6.0 s, still step 0. Without the late second it would be step 1
    // and shown, so this also checks the subtraction.
    a.run(70);
    EXPECT_EQ(on.forced(a.app.world()), true) << on.name;
    for (const Feature& f : features) {
      if (&f == &on) continue;
      EXPECT_EQ(f.forced(a.app.world()), std::nullopt) << f.name << " with " << on.name;
    }
    // App time 8.0 s, tour time 7.0 s: step 1, shown.
    a.run(10);
    EXPECT_EQ(on.forced(a.app.world()), false) << on.name;
    // App time 9.5 s, tour time 8.5 s: step 2, off again.
    a.run(15);
    EXPECT_EQ(on.forced(a.app.world()), true) << on.name;
  }
  // A switch other than "1" adds nothing.
  ScopedEnv fire("TARNWICK_FIRE_AB", "yes");
  AbApp a;
  a.run(80);
  EXPECT_EQ(features[0].forced(a.app.world()), std::nullopt);
}

// Runs the lamp comparison twice, without and with the fires' switch, whose mere presence keeps
// the lamp system from being added.
TEST(AbRuns, TheTourAlternatesTheLampsAndFreezesExposureWhileOnUnlessTheFiresAreCompared) {
  ScopedEnv lights("TARNWICK_WORLDLIGHTS", "1");
  ScopedEnv shot("TARNWICK_SHOT", "");
  // Without a viewpoint tour the views last one second and change at 6.5 s, 7.5 s and so on.
  ScopedEnv views("TARNWICK_SHOT_VIEWS", nullptr);
  ScopedEnv late("TARNWICK_SHOT_LATE", nullptr);
  for (const char* fire_ab : {static_cast<const char*>(nullptr), "1"}) {
    ScopedEnv fire("TARNWICK_FIRE_AB", fire_ab);
    AbApp a;
    auto& w = a.app.world();
    world::WorldLighting lit;
    // A nonzero w here marks a material as having a primary light, and only such materials are
    // switched.
    lit.params.plight_pos.w = 0.5f;
    auto& mats = w.resource_mut<eng::Assets<world::WorldMaterial>>();
    const auto lamp = mats.add(world::make_world_material({}, lit));
    const auto plain = mats.add(world::make_world_material({}, world::WorldLighting{}));
    const eng::Entity cam = w.spawn(eng::AutoExposure{});
    auto params = [&](const eng::Handle<world::WorldMaterial>& h) {
      return world::world_params_of(*w.resource<const eng::Assets<world::WorldMaterial>>().get(h.id()));
    };
    // Until 6.5 s view 0: lamps off, exposure adapting; then view 1: lamps on, exposure frozen.
    a.run(60);
    EXPECT_EQ(params(lamp).plight_color.w, 0.0f);
    a.run(10);
    if (fire_ab) {
      EXPECT_EQ(params(lamp).plight_color.w, 0.0f) << "the fires' comparison leaves the lamps alone";
      // Equal to a freshly made component's value: the exposure was never written.
      EXPECT_EQ(w.get<eng::AutoExposure>(cam)->speed_darken, eng::AutoExposure{}.speed_darken);
      continue;
    }
    EXPECT_EQ(params(lamp).plight_color.w, 1.0f);
    // A speed of 0 stops the adaptation, so the lamps' light is not evened out by the exposure.
    EXPECT_EQ(w.get<eng::AutoExposure>(cam)->speed_darken, 0.0f);
    // View 2 from 7.5 s: off again, exposure following.
    a.run(10);
    EXPECT_EQ(params(lamp).plight_color.w, 0.0f);
    EXPECT_EQ(w.get<eng::AutoExposure>(cam)->speed_brighten, 30.0f);
    EXPECT_EQ(params(plain).plight_color.w, 0.0f) << "a material without a primary light is left alone";
  }
}

// Follows the box flag, probe_box_min.w, through steps 0, 1 and 2 at about 6.0, 7.0 and 8.5 s.
TEST(AbRuns, TheFittedProbeBoxesAreUsedInEvenStepsOnly) {
  ScopedEnv ab("TARNWICK_PROBEBOX_AB", "");
  ScopedEnv late("TARNWICK_SHOT_LATE", nullptr);
  AbApp a;
  auto& w = a.app.world();
  auto add = [&](float box_size) {
    world::WorldLighting l;
    l.params.probe_center.w = 1.0f;
    // The flag starts at 1, so a material that is skipped keeps 1 even in the odd step.
    l.params.probe_box_min = glm::vec4(0, 0, 0, 1);
    l.params.probe_box_max = glm::vec4(box_size, 1, 1, 0);
    return w.resource_mut<eng::Assets<world::WorldMaterial>>().add(world::make_world_material({}, l));
  };
  // A box counts as fitted when its max x is above its min x: 2 > 0 is switched, 0 > 0 is passed
  // over.
  const auto boxed = add(2.0f), unfitted = add(0.0f);
  auto used = [&](const eng::Handle<world::WorldMaterial>& h) {
    return world::world_params_of(*w.resource<const eng::Assets<world::WorldMaterial>>().get(h.id())).probe_box_min.w;
  };
  std::vector<float> seen;
  for (int frames : {60, 10, 15}) {
    a.run(frames);
    seen.push_back(used(boxed));
    EXPECT_EQ(used(unfitted), 1.0f) << "a material without a fitted box is left alone";
  }
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f}));
}

}  // namespace
}  // namespace harness::ab
