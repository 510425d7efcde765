/*
 * Checks how a bot's class is cut to the guns that can be built, and when a failed try may be
 * skipped. The first test swaps the real gun lookup for a fixed set of specs, so no game content
 * is needed. The second keeps one failed try and compares it with variations of its guns and
 * zones.
 */
#include "game/bots/class_issue.hpp"

#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace bots {
namespace {

TEST(ClassIssue, GunsAreCutToWhatCanBeBuilt) {
  const std::set<std::string> known = {"m16", "m16:acog", "beretta", "beretta:irlaser", "m16:irlaser"};
  auto buildable = [&](std::string_view s) { return known.contains(std::string(s)); };
  ClassRecord cls;
  cls.name = "Bot";
  // By day the three guns take three paths: m16:silencer is unknown and falls back to m16,
  // deserteagle has no attachment to drop and is removed, and beretta passes unchanged.
  cls.guns = {ClassGun{"m16:silencer", "m16", std::nullopt, 0}, ClassGun{"deserteagle", "deserteagle", std::nullopt, 0},
              ClassGun{"beretta", "beretta", std::nullopt, 0}};
  auto day = bot_class_for_issue(cls, false, buildable);
  ASSERT_TRUE(day);
  ASSERT_EQ(day->guns.size(), 2u);
  EXPECT_EQ(day->guns[0].spec, "m16");  // the attachment could not be built
  EXPECT_EQ(day->guns[1].spec, "beretta");
  auto night = bot_class_for_issue(cls, true, buildable);
  ASSERT_TRUE(night);
  for (const auto& g : night->guns) EXPECT_TRUE(g.spec.ends_with("irlaser")) << g.spec;
  ClassRecord none;
  none.guns = {ClassGun{"raygun:scope", "raygun", std::nullopt, 0}};
  EXPECT_FALSE(bot_class_for_issue(none, false, buildable));
  EXPECT_FALSE(bot_night_map("", true));
}

TEST(ClassIssue, AClassNoGunOfWhichBuildsIsTriedAgainOnlyWhenItsGunsOrTheZonesChange) {
  using Zones = std::vector<drelk::Zone>;
  const auto zones = std::make_shared<const Zones>(1);
  const std::vector<ClassGun> tried = {ClassGun{"raygun:scope", "raygun", std::nullopt, 0},
                                       ClassGun{"colt45", "colt45", std::nullopt, 0}};
  std::vector<ClassGun> other_camo = tried;
  // Guns are compared as whole records, so a different camo alone is enough to allow another try.
  other_camo[1].camo = 3;
  const UnbuildableClass last{tried, zones};
  struct Case {
    const char* name;
    std::vector<ClassGun> guns;
    std::shared_ptr<const Zones> zones;
    bool skipped;
  };
  const Case cases[] = {
      {"the same guns in the same zones", tried, zones, true},
      {"a gun fewer", {tried[0]}, zones, false},
      {"another camo", other_camo, zones, false},
      {"no guns", {}, zones, false},
      {"zones of the same content, loaded again", tried, std::make_shared<const Zones>(1), false},
      {"no zones", tried, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_unbuildable_try(last, c.guns, c.zones), c.skipped);
  }
  // Zones that went away never match, whatever comes at their address.
  UnbuildableClass gone{tried, std::make_shared<const Zones>(1)};
  // The temporary pointer was the only owner of those zones, so the weak pointer in `gone` has
  // already expired here.
  EXPECT_FALSE(same_unbuildable_try(gone, tried, std::make_shared<const Zones>(1)));
}

}  // namespace
}  // namespace bots
