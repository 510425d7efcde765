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
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/content/content.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/streak_props.hpp"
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
    w.init_resource<eng::RealTime>();
    w.init_resource<Prewarm>();
    w.init_resource<settle::PrewarmHold>();
    // The kill streaks' props record, which their plugin puts in every app.
    w.init_resource<models::StreakProps>();
    w.insert_resource(content::Content{});
    const eng::Transform cam = eng::Transform::from_xyz(0, 2, 0);
    w.spawn(player::MainCamera{}, cam, eng::GlobalTransform::from(cam));
    w.insert_resource(settle::SettleGate{.closed = true});
    w.run_system(prewarm_reset);
  }
  bool running() const { return w.resource<settle::PrewarmHold>().running; }
  // A frame of `dt` real seconds; the game clock stays as the settle gate holds it.
  void frame(float dt = 1.0f / 60) {
    w.resource_mut<eng::RealTime>().advance(eng::from_secs(dt));
    auto& time = w.resource_mut<eng::Time>();
    time.pause();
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

// With a renderer the models go once it drew them with every pipeline made:
// the frame it had in flight as they went out does not count, nor one while
// a pipeline compiles or one that made new ones; the next quiet one ends it
// (not eight frames, a second each on a slow device).
TEST(Prewarm, WithARendererEndsOnceTheModelsWereDrawnWithEveryPipeline) {
  Warm m;
  m.w.init_resource<eng::RenderStats>();
  auto& gate = m.w.resource_mut<settle::SettleGate>();
  gate.pipeline_quiet_frames = 50;  // quiet before the models
  m.frame();
  ASSERT_EQ(m.named("streak prewarm"), 4u);
  struct Step {
    const char* what;
    std::uint64_t render_frames;
    std::uint32_t compiling, quiet;
    bool done;
  };
  const Step steps[] = {
      {"the frame in flight as they went out", 1, 0, 51, false},
      {"the frame that drew them made pipelines", 2, 0, 0, false},
      {"workers still make one", 3, 1, 1, false},
      {"a quiet frame after them", 4, 0, 2, true},
  };
  for (const Step& s : steps) {
    m.w.resource_mut<eng::RenderStats>().frames = s.render_frames;
    auto& g = m.w.resource_mut<settle::SettleGate>();
    g.pipelines_compiling = s.compiling;
    g.pipeline_quiet_frames = s.quiet;
    m.frame();
    EXPECT_EQ(m.w.resource<Prewarm>().done, s.done) << s.what;
    EXPECT_EQ(m.running(), !s.done) << s.what;
  }
  EXPECT_EQ(m.named("streak prewarm"), 0u);
}

TEST(Prewarm, GivesUpWhenTheGateIsOpenAfterThreeSecondsOrUnderThePerfWordsAndAbortCleansUp) {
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
    // Waiting for the content under the held game clock, it gives up after
    // 3 s of real time.
    m.w.remove_resource<content::Content>();
    m.frame();
    for (int i = 0; i < 3; ++i) m.frame(0.9f);
    EXPECT_FALSE(m.w.resource<Prewarm>().done);
    EXPECT_EQ(m.w.resource<eng::Time>().elapsed_secs(), 0.0f);
    m.frame(0.5f);
    EXPECT_TRUE(m.w.resource<Prewarm>().done);
    EXPECT_FALSE(m.running());
  }
  {
    // The app's perf words "all" or "prewarm": done at once, nothing drawn.
    Warm m;
    m.w.insert_resource(PrewarmSwitches{.skip = true});
    m.frame();
    EXPECT_TRUE(m.w.resource<Prewarm>().done);
    EXPECT_EQ(m.named("streak prewarm"), 0u);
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

// With a screen image (an app with a renderer), the first match also draws
// the laptop screen once: a UI root into the 640 x 400 image and the prop's
// screen quad showing it, both gone with the rest after eight frames; the
// image and its pipelines stay for the app, so a later match draws it no more.
TEST(Prewarm, DrawsTheLaptopScreenOnceForTheApp) {
  Warm m;
  const eng::render::ImageId image{7};
  m.w.insert_resource(killstreaks::laptop_screen::LaptopImage{image, eng::render::ImageId{8}});
  m.w.init_resource<eng::Assets<eng::Mesh>>();
  m.w.init_resource<eng::Assets<eng::StandardMaterial>>();
  const auto screen_roots = [&] {
    std::size_t n = 0;
    for (auto [e, target, name] : m.w.query<const eng::UiTargetImage, const eng::Name>())
      if (name.value == "streak prewarm (screen camera)") {
        EXPECT_EQ(target.image, image);
        EXPECT_EQ(target.size, glm::uvec2(640, 400));
        ++n;
      }
    return n;
  };
  m.frame();  // props, vehicles and effects, hands and screen
  EXPECT_EQ(screen_roots(), 1u);
  EXPECT_EQ(m.named("laptop prop screen"), 1u);
  for (int i = 0; i < 7; ++i) m.frame();
  EXPECT_TRUE(m.w.resource<Prewarm>().done);
  EXPECT_EQ(screen_roots(), 0u);
  EXPECT_EQ(m.named("laptop prop screen"), 0u);
  // The next match.
  m.w.resource_mut<settle::SettleGate>().closed = true;
  m.w.run_system(prewarm_reset);
  for (int i = 0; i < 3; ++i) m.frame();
  EXPECT_EQ(screen_roots(), 0u);
  EXPECT_EQ(m.named("laptop prop screen"), 0u);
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
