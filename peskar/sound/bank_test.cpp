/*
 * Checks the sound code from three sides: the decoders on small hand-made buffers, alias
 * collection on structs built in memory, and the whole path on zones and an archive written to a
 * temporary directory. The in-memory cases pin down how pointer words resolve and what counts as
 * unresolved. The last case runs load, lookup, fetch and decode in the order a caller would,
 * including entries that load well but fail on decoding.
 */
#include "peskar/sound/bank.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "base/bytes.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/peskar/zone_writer.hpp"

// The writers' option records are filled by the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using testing::kInline;

// Goes through uint16_t so that negative samples give their two's complement bytes: -2 becomes FE
// FF.
std::vector<std::uint8_t> le16(const std::vector<std::int16_t>& v) {
  std::vector<std::uint8_t> out;
  for (auto s : v) out.push_back(std::uint8_t(s)), out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
  return out;
}

TEST(GrenmarkSound, DecodesEachFormat) {
  peskar::SoundHeader h;
  // Above every sample count used at first, so the frame limit cuts nothing until it is lowered to
  // 2 below. The same header is changed from case to case.
  h.frame_count = 100;
  h.frame_rate = 8000;
  h.channel_count = 0;  // decodes as one channel
  h.format = 0;
  auto pcm16 = peskar::peskar_decode_sound_data(h, le16({1, -2, 3}));
  ASSERT_TRUE(pcm16);
  EXPECT_EQ(pcm16->samples, (std::vector<std::int16_t>{1, -2, 3}));
  EXPECT_EQ(pcm16->channels, 1);
  h.format = 1;  // the top 16 bits of each 24-bit sample
  // Five bytes hold one whole sample; the two left over are dropped.
  EXPECT_EQ(peskar::peskar_decode_sound_data(h, std::vector<std::uint8_t>{0xAA, 0x34, 0x12, 0, 0})->samples,
            (std::vector<std::int16_t>{0x1234}));
  h.format = 2;
  // Little-endian 0x7FFF0000, whose upper half is 32767.
  EXPECT_EQ(peskar::peskar_decode_sound_data(h, std::vector<std::uint8_t>{0, 0, 0xFF, 0x7F})->samples,
            (std::vector<std::int16_t>{32767}));
  h.format = 3;
  std::vector<std::uint8_t> floats(12);
  const float f[3] = {1.5f, -1.5f, 0.5f};
  std::memcpy(floats.data(), f, 12);
  // Values outside -1..1 are clamped, and 0.5 * 32767 = 16383.5 is truncated, not rounded.
  EXPECT_EQ(peskar::peskar_decode_sound_data(h, floats)->samples, (std::vector<std::int16_t>{32767, -32768, 16383}));
  h.format = 0;
  h.frame_count = 2;  // more samples than frames: cut
  EXPECT_EQ(peskar::peskar_decode_sound_data(h, le16({1, 2, 3, 4}))->samples.size(), 2u);
  // Codes 4 and 5 have names but no decoder, so they fail just as the unknown code 9 does,
  // differing only in the name reported.
  for (auto [code, name] : {std::pair{4u, "Xma"}, {5u, "Mp3"}, {9u, "Unknown(9)"}}) {
    h.format = code;
    auto e = peskar::peskar_decode_sound_data(h, le16({1}));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), std::string(name) + " data is not supported");
  }
}

TEST(GrenmarkSound, MsAdpcmBlocksOf262BytesPerChannel) {
  std::vector<std::uint8_t> data(600, 0);
  // Byte 0 of a block is the predictor and byte 1 the low byte of the step. With zero nibbles and
  // zero start samples the output stays silent, so only the count is of interest.
  for (int b = 0; b < 2; ++b) data[262 * b + 1] = 16;  // delta 16
  auto out = peskar::ms_adpcm_decode(data, 1);
  // Each block gives 2 header samples and 255 * 2 from nibbles, 512 in all; 600 - 2 * 262 leaves
  // the 76 bytes.
  EXPECT_EQ(out.size(), 1024u);  // two blocks; the last 76 bytes ignored
  peskar::SoundHeader h;
  h.format = 6;
  // More frames than the data holds: the result keeps its 1024 samples and is not padded to 5000.
  h.frame_count = 5000;
  h.channel_count = 1;
  EXPECT_EQ(peskar::peskar_decode_sound_data(h, data)->samples.size(), 1024u);
}

TEST(GrenmarkSound, WavWrapping) {
  peskar::GrenmarkPcm pcm;
  pcm.samples.assign(1000, 0);
  pcm.channels = 2;
  pcm.sample_rate = 22050;
  auto w = peskar::peskar_pcm_to_wav(pcm);
  // 1000 samples are 2000 bytes of audio, plus the 36 header bytes that follow the RIFF size
  // field.
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 4), 2036u);
  // 22050 frames per second, each of 2 channels * 2 bytes.
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 28), 88200u);
  EXPECT_EQ(base::load_le<std::uint16_t>(w.data() + 32), 4u);
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 40), 2000u);
  // The 1000 samples are 500 frames, since both channels share the vector.
  EXPECT_FLOAT_EQ(pcm.seconds(), 500.0f / 22050.0f);
}

