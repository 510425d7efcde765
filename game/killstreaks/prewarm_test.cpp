#include "game/killstreaks/prewarm.hpp"

#include <chrono>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "drelk/fx/convert.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/content/content.hpp"
#include "game/player/main_camera.hpp"
#include "game/settle/settle.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace killstreaks::prewarm {
namespace {

struct Warm {
  eng::World w;
  Warm() {
    ::unsetenv("TARNWICK_PERF");
    w.init_resource<eng::Time>().set_max_delta(std::chrono::hours(1));
    w.init_resource<Prewarm>();
    w.insert_resource(content::Content{});
    const eng::Transform cam = eng::Transform::from_xyz(0, 2, 0);
    w.spawn(player::MainCamera{}, cam, eng::GlobalTransform::from(cam));
    w.insert_resource(settle::SettleGate{.closed = true});
    w.run_system(prewarm_reset);
  }
  bool running() const { return w.resource<Prewarm>().running; }
  void frame(float dt = 1.0f / 60) {
    auto& time = w.resource_mut<eng::Time>();
    time.advance_virtual(eng::from_secs(dt));
    time.view_virtual();
    for (auto* s : {prewarm_props, prewarm_vehicles, prewarm_hands, prewarm_cleanup}) w.run_system(s);
  }
  std::size_t named(std::string_view n) {
    std::size_t c = 0;
    for (auto [e, name] : w.query<const eng::Name>()) c += name.value == n ? 1 : 0;
    return c;
  }
};

TEST(Prewarm, DrawsFourGroupsForEightFramesThenLetsTheGateGo) {
  Warm m;
  EXPECT_TRUE(m.running());
  m.frame();
  // A map without any of the models still gets its four (empty) groups.
  EXPECT_EQ(m.named("streak prewarm"), 4u);
  EXPECT_TRUE(m.w.resource<Prewarm>().models_spawned);
  EXPECT_EQ(prewarm_effects().size(), 13u);
  for (int i = 0; i < 6; ++i) m.frame();
  EXPECT_EQ(m.named("streak prewarm"), 4u);
  EXPECT_TRUE(m.running());
  m.frame();
  EXPECT_EQ(m.named("streak prewarm"), 0u);
  EXPECT_TRUE(m.w.resource<Prewarm>().done);
  EXPECT_FALSE(m.running());
}

TEST(Prewarm, GivesUpWhenTheGateIsOpenOrAfterThreeSecondsAndAbortCleansUp) {
  {
    Warm m;
    m.w.resource_mut<settle::SettleGate>().closed = false;
    m.frame();
    EXPECT_TRUE(m.w.resource<Prewarm>().done);
    EXPECT_EQ(m.named("streak prewarm"), 0u);
    EXPECT_FALSE(m.running());
  }
  {
    Warm m;
    m.w.remove_resource<content::Content>();  // waits for the content
    m.frame();
    EXPECT_FALSE(m.w.resource<Prewarm>().done);
    m.frame(3.5f);
    EXPECT_TRUE(m.w.resource<Prewarm>().done);
    EXPECT_FALSE(m.running());
  }
  {
    Warm m;
    m.frame();
    EXPECT_EQ(m.named("streak prewarm"), 4u);
    m.w.run_system(prewarm_abort);
    EXPECT_EQ(m.named("streak prewarm"), 0u);
    EXPECT_FALSE(m.running());
  }
}

// Headless runs on the sample install play every effect the streaks ask
// for: the shared zone defines each one the prewarm looks up.
TEST(Prewarm, TheSampleInstallHoldsEveryStreakEffect) {
  const auto zone = ::drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  std::set<std::string> defined;
  for (const auto& a : zone->assets)
    if (const auto* g = std::get_if<::drelk::GenericAsset>(&a.value); g && a.type == 25)
      defined.insert(::drelk::fx::convert_fx_effect(*zone, g->value).name);
  for (std::string_view name : prewarm_effects()) EXPECT_TRUE(defined.contains(std::string(name))) << name;
}

}  // namespace
}  // namespace killstreaks::prewarm
