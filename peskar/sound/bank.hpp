#pragma once
// Grenmark's sounds: the alias lists of its two multiplayer zones, each
// alias variant naming one sound entry (a loaded sound in the zone, or a
// streamed file in the archives), decoded on demand into 16-bit PCM
// (PCM 16/24/32, float, MS-ADPCM, xWMA) and wrapped as a WAV file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "peskar/zone/reader.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace peskar {

enum class BankSoundFormat : std::uint8_t { Pcm16, Pcm24, Pcm32, Float, Xma, Mp3, MsAdpcm, Wma, Unknown };
BankSoundFormat bank_sound_format(std::uint32_t code);
// "Pcm16" ... "Wma"; "Unknown(9)" for other codes.
std::string bank_sound_format_name(std::uint32_t code);

struct SoundHeader {
  std::uint32_t format = 0;  // the raw code
  std::uint32_t frame_count = 0, frame_rate = 0, header_size = 0, data_size = 0;
  std::uint16_t channel_count = 0;
  std::vector<std::uint32_t> seek_table;
  std::shared_ptr<const std::vector<std::uint8_t>> data;
};

struct GrenmarkSoundEntry {
  std::string name;
  std::optional<SoundHeader> header;  // none: streamed from the archives
};

struct GrenmarkAliasVariant {
  std::optional<std::size_t> sound_entry;
  std::string name;
  std::optional<std::string> secondaryname, subtitle;
  float volMin = 0, volMax = 0, pitchMin = 0, pitchMax = 0, distMin = 0, distMax = 0, distReverbMax = 0;
  float probability = 0, startDelay = 0;
  std::uint32_t flags = 0;
  std::uint8_t pan = 0;
};

struct GrenmarkSoundSet {
  std::vector<GrenmarkSoundEntry> entries;
  std::unordered_map<std::string, std::vector<GrenmarkAliasVariant>> aliases;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::uint64_t unresolved_sounds = 0;
};

struct GrenmarkPcm {
  std::vector<std::int16_t> samples;  // interleaved
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
  float seconds() const;
};

base::Result<GrenmarkSoundSet> peskar_load_sound_zone(const std::filesystem::path& install);
void peskar_collect_sound_aliases(const GrenmarkZone& zone, GrenmarkSoundSet& set);
const std::vector<GrenmarkAliasVariant>* peskar_find_sound_alias(const GrenmarkSoundSet& set, std::string_view name);
base::Result<SoundHeader> peskar_fetch_sound_data(const GrenmarkSoundSet& set, const GrenmarkSoundEntry& entry);
base::Result<GrenmarkPcm> peskar_decode_sound_data(const SoundHeader& header, std::span<const std::uint8_t> data);
base::Result<GrenmarkPcm> peskar_decode_bank_entry(const GrenmarkSoundSet& set, const GrenmarkSoundEntry& entry);
std::vector<std::uint8_t> peskar_pcm_to_wav(const GrenmarkPcm& pcm);
// A RIFF/WAVE file of 16-bit samples with a 44-byte header (the optional
// games' decoders both answer this form).
std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate,
                                          std::span<const std::int16_t> samples);
// Microsoft ADPCM in blocks of 262 bytes per channel, standard coefficients.
std::vector<std::int16_t> ms_adpcm_decode(std::span<const std::uint8_t> data, std::uint16_t channels);

}  // namespace peskar
