/*
 * Checks the text forms that views and variants accept, and those they refuse. Both tests run
 * small tables through the parsers and name the failing text in the message.
 */
#include "game/harness/atmos/views.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace harness::atmos {
namespace {

constexpr float kRad = 0.017453292f;

TEST(AtmosViews, ParsesYawAndPitch) {
  struct Case {
    const char* spec;
    bool ok;
    bool sun_relative;
    float yaw_deg, pitch_deg;  // pitch_deg NaN: the passed sun pitch
  };
  // NaN marks rows whose pitch must be the one passed in, since no written pitch in the table can
  // equal it.
  const float sun = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"0:30", true, false, 0, 30},       {"sun:sun", true, true, 0, sun},   {"sun+45:10", true, true, 45, 10},
      {"sun++45:10", true, true, 45, 10}, {"sun-45:10", true, true, -45, 10}, {"sunset:10", true, true, 0, 10},
      {"sun:10", true, true, 0, 10},      {" 90 : -5 ", true, false, 90, -5}, {"90", false, false, 0, 0},
      {"x:10", false, false, 0, 0},                    {"10:x", false, false, 0, 0},                    {"10:sun+5", false, false, 0, 0},
      {"10:20:30", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    // 0.7 differs from every pitch in the table once converted, so a mix-up of the two sources
    // would show.
    auto v = parse_atmos_view(c.spec, 0.7f);
    ASSERT_EQ(v.has_value(), c.ok) << c.spec;
    // A refused text has no view to look into, so the checks below must not run for it.
    if (!c.ok) continue;
    EXPECT_EQ(v->sun_relative, c.sun_relative) << c.spec;
    EXPECT_FLOAT_EQ(v->yaw, c.yaw_deg * kRad) << c.spec;
    if (std::isnan(c.pitch_deg))
      EXPECT_EQ(v->pitch, 0.7f) << c.spec;
    else
      EXPECT_FLOAT_EQ(v->pitch, c.pitch_deg * kRad) << c.spec;
  }
}

TEST(AtmosViews, FindsVariants) {
  const std::array<AtmosVariant, 6> offered = {{{"classic", "off"}, {"classic", "low"}, {"classic", "high"},
                                                {"dynamic", "off"}, {"dynamic", "low"}, {"dynamic", "high"}}};
  auto v = find_atmos_variant("  dynamic:high ", offered);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->sky, "dynamic");
  EXPECT_EQ(v->volumetric, "high");
  // Each miss breaks one rule: the case differs, a space stands inside the name, or the volumetric
  // part is absent.
  for (const char* miss : {"Dynamic:High", "dynamic: high", "dynamic"}) EXPECT_FALSE(find_atmos_variant(miss, offered)) << miss;
}

}  // namespace
}  // namespace harness::atmos
