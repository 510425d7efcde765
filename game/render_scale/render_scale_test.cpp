// The render-scale and upscaler choice from settings, environment and
// player count; the low-resolution sizes; and the cameras the two systems
// set up, frame by frame, with the anti-aliasing tuning that follows them.
#include "game/render_scale/render_scale.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/plugin.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/taa/taa.hpp"

namespace render_scale {
namespace {

// Sets an environment variable for the length of a scope. The destructor unsets it and does not
// bring back an earlier value, and the name is kept as a bare pointer, so it must outlive the
// object, as a string literal does.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~EnvVar() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// Calls the pure function directly, so neither the environment nor a settings record plays a part
// in the result.
TEST(RenderScaleChoice, UpscalerTable) {
  struct Case {
    std::optional<std::string_view> upscaler;
    bool aa;
    float renderscale;
    UpscalerChoice want;
  };
  // The first three rows show that a named level decides alone: "performance" keeps its share of
  // 0.5 although the render scale says 60 and TAA is on.
  const Case cases[] = {
      {"quality", false, 100, {true, 2.0f / 3.0f, 0.8f}},
      {"balanced", false, 100, {true, 1.0f / 1.7f, 0.85f}},
      {"performance", true, 60, {true, 0.5f, 0.9f}},
      // Off: only temporal anti-aliasing below 100 % turns the upscaler on, at the render scale.
      {std::nullopt, false, 75, {}},
      {"off", true, 75, {true, 0.75f, 0.8f}},
      {"", true, 75, {true, 0.75f, 0.8f}},
      {std::nullopt, true, 100, {}},
      {"off", true, 99.9f, {}},
      {"off", true, 30, {true, 0.5f, 0.8f}},
      // Case matters, and anything else (the stretch included) is no upscaler.
      {"Quality", true, 75, {}},
      {"stretch", true, 75, {}},
      {"fast", false, 50, {}},
  };
  // The structs are compared with exact float equality, so the wanted shares are written as the
  // same expressions the code uses, such as 2.0f / 3.0f, rather than as rounded decimals.
  for (const Case& c : cases)
    EXPECT_EQ(upscaler_choice_of(c.upscaler, c.aa, c.renderscale), c.want)
        << (c.upscaler ? std::string(*c.upscaler) : "(none)") << " aa " << c.aa << " scale " << c.renderscale;
}

// Covers the plain stretch with hand-made choices, so it can be checked without an upscaler
// decision behind it, and then the rule for when TAA is on.
TEST(RenderScaleChoice, StretchShareAndAaMode) {
  struct Case {
    UpscalerChoice choice;
    std::optional<std::string_view> env;
    float renderscale;
    std::uint32_t players;
    std::optional<float> want;
  };
  // The rows cover the clamp (40 becomes 0.5), the 0.999 cut-off just under 100 %, the player
  // limit, and the variable's "stretch", which gives 2/3 even at 100.
  const Case cases[] = {
      {{}, std::nullopt, 100, 1, std::nullopt},
      {{}, std::nullopt, 75, 1, 0.75f},
      {{}, std::nullopt, 40, 1, 0.5f},
      {{}, std::nullopt, 0, 1, 0.5f},  // a missing or unreadable setting reads as 0
      {{}, std::nullopt, std::nanf(""), 1, 0.5f},
      {{}, std::nullopt, 99.9f, 1, std::nullopt},
      {{}, std::nullopt, 75, 2, std::nullopt},
      {{}, "stretch", 100, 1, 2.0f / 3.0f},
      {{}, "stretch", 100, 2, std::nullopt},
      {{}, "off", 75, 1, 0.75f},
      {{true, 0.75f, 0.8f}, std::nullopt, 75, 1, std::nullopt},  // the upscaler wins
  };
  for (const Case& c : cases)
    EXPECT_EQ(stretch_share_of(c.choice, c.env, c.renderscale, c.players), c.want)
        << c.renderscale << " players " << c.players;

  // The first three lines leave the variable out, so the setting and the player count decide; the
  // last three show the variable's text overriding the setting in both directions.
  EXPECT_TRUE(aa_mode_of(std::nullopt, true, 1));
  EXPECT_FALSE(aa_mode_of(std::nullopt, true, 2));
  EXPECT_FALSE(aa_mode_of(std::nullopt, false, 1));
  EXPECT_FALSE(aa_mode_of("TAA", false, 1));
  EXPECT_FALSE(aa_mode_of("smaa", true, 1));
  EXPECT_TRUE(aa_mode_of("taa", false, 1));
}

TEST(RenderScaleChoice, LowResolutionSizes) {
  struct Case {
    glm::uvec2 window;
    float share;
    std::optional<glm::uvec2> want;
  };
  // At 1/1.7 the exact sides are about 1129.4 and 635.3, which round down. The 15x900 row shows
  // that one short side is enough to refuse a window, and 16x16 is the smallest accepted.
  const Case cases[] = {
      {{1920, 1080}, 2.0f / 3.0f, glm::uvec2{1280, 720}},
      {{1920, 1080}, 1.0f / 1.7f, glm::uvec2{1129, 635}},
      {{1920, 1080}, 0.5f, glm::uvec2{960, 540}},
      {{3, 3}, 0.5f, std::nullopt},
      {{15, 900}, 0.5f, std::nullopt},
      {{16, 16}, 0.5f, glm::uvec2{8, 8}},
      {{17, 17}, 0.5f, glm::uvec2{9, 9}},  // 8.5 rounds away from zero
  };
  for (const Case& c : cases) EXPECT_EQ(low_res_size(c.window, c.share), c.want) << c.window.x << "x" << c.window.y;
  // Half of what the share leaves out: (1 - 0.5) / 2 is 0.25, and (1 - 0.75) / 2 is 0.125.
  EXPECT_FLOAT_EQ(stretch_sharpening(0.5f), 0.25f);
  EXPECT_FLOAT_EQ(stretch_sharpening(0.75f), 0.125f);
}

// The two systems, the renderer hand-over and the TAA tuning in one app.
struct Rig {
  eng::App app;
  eng::Entity main, gun, window;
  // Starts at 100 % with no upscaler or anti-aliasing chosen, so a test turns on just what it
  // names. The settings record is added before RenderScalePlugin, which declares that it needs it.
  Rig() {
    // A fixed step of 16 ms per update keeps the frames independent of the real clock.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    settings::Settings s;
    s.values.emplace("r_renderscale", "100");
    settings::read_typed(s);
    app.add_plugin(settings::SettingsRecordPlugin{std::move(s)});
    // apply_upscaler adds its low-resolution image to this collection, so it has to exist for
    // LowRes to get a valid handle.
    app.init_resource<eng::Assets<eng::Image>>();
    app.add_plugin<RenderScalePlugin>();
    app.add_plugin<taa::TaaPlugin>();
    window = w().spawn(eng::Window{}, eng::PrimaryWindow{});
    w().get_mut<eng::Window>(window)->size = {1920, 1080};
    main = w().spawn(player::MainCamera{}, eng::Camera{}, eng::GlobalTransform{});
    // The gun camera carries the SMAA preset that the main camera can take over. The main camera
    // is spawned without one, so SMAA found on it later was put there by a system.
    gun = w().spawn(player::ViewModelCamera{}, eng::Camera{}, eng::Smaa{eng::SmaaPreset::High});
  }
  eng::World& w() { return app.world(); }
  // Changes a setting in two steps: the text goes into the record, then read_typed refreshes the
  // typed fields. The systems look at typed fields such as render_scale and taa, so the text alone
  // would not reach them.
  void set(const char* k, const char* v) {
    settings::Settings& record = w().resource_mut<settings::Settings>();
    record.values.insert_or_assign(k, v);
    settings::read_typed(record);
  }
  // Replaces only the translation column of the world matrix and leaves the rotation as it was.
  void move_to(glm::vec3 p) { w().get_mut<eng::GlobalTransform>(main)->matrix[3] = glm::vec4(p, 1); }
};

// A single rig runs through all the steps, so each one starts from the cameras, settings and image
// the step before left behind. Moving a step changes what the later ones test.
TEST(RenderScaleSystems, StretchUpscalerAndTheirSwitches) {
  Rig rig;
  rig.app.update();
  EXPECT_FALSE(rig.w().has<RenderScale>(rig.main));
  EXPECT_FALSE(rig.w().has<eng::RenderScale>(rig.main));
  EXPECT_FALSE(rig.w().try_resource<LowRes>());

  // The plain stretch at 75 %, sharpened by an eighth.
  rig.set("r_renderscale", "75");
  // SMAA keeps TAA off here; with TAA the same 75 % would go to the upscaler instead of the
  // stretch.
  rig.set("r_aa", "smaa_high");
  rig.app.update();
  // The pointer is asserted before it is read, so a missing component ends the test with a message
  // instead of a crash.
  ASSERT_TRUE(rig.w().get<RenderScale>(rig.main));
  EXPECT_FLOAT_EQ(rig.w().get<RenderScale>(rig.main)->share, 0.75f);
  ASSERT_TRUE(rig.w().get<eng::RenderScale>(rig.main));
  EXPECT_EQ(rig.w().get<eng::RenderScale>(rig.main)->method, eng::UpscaleMethod::Stretch);
  EXPECT_FLOAT_EQ(rig.w().get<eng::RenderScale>(rig.main)->sharpness, 0.125f);
  EXPECT_FALSE(rig.w().try_resource<LowRes>());

  // The same scale with TAA: the upscaler serves it instead, in the same frame.
  rig.set("r_aa", "taa");
  rig.app.update();
  EXPECT_FALSE(rig.w().has<RenderScale>(rig.main));
  ASSERT_TRUE(rig.w().try_resource<LowRes>());
  // Three quarters of 1920x1080 is 1440x810.
  EXPECT_EQ(rig.w().resource<LowRes>().width, 1440u);
  EXPECT_EQ(rig.w().resource<LowRes>().height, 810u);
  // The world goes into the low-resolution image, which the gun camera upscales into its frame.
  EXPECT_FALSE(rig.w().has<eng::RenderScale>(rig.main)) << "the main camera draws its whole image";
  const eng::Handle<eng::Image> image = rig.w().resource<LowRes>().image;
  ASSERT_TRUE(image.valid());
  const eng::Image* made = rig.w().resource<eng::Assets<eng::Image>>().get(image);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->width, 1440u);
  EXPECT_EQ(made->height, 810u);
  EXPECT_FALSE(rig.w().get<eng::Camera>(rig.main)->target.window);
  EXPECT_EQ(rig.w().get<eng::Camera>(rig.main)->target.image.asset, image);
  EXPECT_EQ(rig.w().get<eng::Camera>(rig.main)->output_mode, eng::CameraOutputMode::Write)
      << "the low-resolution world must be written for the gun camera to read";
  // Only the main camera is moved to the image; the gun camera stays on the window, where the
  // finished frame has to appear.
  EXPECT_TRUE(rig.w().get<eng::Camera>(rig.gun)->target.window);
  ASSERT_TRUE(rig.w().get<UpscaleFrom>(rig.gun));
  EXPECT_EQ(rig.w().get<UpscaleFrom>(rig.gun)->image, image);
  // No upscaler is named at this point, so 0.8 is the strength that goes with TAA at a reduced
  // render scale.
  EXPECT_FLOAT_EQ(rig.w().get<UpscaleFrom>(rig.gun)->sharpness, 0.8f);
  // The renderer's component is already there after one update, which shows that the PostUpdate
  // hand-over sees what Update inserted in the same frame.
  ASSERT_TRUE(rig.w().get<eng::UpscaleSource>(rig.gun));
  EXPECT_EQ(rig.w().get<eng::UpscaleSource>(rig.gun)->image.asset, image);
  EXPECT_FLOAT_EQ(rig.w().get<eng::UpscaleSource>(rig.gun)->sharpness, 0.8f);
  EXPECT_FALSE(rig.w().has<eng::Smaa>(rig.main)) << "under TAA the main camera takes no SMAA";
  rig.app.update();
  EXPECT_EQ(rig.w().resource<LowRes>().image, image) << "the same size keeps its image";

