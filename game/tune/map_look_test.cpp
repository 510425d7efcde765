/*
 * Checks the parser of look lines and the choice between a built-in look's default and the
 * caller's. The map tests set the current map, look a key up and compare. The map's name and the
 * store are process wide, so these tests empty the store and clear the map's name again at their
 * end.
 */
#include "game/tune/map_look.hpp"

#include <gtest/gtest.h>

#include "game/state/current_map.hpp"
#include "game/tune/store.hpp"

namespace tune {
namespace {

TEST(LookLines, NamedNumbers) {
  using Line = std::optional<std::pair<std::string, float>>;
  // Everything after the first '=' has to be one number, so "a = b = 2" fails on "b = 2". 1e40 is
  // beyond the largest float, about 3.4e38.
  const std::vector<std::pair<std::string, Line>> cases = {
      {"", std::nullopt},
      {"   # only a comment", std::nullopt},
      {"fog = 0.5 # the haze", std::pair{std::string("fog"), 0.5f}},
      {"  exposure=-1.25", std::pair{std::string("exposure"), -1.25f}},
      {"= 3", std::pair{std::string(""), 3.0f}},
      {"a = b = 2", std::nullopt},
      {"a = 2 = b", std::nullopt},
      {"no equals 4", std::nullopt},
      {"tint = inf", std::nullopt},
      {"tint = nan", std::nullopt},
      {"tint = 1e40", std::nullopt},
      {"warmth = # 3", std::nullopt},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(look_line_parse(line), want) << "'" << line << "'";
}

TEST(PerMap, KeysAndBuiltinLooks) {
  // A value left in the store's file values or overlay would win over the defaults compared below.
  reset_store_for_tests();
  const ShowcasePreset dusk{"dusk", 0.25f, 0.0f, false};
  const ShowcasePreset storm{"storm", 0.0f, 0.5f, false};
  EXPECT_EQ(per_map_key("warmth"), "warmth." + state::current_map_name());
  state::set_current_map(kKettlerowLook.map);
  EXPECT_FALSE(builtin_map_look(nullptr)) << "row 2 applies only with a showcase preset";
  EXPECT_EQ(map_tune_unset(nullptr, "contrast", 0.5f), 0.5f);
  ASSERT_TRUE(builtin_map_look(&dusk));
  EXPECT_EQ(map_tune_unset(&dusk, "saturation", 0.5f), -1.0f);
  // The preset's own exposure answers, not the 0 in the map's look.
  EXPECT_EQ(map_exposure(&dusk), 0.25f);
  EXPECT_FALSE(builtin_map_look(&storm)) << "rain turns the built-in look off";
  state::set_current_map(kSaltmarshLook.map);
  EXPECT_EQ(map_exposure(nullptr), -1.0f);
  // The look's warmth of 0 takes the place of the caller's 7, so a 0 in a look is a real value and
  // not "unset".
  EXPECT_EQ(map_tune_warmth(nullptr, "warmth", 7), 0.0f);
  state::set_current_map("");
  reset_store_for_tests();
}

TEST(PerMap, EachVariantPassesItsLookDefault) {
  reset_store_for_tests();
  // Three different components, so a variant that picked the wrong one would show.
  const glm::vec3 v{1.0f, 2.0f, 3.0f};
  struct Case {
    const char* variant;
    float (*lookup)(glm::vec3);
    float with_look;
  };
  const Case cases[] = {
      {"x", [](glm::vec3 v) { return map_tune_x(nullptr, "sky.cover", v, 7.0f); }, 1.0f},
      {"y", [](glm::vec3 v) { return map_tune_y(nullptr, "sky.night_dark", v, 7.0f); }, 2.0f},
      {"z", [](glm::vec3 v) { return map_tune_z(nullptr, "sky.city_glow", v, 7.0f); }, 3.0f},
      {"warmth", [](glm::vec3) { return map_tune_warmth(nullptr, "warmth", 7.0f); }, kSaltmarshLook.warmth},
      {"tint", [](glm::vec3) { return map_tune_tint(nullptr, "tint", 7.0f); }, kSaltmarshLook.tint},
      {"unset", [](glm::vec3) { return map_tune_unset(nullptr, "contrast", 7.0f); }, kLookUnset},
  };
  for (const Case& c : cases) {
    state::set_current_map(kSaltmarshLook.map);
    EXPECT_EQ(c.lookup(v), c.with_look) << c.variant << " on a map with a look";
    state::set_current_map("mp_plain");
    // 7 is no look's value in the table, so getting it back shows that the caller's default came
    // through.
    EXPECT_EQ(c.lookup(v), 7.0f) << c.variant << " on a map without one";
  }
  state::set_current_map("");
  reset_store_for_tests();
}

}  // namespace
}  // namespace tune
