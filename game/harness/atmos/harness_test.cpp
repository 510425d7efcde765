// The atmosphere test's lists, names, clock and log line.
#include "game/harness/atmos/harness.hpp"

#include <gtest/gtest.h>

namespace harness::atmos {
namespace {

TEST(AtmosTest, DefaultRunNamesEightPhotographsOverThirtyOneSeconds) {
  const std::vector<AtmosVariant> variants = default_variants();
  const std::vector<AtmosView> views = parse_atmos_views("0:0;0:30", 0.5f);
  ASSERT_EQ(views.size(), 2u);
  std::vector<std::string> names;
  // Starting at 0.1 keeps each sample off a slot boundary. The steps land at 0.1, 3.1 and so on to
  // 21.1, one in each of the eight slots, and 24.1 is past the end and breaks the loop.
  for (double u = 0.1; u < 30; u += 3.0) {
    const SlotAt at = slot_at(u, variants.size(), views.size());
    if (at.past) break;
    names.push_back(photo_name(variants[at.variant], std::nullopt, at.view));
  }
  const std::vector<std::string> want = {"classic_off_0", "classic_off_1", "dynamic_off_0", "dynamic_off_1",
                                         "dynamic_low_0", "dynamic_low_1", "dynamic_high_0", "dynamic_high_1"};
  EXPECT_EQ(names, want);
  struct Case {
    double u;
    bool past, exit;
  };
  // Four variants by two views by 3 s end at 24 s. That bound already counts as past, while the
  // exit needs strictly more than one further second, so 25.0 still waits.
  for (const Case& c : {Case{23.9, false, false}, Case{24.0, true, false}, Case{25.0, true, false}, Case{25.1, true, true}}) {
    const SlotAt at = slot_at(c.u, 4, 2);
    EXPECT_EQ(at.past, c.past) << c.u;
    EXPECT_EQ(at.exit, c.exit) << c.u;
  }
  // No variant: nothing to photograph, exit a second after settling.
  EXPECT_TRUE(slot_at(0.0, 0, 2).past);
  EXPECT_FALSE(slot_at(1.0, 0, 2).exit);
  EXPECT_TRUE(slot_at(1.01, 0, 2).exit);
}

TEST(AtmosTest, ListsSkipWhatDoesNotParse) {
  const auto variants = parse_atmos_variants("dynamic:high, bogus");
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].sky, "dynamic");
  EXPECT_EQ(variants[0].volumetric, "high");
  EXPECT_TRUE(parse_atmos_variants("").empty());
  // The item without a colon is dropped and the other three keep their order. The sun's pitch of
  // 0.3 is already in radians and comes back unconverted.
  const auto views = parse_atmos_views("sun:sun;sun+20:10;45:-5;nonsense", 0.3f);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_TRUE(views[0].sun_relative);
  EXPECT_FLOAT_EQ(views[0].pitch, 0.3f);
  EXPECT_NEAR(views[1].yaw, 20 * 0.017453292f, 1e-6f);
  EXPECT_FALSE(views[2].sun_relative);
  EXPECT_NEAR(views[2].pitch, -5 * 0.017453292f, 1e-6f);
  // The blank item and "x" vanish, while 25 stays as written because the parser does not wrap.
  EXPECT_EQ(parse_atmos_hours("6, 18.25,x,,25"), (std::vector<float>{6, 18.25f, 25}));
}

TEST(AtmosTest, HoursWrapAndNameWithOneDecimal) {
  struct Case {
    float hour, wrapped;
    const char* name;
  };
  // The name carries the hour as given, not the wrapped one: 25 wraps to 1 but is named "h25.0".
  // 18.25 is an exact tie and prints as 18.2.
  const Case cases[] = {{6, 6, "h06.0_1"}, {18.25f, 18.25f, "h18.2_1"}, {6.5f, 6.5f, "h06.5_1"},
                        {25, 1, "h25.0_1"}, {-2, 22, "h-2.0_1"}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(wrap_hour(c.hour), c.wrapped) << c.hour;
    EXPECT_EQ(photo_name({"dynamic", "low"}, c.hour, 1), c.name);
  }
}

TEST(AtmosTest, PhotographLine) {
  EXPECT_EQ(photo_line("dynamic_high_1", 16.666, 0.5, 0.0, 1.23456),
            "atmostest dynamic_high_1: frame 16.67 ms, gpu volumetric 0.500 ms, god rays 0.000 ms, sky 1.235 ms");
}

}  // namespace
}  // namespace harness::atmos
