/*
 * Turns sound aliases into WAV bytes the engine can play. zone_sound_alias_groups reads a zone's
 * aliases, each with a source that tells where its bytes are, and extend_name_map files them by
 * name, the first of a name winning. To play one, a caller picks a variant from a name's list and
 * hands its source to sound_bank_load_alias, which decodes it on first use and keeps the outcome,
 * failures included, in the cache. Names are looked up in lower case but stored as given, so
 * whoever fills the index must lower them first.
 */
#include "game/audio/bank.hpp"

#include <cmath>
#include <cstring>

#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "game/audio/grenmark_sounds.hpp"
#include "ulkor/sound/wav.hpp"

namespace audio::bank {

namespace {

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Built byte by byte, so neither alignment nor the host's byte order matters. Each byte is widened
// first, since a p[3] of 0x80 or more shifted by 24 as an int would reach the sign bit. The caller
// makes sure that four bytes are there.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void put16(std::vector<std::uint8_t>& o, std::uint16_t v) {
  o.push_back(std::uint8_t(v));
  o.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  put16(o, std::uint16_t(v));
  put16(o, std::uint16_t(v >> 16));
}

bool riff_wave(std::span<const std::uint8_t> b, std::size_t min) {
  return b.size() >= min && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

// A base-game ".wav" from the archives rewritten with a clean header; none
// when it is not plain PCM of 8, 16, 24 or 32 bits.
std::optional<std::vector<std::uint8_t>> clean_wav(std::span<const std::uint8_t> b) {
  if (!riff_wave(b, 20)) return std::nullopt;
  std::optional<std::span<const std::uint8_t>> fmt, data;
  std::uint64_t pos = 12;
  while (pos + 8 <= b.size()) {
    // Kept in 64 bits, so that a declared size near 4 GiB cannot wrap pos back into the file and
    // loop for ever.
    std::uint64_t size = le32(b.data() + pos + 4);
    std::uint64_t start = pos + 8;
    // A chunk that claims more than the file holds is cut to what is there, so a truncated file
    // still plays its samples. The loop's condition keeps start within b.
    auto body = b.subspan(std::size_t(start), std::size_t(std::min<std::uint64_t>(size, b.size() - start)));
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) fmt = body;
    if (std::memcmp(b.data() + pos, "data", 4) == 0) data = body;
    // Chunks are padded to an even length: one of 5 bytes takes up 6.
    pos = start + size + (size & 1);
  }
  if (!fmt || fmt->size() < 16 || !data) return std::nullopt;
  std::uint16_t tag = le16(fmt->data()), channels = le16(fmt->data() + 2), bits = le16(fmt->data() + 14);
  if (tag != 1 || channels == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return std::nullopt;
  return pcm_to_wav_bytes(channels, le32(fmt->data() + 4), bits, *data);
}

Playable add(eng::Assets<eng::audio::AudioSource>& assets, Bytes bytes) {
  return assets.add(eng::audio::AudioSource{std::move(bytes)});
}

// An Ostvald sound file as a playable PCM WAV; none when it does not decode,
// with a warning led by `what` (each source is tried once, so it is logged once).
CacheEntry add_ostvald(eng::Assets<eng::audio::AudioSource>& assets, std::span<const std::uint8_t> file,
                       std::string_view what) {
  auto wav = ulkor::ulkor_decode_wav(file);
  if (!wav) {
    eng::log::warn("audio: {}: {}", what, wav.error().to_string());
    return std::nullopt;
  }
  return add(assets, std::make_shared<const std::vector<std::uint8_t>>(std::move(*wav)));
}

}  // namespace

// Only A to Z change; bytes above 127 pass through, and the result does not depend on the locale.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}
std::string sorrel_alias_key(std::string_view name) { return "tosvik/" + lower_ascii(name); }
std::string ostvald_alias_key(std::string_view name) { return "ulkor/" + lower_ascii(name); }

void extend_name_map(NameMap& index, SoundAliasGroups groups) {
  for (SoundAliasGroup& g : groups) {
    // An empty group must not take the name, or it would shut out a later group that has variants.
    // It also means that the lists put in here are never empty.
    if (g.variants.empty() || index.contains(g.name)) continue;
    index.emplace(std::move(g.name), std::make_shared<const std::vector<SoundAlias>>(std::move(g.variants)));
  }
}

bool sound_bank_lookup(const SoundBank& bank, std::string_view name) {
  if (bank.index.empty()) return false;
  return bank.index.contains(lower_ascii(name));
}

// A weighted draw: r starts as a random share of the total, and the weights are taken off it in
// turn until it is used up. With weights 1 and 3 and a draw of 0.5, r goes 2, 1, -2 and the second
// variant wins. The pointer is into variants and must not outlive it.
const SoundAlias* sound_alias_pick_variant(const std::vector<SoundAlias>& variants, base::ChaCha12Rng& rng) {
  float total = 0.0f;
  for (const SoundAlias& v : variants) total += std::max(v.probability, 0.0f);
  if (!variants.empty() && total > 0.0f) {
    float r = total * rng.uniform_float();
    for (const SoundAlias& v : variants) {
      r -= std::max(v.probability, 0.0f);
      if (r <= 0.0f) return &v;
    }
    // Rounding can leave r a little above 0 after the last weight.
    return &variants.back();
  }
  if (variants.empty()) return nullptr;
  // Reached when the weights add up to 0, or to NaN, which fails the comparison above; the
  // variants are then equally likely.
  return &variants[rng.uniform_index(0, variants.size())];
}

// The longest time the sound can take: its data size over the byte rate, stretched by the lowest
// pitch. 160000 bytes at 16000 a second and a pitch of 0.5 give 20 s. The floor of 0.25 keeps a
// pitch of 0 from dividing by zero and limits the stretch to four times.
std::optional<float> wav_length(std::span<const std::uint8_t> b, float pitch_min) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return std::nullopt;
  if (b.size() < 20 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return std::nullopt;
  std::uint64_t pos = 12;
  bool have_fmt = false;
  std::uint32_t byte_rate = 0;
  while (pos + 8 <= b.size()) {
    std::uint32_t size = le32(b.data() + pos + 4);
    std::uint64_t start = pos + 8;
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && b.size() - start >= 12) {
      byte_rate = le32(b.data() + start + 8);
      have_fmt = true;
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      if (!have_fmt || byte_rate == 0) return std::nullopt;
      return float(size) / float(byte_rate) / std::max(pitch_min, 0.25f);
    }
    pos = start + size + (size & 1);
  }
  return std::nullopt;
}

