#pragma once
// The sound bank: every installed game's sound aliases in one index from
// lower-cased alias name to its variants, the loader that turns a variant's
// source into a playable engine sound (cached per source for the bank's
// life), and the base game's alias reader.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "base/random.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/asset.hpp"

namespace drelk {
class QzdArchiveSet;
struct Zone;
struct GenericStruct;
}  // namespace drelk

namespace audio::bank {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Sources of the optional games, decoded to PCM WAV when loaded: Grenmark
// sound entries (game/grenmark/sounds.hpp) and Ostvald RIFF files.
struct GrenmarkBank;
struct OstvaldArchives {
  std::shared_ptr<const drelk::QzdArchiveSet> set;
};

namespace source {
struct Wav {
  Bytes bytes;
};
struct ArchiveFile {
  std::string path;
};
struct GrenmarkEntry {
  std::shared_ptr<const GrenmarkBank> bank;
  std::uint64_t entry = 0;
};
struct OstvaldBytes {
  Bytes bytes;
};
struct OstvaldFile {
  std::string path;
  std::shared_ptr<const OstvaldArchives> archives;
};
}  // namespace source
using SoundSource =
    std::variant<source::Wav, source::ArchiveFile, source::GrenmarkEntry, source::OstvaldBytes, source::OstvaldFile>;

struct Knot {
  float x = 0.0f, y = 0.0f;
  friend bool operator==(const Knot&, const Knot&) = default;
};

struct SoundAlias {
  std::vector<Knot> falloff;
  std::optional<std::string> secondary;
  SoundSource source;
  std::optional<float> slave_percentage;
  float vol_min = 1.0f;
  float vol_max = 1.0f;
  float pitch_min = 1.0f;
  float pitch_max = 1.0f;
  float dist_min = 0.0f;
  float dist_max = 1000.0f;
  float probability = 1.0f;
  bool looping = false;
  bool flat = false;
  bool master = false;
};

struct SoundAliasGroup {
  std::string name;
  std::vector<SoundAlias> variants;
};
using SoundAliasGroups = std::vector<SoundAliasGroup>;

using Playable = eng::Handle<eng::audio::AudioSource>;
// A cached outcome: the playable sound, or none for a source that failed.
using CacheEntry = std::optional<Playable>;

struct SoundCache {
  std::unordered_map<const void*, CacheEntry> by_bytes;
  std::unordered_map<std::string, CacheEntry> by_path;
  std::unordered_map<std::uint64_t, CacheEntry> by_grenmark_entry;
  std::unordered_map<const void*, CacheEntry> by_ostvald_bytes;
  std::unordered_map<std::string, CacheEntry> by_ostvald_path;
};

using NameMap = std::unordered_map<std::string, std::shared_ptr<const std::vector<SoundAlias>>>;

// The background load of the remaining aliases (one thread per bank). The
// thread shares only `result`; a bank replaced while it still runs waits for
// it when it goes, and its groups are dropped.
struct LoadResult;
struct Loading {
  std::shared_ptr<LoadResult> result;
  std::thread thread;
  Loading() = default;
  Loading(const Loading&) = delete;
  Loading& operator=(const Loading&) = delete;
  ~Loading();
};

struct SoundBank {
  NameMap index;
  SoundCache cache;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::shared_ptr<Loading> loading;
};

std::string lower_ascii(std::string_view s);
std::string sorrel_alias_key(std::string_view name);   // "tosvik/" + lower-cased name
std::string ostvald_alias_key(std::string_view name);  // "ulkor/" + lower-cased name

void extend_name_map(NameMap& index, SoundAliasGroups groups);
bool sound_bank_lookup(const SoundBank& bank, std::string_view name);
// A variant drawn from `rng` by the variants' probabilities (evenly when none
// is positive); null without variants.
const SoundAlias* sound_alias_pick_variant(const std::vector<SoundAlias>& variants, base::ChaCha12Rng& rng);
std::optional<float> sound_bank_resolve_timed(SoundBank& bank, std::string_view name,
                                              eng::Assets<eng::audio::AudioSource>& assets);
SoundAliasGroups sound_alias_groups_clone(const SoundAliasGroups& groups);

// The length in seconds of a WAV file at a pitch (floored at 0.25), from its
// header; none for a malformed header.
std::optional<float> wav_length(std::span<const std::uint8_t> wav, float pitch_min);

// Raw PCM samples as a WAV file with a 44-byte header. Arguments unchecked.
std::vector<std::uint8_t> pcm_to_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate, std::uint16_t bits,
                                           std::span<const std::uint8_t> samples);

CacheEntry sound_bank_load_alias(SoundCache& cache, const SoundSource& source,
                                 const drelk::QzdArchiveSet* archives, eng::Assets<eng::audio::AudioSource>& assets);

// The base game's reader: every sound alias list (asset type 7) of a zone.
SoundAliasGroups zone_sound_alias_groups(const drelk::Zone& zone);

}  // namespace audio::bank

namespace audio {
using bank::SoundAliasGroup;
using bank::SoundBank;
}  // namespace audio