  // The named upscaler with SMAA: the main camera takes the gun camera's preset.
  rig.set("r_aa", "smaa_high");
  rig.set("r_upscaler", "performance");
  rig.app.update();
  // "performance" halves the window to 960x540 and no longer looks at the 75 % render scale.
  EXPECT_EQ(rig.w().resource<LowRes>().width, 960u);
  const eng::Handle<eng::Image> smaller = rig.w().resource<LowRes>().image;
  EXPECT_NE(smaller, image) << "a new size makes a new image";
  EXPECT_EQ(rig.w().get<eng::Camera>(rig.main)->target.image.asset, smaller);
  EXPECT_EQ(rig.w().get<UpscaleFrom>(rig.gun)->image, smaller);
  ASSERT_TRUE(rig.w().get<eng::Smaa>(rig.main));
  EXPECT_EQ(rig.w().get<eng::Smaa>(rig.main)->preset, eng::SmaaPreset::High);
  {
    // The variable is read again on every run of the system, so setting it takes effect at the
    // next update, and the closing brace clears it for the steps that follow.
    EnvVar no_aa("TARNWICK_UPSCALE_AA", "0");
    rig.app.update();
    EXPECT_FALSE(rig.w().has<eng::Smaa>(rig.main));
  }

  // A window too small leaves the last frame's state alone.
  rig.w().get_mut<eng::Window>(rig.window)->size = {15, 800};
  // At 15 pixels wide low_res_size gives no size, so apply_upscaler returns before touching
  // anything, and the 960x540 of the previous step is still there.
  rig.app.update();
  EXPECT_EQ(rig.w().resource<LowRes>().width, 960u);
  EXPECT_EQ(rig.w().resource<LowRes>().height, 540u);
  rig.w().get_mut<eng::Window>(rig.window)->size = {1920, 1080};

