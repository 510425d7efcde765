/*
 * Checks how Grenmark alias variants become alias records and which names of a bank form groups.
 * The banks are built in memory, so no game install is needed. The first test converts single
 * variants, and the second runs the whole selection over a small alias map.
 */
#include "game/audio/grenmark_sounds.hpp"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(GrenmarkAliasRecords, FlagsSecondaryNamesAndTheSharedSet) {
  auto bank = std::make_shared<const audio::bank::GrenmarkBank>();
  struct Case {
    std::uint32_t flags;
    bool looping, flat;
  };
  // Only the two lowest bits matter: 0xFC has both clear, so it must give the same result as 0.
  const Case cases[] = {{0, false, true}, {1, true, true}, {2, false, false}, {3, true, false}, {0xFC, false, true}};
  for (const Case& c : cases) {
    peskar::GrenmarkAliasVariant v;
    v.sound_entry = 4;
    v.flags = c.flags;
    const auto a = alias_record_from_grenmark(bank, v);
    ASSERT_TRUE(a) << c.flags;
    EXPECT_EQ(a->looping, c.looping) << c.flags;
    EXPECT_EQ(a->flat, c.flat) << c.flags;
    EXPECT_FALSE(a->master);
    EXPECT_FALSE(a->slave_percentage);
    EXPECT_TRUE(a->falloff.empty());
    const auto* src = std::get_if<audio::bank::source::GrenmarkEntry>(&a->source);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->bank.get(), bank.get());  // one set, never copied
    EXPECT_EQ(src->entry, 4u);
  }
  peskar::GrenmarkAliasVariant v;
  v.sound_entry = 1;
  // The minimum is above the maximum on purpose, to show that the conversion neither swaps nor
  // clamps the pair.
  v.volMin = 0.8f, v.volMax = 0.5f;  // kept as they are
  v.secondaryname = "";
  auto a = alias_record_from_grenmark(bank, v);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->secondary);
  EXPECT_EQ(a->vol_min, 0.8f);
  EXPECT_EQ(a->vol_max, 0.5f);
  v.secondaryname = "Weap_Tail";
  EXPECT_EQ(alias_record_from_grenmark(bank, v)->secondary, std::optional<std::string>("weap_tail"));
  v.sound_entry.reset();
  EXPECT_FALSE(alias_record_from_grenmark(bank, v));
}

// The bank's weapon and fly-by aliases join, by their prefix as the bank
// writes it; other aliases, and capitals, stay out.
TEST(GrenmarkAliasRecords, TheWeaponAndFlyByAliasesAreSelected) {
  // Not const here, so that aliases can be added; it converts to a pointer to const when passed
  // on.
  auto bank = std::make_shared<audio::bank::GrenmarkBank>();
  peskar::GrenmarkAliasVariant v;
  v.sound_entry = 0;
  for (const char* name : {"wpn_m4_fire", "fly_bullet", "WPN_loud", "ambient_rain", "xwpn_fire", "wpn_silent"})
    bank->set.aliases[name] = {v};
  bank->set.aliases["wpn_silent"][0].sound_entry.reset();  // no sound data: an empty group
  const auto groups = grenmark_sound_groups(bank);
  std::vector<std::string> names;
  for (const auto& g : groups) names.push_back(g.name);
  // Sorting puts "fly_" before "wpn_", which fixes the indexes used below: 1 is the alias with
  // sound data, 2 the one without.
  EXPECT_EQ(names, (std::vector<std::string>{"fly_bullet", "wpn_m4_fire", "wpn_silent"}));
  EXPECT_EQ(groups[1].variants.size(), 1u);
  EXPECT_TRUE(groups[2].variants.empty());
}

}  // namespace
}  // namespace audio
