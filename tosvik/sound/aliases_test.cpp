// Sorrel sound aliases, curves and the channel map, on values shaped as the
// zone reader leaves them (names in an anonymous struct at the alias's
// start, the sound file behind a pointer, its union inline).
#include "tosvik/sound/aliases.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "testing/scratch_dir.hpp"
#include "testing/tosvik/gun_install.hpp"
#include "testing/tosvik/sound_values.hpp"
#include "tosvik/guns/tables.hpp"

namespace tosvik {
namespace {

namespace gv = drelk::gv;
using drelk::GenericStruct;
using testing::tosvik::SorrelVariant;

using testing::tosvik::sorrel_alias_list;
using testing::tosvik::sorrel_alias_value;
using testing::tosvik::sorrel_channel_file;
using testing::tosvik::sorrel_curve;
using testing::tosvik::sorrel_loaded_sound;

// Mixes CRLF and LF endings, a comment line, a blank line, padding and an upper-case "3D", and
// ends in a short line without a newline. The channels left are auto at 0, weapon at 1 and music
// at 2, and the alias test below relies on those positions.
constexpr std::string_view kChannels = "# channels\r\n\r\nauto, 0, 2d\nweapon ,1, 3D  # guns\nmusic";

TEST(SorrelSoundChannels, ParsesNamesAndPositionalFlags) {
  // Runs the same text through both storage forms, which are read from different union members and
  // must give equal channels.
  for (bool compressed : {false, true}) {
    TosvikZone zone;
    zone.assets.push_back(sorrel_channel_file(kChannels, compressed));
    auto channels = tosvik_sound_channels(zone);
    ASSERT_TRUE(channels) << compressed;
    ASSERT_EQ(channels->size(), 3u);
    EXPECT_EQ((*channels)[0].name, "auto");
    EXPECT_FALSE((*channels)[0].is_3d);
    EXPECT_EQ((*channels)[1].name, "weapon");
    EXPECT_TRUE((*channels)[1].is_3d);
    EXPECT_EQ((*channels)[2].name, "music");
    EXPECT_FALSE((*channels)[2].is_3d);
  }
  // Only "last" survives: the first line has an empty name and the second is all comment.
  EXPECT_EQ(parse_sound_channels(" , 1, 3d\n#x, 1, 3d\nlast,1,3d").size(), 1u);
}

TEST(SorrelSoundChannels, MissingOrBrokenFileGivesNone) {
  TosvikZone none;
  EXPECT_FALSE(tosvik_sound_channels(none));
  TosvikZone broken;
  broken.assets.push_back(sorrel_channel_file("a,0,3d", true));
  // Reaches the byte block inside the file's data struct by position. If the helper's member order
  // or value kinds change, std::get throws here.
  auto& z = std::get<gv::Bytes>(std::get<gv::Structs>(broken.assets[0].value.members[0].value).items[0].members[0].value);
  z.data.resize(z.data.size() / 2);  // a cut zlib stream
  EXPECT_FALSE(tosvik_sound_channels(broken));
  TosvikZone other_name;
  other_name.assets.push_back(sorrel_channel_file("a,0,3d", false));
  // Differs from the expected name only by a capital C, which is enough for the file not to be
  // found.
  other_name.assets[0].name = "soundaliases/Channels.def";
  EXPECT_FALSE(tosvik_sound_channels(other_name));
}

TEST(SorrelSoundAliases, VariantFields) {
  // The loaded and curve numbers in the variants below are positions in this asset list, so the
  // order of these pushes matters: 0 is a held sound, 1 a reference and 2 the curve.
  TosvikZone zone;
  zone.assets.push_back(sorrel_loaded_sound("weap_fire"));
  zone.assets.push_back(sorrel_loaded_sound(",weap_ref"));
  zone.assets.push_back(sorrel_curve(",$defaultcurve", 4));
  zone.assets.push_back(sorrel_alias_list("weap_shot", {
      sorrel_alias_value({.loaded = 0, .vol_min = 0.8f, .vol_max = 0.5f, .flags = 0x201, .curve = 2,
                   .subtitle = "", .secondary = "weap_tail"}),
      sorrel_alias_value({.loaded = 1, .pitch_min = 1.2f, .pitch_max = 0.9f, .flags = 40u << 9}),
      sorrel_alias_value({.dir = "Music\\Maps", .file = "Intro.MP3"}),
      sorrel_alias_value({.file = "Intro.MP3"}),
      sorrel_alias_value({.loaded = 0}),
  }));
  std::vector<SoundChannel> channels = parse_sound_channels(kChannels);
  auto lists = tosvik_collect_sound_aliases(zone, &channels);
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].variants.size(), 5u);
  const auto& v = lists[0].variants;