  // Two local players: everything from the upscaler is undone on the first frame.
  rig.w().insert_resource(splitscreen::LocalPlayerCount{2});
  // The settings still name "performance", so the player count alone is what switches the upscaler
  // off here.
  rig.app.update();
  EXPECT_FALSE(rig.w().try_resource<LowRes>());
  EXPECT_FALSE(rig.w().has<UpscaleFrom>(rig.gun));
  EXPECT_FALSE(rig.w().has<eng::UpscaleSource>(rig.gun));
  EXPECT_TRUE(rig.w().get<eng::Camera>(rig.main)->target.window) << "back to the window";
  EXPECT_EQ(rig.w().get<eng::Camera>(rig.main)->output_mode, eng::CameraOutputMode::Skip);
  // The stretch does not step in for the upscaler either, although the render scale is still 75:
  // it too needs fewer than two players.
  EXPECT_FALSE(rig.w().has<eng::RenderScale>(rig.main));
  EXPECT_FALSE(rig.w().has<RenderScale>(rig.main));
  EXPECT_FALSE(rig.w().has<eng::Smaa>(rig.main));
  rig.w().insert_resource(splitscreen::LocalPlayerCount{1});

  // The environment overrides: the stretch at 2/3 whatever the setting says.
  rig.set("r_upscaler", "off");
  // With the upscaler off and a scale of 100 the settings ask for nothing, so a stretch in the
  // next step can only come from the variable.
  rig.set("r_renderscale", "100");
  {
    EnvVar stretch("TARNWICK_UPSCALER", "stretch");
    rig.app.update();
    ASSERT_TRUE(rig.w().get<RenderScale>(rig.main));
    EXPECT_FLOAT_EQ(rig.w().get<RenderScale>(rig.main)->share, 2.0f / 3.0f);
  }
  // The variable is gone once its block ends, and a single update takes the stretch off again,
  // from this module's component and from the renderer's.
  rig.app.update();
  EXPECT_FALSE(rig.w().has<RenderScale>(rig.main));
  EXPECT_FALSE(rig.w().has<eng::RenderScale>(rig.main));
}

TEST(TaaTuning, ValuesOnTheCameras) {
  // The expected biases are the base plus the base-two logarithm of the share: -1 at full size, -1
  // - 0.585 at 2/3, -1 - 0.766 at 1/1.7 and -1 - 1 at one half.
  EXPECT_FLOAT_EQ(taa::mip_bias_for(-1.0f, {}), -1.0f);
  EXPECT_NEAR(taa::mip_bias_for(-1.0f, upscaler_choice_of("quality", false, 100)), -1.5849625f, 1e-6f);
  EXPECT_NEAR(taa::mip_bias_for(-1.0f, upscaler_choice_of("balanced", false, 100)), -1.7655349f, 1e-6f);
  EXPECT_FLOAT_EQ(taa::mip_bias_for(-1.0f, upscaler_choice_of("performance", false, 100)), -2.0f);
  // Without an earlier position there is no cut, however far away the camera is. The next two
  // lines pin the limit itself: a move of exactly 3 does not count, and 3.01 does.
  EXPECT_FALSE(taa::is_camera_cut(std::nullopt, {100, 0, 0}, 3.0f));
  EXPECT_FALSE(taa::is_camera_cut(glm::vec3{1, 2, 3}, {4, 2, 3}, 3.0f));
  EXPECT_TRUE(taa::is_camera_cut(glm::vec3{1, 2, 3}, {4.01f, 2, 3}, 3.0f));
  // A strength comes back only with TAA on, a setting above zero and no upscaler; the three lines
  // after this one break one of those conditions at a time.
  EXPECT_EQ(taa::sharpening_for(true, 0.4f, {}), 0.4f);
  EXPECT_EQ(taa::sharpening_for(true, 0.0f, {}), std::nullopt);
  EXPECT_EQ(taa::sharpening_for(false, 0.4f, {}), std::nullopt);
  EXPECT_EQ(taa::sharpening_for(true, 0.4f, {true, 0.5f, 0.9f}), std::nullopt);

  Rig rig;
  rig.set("r_aa", "taa");
  rig.app.update();
  const auto* t = rig.w().get<eng::TemporalAntiAliasing>(rig.main);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->reset) << "the first frame starts a fresh history";
  EXPECT_TRUE(rig.w().has<eng::MotionVectorPrepass>(rig.main));
  EXPECT_TRUE(rig.w().has<taa::OurMotionVectors>(rig.main));
  EXPECT_EQ(*rig.w().get<taa::ShadowFiltering>(rig.main), taa::ShadowFiltering::Temporal);
  // The sharpening sits on the gun camera although the temporal anti-aliasing is on the main
  // camera.
  ASSERT_TRUE(rig.w().get<eng::ContrastAdaptiveSharpening>(rig.gun));
  EXPECT_FLOAT_EQ(rig.w().get<eng::ContrastAdaptiveSharpening>(rig.gun)->sharpening_strength, 0.4f);
  EXPECT_TRUE(rig.w().get<eng::ContrastAdaptiveSharpening>(rig.gun)->denoise);