// An alias list named `name` with one head; the head either carries its
// sound file or only the pointer word `word` at the soundFile field.
drelk::GenericStruct alias_list(const char* name, std::optional<drelk::GenericStruct> file, std::uint32_t word) {
  namespace gv = drelk::gv;
  drelk::GenericStruct head;
  head.type_name = "snd_alias_t";
  head.raw.assign(44, 0);
  // Offset 16 is where the collector looks for the soundFile pointer when the head has no such
  // member. If a file is given, the member is used and the word is not read.
  std::memcpy(head.raw.data() + 16, &word, 4);
  if (file) head.members.push_back({"soundFile", gv::Structs{{*file}}});
  drelk::GenericStruct list;
  list.type_name = "snd_alias_list_t";
  list.members.push_back({"name", gv::String{std::optional<std::string>(name)}});
  list.members.push_back({"head", gv::Structs{{head}}});
  return list;
}

// Covers both addresses an entry is indexed under, the file's and the loaded sound's, and tells a
// file known to have no sound from a pointer that leads nowhere.
TEST(GrenmarkSound, AliasesPointingAtASoundFileReadEarlierShareItsEntry) {
  namespace gv = drelk::gv;
  drelk::GenericStruct loaded;
  loaded.type_name = "LoadedSound";
  // There is no sound member, so the entry gets no header; this case checks only which entry is
  // shared.
  loaded.raw.assign(60, 0);
  loaded.address = 0x80000040u;
  loaded.members.push_back({"name", gv::String{std::optional<std::string>("shared.wav")}});
  drelk::GenericStruct ref;
  ref.type_name = "SoundFileRef";
  ref.raw.assign(4, 0);
  ref.members.push_back({"loadSnd", gv::Structs{{loaded}}});
  drelk::GenericStruct file;
  file.type_name = "SoundFile";
  file.raw = std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0, 0};
  file.address = 0x80000010u;
  file.members.push_back({"u", gv::Structs{{ref}}});
  // The copy needs an address of its own, or it would overwrite the index record of the first
  // file.
  drelk::GenericStruct missing = file;
  missing.raw[5] = 0;  // exists = 0: no sound
  missing.address = 0x80000100u;
  missing.members.clear();

  drelk::GenericStruct bank;
  bank.type_name = "SndBank";
  // The order is part of the test, since a pointer resolves only to something read before it. Each
  // word is the target's address plus one: 0x80000011 means the file at 0x80000010, and 0x80000201
  // matches nothing.
  bank.members.push_back(
      {"alias", gv::Structs{{alias_list("first", file, kInline), alias_list("again", std::nullopt, 0x80000011u),
                             alias_list("loaded", std::nullopt, 0x80000041u), alias_list("none", missing, kInline),
                             alias_list("none again", std::nullopt, 0x80000101u),
                             alias_list("elsewhere", std::nullopt, 0x80000201u)}}});
  peskar::GrenmarkZone zone;
  zone.assets.push_back({"bank", 9, bank});
  peskar::GrenmarkSoundSet set;
  peskar::peskar_collect_sound_aliases(zone, set);
  // Three aliases reach the sound, yet it is stored once.
  ASSERT_EQ(set.entries.size(), 1u);
  auto entry_of = [&](const char* alias) {
    const auto* v = peskar::peskar_find_sound_alias(set, alias);
    // 99 marks an alias that is absent or has no variants, which keeps it apart from one found
    // without a sound.
    return v && !v->empty() ? v->front().sound_entry : std::optional<std::size_t>(99);
  };
  EXPECT_EQ(entry_of("first"), std::optional<std::size_t>(0));
  EXPECT_EQ(entry_of("again"), std::optional<std::size_t>(0));   // the sound file's address
  EXPECT_EQ(entry_of("loaded"), std::optional<std::size_t>(0));  // the loaded sound's address
  EXPECT_EQ(entry_of("none"), std::nullopt);
  EXPECT_EQ(entry_of("none again"), std::nullopt);  // known, without a sound: not counted
  EXPECT_EQ(entry_of("elsewhere"), std::nullopt);
  EXPECT_EQ(set.unresolved_sounds, 1u);
  // A second zone resolves nothing of the first.
  peskar::GrenmarkZone second;
  second.assets.push_back({"bank", 9, bank});
  // The word that resolved for "again" in the first zone; it must fail here because the address
  // index is made anew for each call.
  std::get<gv::Structs>(second.assets[0].value.members[0].value).items = {alias_list("late", std::nullopt, 0x80000011u)};
  peskar::peskar_collect_sound_aliases(second, set);
  EXPECT_EQ(entry_of("late"), std::nullopt);
  // The count adds up over calls on the same set.
  EXPECT_EQ(set.unresolved_sounds, 2u);
}