// Measures the first variant only, though a random pick may play another one of a different
// length. It loads the sound as a side effect, so a later play of that variant finds it in the
// cache.
std::optional<float> sound_bank_resolve_timed(SoundBank& bank, std::string_view name,
                                              eng::Assets<eng::audio::AudioSource>& assets) {
  auto it = bank.index.find(lower_ascii(name));
  if (it == bank.index.end() || it->second->empty()) return std::nullopt;
  SoundAlias first = it->second->front();
  CacheEntry playable = sound_bank_load_alias(bank.cache, first.source, bank.archives.get(), assets);
  if (!playable) return std::nullopt;
  const auto* asset = assets.get(*playable);
  if (!asset || !asset->bytes) return std::nullopt;
  return wav_length(*asset->bytes, first.pitch_min);
}

SoundAliasGroups sound_alias_groups_clone(const SoundAliasGroups& groups) {
  SoundAliasGroups out;
  out.reserve(groups.size());
  for (const SoundAliasGroup& g : groups) out.push_back({std::string(g.name), g.variants});
  return out;
}

std::vector<std::uint8_t> pcm_to_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate, std::uint16_t bits,
                                           std::span<const std::uint8_t> samples) {
  std::vector<std::uint8_t> o;
  o.reserve(44 + samples.size());
  std::uint32_t len = std::uint32_t(samples.size());
  o.insert(o.end(), {'R', 'I', 'F', 'F'});
  put32(o, len + 36);
  o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(o, 16);
  put16(o, 1);
  put16(o, channels);
  put32(o, sample_rate);
  // Bytes per second: mono 16-bit sound at 8000 Hz is 8000 × 2 = 16000, the figure wav_length
  // divides by.
  put32(o, sample_rate * (std::uint16_t(channels * bits) / 8));
  put16(o, std::uint16_t((channels * bits / 8) & 0x1FFF));
  put16(o, bits);
  o.insert(o.end(), {'d', 'a', 't', 'a'});
  put32(o, len);
  o.insert(o.end(), samples.begin(), samples.end());
  return o;
}

