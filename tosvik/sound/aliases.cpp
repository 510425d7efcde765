/*
 * Turns generic parsed zone values into sound aliases, falloff curves and channels by looking
 * members up by name. A collection runs on one cursor, whose context holds the zone, the channel
 * map and a cache of loaded sounds; the cursor steps to the next alias list and converts its
 * variants, dropping those without a usable source. The channel map has to be read first and
 * passed in, because a variant's positional flag depends on it. The context only refers to the
 * zone and the map, so both must outlive it.
 */
#include "tosvik/sound/aliases.hpp"

#include <algorithm>


#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericMember;
using drelk::GenericStruct;
using drelk::GenericValue;

namespace {

// The first member of a name. The schema groups some members into an
// anonymous struct (the alias's names sit in one at its start), so the
// search looks through anonymous members in place as well.
const GenericValue* find_member(const GenericStruct& s, std::string_view name) {
  // Members are tried in order, and an anonymous one is searched to its full depth before its next
  // sibling, so a nested match wins over a later direct one. Only the first item of an anonymous
  // list is searched.
  for (const GenericMember& m : s.members) {
    if (m.name == name) return &m.value;
    if (m.name.empty())
      if (const auto* l = std::get_if<gv::Structs>(&m.value); l && !l->items.empty())
        if (const GenericValue* v = find_member(l->items.front(), name)) return v;
  }
  return nullptr;
}

// An absent member, one of another kind and an empty list all give null, so callers need a single
// check. The result points into s.
const GenericStruct* first_item(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = find_member(s, name);
  const auto* l = v ? std::get_if<gv::Structs>(v) : nullptr;
  return l && !l->items.empty() ? &l->items.front() : nullptr;
}

// The index is not checked against an asset list here; callers compare it with the list's size
// before using it.
std::optional<std::uint32_t> asset_index(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = find_member(s, name);
  const auto* a = v ? std::get_if<gv::Asset>(v) : nullptr;
  return a ? a->link.index : std::nullopt;
}

// A present text member; `non_empty` also refuses an empty one.
std::optional<std::string> text_member(const GenericStruct& s, std::string_view name, bool non_empty) {
  const GenericValue* v = find_member(s, name);
  const auto* t = v ? std::get_if<gv::String>(v) : nullptr;
  if (!t || !t->value || (non_empty && t->value->empty())) return std::nullopt;
  return t->value;
}

std::string streamed_path(std::optional<std::string> dir, const std::string& name) {
  std::string path = "sound/";
  if (dir) path += *dir + "/";
  path += name;
  // Runs over the joined path, so separators inside dir and name are converted too: "Music\Maps"
  // and "Intro.MP3" give "sound/music/maps/intro.mp3". Bytes outside A to Z keep their value.
  for (char& c : path) {
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return path;
}

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return low(x) == low(y);
  });
}

// The raw bytes of one member of the raw file's data union.
std::optional<std::vector<std::uint8_t>> union_bytes(const GenericStruct& data, std::string_view name) {
  // The bytes may sit in a single byte block or be spread over a list of structs, whose raw parts
  // are then joined in order.
  const GenericValue* v = find_member(data, name);
  if (!v) return std::nullopt;
  if (const auto* b = std::get_if<gv::Bytes>(v)) return b->data;
  if (const auto* l = std::get_if<gv::Structs>(v)) {
    std::vector<std::uint8_t> out;
    for (const GenericStruct& e : l->items) out.insert(out.end(), e.raw.begin(), e.raw.end());
    return out;
  }
  return std::nullopt;
}

// A channel file is a few kilobytes; anything past this is not one.
constexpr std::uint64_t kMaxChannelFileBytes = 1u << 20;

}  // namespace

