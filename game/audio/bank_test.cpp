/*
 * Checks the sound bank piece by piece: the name index, the weighted draw, WAV headers as written
 * and as measured, the cache of loaded sources, and the reader that turns a zone into alias
 * groups. The index and cache tests repeat a call on the same index or SoundCache, because what
 * the second call finds is the behaviour at stake. pcm_to_wav_bytes also supplies the input of the
 * length and cache tests, so an error in its header shows up there too. The zone test writes a
 * zone image in memory, reads it back and compares the resulting aliases.
 */
#include "game/audio/bank.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "drelk/zone/zone.hpp"
#include "game/audio/grenmark_sounds.hpp"
#include "testing/log_capture.hpp"
#include "testing/drelk/zone/generic_writer.hpp"

namespace audio::bank {
namespace {

using testing::drelk::GenAsset;
using testing::drelk::GenData;
using testing::drelk::GenStruct;

// The tag travels as the path of an archive source, so a test can tell which variant it was given
// without loading anything.
SoundAlias variant(float probability, std::string tag = "") {
  SoundAlias a;
  a.probability = probability;
  a.source = source::ArchiveFile{tag};
  return a;
}
// Fits only aliases that still hold an ArchiveFile source; std::get throws for another kind.
const std::string& tag(const SoundAlias& a) { return std::get<source::ArchiveFile>(a.source).path; }

TEST(SoundBank, IndexKeepsTheFirstNonEmptyGroupAndFoldsOnlyAscii) {
  SoundBank bank;
  extend_name_map(bank.index, {{"weap_fire", {variant(1, "first")}}, {"empty", {}}, {"\xc3\x84rger", {variant(1)}}});
  // "weap_fire" already has variants, so "second" is dropped, while "empty" had none the first
  // time and the name is still free for "late".
  extend_name_map(bank.index, {{"weap_fire", {variant(1, "second")}}, {"empty", {variant(1, "late")}}});
  EXPECT_TRUE(sound_bank_lookup(bank, "WEAP_Fire"));
  EXPECT_EQ(tag(bank.index.at("weap_fire")->front()), "first");
  EXPECT_EQ(tag(bank.index.at("empty")->front()), "late");
  EXPECT_TRUE(sound_bank_lookup(bank, "\xc3\x84RGER"));   // ASCII letters fold, the rest stays
  EXPECT_FALSE(sound_bank_lookup(bank, "\xc3\xa4rger"));  // a non-ASCII capital is not folded
  EXPECT_FALSE(sound_bank_lookup(SoundBank{}, "weap_fire"));
}

TEST(SoundBank, VariantsAreChosenByWeight) {
  std::vector<SoundAlias> weighted = {variant(0.2f, "a"), variant(0.8f, "b")};
  // Neither weight is positive, so the draw must fall back to even odds, not favour 0 over -1.
  std::vector<SoundAlias> zero = {variant(0, "a"), variant(-1, "b")};
  base::ChaCha12Rng rng(7);
  int a = 0, za = 0;
  for (int i = 0; i < 4000; ++i) {
    a += tag(*sound_alias_pick_variant(weighted, rng)) == "a";
    za += tag(*sound_alias_pick_variant(zero, rng)) == "a";
  }
  // Of 4000 draws about 800 should be "a" (0.2 / (0.2 + 0.8)). The standard deviation of the share
  // is about 0.006, so 0.03 leaves wide room, and the fixed seed repeats the same draws on every
  // run.
  EXPECT_NEAR(a / 4000.0, 0.2, 0.03);
  EXPECT_NEAR(za / 4000.0, 0.5, 0.04);
  // A lone variant is returned even at probability 0; only an empty list gives null.
  std::vector<SoundAlias> one = {variant(0, "only")};
  EXPECT_EQ(tag(*sound_alias_pick_variant(one, rng)), "only");
  EXPECT_EQ(sound_alias_pick_variant({}, rng), nullptr);
}

TEST(SoundBank, PcmBecomesAWavFile) {
  auto wav = pcm_to_wav_bytes(2, 44100, 16, std::vector<std::uint8_t>{1, 2, 3, 4});
  // 44 header bytes and 4 sample bytes. The RIFF size at offset 4 leaves out its own 8-byte chunk
  // header, hence 48 - 8 = 40 below.
  ASSERT_EQ(wav.size(), 48u);
  // Copies the bytes instead of casting the pointer, as a field need not be aligned. The value
  // comes out in host order, which matches the file on a little-endian machine.
  auto u32 = [&](std::size_t at) { std::uint32_t v; std::memcpy(&v, wav.data() + at, 4); return v; };
  auto u16 = [&](std::size_t at) { std::uint16_t v; std::memcpy(&v, wav.data() + at, 2); return v; };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 40u);
  // Bytes per second: 44100 frames of 2 channels with 2 bytes each. The next field, 4, is the size
  // of one such frame.
  EXPECT_EQ(u32(28), 176400u);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(u32(40), 4u);
  EXPECT_EQ(wav[44], 1);
}

TEST(SoundBank, WavLengthFromTheHeader) {
  // 176400 bytes at 176400 bytes per second last one second at pitch 1. Pitch 2 halves that, and
  // pitch 0.1 is raised to 0.25, which gives 4 seconds and not 10.
  auto wav = pcm_to_wav_bytes(2, 44100, 16, std::vector<std::uint8_t>(176400));
  struct Case {
    float pitch;
    std::optional<float> seconds;
  };
  for (Case c : {Case{1, 1.0f}, Case{2, 0.5f}, Case{0.1f, 4.0f}}) EXPECT_EQ(wav_length(wav, c.pitch), c.seconds);
  auto zero_rate = wav;
  // Offset 28 holds the byte rate, the divisor of the length, so zero there must give no length
  // instead of an infinite one.
  std::memset(zero_rate.data() + 28, 0, 4);
  EXPECT_EQ(wav_length(zero_rate, 1), std::nullopt);
  // "data" before "fmt ": no length.
  std::vector<std::uint8_t> swapped(wav.begin(), wav.begin() + 12);
  // Bytes 36 to 43 are the "data" chunk header and 12 to 35 the whole "fmt " chunk. When "data"
  // comes first, the byte rate is not yet known.
  swapped.insert(swapped.end(), wav.begin() + 36, wav.begin() + 44);
  swapped.insert(swapped.end(), wav.begin() + 12, wav.begin() + 36);
  EXPECT_EQ(wav_length(swapped, 1), std::nullopt);
  // An odd chunk and its pad byte before "fmt ".
  std::vector<std::uint8_t> padded(wav.begin(), wav.begin() + 12);
  // The chunk says 3 bytes but takes 4, since RIFF chunks start at even offsets. A reader that
  // skipped only 3 would land on the pad byte and miss "fmt ". The RIFF size at offset 4 is left
  // 12 too small, and the length is still found.
  padded.insert(padded.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  padded.insert(padded.end(), wav.begin() + 12, wav.end());
  EXPECT_EQ(wav_length(padded, 1), 1.0f);
  EXPECT_EQ(wav_length(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}, 1), std::nullopt);
}

TEST(SoundBank, SharedBytesLoadOnceAndFailuresStay) {
  eng::Assets<eng::audio::AudioSource> assets;
  SoundCache cache;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(pcm_to_wav_bytes(1, 8000, 8, std::vector<std::uint8_t>(8)));
  auto a = sound_bank_load_alias(cache, source::Wav{bytes}, nullptr, assets);
  // Both sources hold the same buffer, and by_bytes is keyed by address, so the second call finds
  // the first one's entry and adds no asset.
  auto b = sound_bank_load_alias(cache, source::Wav{bytes}, nullptr, assets);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->id(), b->id());
  EXPECT_EQ(assets.size(), 1u);
  // No archives: an archive file fails, and the failure is remembered.
  EXPECT_FALSE(sound_bank_load_alias(cache, source::ArchiveFile{"sound/x/y.wav"}, nullptr, assets));
  // The entry is present but holds no sound, which is how a failure differs from a path not yet
  // tried.
  EXPECT_EQ(cache.by_path.count("sound/x/y.wav"), 1u);
}