  // A second frame without movement has a history to build on, so the reset flag must have been
  // cleared.
  rig.app.update();
  EXPECT_FALSE(rig.w().get<eng::TemporalAntiAliasing>(rig.main)->reset);
  ASSERT_TRUE(rig.w().get<taa::MipBias>(rig.main));
  EXPECT_FLOAT_EQ(rig.w().get<taa::MipBias>(rig.main)->bias, -1.0f);

  // Exactly 3 m keeps the history; a little more resets it.
  rig.move_to({3, 0, 0});
  rig.app.update();
  EXPECT_FALSE(rig.w().get<eng::TemporalAntiAliasing>(rig.main)->reset);
  // From x = 3 this is a step of 3.01 m, just past the limit.
  rig.move_to({6.01f, 0, 0});
  rig.app.update();
  EXPECT_TRUE(rig.w().get<eng::TemporalAntiAliasing>(rig.main)->reset);

  // The upscaler lowers the bias and takes over the sharpening.
  rig.set("r_upscaler", "quality");
  rig.app.update();
  // "quality" draws at 2/3 even though the render scale is 100, so the bias drops by the logarithm
  // of that share, about 0.585.
  EXPECT_NEAR(rig.w().get<taa::MipBias>(rig.main)->bias, -1.5849625f, 1e-5f);
  EXPECT_FALSE(rig.w().has<eng::ContrastAdaptiveSharpening>(rig.gun));

