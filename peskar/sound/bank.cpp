/*
 * Turns parsed zone assets into alias variants and sound entries, and one entry into 16-bit
 * samples or a WAV image. Loading fills a single GrenmarkSoundSet, whose variants refer to sounds
 * by position, so entries are only appended. Decoding starts from an entry: its audio comes from
 * the zone, already in memory, or from the mounted archives under the entry's name. The header's
 * format code then picks the sample reader, and its frame count bounds the result.
 */
#include "peskar/sound/bank.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "peskar/sound/xwma.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/schema.hpp"

namespace peskar {
namespace {

namespace gv = drelk::gv;
using AddressIndex = std::unordered_map<std::uint32_t, std::optional<std::size_t>>;

// Null covers both an absent member and one of another kind. The pointer refers into s and lasts
// no longer than it.
const drelk::GenericList<drelk::GenericStruct>* structs(const drelk::GenericStruct& s, std::string_view member) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, member);
  const auto* list = v ? std::get_if<gv::Structs>(v) : nullptr;
  return list ? &list->items : nullptr;
}
std::uint64_t uint_of(const drelk::GenericStruct& s, std::string_view member) {
  return static_cast<std::uint64_t>(peskar_get_int(s, member));
}

// Words hold the address plus one, so 0x80000011 looks up 0x80000010. An address known to have no
// sound returns nullopt without being counted; unresolved_sounds counts only words that lead
// nowhere.
std::optional<std::size_t> resolve_ref(GrenmarkSoundSet& set, std::uint32_t w, const AddressIndex& index) {
  if (w == 0) return std::nullopt;
  // These two values are markers, not addresses. Both callers come here only when no parsed struct
  // stands behind the word.
  if (w == 0xFFFFFFFFu || w == 0xFFFFFFFEu) {
    ++set.unresolved_sounds;
    return std::nullopt;
  }
  if (auto it = index.find(w - 1); it != index.end()) return it->second;
  ++set.unresolved_sounds;
  return std::nullopt;
}

// Appends an entry for the sound that f carries, or follows f's pointer word to one read earlier.
// The index is stored under the sound's own address here and under the file's address by the
// caller, so later aliases can use either.
std::optional<std::size_t> entry_from_file(GrenmarkSoundSet& set, const drelk::GenericStruct& f, AddressIndex& index) {
  if (peskar_get_int(f, "exists") == 0) return std::nullopt;
  const drelk::GenericStruct* chosen = nullptr;
  if (const auto* u = structs(f, "u"); u && !u->empty()) {
    for (std::string_view m : {"loadSnd", "streamSnd"})
      if (const auto* list = structs(u->front(), m); list && !list->empty()) {
        chosen = &list->front();
        break;
      }
  }
  // Without a parsed sound, the file's first four bytes are the pointer word to one.
  if (!chosen) return f.raw.size() >= 4 ? resolve_ref(set, base::load_le<std::uint32_t>(f.raw.data()), index)
                                        : std::nullopt;
  GrenmarkSoundEntry e;
  // Only a struct with a sound member gets a header. An entry without one is later read from the
  // archives, so this test decides where peskar_fetch_sound_data looks.
  if (const auto* sound = structs(*chosen, "sound"); sound && !sound->empty()) {
    const drelk::GenericStruct& a = sound->front();
    SoundHeader h;
    h.frame_count = static_cast<std::uint32_t>(uint_of(a, "frame_count"));
    h.frame_rate = static_cast<std::uint32_t>(uint_of(a, "frame_rate"));
    h.channel_count = static_cast<std::uint16_t>(uint_of(a, "channel_count"));
    h.header_size = static_cast<std::uint32_t>(uint_of(a, "header_size"));
    h.format = static_cast<std::uint32_t>(uint_of(a, "format"));
    h.data_size = static_cast<std::uint32_t>(uint_of(a, "data_size"));
    if (const auto* st = drelk::generic_struct_member(a, "seek_table"))
      if (const auto* b = std::get_if<gv::Bytes>(st))
        for (std::size_t i = 0; i + 4 <= b->data.size(); i += 4) h.seek_table.push_back(base::load_le<std::uint32_t>(b->data.data() + i));
    std::vector<std::uint8_t> data;
    if (const auto* d = drelk::generic_struct_member(a, "data"))
      if (const auto* b = std::get_if<gv::Bytes>(d)) data = b->data;
    // Shared and const, so copies of the header do not copy the audio. Without a data member this
    // is an empty vector, not a null pointer.
    h.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    e.header = std::move(h);
  }
  // For a streamed sound this text is also the path looked up in the archives.
  e.name = drelk::generic_get_string(*chosen, "name").value_or(drelk::generic_get_string(*chosen, "filename").value_or(""));
  set.entries.push_back(std::move(e));
  const std::size_t entry = set.entries.size() - 1;
  if (chosen->address) index[*chosen->address] = entry;
  return entry;
}