std::vector<SoundChannel> parse_sound_channels(std::string_view text) {
  std::vector<SoundChannel> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The comment is cut off before the split, so commas inside it cannot add fields.
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    std::vector<std::string_view> fields;
    // Pushes at least one field even for a blank line, which is what makes fields.front() valid
    // below.
    for (;;) {
      std::size_t comma = line.find(',');
      fields.push_back(trim(line.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      line = line.substr(comma + 1);
    }
    // A skipped line takes up no position. This matters because aliases refer to channels by their
    // index in this list.
    if (fields.front().empty()) continue;
    // The third field decides: "weapon ,1, 3D" is positional, while a line with only a name, such
    // as "music", is not.
    out.push_back({std::string(fields.front()), fields.size() >= 3 && equals_ascii_nocase(fields[2], "3d")});
  }
  return out;
}

std::optional<std::vector<SoundChannel>> tosvik_sound_channels(const TosvikZone& zone) {
  for (const TosvikAsset& a : zone.assets) {
    // The name must match exactly, case included. The first match settles the result, so if it is
    // unusable no later asset is tried.
    if (a.type != kSorrelRawFileType || a.name != "soundaliases/channels.def") continue;
    const GenericStruct* data = first_item(a.value, "data");
    if (!data) return std::nullopt;
    // A positive compressed length selects which member of the union holds the text.
    const bool compressed = tosvik_member_int(a.value, "compressedLen") > 0;
    std::optional<std::vector<std::uint8_t>> bytes = union_bytes(*data, compressed ? "compressedBuffer" : "buffer");
    if (!bytes) return std::nullopt;
    std::string text;
    if (compressed) {
      auto plain = drelk::inflate_zlib(*bytes, kMaxChannelFileBytes);
      if (!plain) return std::nullopt;
      text = base::utf8_lossy(plain->bytes());
    } else {
      // Plain text ends at its first zero byte; if there is none, the search returns the end and
      // the whole buffer is used.
      auto zero = std::ranges::find(*bytes, std::uint8_t{0});
      text = base::utf8_lossy(std::span<const std::uint8_t>(bytes->data(), static_cast<std::size_t>(zero - bytes->begin())));
    }
    return parse_sound_channels(text);
  }
  return std::nullopt;
}

std::optional<SoundAlias> tosvik_sound_alias(AliasContext& context, const GenericStruct& alias) {
  const GenericStruct* file = first_item(alias, "soundFile");
  const GenericStruct* u = file ? first_item(*file, "u") : nullptr;
  if (!u) return std::nullopt;
  SoundAlias out;
  // Type 1 is a sound held in the zone; any other value is read as a streamed file.
  if (tosvik_member_int(*file, "type") == 1) {
    std::optional<std::uint32_t> index = asset_index(*u, "loadSnd");
    if (!index) return std::nullopt;
    // The cache is keyed by asset index, so variants that use the same sound read its sample info
    // once per context.
    auto found = context.loaded.find(*index);
    if (found == context.loaded.end()) {
      // A reference past the asset list cannot come from a sound zone; such
      // a variant is left out.
      if (*index >= context.zone.assets.size()) return std::nullopt;
      const TosvikAsset& snd = context.zone.assets[*index];
      LoadedSource source;
      std::string_view name = snd.name;
      // A leading comma marks a reference, which gets a name but no sample info.
      if (name.starts_with(',')) name.remove_prefix(1);
      else source.info = loaded_sound_info(snd.value);
      source.name = std::string(name);
      found = context.loaded.emplace(*index, std::move(source)).first;
    }
    out.source = found->second;
  } else {
    const GenericStruct* streamed = first_item(*u, "streamSnd");
    if (!streamed) return std::nullopt;
    std::optional<std::string> name = text_member(*streamed, "name", false);
    if (!name) return std::nullopt;
    out.source = StreamedSource{streamed_path(text_member(*streamed, "dir", true), *name)};
  }
  // Values outside the signed 32-bit range saturate instead of wrapping. Negative flags keep their
  // bit pattern when made unsigned, so -1 becomes 0xFFFFFFFF.
  auto as_i32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  out.flags = static_cast<std::uint32_t>(as_i32(tosvik_member_int(alias, "flags")));
  out.start_delay = as_i32(tosvik_member_int(alias, "startDelay"));
  out.vol_min = tosvik_member_float(alias, "volMin");
  // A maximum below the minimum is raised to it, so 0.8 and 0.5 become 0.8 and 0.8. Pitch is
  // treated the same way, but the distances are taken as stored.
  out.vol_max = std::max(tosvik_member_float(alias, "volMax"), out.vol_min);
  out.pitch_min = tosvik_member_float(alias, "pitchMin");
  out.pitch_max = std::max(tosvik_member_float(alias, "pitchMax"), out.pitch_min);
  out.dist_min = tosvik_member_float(alias, "distMin");
  out.dist_max = tosvik_member_float(alias, "distMax");
  out.probability = tosvik_member_float(alias, "probability");
  // A missing or out-of-range curve index leaves the curve unset without dropping the variant. The
  // name ",$defaultcurve" is stored as "defaultcurve", whereas the keys of tosvik_sound_curves
  // keep the "$".
  if (std::optional<std::uint32_t> curve = asset_index(alias, "volumeFalloffCurve");
      curve && *curve < context.zone.assets.size()) {
    std::string_view name = context.zone.assets[*curve].name;
    while (name.starts_with(',')) name.remove_prefix(1);
    while (name.starts_with('$')) name.remove_prefix(1);
    out.falloff_curve = std::string(name);
  }
  out.secondary_alias_name = text_member(alias, "secondaryAliasName", true);
  out.chain_alias_name = text_member(alias, "chainAliasName", true);
  out.subtitle = text_member(alias, "subtitle", true);
  out.mixer_group = text_member(alias, "mixerGroup", true);
  // Six bits give channels 0 to 63. Flags of 0x201 mean channel 1 with the looping bit set.
  out.channel = (out.flags >> 9) & 63;
  out.looping = (out.flags & 1) != 0;
  // Without a channel map, or with a channel past its end, the sound counts as positional.
  out.is_3d = !context.channels || out.channel >= context.channels->size() || (*context.channels)[out.channel].is_3d;
  return out;
}

std::optional<AliasList> tosvik_sound_alias_list_next(AliasListCursor& cursor) {
  const std::vector<TosvikAsset>& assets = cursor.context.zone.assets;
  while (cursor.position < assets.size()) {
    // The position moves on before the type check, so both skipped and returned assets are left
    // behind and the next call resumes after them.
    const TosvikAsset& a = assets[cursor.position++];
    if (a.type != cursor.type) continue;
    AliasList list{a.name, {}};
    const GenericValue* head = find_member(a.value, "head");
    if (const auto* items = head ? std::get_if<gv::Structs>(head) : nullptr)
      for (const GenericStruct& variant : items->items)
        if (std::optional<SoundAlias> alias = tosvik_sound_alias(cursor.context, variant))
          list.variants.push_back(std::move(*alias));
    return list;
  }
  return std::nullopt;
}

std::vector<AliasList> tosvik_collect_sound_aliases(const TosvikZone& zone, const std::vector<SoundChannel>* channels) {
  // One cursor serves the whole zone, so its cache of loaded sounds also carries over from list to
  // list.
  AliasListCursor cursor{AliasContext{zone, channels, {}}};
  std::vector<AliasList> out;
  while (std::optional<AliasList> list = tosvik_sound_alias_list_next(cursor)) out.push_back(std::move(*list));
  return out;
}

SoundCurve sound_curve_from_asset(const GenericStruct& curve, std::string_view name) {
  SoundCurve out{std::string(name), {}};
  // The stored count is limited to 0 to 16, so 40 gives 16 knots and a negative count gives none.
  const std::int64_t count = std::clamp<std::int64_t>(tosvik_member_int(curve, "knotCount"), 0, 16);
  auto float_at = [&](std::size_t at) {
    // A float that would run past the raw bytes reads as 0, so truncated data still yields the
    // full number of knots.
    return at + 4 <= curve.raw.size() ? base::load_le<float>(curve.raw.data() + at) : 0.0f;
  };
  for (std::int64_t i = 0; i < count; ++i) {
    // Knots start at byte 8 and take 8 bytes each: knot 1 has its x at byte 16 and its y at byte
    // 20.
    const std::size_t at = 8 + 8 * static_cast<std::size_t>(i);
    out.knots.push_back({float_at(at), float_at(at + 4)});
  }
  return out;
}

std::map<std::string, SoundCurve> tosvik_sound_curves(const TosvikZone& zone) {
  std::map<std::string, SoundCurve> out;
  for (const TosvikAsset& a : zone.assets)
    if (a.type == kSorrelSoundCurveType && !a.name.starts_with(','))
      out.insert_or_assign(a.name, sound_curve_from_asset(a.value, a.name));
  return out;
}

}  // namespace tosvik