TEST(GrenmarkSound, AliasesFromTheZonesAndStreamedFiles) {
  // The process id keeps runs at the same time apart. The directory is cleared first because a
  // failing ASSERT returns before the removal at the end.
  const fs::path install = fs::temp_directory_path() / ("grenmark_sound_" + std::to_string(::getpid()));
  fs::remove_all(install);
  const std::vector<std::int16_t> tone = {100, 200, 300, 400};
  // One archive file is a full sound and the other has 55 bytes, one less than the fixed header
  // needs.
  testing::write_qzd_file(install / "main" / "sounds.qzd",
                          {{"sound/stream.snd", testing::grenmark_sound_file(0, 4, 8000, 1, le16(tone))},
                           {"sound/short.snd", std::vector<std::uint8_t>(55, 0)}});
  testing::ZoneSpec code;
  code.entries.push_back({9, kInline});
  // Same alias name as in common_mp but another sound, to show which zone wins.
  testing::GrenmarkAlias early;
  early.name = "shared";
  early.loaded = "early.wav";
  early.frame_count = 4;
  early.data = le16({1, 1, 1, 1});
  code.data.append(testing::grenmark_sound_bank("code_bank", {early}));
  testing::write_peskar_zone(install, "common", "code_post_gfx_mp", testing::ulkor_zone_image(code));
  testing::ZoneSpec common;
  common.entries.push_back({9, kInline});
  testing::GrenmarkAlias loaded;
  loaded.name = "shared";
  loaded.loaded = "late.wav";
  loaded.frame_count = 4;
  loaded.data = le16(tone);
  // 32768, and 32768 / 65535 is slightly above one half, hence EXPECT_NEAR below.
  loaded.vol_min = 65535 / 2 + 1;
  loaded.start_delay = 250;
  testing::GrenmarkAlias streamed;
  streamed.name = "streamed";
  streamed.streamed = "sound/stream.snd";
  testing::GrenmarkAlias short_file;
  short_file.name = "short";
  short_file.streamed = "sound/short.snd";
  // Points at a file that is not in the archive. Loading must still succeed, because streamed
  // files are opened only on decoding.
  testing::GrenmarkAlias missing;
  missing.name = "missing";
  missing.streamed = "sound/none.snd";
  common.data.append(testing::grenmark_sound_bank("common_bank", {loaded, streamed, short_file, missing}));
  testing::write_peskar_zone(install, "common", "common_mp", testing::ulkor_zone_image(common));

  auto set = peskar::peskar_load_sound_zone(install);
  ASSERT_TRUE(set) << set.error().to_string();
  const auto* shared = peskar::peskar_find_sound_alias(*set, "shared");
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->size(), 1u);
  const auto& v = shared->front();
  ASSERT_TRUE(v.sound_entry);
  // The early.wav entry is still in the set, but the alias no longer refers to it.
  EXPECT_EQ(set->entries[*v.sound_entry].name, "late.wav");  // common_mp wins
  EXPECT_NEAR(v.volMin, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(v.startDelay, 0.25f);
  EXPECT_FLOAT_EQ(v.probability, 1.0f);
  auto pcm = peskar::peskar_decode_bank_entry(*set, set->entries[*v.sound_entry]);
  ASSERT_TRUE(pcm) << pcm.error().to_string();
  EXPECT_EQ(pcm->samples, tone);

  auto stream = peskar::peskar_find_sound_alias(*set, "streamed");
  // This entry has no header from the zone, so decoding it reads the archive file and takes the
  // rate from there.
  ASSERT_TRUE(stream && stream->front().sound_entry);
  auto spcm = peskar::peskar_decode_bank_entry(*set, set->entries[*stream->front().sound_entry]);
  ASSERT_TRUE(spcm) << spcm.error().to_string();
  EXPECT_EQ(spcm->samples, tone);
  EXPECT_EQ(spcm->sample_rate, 8000u);

  auto err = [&](std::string_view alias) {
    const auto* a = peskar::peskar_find_sound_alias(*set, alias);
    auto r = peskar::peskar_decode_bank_entry(*set, set->entries.at(*a->front().sound_entry));
    return r ? std::string("decoded") : r.error().to_string();
  };
  // Both messages come from fetching, so they lack the "decoding ..." context that is added to
  // decoder errors.
  EXPECT_EQ(err("short"), "sound/short.snd: too short for a sound header");
  EXPECT_EQ(err("missing"), "sound/none.snd is not in the .qzd archives");
  EXPECT_EQ(peskar::peskar_find_sound_alias(*set, "nothing"), nullptr);
  fs::remove_all(install);
}

}  // namespace
