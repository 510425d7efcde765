/*
 * Checks the profile parser on short texts, then the load step on real files in a scratch
 * directory, by way of the resource it inserts and the lines it logs. The load is called directly
 * on each app's world, so no plugin or schedule takes part.
 */
#include "game/bots/persona/profile.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "game/state/match_config.hpp"
#include "testing/scratch_dir.hpp"

namespace bots::persona {
namespace {

struct Parsed {
  PlayerProfile profile;
  std::vector<std::string> unknown;
};
// Gathers the reported keys in call order, so a case can compare them together with the values.
Parsed parse(std::string_view text) {
  Parsed out;
  out.profile = parse_player_profile(text, [&](std::string_view k) { out.unknown.emplace_back(k); });
  return out;
}

TEST(PlayerProfile, LinesKeysAndValues) {
  struct Case {
    const char* text;
    PlayerProfile::Value reaction;
    std::vector<std::string> unknown;
  };
  // Each case gives the text, the reaction it must leave and the keys it must report. Malformed
  // numbers report nothing, while a good number under a wrong key does. In the pair ending with
  // inf, the second line clears the 0.5 instead of keeping it.
  const Case cases[] = {
      {"reaction = 0.25 # fast", 0.25f, {}},
      {"reaction=0.3", 0.3f, {}},
      {"  reaction   =   0.3  \r\n", 0.3f, {}},
      {"reaction = fast", std::nullopt, {}},
      {"speed = 2", std::nullopt, {"speed"}},
      {"Reaction = 0.3", std::nullopt, {"Reaction"}},
      {"strafe_press = 0.3", std::nullopt, {"strafe_press"}},
      {"a = b = 1", std::nullopt, {}},
      {"# reaction = 0.3", std::nullopt, {}},
      {"reaction 0.3", std::nullopt, {}},
      {"reaction = 2e-1", 0.2f, {}},
      {"reaction = 0.5\nreaction = inf", std::nullopt, {}},
      {"reaction = 0.5\nreaction = 0.4", 0.4f, {}},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.profile.reaction, c.reaction) << c.text;
    EXPECT_EQ(p.unknown, c.unknown) << c.text;
  }
  const Parsed ranged = parse("mid_strafe_press = 0.3\nfar_strafe_flip=0.1\npush = 0.5\npush = nan\n");
  // Comparing the whole array also proves that the close and far entries stayed unset.
  EXPECT_EQ(ranged.profile.strafe_press, (std::array<PlayerProfile::Value, 3>{std::nullopt, 0.3f, std::nullopt}));
  EXPECT_EQ(ranged.profile.strafe_flip[2], 0.1f);
  EXPECT_EQ(ranged.profile.push, std::nullopt);
  EXPECT_EQ(parse("# only a comment\n\n").profile, PlayerProfile{});
}

TEST(PlayerProfile, TheLoadReadsTheFileOnceAndSaysSo) {
  testing::ScratchDir dir;
  const auto file = dir.path() / "rival.txt";
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("# my rival\nreaction = 0.22\nclose_strafe_press = 0.3\n"
                                                             "preferred_range = 900\nhead_rate = 0.4\nspeed = 1\n")));
  // One capture serves all the loads below, so the checks for the missing file look for its own
  // path.
  eng::log::Capture log;
  eng::App app;
  app.insert_resource(state::BotProfilePath{file.string()});
  player_profile_load(app.world());
  ASSERT_TRUE(app.world().has_resource<PlayerProfile>());
  EXPECT_EQ(app.world().resource<PlayerProfile>().preferred_range, 900.0f);
  EXPECT_TRUE(log.contains("bot profile: unknown key speed"));
  // The full line pins the field order and the number format: 900 prints without a decimal point,
  // and unset fields print as None.
  EXPECT_TRUE(log.contains(
      "bots play like the profile in " + file.string() +
      ": PlayerProfile { reaction: Some(0.22), fitts_a: None, fitts_b: None, gain_bias: None, gain_sd: None, "
      "strafe_press: [Some(0.3), None, None], strafe_pause: [None, None, None], strafe_flip: [None, None, None], "
      "ads_range: None, fight_crouch: None, dropshot: None, crouch_taps: None, fight_jumps: None, push: None, "
      "preferred_range: Some(900), stillness: None, sprint: None, head_rate: Some(0.4) }"));

  eng::App missing;
  missing.insert_resource(state::BotProfilePath{(dir.path() / "none.txt").string()});
  player_profile_load(missing.world());
  EXPECT_FALSE(missing.world().has_resource<PlayerProfile>());
  // Only the start of the warning is compared, which leaves the wording of the reason free.
  EXPECT_TRUE(log.contains("can't read bot profile " + (dir.path() / "none.txt").string() + ": "));

  // With no path resource the load returns early and inserts nothing, not even an empty profile.
  eng::App without;
  player_profile_load(without.world());
  EXPECT_FALSE(without.world().has_resource<PlayerProfile>());
}

}  // namespace
}  // namespace bots::persona