  // Two players: TAA and what came with it go, shadow filtering back to Gaussian.
  rig.w().insert_resource(splitscreen::LocalPlayerCount{2});
  // TAA and the upscaler are both still asked for in the settings; the second player alone turns
  // them off.
  rig.app.update();
  EXPECT_FALSE(rig.w().has<eng::TemporalAntiAliasing>(rig.main));
  EXPECT_FALSE(rig.w().has<taa::MipBias>(rig.main));
  EXPECT_FALSE(rig.w().has<eng::MotionVectorPrepass>(rig.main));
  EXPECT_FALSE(rig.w().has<taa::OurMotionVectors>(rig.main));
  EXPECT_EQ(*rig.w().get<taa::ShadowFiltering>(rig.main), taa::ShadowFiltering::Gaussian);
  EXPECT_FALSE(rig.w().has<eng::ContrastAdaptiveSharpening>(rig.gun));
}

// Checks who owns the motion-vector prepass: switching TAA off must not take it from a camera
// where another effect uses it or where it was present beforehand.
TEST(TaaTuning, MotionPrepassKeptWhenSomethingElseNeedsIt) {
  Rig rig;
  // Motion blur is added before TAA is turned on, so the camera has a second user of the motion
  // vectors when TAA goes away.
  rig.w().insert(rig.main, eng::MotionBlur{});
  rig.set("r_aa", "taa");
  rig.app.update();
  rig.set("r_aa", "smaa_high");
  rig.app.update();
  EXPECT_FALSE(rig.w().has<eng::TemporalAntiAliasing>(rig.main));
  EXPECT_TRUE(rig.w().has<eng::MotionVectorPrepass>(rig.main)) << "motion blur still reads the motion vectors";

  // A camera that had the prepass before keeps it.
  Rig other;
  other.w().insert(other.main, eng::MotionVectorPrepass{});
  other.set("r_aa", "taa");
  other.app.update();
  // OurMotionVectors marks a prepass that TAA brought itself. It must be missing here, because
  // that mark is what separates this camera from one whose prepass can go with TAA.
  EXPECT_FALSE(other.w().has<taa::OurMotionVectors>(other.main));
  other.set("r_aa", "off");
  other.app.update();
  EXPECT_TRUE(other.w().has<eng::MotionVectorPrepass>(other.main));
}

}  // namespace
}  // namespace render_scale