// The mask comes first so that a field read as negative gives its unsigned value: -1 with mask
// 0xFFFF is 65535, and over 65535 that is 1.0.
float scaled(const drelk::GenericStruct& s, std::string_view m, std::uint64_t mask, float div) {
  return static_cast<float>(uint_of(s, m) & mask) / div;
}

// The last field read ends at byte 52, so b must be at least that long; the caller checks for 56.
SoundHeader parse_header(std::span<const std::uint8_t> b) {
  SoundHeader h;
  h.frame_count = base::load_le<std::uint32_t>(b, 4);
  h.frame_rate = base::load_le<std::uint32_t>(b, 8);
  h.channel_count = static_cast<std::uint16_t>(base::load_le<std::uint32_t>(b, 12));
  h.header_size = base::load_le<std::uint32_t>(b, 16);
  h.format = base::load_le<std::uint32_t>(b, 28);
  h.data_size = base::load_le<std::uint32_t>(b, 48);
  return h;
}

}  // namespace

// The code is the enum value itself, so the order of BankSoundFormat and of kNames below must both
// follow the codes.
BankSoundFormat bank_sound_format(std::uint32_t code) {
  return code <= 7 ? static_cast<BankSoundFormat>(code) : BankSoundFormat::Unknown;
}

std::string bank_sound_format_name(std::uint32_t code) {
  static constexpr const char* kNames[] = {"Pcm16", "Pcm24", "Pcm32", "Float", "Xma", "Mp3", "MsAdpcm", "Wma"};
  return code <= 7 ? kNames[code] : fmt::format("Unknown({})", code);
}

float GrenmarkPcm::seconds() const {
  const std::uint32_t c = channels ? channels : 1;
  return static_cast<float>(samples.size() / c) / static_cast<float>(sample_rate ? sample_rate : 1);
}

void peskar_collect_sound_aliases(const GrenmarkZone& zone, GrenmarkSoundSet& set) {
  // Lives for one call because addresses have meaning only within their zone; kept longer, an
  // equal address in another zone would link to the wrong sound.
  AddressIndex index;
  for (const auto& asset : zone.assets) {
    if (asset.type != 9) continue;
    const auto* lists = structs(asset.value, "alias");
    if (!lists) continue;
    for (const auto& list : *lists) {
      auto name = drelk::generic_get_string(list, "name");
      // Skipped before its sound files are read, so later pointers cannot reach those either.
      if (!name) continue;
      std::vector<GrenmarkAliasVariant> variants;
      if (const auto* heads = structs(list, "head"))
        for (const auto& s : *heads) {
          std::optional<std::size_t> ref;
          if (const auto* files = structs(s, "soundFile"); files && !files->empty()) {
            ref = entry_from_file(set, files->front(), index);
            // A later alias that points at this sound file finds it here, with or without a sound.
            if (files->front().address) index[*files->front().address] = ref;
          } else if (s.raw.size() >= 20) {
            // The soundFile pointer word is at offset 16, hence the 20 bytes. It is read only when
            // no parsed file is present.
            ref = resolve_ref(set, base::load_le<std::uint32_t>(s.raw.data() + 16), index);
          }
          GrenmarkAliasVariant v;
          v.sound_entry = ref;
          v.name = drelk::generic_get_string(s, "name").value_or("");
          v.secondaryname = drelk::generic_get_string(s, "secondaryname");
          v.subtitle = drelk::generic_get_string(s, "subtitle");
          v.volMin = scaled(s, "volMin", 0xFFFF, 65535.0f);
          v.volMax = scaled(s, "volMax", 0xFFFF, 65535.0f);
          // 32767 stands for a pitch of 1.0, so the largest stored value, 65535, is just above 2.
          v.pitchMin = scaled(s, "pitchMin", 0xFFFF, 32767.0f);
          v.pitchMax = scaled(s, "pitchMax", 0xFFFF, 32767.0f);
          v.distMin = scaled(s, "distMin", 0xFFFF, 1.0f);
          v.distMax = scaled(s, "distMax", 0xFFFF, 1.0f);
          v.distReverbMax = scaled(s, "distReverbMax", 0xFFFF, 1.0f);
          v.probability = scaled(s, "probability", 0xFF, 255.0f);
          v.startDelay = scaled(s, "startDelay", 0xFFFF, 1000.0f);
          v.flags = static_cast<std::uint32_t>(uint_of(s, "flags"));
          v.pan = static_cast<std::uint8_t>(uint_of(s, "pan"));
          variants.push_back(std::move(v));
        }
      // A repeated name replaces the whole list. Entries used only by the old list stay, since
      // removing them would shift the indices that other variants hold.
      set.aliases.insert_or_assign(*name, std::move(variants));
    }
  }
}

