#include "game/audio/ostvald_gun_sounds.hpp"

#include <gtest/gtest.h>

namespace audio {
namespace {

ulkor::UlkorSoundAlias alias(std::string file, std::optional<std::string> secondary = std::nullopt) {
  ulkor::UlkorSoundAlias a;
  a.source_name = std::move(file);
  a.secondary_alias = std::move(secondary);
  return a;
}

// A wanted alias brings the list of the secondary alias it names, once,
// under its own "ulkor/" key; lists nobody names stay out.
TEST(OstvaldAliases, WantedNamesAndTheirSecondaries) {
  std::vector<ulkor::UlkorAliasList> lists = {
      {"Weap_Fire", {alias("sound/fire.wav", "Weap_Tail"), alias("sound/fire2.wav", "weap_tail")}},
      {"weap_tail", {alias("sound/tail.wav", "Weap_Fire")}},
      {"weap_other", {alias("sound/other.wav")}},
      {"weap_fire", {alias("sound/late.wav")}},  // a later list of a name already read
  };
  const auto groups = ostvald_alias_groups(lists, std::nullopt, nullptr, {"weap_fire"});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "ulkor/weap_fire");
  ASSERT_EQ(groups[0].variants.size(), 2u);
  EXPECT_EQ(groups[0].variants[0].secondary, std::optional<std::string>("ulkor/weap_tail"));
  EXPECT_EQ(std::get<bank::source::OstvaldFile>(groups[0].variants[0].source).path, "sound/fire.wav");
  EXPECT_EQ(groups[1].name, "ulkor/weap_tail");
  ASSERT_EQ(groups[1].variants.size(), 1u);
  EXPECT_EQ(std::get<bank::source::OstvaldFile>(groups[1].variants[0].source).path, "sound/tail.wav");
}

}  // namespace
}  // namespace audio