// The optional games' sounds that do not decode are warned about once each;
// the base game's unusable files fail without a word.
TEST(SoundBank, DecodingFailuresOfTheOptionalGamesAreWarnedOnce) {
  testing::LogCapture log;
  eng::Assets<eng::audio::AudioSource> assets;
  SoundCache cache;
  auto junk = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  auto grenmark = std::make_shared<GrenmarkBank>();
  // The set has this one entry, so entry 1 below lies past its end and must yield no sound.
  grenmark->set.entries.push_back({"sound/streamed.snd", std::nullopt});  // streamed, and no archives
  // The second pass uses the same cache, so it meets the remembered failures and must not log them
  // again.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(sound_bank_load_alias(cache, source::OstvaldBytes{junk}, nullptr, assets));
    EXPECT_FALSE(sound_bank_load_alias(cache, source::GrenmarkEntry{grenmark, 0}, nullptr, assets));
    EXPECT_FALSE(sound_bank_load_alias(cache, source::GrenmarkEntry{grenmark, 1}, nullptr, assets));
    EXPECT_FALSE(sound_bank_load_alias(cache, source::ArchiveFile{"sound/x/y.wav"}, nullptr, assets));
  }
  EXPECT_EQ(log.matching("audio: Ostvald sound: ").size(), 1u);
  EXPECT_EQ(log.matching("audio: sound/streamed.snd: streamed").size(), 1u);
  EXPECT_TRUE(log.matching("sound/x/y.wav").empty());  // the base game fails silently
}