CacheEntry sound_bank_load_alias(SoundCache& cache, const SoundSource& source, const drelk::QzdArchiveSet* archives,
                                 eng::Assets<eng::audio::AudioSource>& assets) {
  // Failures are stored as empty entries, so a missing or broken sound is read, and warned about,
  // once and not at each play.
  auto remember = [](auto& map, auto key, auto make) -> CacheEntry {
    if (auto it = map.find(key); it != map.end()) return it->second;
    CacheEntry e = make();
    map.emplace(std::move(key), e);
    return e;
  };
  return std::visit(
      [&](const auto& s) -> CacheEntry {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, source::Wav>) {
          // The key is the buffer's address: aliases that share a buffer share one asset, while
          // equal bytes in two buffers make two.
          return remember(cache.by_bytes, static_cast<const void*>(s.bytes.get()),
                          [&]() -> CacheEntry { return s.bytes ? CacheEntry(add(assets, s.bytes)) : std::nullopt; });
        } else if constexpr (std::is_same_v<S, source::ArchiveFile>) {
          return remember(cache.by_path, s.path, [&]() -> CacheEntry {
            // A missing archive set is remembered like a failure, so archives must be there before
            // a path is first asked for.
            if (!archives) return std::nullopt;
            auto file = drelk::qzd_read_file(*archives, s.path);
            if (!file || !*file) return std::nullopt;
            if (!s.path.ends_with(".wav"))
              return add(assets, std::make_shared<const std::vector<std::uint8_t>>(std::move(**file)));
            auto wav = clean_wav(**file);
            if (!wav) return std::nullopt;
            return add(assets, std::make_shared<const std::vector<std::uint8_t>>(std::move(*wav)));
          });
        } else if constexpr (std::is_same_v<S, source::GrenmarkEntry>) {
          return remember(cache.by_grenmark_entry, s.entry, [&]() -> CacheEntry {
            if (!s.bank || s.entry >= s.bank->set.entries.size()) return std::nullopt;
            const peskar::GrenmarkSoundEntry& entry = s.bank->set.entries[s.entry];
            auto pcm = peskar::peskar_decode_bank_entry(s.bank->set, entry);
            if (!pcm) {
              eng::log::warn("audio: {}", pcm.error().to_string());
              return std::nullopt;
            }
            eng::log::debug("audio: decoded Grenmark sound {} ({:.2f}s)", entry.name, pcm->seconds());
            return add(assets, std::make_shared<const std::vector<std::uint8_t>>(peskar::peskar_pcm_to_wav(*pcm)));
          });
        } else if constexpr (std::is_same_v<S, source::OstvaldBytes>) {
          return remember(cache.by_ostvald_bytes, static_cast<const void*>(s.bytes.get()), [&]() -> CacheEntry {
            return s.bytes ? add_ostvald(assets, *s.bytes, "Ostvald sound") : std::nullopt;
          });
        } else {
          // This map is separate from by_path because the same path can name a different file in
          // the Ostvald archives than in the base game's.
          return remember(cache.by_ostvald_path, s.path, [&]() -> CacheEntry {
            if (!s.archives || !s.archives->set) return std::nullopt;
            auto file = drelk::qzd_read_file(*s.archives->set, s.path);
            if (!file || !*file) return std::nullopt;
            return add_ostvald(assets, **file, s.path);
          });
        }
      },
      source);
}

// ---- the base game's aliases -------------------------------------------------