// The archives stay in the set because streamed entries are opened only on decoding. Any failure,
// even a zone parsed in part, gives up the whole set.
base::Result<GrenmarkSoundSet> peskar_load_sound_zone(const std::filesystem::path& install) {
  auto listed = drelk::peskar_list_main_archives(install);
  if (!listed) return base::fail(std::move(listed).error());
  auto archives = drelk::qzd_mount_archives(*listed);
  if (!archives) return base::fail(std::move(archives).error());
  GrenmarkSoundSet set;
  set.archives = *archives;
  // The order matters: aliases from common_mp replace those of the same name from
  // code_post_gfx_mp.
  for (std::string_view name : {"code_post_gfx_mp", "common_mp"}) {
    auto zone = grenmark_zone_load(install, name);
    if (!zone) return base::fail(std::move(zone).error());
    if (zone->error) return base::fail(fmt::format("{}: parsing stopped at {}", name, *zone->error));
    peskar_collect_sound_aliases(*zone, set);
  }
  return set;
}

// The pointer refers into set.aliases; it must not outlive the set, and collecting another zone
// can change the list behind it.
const std::vector<GrenmarkAliasVariant>* peskar_find_sound_alias(const GrenmarkSoundSet& set, std::string_view name) {
  auto it = set.aliases.find(std::string(name));
  return it == set.aliases.end() ? nullptr : &it->second;
}

base::Result<SoundHeader> peskar_fetch_sound_data(const GrenmarkSoundSet& set, const GrenmarkSoundEntry& entry) {
  if (entry.header) return *entry.header;
  if (!set.archives) return base::fail(fmt::format("{}: streamed, and no .qzd archives mounted", entry.name));
  auto file = drelk::qzd_read_file(*set.archives, entry.name);
  if (!file) return base::fail(std::move(file).error());
  if (!*file) return base::fail(fmt::format("{} is not in the .qzd archives", entry.name));
  const std::vector<std::uint8_t>& b = **file;
  if (b.size() <= 55) return base::fail(fmt::format("{}: too short for a sound header", entry.name));
  SoundHeader h = parse_header(b);
  // Held in 64 bits so that 4 * seek cannot wrap. A table that does not fit is left out without an
  // error, and xWMA data is then taken as one block.
  const std::uint64_t seek = base::load_le<std::uint32_t>(b.data() + 40);
  if (b.size() >= 56 + 4 * seek)
    for (std::uint64_t i = 0; i < seek; ++i) h.seek_table.push_back(base::load_le<std::uint32_t>(b.data() + 56 + 4 * i));
  if (b.size() < h.header_size) return base::fail(fmt::format("{}: data out of range", entry.name));
  // A stated size past the end is cut: for a file of 100 bytes, header_size 60 and data_size 80,
  // the end is min(100, 140) and 40 bytes are kept.
  const std::uint64_t end = std::min<std::uint64_t>(b.size(), std::uint64_t(h.header_size) + h.data_size);
  h.data = std::make_shared<const std::vector<std::uint8_t>>(b.begin() + h.header_size,
                                                             b.begin() + static_cast<std::ptrdiff_t>(end));
  return h;
}