TEST(SoundBank, ResolvesTheLengthOfTheFirstVariant) {
  eng::Assets<eng::audio::AudioSource> assets;
  SoundBank bank;
  auto wav = std::make_shared<const std::vector<std::uint8_t>>(pcm_to_wav_bytes(2, 44100, 16, std::vector<std::uint8_t>(176400)));
  SoundAlias slow = variant(1);
  slow.source = source::Wav{wav};
  slow.pitch_min = 0.1f;
  // The copy keeps the pointer to the same WAV buffer; the two aliases differ only in pitch, and
  // one loaded sound serves both.
  SoundAlias fast = slow;
  fast.pitch_min = 2.0f;
  extend_name_map(bank.index, {{"slow", {slow, fast}}, {"fast", {fast}}, {"gone", {variant(1, "sound/none.wav")}}});
  EXPECT_EQ(sound_bank_resolve_timed(bank, "SLOW", assets), 4.0f);  // the first variant, pitch floored at 0.25
  EXPECT_EQ(sound_bank_resolve_timed(bank, "fast", assets), 0.5f);
  // "gone" is in the index, but the bank has no archives to read its file from; "missing" has no
  // entry at all. Both end without a length.
  EXPECT_EQ(sound_bank_resolve_timed(bank, "gone", assets), std::nullopt);
  EXPECT_EQ(sound_bank_resolve_timed(bank, "missing", assets), std::nullopt);
  EXPECT_EQ(assets.size(), 1u);  // both names share one loaded sound
}

