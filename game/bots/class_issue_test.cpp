#include "game/bots/class_issue.hpp"

#include <set>
#include <string>
#include <vector>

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

// The bots' draws name every gun of the base game; an installation that
// lacks some (the sample install has the ak47, the m16 and the beretta)
// arms the bot with the first gun of the same kind it has, so no bot stays
// without a class: the class records that went unissued in a match.
TEST(ClassIssue, GunsTheInstallLacksTakeAGunOfTheirKind) {
  const std::set<std::string> sample = {"ak47", "m16", "beretta"};
  auto buildable = [&](std::string_view s) { return sample.contains(std::string(s)); };
  struct Case {
    std::vector<std::string> guns;
    std::vector<std::string> issued;  // empty: no class
    std::vector<std::string> stand_ins;  // "wanted>carried"
  };
  const Case cases[] = {
      {{"m4", "usp"}, {"m16", "beretta"}, {"m4>m16", "usp>beretta"}},
      {{"g36c:reflex", "colt45"}, {"m16", "beretta"}, {"g36c>m16", "colt45>beretta"}},
      {{"mp5:silencer", "deserteagle"}, {"m16", "beretta"}, {"mp5>m16", "deserteagle>beretta"}},  // no smg: a rifle
      {{"m40a3:acog", "beretta"}, {"m16", "beretta"}, {"m40a3>m16"}},
      {{"ak47:gl", "usp"}, {"ak47", "beretta"}, {"usp>beretta"}},
      {{"m16:reflex", "beretta"}, {"m16", "beretta"}, {}},
      {{"m4", "m16"}, {"m16"}, {}},  // the stand-in is carried already
      {{"raygun", "usp"}, {"beretta"}, {"usp>beretta"}},  // a gun no draw names has no stand-in
      {{"raygun:scope"}, {}, {}},
  };
  for (const Case& c : cases) {
    ClassRecord cls;
    cls.name = "Bot";
    for (const std::string& g : c.guns) cls.guns.push_back(ClassGun{g, g, std::nullopt, 0});
    std::vector<StandIn> stand_ins;
    const auto issued = bot_class_for_issue(cls, false, buildable, &stand_ins);
    std::vector<std::string> specs, ins;
    if (issued)
      for (const ClassGun& g : issued->guns) specs.push_back(g.spec);
    for (const StandIn& s : stand_ins) ins.push_back(s.wanted + ">" + s.carried);
    EXPECT_EQ(issued.has_value(), !c.issued.empty()) << c.guns[0];
    EXPECT_EQ(specs, c.issued) << c.guns[0];
    EXPECT_EQ(ins, c.stand_ins) << c.guns[0];
  }
  // An installation with no gun of the draws at all arms nobody.
  ClassRecord cls;
  cls.guns = {ClassGun{"m4", "m4", std::nullopt, 0}, ClassGun{"usp", "usp", std::nullopt, 0}};
  EXPECT_FALSE(bot_class_for_issue(cls, false, [](std::string_view) { return false; }));
  EXPECT_EQ(bot_stand_in_gun("usp", buildable), "beretta");
  EXPECT_EQ(bot_stand_in_gun("dragunov", buildable), "m16");
  EXPECT_FALSE(bot_stand_in_gun("raygun", buildable));
}

}  // namespace
}  // namespace bots
