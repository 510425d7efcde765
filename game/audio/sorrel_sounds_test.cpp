// Sorrel gun sounds gathered into the bank's groups: wanted names only, each
// once, secondary aliases followed, curves matched without their marks.
#include "game/audio/sorrel_sounds.hpp"

#include <gtest/gtest.h>

#include "testing/tosvik/sound_values.hpp"

namespace audio::bank {
namespace {

using testing::tosvik::SorrelVariant;
using testing::tosvik::sorrel_alias_list;
using testing::tosvik::sorrel_alias_value;
using testing::tosvik::sorrel_curve;
using testing::tosvik::sorrel_loaded_sound;

// Looks a group up by its full key, so the checks do not depend on output order. The pointer
// refers into the caller's groups and is null when the name is absent.
const SoundAliasGroup* group(const SoundAliasGroups& groups, std::string_view name) {
  for (const SoundAliasGroup& g : groups)
    if (g.name == name) return &g;
  return nullptr;
}

// Covers the queue and the index together: mixed-case names, a secondary that was not asked for, a
// cycle, an unwanted list and a name repeated across zones.
TEST(SorrelWeaponSounds, WantedListsAndTheirSecondariesOnce) {
  tosvik::TosvikZone common;
  common.assets.push_back(sorrel_loaded_sound("weap_m4_fire", {100, -100, 50}));
  common.assets.push_back(sorrel_curve("$gun", 3));
  // The numbers given for loaded and curve are positions in the zone's assets: 0 is the sound and
  // 1 the curve pushed above.
  common.assets.push_back(sorrel_alias_list(
      "Weap_M4_Fire", {sorrel_alias_value({.loaded = 0, .flags = 1, .curve = 1, .secondary = "Weap_Tail"}),
                       sorrel_alias_value({.loaded = 0}),
                       sorrel_alias_value({.file = "streamed.wav"})}));
  // The tail names the fire sound back, so the gathering would never end if finished names were
  // not remembered.
  common.assets.push_back(sorrel_alias_list("weap_tail", {sorrel_alias_value({.loaded = 0, .secondary = "weap_m4_fire"})}));
  common.assets.push_back(sorrel_alias_list("weap_unwanted", {sorrel_alias_value({.loaded = 0})}));
  tosvik::TosvikZone other;
  other.assets.push_back(sorrel_alias_list("weap_m4_fire", {}));  // a later zone's list of a name is not taken

  std::vector<tosvik::SoundChannel> channels = {{"auto", false}, {"weapon", true}};
  auto groups = sorrel_weapon_sounds({&common, &other}, &channels, {"weap_m4_fire", "weap_missing"});
  ASSERT_TRUE(groups);
  // Only the fire sound and its tail: "weap_missing" has no list and adds no group, and nothing
  // names "weap_unwanted".
  ASSERT_EQ(groups->size(), 2u);
  const SoundAliasGroup* fire = group(*groups, "tosvik/weap_m4_fire");
  const SoundAliasGroup* tail = group(*groups, "tosvik/weap_tail");
  ASSERT_TRUE(fire && tail);
  ASSERT_EQ(fire->variants.size(), 2u);  // the streamed variant gives none
  const SoundAlias& v = fire->variants[0];
  EXPECT_EQ(v.secondary, "tosvik/weap_tail");
  EXPECT_TRUE(v.looping);
  EXPECT_TRUE(v.flat);  // channel 0 is not positional
  ASSERT_EQ(v.falloff.size(), 3u);
  EXPECT_EQ(v.falloff[1], (Knot{1.0f, 1.0f - 1.0f / 16}));
  EXPECT_EQ(v.dist_max, 2000.0f);
  EXPECT_EQ(v.probability, 0.75f);
  // Both variants play the same WAV bytes, made once.
  const auto& a = std::get<source::Wav>(v.source).bytes;
  EXPECT_EQ(a, std::get<source::Wav>(fire->variants[1].source).bytes);
  // A 44-byte WAV header, then three 16-bit samples.
  ASSERT_EQ(a->size(), 44u + 6u);
  EXPECT_EQ(tail->variants.size(), 1u);
}

// A sound that cannot be resolved or converted costs only its variant: the call still succeeds and
// the group remains.
TEST(SorrelWeaponSounds, LoadedSoundsFoundByNameOrLeftOut) {
  tosvik::TosvikZone zone;
  zone.assets.push_back(sorrel_loaded_sound(",weap_shared"));  // defined in another zone
  zone.assets.push_back(sorrel_alias_list("weap_shot", {sorrel_alias_value({.loaded = 0})}));
  tosvik::TosvikZone defining;
  defining.assets.push_back(sorrel_loaded_sound("Weap_Shared", {7, 7}));
  tosvik::TosvikAsset broken = sorrel_loaded_sound("weap_broken");
  auto& data = std::get<drelk::gv::Structs>(broken.value.members[0].value).items[0];
  data.raw[0] = 2;  // a format the converter does not read
  defining.assets.push_back(broken);
  // Position 1 is the broken sound, pushed after "Weap_Shared".
  defining.assets.push_back(sorrel_alias_list("weap_bad", {sorrel_alias_value({.loaded = 1})}));

  // Without the defining zone the comma name leads nowhere, so the group comes back empty.
  auto alone = sorrel_weapon_sounds({&zone}, nullptr, {"weap_shot"});
  ASSERT_TRUE(alone);
  ASSERT_EQ(alone->size(), 1u);
  EXPECT_TRUE((*alone)[0].variants.empty());

  // The referring zone comes before the defining one, which works because all zones are indexed
  // before any variant is converted.
  auto both = sorrel_weapon_sounds({&zone, &defining}, nullptr, {"weap_shot", "weap_bad"});
  ASSERT_TRUE(both);
  const SoundAliasGroup* shot = group(*both, "tosvik/weap_shot");
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->variants.size(), 1u);
  EXPECT_FALSE(shot->variants[0].flat);  // no channel map: positional
  const SoundAliasGroup* bad = group(*both, "tosvik/weap_bad");
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad->variants.empty());
}

}  // namespace
}  // namespace audio::bank