  const auto& first = std::get<LoadedSource>(v[0].source);
  EXPECT_EQ(first.name, "weap_fire");
  ASSERT_TRUE(first.info);
  EXPECT_EQ(v[0].vol_min, 0.8f);
  // The stored maximum of 0.5 lies below the minimum and is raised to it.
  EXPECT_EQ(v[0].vol_max, 0.8f);
  // Flags of 0x201 hold bit 9, which makes channel 1, and bit 0, which makes the sound loop.
  // Channel 1 is "weapon", listed as 3D.
  EXPECT_EQ(v[0].channel, 1u);
  EXPECT_TRUE(v[0].is_3d);
  EXPECT_TRUE(v[0].looping);
  EXPECT_EQ(v[0].falloff_curve, "defaultcurve");
  // The subtitle was present but empty, which counts as none.
  EXPECT_FALSE(v[0].subtitle);
  EXPECT_EQ(v[0].secondary_alias_name, "weap_tail");
  // This variant sets no distance, probability or delay, so these values are the helper's
  // defaults.
  EXPECT_EQ(v[0].dist_max, 2000.0f);
  EXPECT_EQ(v[0].probability, 0.75f);
  EXPECT_EQ(v[0].start_delay, 30);

  const auto& ref = std::get<LoadedSource>(v[1].source);
  EXPECT_EQ(ref.name, "weap_ref");
  // Asset 1 is a reference, so the comma is dropped from its name and no sample info is read.
  EXPECT_FALSE(ref.info);
  EXPECT_EQ(v[1].pitch_max, 1.2f);
  EXPECT_EQ(v[1].channel, 40u);
  EXPECT_TRUE(v[1].is_3d);  // past the channel map

  EXPECT_EQ(std::get<StreamedSource>(v[2].source).path, "sound/music/maps/intro.mp3");
  // With no directory the name follows "sound/" directly, without a doubled slash.
  EXPECT_EQ(std::get<StreamedSource>(v[3].source).path, "sound/intro.mp3");
  EXPECT_FALSE(v[2].is_3d);  // channel 0, "auto", is flat

  // Two variants of one loaded sound share its samples.
  EXPECT_EQ(std::get<LoadedSource>(v[4].source).info->data, first.info->data);

  // Without a channel map the variant that was flat above becomes positional.
  auto all_3d = tosvik_collect_sound_aliases(zone, nullptr);
  EXPECT_TRUE(all_3d[0].variants[2].is_3d);
}

TEST(SorrelSoundAliases, ListsKeepNamesAndDropUnusableVariants) {
  TosvikZone zone;
  // Three ways for a variant to be unusable: no sound file member, a loaded index past the asset
  // list, and a streamed file without a name.
  GenericStruct no_file = sorrel_alias_value({});
  auto& members = no_file.members;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const drelk::GenericMember& m) { return m.name == "soundFile"; }),
                members.end());
  GenericStruct dangling = sorrel_alias_value({.loaded = 99});
  GenericStruct unnamed = sorrel_alias_value({});
  // Walks from the sound file through its union to the streamed file by position; the assertion
  // below confirms the name's slot before it is overwritten.
  GenericStruct& file = std::get<gv::Structs>(unnamed.members[1].value).items[0];
  GenericStruct& u = std::get<gv::Structs>(file.members[0].value).items[0];
  GenericStruct& streamed = std::get<gv::Structs>(u.members[0].value).items[0];
  ASSERT_EQ(streamed.members[1].name, "name");
  streamed.members[1].value = gv::String{};  // the name pointer was null
  // The unusable variant sits between two good ones, so this also shows that dropping it keeps the
  // others in order.
  zone.assets.push_back(sorrel_alias_list(",shared", {sorrel_alias_value({.file = "a.wav"}), no_file, sorrel_alias_value({.file = "c.wav"})}));
  zone.assets.push_back(sorrel_alias_list("broken", {dangling, unnamed}));
  TosvikAsset not_list = sorrel_alias_list("flat", {});
  // The head is now bytes instead of a list of structs. The alias list must still be returned,
  // with no variants.
  not_list.value.members[0].value = gv::Bytes{};
  zone.assets.push_back(not_list);

  auto lists = tosvik_collect_sound_aliases(zone, nullptr);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].name, ",shared");
  ASSERT_EQ(lists[0].variants.size(), 2u);
  EXPECT_EQ(std::get<StreamedSource>(lists[0].variants[0].source).path, "sound/a.wav");
  EXPECT_EQ(std::get<StreamedSource>(lists[0].variants[1].source).path, "sound/c.wav");
  EXPECT_EQ(lists[1].name, "broken");
  EXPECT_TRUE(lists[1].variants.empty());
  EXPECT_TRUE(lists[2].variants.empty());

  // A cursor over a zone without assets ends on its first call.
  TosvikZone empty;
  AliasListCursor cursor{AliasContext{empty, nullptr, {}}};
  EXPECT_FALSE(tosvik_sound_alias_list_next(cursor));
}

