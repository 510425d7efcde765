/*
 * Checks alias and driver global extraction on two kinds of input. Two tests write a zone image
 * and read it back, which covers the stored layout as well, and one builds the zone structs by
 * hand to control the asset indices directly. Together they cover how a source name is formed,
 * when sound bytes are present or shared, and how counts outside the range are limited.
 */
#include "ulkor/sound/aliases.hpp"

#include <gtest/gtest.h>

#include "testing/ulkor/zone_writer.hpp"

namespace {

using testing::kInline;

ulkor::UlkorZone read(const testing::ZoneSpec& spec) {
  auto zone = ulkor::ulkor_read_zone(testing::ulkor_zone_image(spec));
  EXPECT_TRUE(zone) << zone.error().to_string();
  EXPECT_FALSE(zone->error) << *zone->error;
  return std::move(*zone);
}

TEST(UlkorSoundAliases, FieldsFromTheAliasStructs) {
  testing::ZoneSpec spec;
  spec.entries.push_back({9, kInline});
  testing::AliasSpec a;
  a.name = "gun";
  a.loaded = ",shared_sound";
  a.data = {9, 9};
  // Both maxima are set below their minima on purpose, so the results must be raised to 0.8 and
  // 1.2.
  a.vol_min = 0.8f, a.vol_max = 0.5f;
  a.pitch_min = 1.2f, a.pitch_max = 1.0f;
  a.flags = (1u << 0) | (1u << 6) | (1u << 22);
  a.falloff_curve = 3;
  a.secondary = "gun_tail";
  testing::AliasSpec s;
  s.name = "gun";
  s.stream_dir_null = true;
  s.stream_name = "x.wav";
  // Copied from s so that the two streamed aliases differ only in their directory.
  testing::AliasSpec d = s;
  d.stream_dir_null = false;
  d.stream_dir = "weapons";
  spec.data.append(testing::sound_alias_list("gun", {a, s, d}));
  // The zone is a temporary that is gone after this statement, so the lists must own everything
  // that they return.
  auto lists = ulkor::ulkor_sound_aliases(read(spec));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].aliases.size(), 3u);
  const auto& loaded = lists[0].aliases[0];
  EXPECT_EQ(loaded.source_name, "shared_sound");
  EXPECT_FALSE(loaded.data);  // defined in another zone
  EXPECT_FLOAT_EQ(loaded.vol_max, 0.8f);
  EXPECT_FLOAT_EQ(loaded.pitch_max, 1.2f);
  EXPECT_EQ(loaded.flags_22_27, 1u);
  EXPECT_TRUE(loaded.flag0);
  EXPECT_TRUE(loaded.flag6);
  EXPECT_EQ(loaded.volume_falloff_curve, 3);
  EXPECT_EQ(loaded.secondary_alias, "gun_tail");
  EXPECT_FALSE(loaded.chain_alias);
  EXPECT_EQ(lists[0].aliases[1].source_name, "sound//x.wav");
  EXPECT_EQ(lists[0].aliases[2].source_name, "sound/weapons/x.wav");
}

TEST(UlkorSoundAliases, LoadedSoundDataIsSharedWithinAZone) {
  ulkor::UlkorZone zone;
  ulkor::UlkorAsset sound;
  sound.type = 10;
  sound.name = "boom.wav";
  drelk::GenericStruct data{"MssSound", {}, {{"data", drelk::gv::Bytes{{1, 2, 3}}}}, {}};
  sound.value = drelk::GenericStruct{"LoadedSound", {}, {{"sound", drelk::gv::Structs{{data}}}}, {}};
  // The sound has to be added first, because the alias links below name asset 0.
  zone.assets.push_back(sound);
  auto alias = [] {
    drelk::GenericStruct u{"SoundFileRef", {}, {{"loadSnd", drelk::gv::Asset{drelk::AssetLink{0}}}}, {}};
    drelk::GenericStruct file{"SoundFile", {}, {{"u", drelk::gv::Structs{{u}}}}, {}};
    // The numeric fields are read from these zero bytes through the schema of snd_alias_t, so the
    // type name matters here.
    return drelk::GenericStruct{"snd_alias_t", std::vector<std::uint8_t>(88, 0), {{"soundFile", drelk::gv::Structs{{file}}}}, {}};
  };
  ulkor::UlkorAsset list;
  list.type = 9;
  list.name = "boom";
  list.value = drelk::GenericStruct{"snd_alias_list_t", {}, {{"head", drelk::gv::Structs{{alias(), alias()}}}}, {}};
  zone.assets.push_back(list);
  auto lists = ulkor::ulkor_sound_aliases(zone);
  ASSERT_EQ(lists.at(0).aliases.size(), 2u);
  ASSERT_TRUE(lists[0].aliases[0].data);
  // Compares addresses, not contents: two separate buffers with equal bytes would fail.
  EXPECT_EQ(lists[0].aliases[0].data.get(), lists[0].aliases[1].data.get());
  EXPECT_EQ(*lists[0].aliases[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(UlkorSoundAliases, DriverGlobals) {
  testing::ZoneSpec none;
  EXPECT_FALSE(ulkor::ulkor_sound_driver_globals(read(none)));
  testing::ZoneSpec spec;
  spec.entries.push_back({25, kInline});
  // The bus name is exactly 32 characters and fills its field. The curve counts 12 and -1 lie on
  // either side of the allowed 0 to 8.
  spec.data.append(testing::driver_globals(
      "g", {{"abcdefghijklmnopqrstuvwxyz012345", 0.5f, true, false, true}},
      {{"twelve", 12, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}}, {"negative", -1, {{0, 1}}}}));
  auto g = ulkor::ulkor_sound_driver_globals(read(spec));
  ASSERT_TRUE(g);
  // All 64 bus slots come back although one was filled, and likewise all 32 curves below. The
  // sizes are those of the fixed arrays, not the number in use.
  ASSERT_EQ(g->buses.size(), 64u);
  EXPECT_EQ(g->buses[0].name, "abcdefghijklmnopqrstuvwxyz012345");  // 32 bytes, no NUL
  EXPECT_FLOAT_EQ(g->buses[0].volume_mod, 0.5f);
  EXPECT_TRUE(g->buses[0].pausable);
  EXPECT_FALSE(g->buses[0].stop_on_death);
  EXPECT_TRUE(g->buses[0].is_music);
  ASSERT_EQ(g->curves.size(), 32u);
  EXPECT_EQ(g->curves[0].points.size(), 8u);
  EXPECT_TRUE(g->curves[1].points.empty());
  EXPECT_EQ(g->curves[0].points[7], (std::pair<float, float>{7, 8}));
}

}  // namespace