// A zone with two alias lists: loaded PCM (twice the same loaded sound, and an
// ADPCM one) and a streamed file with capitals.
drelk::Zone alias_zone() {
  // The size is read before the data is moved away: in a chain of calls the earlier call and its
  // arguments are evaluated first, so data_len has to stay ahead of "sound::data".
  auto loaded = [](std::string name, std::int32_t format, std::vector<std::uint8_t> data) {
    GenStruct s("LoadedSound");
    s.text("name", name).i32("sound::info::format", format).i32("sound::info::rate", 8000).i32("sound::info::bits", 16)
        .i32("sound::info::channels", 1).i32("sound::info::data_len", std::int32_t(data.size()))
        .point("sound::data", GenData::of_bytes(std::move(data)));
    return s;
  };
  auto loaded_alias = [](std::string name, GenStruct snd, std::int32_t flags) {
    GenStruct file("SoundFile");
    file.u8("type", 1).point("u::loadSnd", GenData::of_asset({9, std::move(snd), true}));
    GenStruct a("snd_alias_t");
    // volMin lies above volMax, so the reader has to raise the maximum to 0.5 to keep the range in
    // order.
    a.text("aliasName", name).f32("volMin", 0.5f).f32("volMax", 0.25f).f32("pitchMin", 1).f32("pitchMax", 1)
        .f32("distMin", 100).f32("distMax", 1000).f32("probability", 1).i32("flags", flags)
        .text("secondaryAliasName", "Weap_Tail").point("soundFile", GenData::of_structs({file}));
    return a;
  };
  auto pcm = loaded("fire.wav", 1, {1, 0, 2, 0});
  auto adpcm = loaded("old.wav", 2, {1, 2});
  GenStruct fire("snd_alias_list_t");
  // The flags carry the looping bit in bit 0 and the channel from bit 8 up: 1 | (27 << 8) is a
  // looping sound on channel 27, and 8 << 8 a sound on channel 8 that does not loop.
  fire.text("aliasName", "Weap_Fire").i32("count", 3).point(
      "head", GenData::of_structs({loaded_alias("weap_fire", pcm, 1 | (27 << 8)), loaded_alias("weap_fire", pcm, 8 << 8),
                                   loaded_alias("weap_fire", adpcm, 0)}));
  GenStruct sfile("SoundFile");
  sfile.u8("type", 2).text("u::streamSnd::dir", "Ambient").text("u::streamSnd::name", "Wind.MP3");
  GenStruct wind_alias("snd_alias_t");
  wind_alias.text("aliasName", "wind").f32("probability", 1).i32("flags", 4).f32("slavePercentage", 3)
      .point("soundFile", GenData::of_structs({sfile}));
  GenStruct wind("snd_alias_list_t");
  wind.text("aliasName", "wind").i32("count", 1).point("head", GenData::of_structs({wind_alias}));
  testing::drelk::ZoneWriter w;
  // Two assets of type 7 are announced here, and their bodies follow in the same order.
  w.asset_list({{7}, {7}});
  testing::drelk::write_generic_asset(w, {7, fire});
  testing::drelk::write_generic_asset(w, {7, wind});
  auto zone = drelk::drelk_read_zone(w.image());
  EXPECT_TRUE(zone) << zone.error().to_string();
  return std::move(*zone);
}

TEST(ZoneAliases, ReadsLoadedAndStreamedAliases) {
  auto groups = zone_sound_alias_groups(alias_zone());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "weap_fire");
  ASSERT_EQ(groups[0].variants.size(), 2u);  // the ADPCM variant is left out
  const SoundAlias& first = groups[0].variants[0];
  ASSERT_TRUE(std::holds_alternative<source::Wav>(first.source));
  const auto& w0 = std::get<source::Wav>(first.source);
  // The 4 PCM bytes wrapped in a 44-byte WAV header.
  EXPECT_EQ(w0.bytes->size(), 48u);
  EXPECT_EQ(first.vol_min, 0.5f);
  EXPECT_EQ(first.vol_max, 0.5f);  // the larger of min and max
  EXPECT_TRUE(first.looping);
  EXPECT_TRUE(first.flat);                          // channel 27
  EXPECT_FALSE(groups[0].variants[1].flat);         // channel 8
  EXPECT_EQ(first.secondary, "weap_tail");
  EXPECT_FALSE(first.slave_percentage);
  const SoundAlias& wind = groups[1].variants.at(0);
  ASSERT_TRUE(std::holds_alternative<source::ArchiveFile>(wind.source));
  // Built from the directory and file name under "sound/", all in lower case, though the zone
  // spells them "Ambient" and "Wind.MP3".
  EXPECT_EQ(std::get<source::ArchiveFile>(wind.source).path, "sound/ambient/wind.mp3");
  EXPECT_EQ(wind.slave_percentage, 1.0f);  // clamped
}

}  // namespace
}  // namespace audio::bank