TEST(SorrelSoundCurves, KnotsCappedAndReferencesSkipped) {
  TosvikZone zone;
  zone.assets.push_back(sorrel_curve("$linear", 3));
  // Two curves share this name, first with 40 knots and later with 1. The single knot expected
  // below shows that the later one replaces the earlier instead of being merged with it.
  zone.assets.push_back(sorrel_curve("steep", 40));
  zone.assets.push_back(sorrel_curve(",elsewhere", 2));
  zone.assets.push_back(sorrel_curve("steep", 1));
  auto curves = tosvik_sound_curves(zone);
  // The reference ",elsewhere" adds no entry, which leaves "$linear" and "steep".
  ASSERT_EQ(curves.size(), 2u);
  ASSERT_EQ(curves["$linear"].knots.size(), 3u);
  // The third knot has x 2 and y 1 - 2/16, which is 0.875.
  EXPECT_EQ(curves["$linear"].knots[2], (std::array<float, 2>{2.0f, 1.0f - 2.0f / 16}));
  EXPECT_EQ(curves["steep"].knots.size(), 1u);  // the later asset of the name

  TosvikAsset many = sorrel_curve("many", 40);
  EXPECT_EQ(sound_curve_from_asset(many.value, "many").knots.size(), 16u);
  many.value.raw.resize(20);  // knot 1's y and everything after lie past the bytes
  SoundCurve cut = sound_curve_from_asset(many.value, "many");
  // The number of knots comes from the stored count, not from the bytes left, so it stays at 16
  // after the cut.
  ASSERT_EQ(cut.knots.size(), 16u);
  // With 20 bytes left, the x at bytes 16 to 19 can still be read, but the y at byte 20 falls back
  // to 0.
  EXPECT_EQ(cut.knots[1], (std::array<float, 2>{1.0f, 0.0f}));
  EXPECT_EQ(cut.knots[15], (std::array<float, 2>{0.0f, 0.0f}));
}

// The same readers on a zone written to disk and read back, so the values'
// shapes are the reader's own.
TEST(SorrelSoundAliases, FromAWrittenZone) {
  testing::ScratchDir dir("sorrel_aliases");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  auto zone = sorrel_load_zone(dir.path(), "common_mp");
  ASSERT_TRUE(zone) << zone.error().message();
  auto lists = tosvik_collect_sound_aliases(*zone, nullptr);
  // The asset type alone picks out the lists, so the zone's other assets do not show up in this
  // count.
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].name, testing::tosvik::kSampleSorrelFireAlias);
  ASSERT_EQ(lists[0].variants.size(), 1u);
  const SoundAlias& fire = lists[0].variants[0];
  const auto& loaded = std::get<LoadedSource>(fire.source);
  EXPECT_EQ(loaded.name, "weap_kv9_fire_st");
  // Sample info is present only for a sound that is not a reference, so this must hold before it
  // is dereferenced below.
  ASSERT_TRUE(loaded.info);
  EXPECT_EQ(loaded.info->samples, 441u);
  EXPECT_EQ(fire.secondary_alias_name, "weap_kv9_tail");
  EXPECT_EQ(fire.channel, 1u);
  EXPECT_EQ(fire.vol_min, 0.8f);
  EXPECT_EQ(fire.dist_max, 3000.0f);
  // Takes the sound one step further, from zone bytes to a WAV, to show that the info read from
  // disk is complete enough to convert.
  EXPECT_TRUE(loaded_sound_to_wav(*loaded.info).has_value());
}

}  // namespace
}  // namespace tosvik
