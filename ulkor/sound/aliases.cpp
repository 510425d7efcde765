/*
 * Turns the sound structs of a parsed zone into plain records. ulkor_sound_aliases walks the
 * assets in order and passes each alias to sound_alias, which finds its source, either a loaded
 * sound or a streamed path, and then reads the numbers through the schema. A cache that lives for
 * one call lets aliases of the same sound share one buffer. The driver globals take a separate
 * path and are read from raw bytes at schema offsets.
 */
#include "ulkor/sound/aliases.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/schema/types.hpp"
#include "ulkor/zone/schema.hpp"

namespace ulkor {
namespace {

namespace gv = drelk::gv;

// Null covers three cases alike: no such member, a value of another kind, and an empty list. The
// pointer leads into s, so s must outlive it.
const GenericStruct* first_of(const GenericStruct& s, std::string_view member) {
  const GenericValue* v = drelk::generic_struct_member(s, member);
  const auto* list = v ? std::get_if<gv::Structs>(v) : nullptr;
  return list && !list->items.empty() ? &list->items.front() : nullptr;
}

std::optional<std::string> present_string(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_string(s, member);
}

float number(const GenericStruct& s, std::string_view member) {
  return drelk::member_value_to_float(ulkor_member_value(s.type_name, s.raw, member));
}
std::int64_t integer(const GenericStruct& s, std::string_view member) {
  return drelk::member_value_to_int(ulkor_member_value(s.type_name, s.raw, member));
}
// The larger of two, a NaN on either side ignored.
float larger(float a, float b) {
  // When both are NaN this returns b, so the result is NaN too.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

using Cache = std::unordered_map<std::uint32_t, std::pair<std::string, SharedBytes>>;

// An empty result makes the caller leave the alias out of its list.
std::optional<UlkorSoundAlias> sound_alias(const UlkorZone& zone, const GenericStruct& alias, Cache& cache) {
  const GenericStruct* file = first_of(alias, "soundFile");
  const GenericStruct* u = file ? first_of(*file, "u") : nullptr;
  if (!u) return std::nullopt;
  UlkorSoundAlias out;
  const GenericValue* load = drelk::generic_struct_member(*u, "loadSnd");
  const auto* ref = load ? std::get_if<gv::Asset>(load) : nullptr;
  // A link with a usable index means a loaded sound. A link that is empty or past the end of the
  // assets drops the alias, and only an alias with no link at all is tried as a stream.
  if (ref && ref->link.index && *ref->link.index < zone.assets.size()) {
    const std::uint32_t index = *ref->link.index;
    // Keyed by asset index. A sound without bytes is cached as well, with null data, so it is not
    // searched again.
    auto it = cache.find(index);
    if (it == cache.end()) {
      const UlkorAsset& asset = zone.assets[index];
      SharedBytes data;
      if (const GenericStruct* sound = first_of(asset.value, "sound"))
        if (const GenericValue* d = drelk::generic_struct_member(*sound, "data"))
          if (const auto* bytes = std::get_if<gv::Bytes>(d); bytes && !bytes->data.empty())
            data = std::make_shared<const std::vector<std::uint8_t>>(bytes->data);
      std::string name = asset.name;
      // A leading comma marks a name that refers elsewhere: ",shared_sound" becomes "shared_sound"
      // and carries no bytes.
      if (name.starts_with(',')) {
        name.erase(0, 1);
        data.reset();  // defined in another zone
      }
      it = cache.emplace(index, std::pair(std::move(name), std::move(data))).first;
    }
    out.source_name = it->second.first;
    out.data = it->second.second;
  } else if (ref) {
    return std::nullopt;
  } else {
    const GenericStruct* stream = first_of(*u, "streamSnd");
    const GenericStruct* filename = stream ? first_of(*stream, "filename") : nullptr;
    if (!filename) return std::nullopt;
    auto name = present_string(*filename, "name");
    if (!name) return std::nullopt;
    // The file name is required but the directory is not. Without one both slashes remain, as in
    // "sound//x.wav".
    out.source_name = "sound/" + present_string(*filename, "dir").value_or(std::string()) + "/" + *name;
  }
  // Made unsigned so that the shifts bring in zeros. For 0x400041, bits 0 and 6 set the two flags
  // and bits 22 to 27 give 1.
  const auto flags = static_cast<std::uint64_t>(integer(alias, "flags"));
  out.flags_22_27 = static_cast<std::uint32_t>((flags >> 22) & 63);
  out.flag0 = flags & 1;
  out.flag6 = (flags >> 6) & 1;
  out.vol_min = number(alias, "volMin");
  // The minimum has to be read first, because the maximum is raised to it: 0.8 and 0.5 give 0.8
  // for both. Pitch follows the same rule, while the distances are kept as read.
  out.vol_max = larger(number(alias, "volMax"), out.vol_min);
  out.pitch_min = number(alias, "pitchMin");
  out.pitch_max = larger(number(alias, "pitchMax"), out.pitch_min);
  out.dist_min = number(alias, "distMin");
  out.dist_max = number(alias, "distMax");
  out.probability = number(alias, "probability");
  out.volume_falloff_curve = integer(alias, "volumeFalloffCurve");
  out.secondary_alias = present_string(alias, "secondaryAliasName");
  out.chain_alias = present_string(alias, "chainAliasName");
  out.subtitle = present_string(alias, "subtitle");
  return out;
}

}  // namespace

std::string ulkor_fixed_name(std::span<const std::uint8_t> bytes) {
  // Input shorter than 32 bytes is taken whole. A NUL inside the text stays, along with what
  // follows it.
  std::string s = base::utf8_lossy(bytes.first(std::min<std::size_t>(bytes.size(), 32)));
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

std::vector<UlkorAliasList> ulkor_sound_aliases(const UlkorZone& zone) {
  Cache cache;
  std::vector<UlkorAliasList> out;
  for (const UlkorAsset& asset : zone.assets) {
    if (asset.type != 9) continue;
    UlkorAliasList list;
    list.name = asset.name;
    if (const GenericValue* head = drelk::generic_struct_member(asset.value, "head"))
      if (const auto* items = std::get_if<gv::Structs>(head))
        for (const GenericStruct& a : items->items)
          if (auto alias = sound_alias(zone, a, cache)) list.aliases.push_back(std::move(*alias));
    // A list is kept even when it has no head or all its aliases were dropped, so its name still
    // appears.
    out.push_back(std::move(list));
  }
  return out;
}

std::optional<SoundDriverGlobals> ulkor_sound_driver_globals(const UlkorZone& zone) {
  // Only the first asset of this type is used.
  auto it = std::find_if(zone.assets.begin(), zone.assets.end(), [](const UlkorAsset& a) { return a.type == 25; });
  if (it == zone.assets.end()) return std::nullopt;
  const GenericStruct& s = it->value;
  const std::span<const std::uint8_t> raw = s.raw;
  const auto& schema = ulkor_schema();
  SoundDriverGlobals out;
  if (auto base = ulkor_member_offset(s.type_name, "buses")) {
    const std::uint64_t size = schema::schema_type_layout(schema.types, "snd_bus_info_t").size;
    // An element must hold 56 bytes, because the last flag is read at 52 and takes 4.
    for (std::uint64_t i = 0; i < 64 && size >= 56; ++i) {
      const std::uint64_t at = *base + i * size;
      // Offsets only grow, so short raw data loses elements from the end and the remaining ones
      // keep their positions.
      if (at + size > raw.size()) continue;
      auto e = raw.subspan(at, size);
      out.buses.push_back({ulkor_fixed_name(e), base::load_le<float>(e.data() + 32),
                           base::load_le<std::int32_t>(e.data() + 44) != 0,
                           base::load_le<std::int32_t>(e.data() + 48) != 0,
                           base::load_le<std::int32_t>(e.data() + 52) != 0});
    }
  }
  if (auto base = ulkor_member_offset(s.type_name, "curves")) {
    const std::uint64_t size = schema::schema_type_layout(schema.types, "snd_curve_t").size;
    // The 100 bytes are a 32-byte name, a 4-byte count and eight pairs of floats from 36 on.
    for (std::uint64_t i = 0; i < 32 && size >= 100; ++i) {
      const std::uint64_t at = *base + i * size;
      if (at + size > raw.size()) continue;
      auto e = raw.subspan(at, size);
      SoundCurve c;
      c.name = ulkor_fixed_name(e);
      // Clamping keeps the point reads inside the element: a stored 12 gives 8 points and -1 gives
      // none.
      const std::int32_t n = std::clamp(base::load_le<std::int32_t>(e.data() + 32), 0, 8);
      for (std::int32_t k = 0; k < n; ++k)
        c.points.emplace_back(base::load_le<float>(e.data() + 36 + 8 * k), base::load_le<float>(e.data() + 40 + 8 * k));
      out.curves.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace ulkor