// Each block decodes on its own; a partial last block is dropped. Per channel it has 7 header
// bytes and 255 bytes of nibbles, which gives 2 + 510 = 512 samples.
std::vector<std::int16_t> ms_adpcm_decode(std::span<const std::uint8_t> data, std::uint16_t channels) {
  static constexpr std::int32_t kCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  // Factors in 256ths, indexed by the raw nibble: entry 15 belongs to -1, and entry 8, the
  // largest, to -8.
  static constexpr std::int32_t kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  const std::size_t c = channels ? channels : 1;
  const std::size_t block = 262 * c;
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at + block <= data.size(); at += block) {
    auto b = data.subspan(at, block);
    std::vector<std::int32_t> c1(c), c2(c), d(c), s1(c), s2(c);
    for (std::size_t k = 0; k < c; ++k) {
      // The table has seven rows; a larger predictor number uses the last one instead of reading
      // past it.
      const std::size_t p = std::min<std::size_t>(b[k], 6);
      c1[k] = kCoef[p][0], c2[k] = kCoef[p][1];
      // Fields are grouped by kind, not by channel. In stereo the predictors are bytes 0-1, steps
      // 2-5, s1 6-9, s2 10-13, and nibbles start at 14.
      d[k] = base::load_le<std::int16_t>(b.data() + c + 2 * k);
      s1[k] = base::load_le<std::int16_t>(b.data() + 3 * c + 2 * k);
      s2[k] = base::load_le<std::int16_t>(b.data() + 5 * c + 2 * k);
    }
    // s2 is the older sample, so it goes out first.
    for (std::size_t k = 0; k < c; ++k) out.push_back(static_cast<std::int16_t>(s2[k]));
    for (std::size_t k = 0; k < c; ++k) out.push_back(static_cast<std::int16_t>(s1[k]));
    std::size_t ch = 0;
    for (std::size_t i = 7 * c; i < block; ++i) {
      for (std::uint8_t n : {std::uint8_t(b[i] >> 4), std::uint8_t(b[i] & 15)}) {
        const std::int64_t signed_n = n < 8 ? n : n - 16;
        // With coefficients 512 and -256, s1 = 100, s2 = 50, step 16 and nibble 15: (51200 -
        // 12800) / 256 = 150, and 150 - 16 gives 134.
        const std::int64_t p = std::clamp<std::int64_t>(
            (std::int64_t(s1[ch]) * c1[ch] + std::int64_t(s2[ch]) * c2[ch]) / 256 + signed_n * d[ch], -32768, 32767);
        out.push_back(static_cast<std::int16_t>(p));
        s2[ch] = s1[ch];
        s1[ch] = static_cast<std::int32_t>(p);
        d[ch] = static_cast<std::int32_t>(std::clamp<std::int64_t>((std::int64_t(d[ch]) * kAdapt[n]) >> 8, INT32_MIN, INT32_MAX));
        // 16 * 230 >> 8 is 14, raised back to 16. Without the floor the step could reach zero and
        // stay there, as any factor times zero is zero.
        if (d[ch] < 16) d[ch] = 16;
        ch = (ch + 1) % c;
      }
    }
  }
  return out;
}

