// The behaviour switch list and the learned aim network.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/motion.hpp"
#include "game/bots/nets.hpp"
#include "game/bots/rng.hpp"
#include "testing/scoped_env.hpp"

namespace bots {
namespace {

TEST(BotLab, ParsesTrimsAndMatchesExactly) {
  struct Case {
    std::optional<std::string_view> value;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {"oldroutes, nogrudge ,,crew", {"oldroutes", "nogrudge", "crew"}},
      {"", {}},
      {",,,", {}},
      {std::nullopt, {}},
      {"\u3000crew\u00a0,crew", {"crew", "crew"}},  // Unicode blanks trimmed, duplicates kept
  };
  for (const Case& c : cases) EXPECT_EQ(bots_lab_parse(c.value), c.list) << (c.value ? *c.value : "(unset)");
  EXPECT_EQ(bots_lab_text({"oldroutes", "a\"b"}), "[\"oldroutes\", \"a\\\"b\"]");
  // The run's own list is empty here: nothing is on, and capitals never match.
  EXPECT_FALSE(bots_lab_has("oldroutes"));
  EXPECT_FALSE(bots_lab_has("OldRoutes"));
}

// The run's switch list from a value set for the test; the list is read
// again (from the variable as it was) once the test is done.
struct LabSwitches {
  ::testing::ScopedEnv env;
  explicit LabSwitches(const char* value) : env("TARNWICK_BOTLAB", value) { bots_lab_forget(); }
  ~LabSwitches() { bots_lab_forget(); }
};

// "nomotion" leaves the bots without the recorded players' clips.
TEST(BotLab, NoMotionHandsTheBotsNoMotionDatabase) {
  const MotionDatabase db;
  struct Case {
    const char* value;
    bool handed;
  };
  const Case cases[] = {{nullptr, true}, {"crew", true}, {"nomotion", false}, {"crew , nomotion", false},
                        {"NoMotion", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    LabSwitches lab(c.value);
    EXPECT_EQ(team_motion_database(&db), c.handed ? &db : nullptr);
  }
}

// The old startle rule, under either of its names, hears no shot as far: a
// shot 20 m behind the bot then starts a near reaction (1.5 s long).
TEST(BotLab, OldStartleHearsNoShotAsFar) {
  struct Case {
    const char* value;
    bool far;
  };
  const Case cases[] = {{nullptr, true}, {"oldstartle", false}, {"oldstart", false}, {"crew", true}};
  const eng::physics::CollisionWorld empty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    LabSwitches lab(c.value);
    const eng::Entity enemy = eng::Entity::from_bits(7);
    PawnFact shooter;
    shooter.entity = enemy;
    shooter.feet = {0, 0, 20};  // behind a bot facing -z
    shooter.team = 1;
    const std::vector<PawnFact> pawns = {shooter};
    const perception::ShotTimes shots = {{enemy, 9.9f}};
    bool reacted = false;
    for (std::uint64_t seed = 1; seed < 200 && !reacted; ++seed) {
      Bot bot;
      bot.skill = 1.0f;
      bot.threats.emplace(enemy, ThreatMemory{});  // known of long ago, out of sight
      std::vector<perception::Callout> new_callouts;
      std::vector<std::pair<std::uint8_t, glm::vec3>> sightings;
      BotView view;
      view.pawn = eng::Entity::from_bits(3);
      view.physics = &empty;
      view.eye = {0, 1.6f, 0};
      view.now = 10.0f;
      MemoryFrame frame;
      frame.pawns = pawns;
      frame.enemies = pawns;
      frame.shots = &shots;
      frame.new_callouts = &new_callouts;
      frame.sightings = &sightings;
      frame.free_for_all = true;
      BotRng rng(seed);
      bot_memory_update(bot, view, frame, rng);
      if (bot.reaction.kind != ReactionKind::Noticed) continue;
      reacted = true;
      EXPECT_EQ(bot.reaction.far, c.far);
      EXPECT_NEAR(bot.reaction.end - bot.reaction.start, c.far ? 0.8f : 1.5f, 1e-4f);
    }
    EXPECT_TRUE(reacted);
  }
}

std::string model(const std::string& layers, const std::string& rest) {
  return "{\"layers\": " + layers + ", " + rest + "}";
}
const std::string kRest =
    "\"x_mean\": [0,0,0,0,0,0,0,0,0,0], \"x_std\": [1,1,1,1,1,1,1,1,1,1], \"y_mean\": [0, 0], "
    "\"y_std\": [10, 10], \"dt\": 0.05";
const std::string kLinear4 = "[{\"w\": [[1],[0],[0],[0]], \"b\": [0,0,0,0]}]";

TEST(AimNet, LoadsAndRefuses) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {model(kLinear4, kRest), true},
      {model(kLinear4, kRest + ", \"noise_hold\": 0.25"), true},
      {model(kLinear4,
             "\"x_mean\": [0,0,0,0,0,0,0,0,0], \"x_std\": [1], \"y_mean\": [0,0], \"y_std\": [1,1], \"dt\": 0.05"),
       false},  // nine x_mean values
      {model("[{\"w\": [[1],[0],[0]], \"b\": [0,0,0]}]", kRest), false},  // three biases
      {model("[{\"w\": [[1],[0]], \"b\": [0,0,0,0]}]", kRest), false},     // two outputs for four biases
      {model(kLinear4, "\"x_mean\": [0,0,0,0,0,0,0,0,0,0], \"x_std\": [1], \"y_mean\": [0,0], \"y_std\": [1,1]"),
       false},  // no dt
      {model("[]", kRest), false},
      {model(kLinear4, kRest + ", \"y_mean\": [0]"), false},
      {model("[{\"w\": [[1],[\"x\"],[0],[0]], \"b\": [0,0,0,0]}]", kRest), false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(nets::aim_model_from_json(c.text).has_value(), c.ok) << c.text;
  auto net = nets::aim_model_from_json(model(kLinear4, kRest));
  ASSERT_TRUE(net);
  EXPECT_FLOAT_EQ(net->noise_hold, 0.05f);
  EXPECT_FLOAT_EQ(nets::aim_model_from_json(model(kLinear4, kRest + ", \"noise_hold\": 0.25"))->noise_hold, 0.25f);
}

TEST(AimNet, ZeroSpreadFeatureStaysFinite) {
  auto net = nets::aim_model_from_json(model(
      kLinear4, "\"x_mean\": [5,0,0,0,0,0,0,0,0,0], \"x_std\": [0,1,1,1,1,1,1,1,1,1], \"y_mean\": [0, 0], "
                "\"y_std\": [10, 10], \"dt\": 0.05"));
  ASSERT_TRUE(net);
  std::array<float, 10> f{};
  f[0] = 7.0f;
  auto o = nets::aim_forward(*net, f);
  EXPECT_FLOAT_EQ(o[0], 2.0f);  // centred, not divided by zero
  for (float v : o) EXPECT_TRUE(std::isfinite(v));
}

struct Words {
  std::uint32_t n = 0;
  int drawn = 0;
  std::uint32_t operator()() {
    ++drawn;
    return n += 0x9E3779B9u;
  }
};

TEST(AimNet, StepFeaturesRatesNoiseAndClamp) {
  // Output 0 copies feature 0 (the yaw error): the mean yaw rate is 10 x error.
  auto net = nets::aim_model_from_json(model(kLinear4, kRest + ", \"noise_hold\": 0.25"));
  ASSERT_TRUE(net);
  nets::AimNetState st;
  Words words;
  std::function<std::uint32_t()> rng = std::ref(words);
  const float d2r = 3.14159265f / 180.0f;
  float yaw = -170.0f * d2r, pitch = 0.0f;
  nets::LookRequest look{170.0f * d2r, 0.0f, 1.0f, true};
  ASSERT_TRUE(nets::nets_aim_step(st, *net, yaw, pitch, look, false, 0.0625f, rng));
  // Feature 0 was wrap(170 - -170) = -20: the yaw turned the short way.
  EXPECT_LT(yaw, -170.0f * d2r);
  EXPECT_EQ(words.drawn, 2);
  // Noise is held for 0.25 s: drawn again on every fourth frame.
  for (int i = 0; i < 3; ++i) nets::nets_aim_step(st, *net, yaw, pitch, look, false, 0.0625f, rng);
  EXPECT_EQ(words.drawn, 2);
  nets::nets_aim_step(st, *net, yaw, pitch, look, false, 0.0625f, rng);
  EXPECT_EQ(words.drawn, 4);
  // dt above the model's dt: the target rate takes the measured rate fully.
  look.yaw += 10.0f * d2r;
  nets::nets_aim_step(st, *net, yaw, pitch, look, false, 0.5f, rng);
  EXPECT_NEAR(st.target_rate[0], 20.0f, 1e-3f);
  // An invalid request clears the state and leaves the view alone.
  float before = yaw;
  EXPECT_FALSE(nets::nets_aim_step(st, *net, yaw, pitch, nets::LookRequest{}, false, 0.1f, rng));
  EXPECT_EQ(yaw, before);
  EXPECT_FALSE(st.has_previous);
  EXPECT_EQ(st.track_time, 0.0f);
  // A pitch rate that would pass 1.5 rad stops there.
  auto up = nets::aim_model_from_json(model("[{\"w\": [[0],[0],[0],[0]], \"b\": [0,100,-4,-4]}]", kRest));
  ASSERT_TRUE(up);
  pitch = 1.4f;
  nets::nets_aim_step(st, *up, yaw, pitch, look, false, 0.1f, rng);
  EXPECT_FLOAT_EQ(pitch, 1.5f);
}

// A loaded network turns the bot's view in place of the aim controller and
// its view counts as the controller's last output; without a network, or
// without a target to look at, the controller aims.
TEST(AimNet, TurnsTheBotsViewWhileLoaded) {
  auto net = nets::aim_model_from_json(model(kLinear4, kRest));
  ASSERT_TRUE(net);
  const AimTarget look{0.3f, 0.0f, 0.05f, LookMode::Look};
  const AimTarget keep{0.3f, 0.0f, 0.05f, LookMode::Keep};
  struct Case {
    const char* what;
    const nets::AimNet* net;
    AimTarget target;
    bool learned;
  };
  const Case cases[] = {
      {"a network and a target", &*net, look, true},
      {"no network", nullptr, look, false},
      {"a network and no target", &*net, keep, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bot bot;
    bot.learned_aim.track_time = 0.5f;  // left over from an earlier track
    glm::vec2 view(0.0f, 0.1f);
    BotRng rng(7);
    Bot want_bot = bot;
    glm::vec2 want = view;
    BotRng want_rng = rng;
    if (c.learned) {
      std::function<std::uint32_t()> words = [&] { return want_rng.next_u32(); };
      ASSERT_TRUE(nets::nets_aim_step(want_bot.learned_aim, *c.net, want.x, want.y,
                                      nets::LookRequest{c.target.yaw, c.target.pitch, c.target.tolerance, true}, true,
                                      1.0f / 60.0f, words));
    } else {
      aim_step(want_bot.aim_state, want_bot.aim_profile, want, c.target, 3.0f, 1.0f / 60.0f, want_rng);
    }
    bot_aim(bot, c.net, view, c.target, true, 3.0f, 1.0f / 60.0f, rng);
    EXPECT_EQ(view, want);
    ASSERT_TRUE(bot.aim_state.last_output);
    EXPECT_EQ(*bot.aim_state.last_output, view);
    EXPECT_EQ(bot.aim_state.submove_count, want_bot.aim_state.submove_count);
    EXPECT_EQ(bot.learned_aim.track_time, c.learned ? 0.5f + 1.0f / 60.0f : c.net ? 0.0f : 0.5f);
  }
}

}  // namespace
}  // namespace bots