namespace {

using WavCache = std::unordered_map<std::uint32_t, Bytes>;  // null: no bytes

const drelk::GenericStruct* asset_struct(const drelk::Zone& zone, std::uint32_t index) {
  if (index >= zone.assets.size()) return nullptr;
  const auto* g = std::get_if<drelk::GenericAsset>(&zone.assets[index].value);
  return g ? &g->value : nullptr;
}

const drelk::GenericStruct* linked_asset(const drelk::Zone& zone, const drelk::GenericStruct& s, std::string_view name) {
  auto ref = drelk::generic_get_asset_ref(s, name);
  return ref ? asset_struct(zone, *ref) : nullptr;
}

// Aliases that point at one loaded sound get one shared buffer, which sound_bank_load_alias,
// keying by address, then turns into a single asset. A sound that cannot be used is remembered as
// null.
Bytes loaded_sound_wav(const drelk::Zone& zone, std::uint32_t index, WavCache& cache) {
  if (auto it = cache.find(index); it != cache.end()) return it->second;
  Bytes out;
  if (const drelk::GenericStruct* loaded = asset_struct(zone, index)) {
    const drelk::GenericStruct* sound = drelk::generic_get_struct(*loaded, "sound");
    const auto* data = sound ? drelk::generic_struct_member(*sound, "data") : nullptr;
    const auto* bytes = data ? std::get_if<drelk::gv::Bytes>(data) : nullptr;
    if (bytes && drelk::generic_get_int(*loaded, "sound::info::format") == 1) {
      auto channels = drelk::generic_get_int(*loaded, "sound::info::channels");
      auto rate = drelk::generic_get_int(*loaded, "sound::info::rate");
      auto bits = drelk::generic_get_int(*loaded, "sound::info::bits");
      out = std::make_shared<const std::vector<std::uint8_t>>(
          pcm_to_wav_bytes(std::uint16_t(channels), std::uint32_t(rate), std::uint16_t(bits), bytes->data));
    }
  }
  cache.emplace(index, out);
  return out;
}

// The raw bytes hold a count at offset 4 and pairs of floats from offset 8, so knot 1 is read at
// 16 and 20. A float past the end reads as 0.
std::vector<Knot> curve_knots(const drelk::GenericStruct* curve) {
  std::vector<Knot> out;
  if (!curve || curve->raw.size() < 8) return out;
  const auto& r = curve->raw;
  auto f32_at = [&](std::size_t at) {
    if (at + 4 > r.size()) return 0.0f;
    float f;
    std::memcpy(&f, r.data() + at, 4);
    return f;
  };
  std::int32_t count = std::int32_t(le32(r.data() + 4));
  // The count is signed, so 0xFFFFFFFF is -1 and clamps to no knots, not to 8.
  count = std::clamp(count, 0, 8);
  for (std::int32_t k = 0; k < count; ++k) out.push_back({f32_at(8 + 8 * k), f32_at(12 + 8 * k)});
  return out;
}

bool flat_channel(std::uint32_t channel) {
  switch (channel) {
    case 7: case 10: case 12: case 14: case 19: case 22: case 23: case 24: return true;
    default: return channel >= 25 && channel <= 32;
  }
}

std::optional<SoundAlias> sound_alias_from_zone(const drelk::Zone& zone, const drelk::GenericStruct& a, WavCache& wavs) {
  const drelk::GenericStruct* file = drelk::generic_get_struct(a, "soundFile");
  const drelk::GenericStruct* u = file ? drelk::generic_get_struct(*file, "u") : nullptr;
  if (!u) return std::nullopt;
  SoundAlias out;
  if (auto loaded = drelk::generic_get_asset_ref(*u, "loadSnd")) {
    Bytes wav = loaded_sound_wav(zone, *loaded, wavs);
    if (!wav) return std::nullopt;
    out.source = source::Wav{wav};
  } else {
    const drelk::GenericStruct* stream = drelk::generic_get_struct(*u, "streamSnd");
    if (!stream) return std::nullopt;
    auto name = drelk::generic_get_string(*stream, "name");
    if (!name) return std::nullopt;
    std::string dir = drelk::generic_get_string(*stream, "dir").value_or("");
    out.source = source::ArchiveFile{lower_ascii("sound/" + dir + "/" + *name)};
  }
  std::uint32_t flags = std::uint32_t(drelk::generic_get_int(a, "flags"));
  out.falloff = curve_knots(linked_asset(zone, a, "volumeFalloffCurve"));
  float vmin = drelk::generic_get_float(a, "volMin"), vmax = drelk::generic_get_float(a, "volMax");
  float pmin = drelk::generic_get_float(a, "pitchMin"), pmax = drelk::generic_get_float(a, "pitchMax");
  out.vol_min = vmin;
  // std::max returns its first argument when that is NaN, so a NaN minimum would hide a good
  // maximum; hence the test. Otherwise the maximum is raised to the minimum when it lies below it.
  out.vol_max = std::isnan(vmin) ? vmax : std::max(vmin, vmax);
  out.pitch_min = pmin;
  out.pitch_max = std::isnan(pmin) ? pmax : std::max(pmin, pmax);
  out.dist_min = drelk::generic_get_float(a, "distMin");
  out.dist_max = drelk::generic_get_float(a, "distMax");
  out.probability = drelk::generic_get_float(a, "probability");
  if (auto sec = drelk::generic_get_string(a, "secondaryAliasName"); sec && !sec->empty()) out.secondary = lower_ascii(*sec);
  if (flags & 4) out.slave_percentage = std::clamp(drelk::generic_get_float(a, "slavePercentage"), 0.0f, 1.0f);
  // std::clamp lets NaN through, so it is turned into 0 here, after the clamp.
  if (out.slave_percentage && std::isnan(*out.slave_percentage)) out.slave_percentage = 0.0f;
  out.looping = flags & 1;
  out.master = flags & 2;
  // Six bits from bit 8 up hold the channel: flags of 0xC01 give channel 12, which is flat, and
  // their bit 0 makes the alias loop.
  out.flat = flat_channel((flags >> 8) & 0x3F);
  return out;
}

}  // namespace

// The wav cache is keyed by asset index, which has meaning within one zone, so it lives for one
// call. Aliases without a usable source are dropped; a group may end up empty, and extend_name_map
// then passes it over.
SoundAliasGroups zone_sound_alias_groups(const drelk::Zone& zone) {
  WavCache wavs;
  SoundAliasGroups out;
  for (const drelk::ZoneAsset& asset : zone.assets) {
    const auto* g = std::get_if<drelk::GenericAsset>(&asset.value);
    if (!g || asset.type != 7) continue;
    SoundAliasGroup group{lower_ascii(g->name), {}};
    for (const drelk::GenericStruct& a : drelk::generic_get_structs(g->value, "head"))
      if (auto alias = sound_alias_from_zone(zone, a, wavs)) group.variants.push_back(std::move(*alias));
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace audio::bank