base::Result<GrenmarkPcm> peskar_decode_sound_data(const SoundHeader& h, std::span<const std::uint8_t> data) {
  GrenmarkPcm pcm;
  pcm.channels = h.channel_count ? h.channel_count : 1;
  pcm.sample_rate = h.frame_rate;
  switch (bank_sound_format(h.format)) {
    case BankSoundFormat::Pcm16:
      for (std::size_t i = 0; i + 2 <= data.size(); i += 2) pcm.samples.push_back(base::load_le<std::int16_t>(data.data() + i));
      break;
    case BankSoundFormat::Pcm24:
      // Skips the lowest byte: AA 34 12 gives 0x1234.
      for (std::size_t i = 0; i + 3 <= data.size(); i += 3) pcm.samples.push_back(base::load_le<std::int16_t>(data.data() + i + 1));
      break;
    case BankSoundFormat::Pcm32:
      for (std::size_t i = 0; i + 4 <= data.size(); i += 4) pcm.samples.push_back(base::load_le<std::int16_t>(data.data() + i + 2));
      break;
    case BankSoundFormat::Float:
      for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        // clamp lets NaN through, and converting NaN to an integer is undefined, hence the test.
        // The cast truncates, so 0.5 gives 16383.
        const float v = base::load_le<float>(data.data() + i) * 32767.0f;
        pcm.samples.push_back(static_cast<std::int16_t>(std::isnan(v) ? 0.0f : std::clamp(v, -32768.0f, 32767.0f)));
      }
      break;
    case BankSoundFormat::MsAdpcm: pcm.samples = ms_adpcm_decode(data, pcm.channels); break;
    case BankSoundFormat::Wma: {
      // One seek table entry stands for one block: 4460 bytes with two entries give blocks of
      // 2230. An empty table counts as one entry.
      const std::size_t entries = h.seek_table.empty() ? 1 : h.seek_table.size();
      const auto block = static_cast<std::uint32_t>(data.size() / entries);
      if (block == 0) return base::fail("xWMA data smaller than its seek table");
      auto s = xwma_decode(data, h.frame_rate, pcm.channels, block, xwma_nearest_byte_rate(h.frame_rate, block));
      if (!s) return base::fail(std::move(s).error());
      pcm.samples = std::move(*s);
      break;
    }
    default: return base::fail(fmt::format("{} data is not supported", bank_sound_format_name(h.format)));
  }
  // Block formats can decode past the true end: 1000 mono frames in two MS-ADPCM blocks give 1024
  // samples, cut to 1000 here. Short output is not padded.
  const std::uint64_t limit = std::uint64_t(pcm.channels) * h.frame_count;
  if (pcm.samples.size() > limit) pcm.samples.resize(static_cast<std::size_t>(limit));
  return pcm;
}

base::Result<GrenmarkPcm> peskar_decode_bank_entry(const GrenmarkSoundSet& set, const GrenmarkSoundEntry& entry) {
  auto h = peskar_fetch_sound_data(set, entry);
  if (!h) return base::fail(std::move(h).error());
  static const std::vector<std::uint8_t> kNone;
  // h keeps the audio alive during the call. A null data pointer decodes as empty input.
  auto pcm = peskar_decode_sound_data(*h, h->data ? std::span<const std::uint8_t>(*h->data) : kNone);
  if (!pcm)
    return base::fail(pcm.error().context(fmt::format("decoding {} ({})", entry.name, bank_sound_format_name(h->format))));
  return pcm;
}

std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate,
                                          std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> o;
  const auto len = static_cast<std::uint32_t>(samples.size() * 2);
  o.reserve(44 + len);
  auto put16 = [&](std::uint16_t v) { o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  auto put32 = [&](std::uint32_t v) {
    o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
  };
  o.insert(o.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, so 2000 bytes
  // of audio give 2036.
  put32(len + 36);
  o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(channels);
  put32(sample_rate);
  // Bytes per second, followed by bytes per frame: 22050 Hz stereo gives 88200 and 4.
  put32(sample_rate * channels * 2);
  put16(static_cast<std::uint16_t>(channels * 2));
  put16(16);
  o.insert(o.end(), {'d', 'a', 't', 'a'});
  put32(len);
  for (std::int16_t v : samples) put16(static_cast<std::uint16_t>(v));
  return o;
}

std::vector<std::uint8_t> peskar_pcm_to_wav(const GrenmarkPcm& pcm) {
  return pcm16_wav_bytes(pcm.channels, pcm.sample_rate, pcm.samples);
}

}  // namespace peskar
