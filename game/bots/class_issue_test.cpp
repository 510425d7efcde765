#include "game/bots/class_issue.hpp"

#include <set>

#include <gtest/gtest.h>

namespace bots {
namespace {

TEST(ClassIssue, GunsAreCutToWhatCanBeBuilt) {
  const std::set<std::string> known = {"m16", "m16:acog", "beretta", "beretta:irlaser", "m16:irlaser"};
  auto buildable = [&](std::string_view s) { return known.contains(std::string(s)); };
  ClassRecord cls;
  cls.name = "Bot";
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

}  // namespace
}  // namespace bots
