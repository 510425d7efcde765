/*
 * Turns one imported weapon file into a WeaponStats by walking the rows of a table that names the
 * keys, fallbacks and target fields for that format. Reader fetches and parses single values, the
 * read_ functions apply one row's rules, and map_imported_weapon runs the rows in a fixed order.
 * Two records are in play: an untouched template that supplies fallbacks and the result being
 * filled. Missing or unreadable values do not stop the import; they become a default.
 */
#include "game/weapons/imported_mapper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"

namespace weapons {
namespace {

// Holds the file by reference, so the file must outlive the Reader.
struct Reader {
  const ImportedFile& file;
  FlagRead flags;

  std::string_view raw(std::string_view key) const {
    // An empty key means the row has no such key; it reads like a key the file lacks.
    if (key.empty()) return {};
    return file.value(key).value_or(std::string_view());
  }
  std::string_view trimmed(std::string_view key) const {
    return file.unicode_trim ? base::trim_unicode(raw(key)) : base::trim_ascii(raw(key));
  }
  std::optional<float> number(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    return base::parse_f32(trimmed(key));
  }
  float number_or(std::string_view key, float fallback) const { return number(key).value_or(fallback); }
  bool flag(std::string_view key) const {
    // In One mode the trimmed text must be exactly "1", so "1.0" and "2" are off. Otherwise any
    // number other than zero is on, NaN included, and unreadable text is off.
    if (flags == FlagRead::One) return trimmed(key) == "1";
    auto v = number(key);
    return v && *v != 0.0f;
  }
  // Truncated toward zero, saturating at the signed 32-bit limits; missing, unreadable or NaN is 0.
  std::int32_t file_int(std::string_view key) const {
    auto v = number(key);
    if (!v || std::isnan(*v)) return 0;
    // Widened to double because a float cannot hold 2147483647 exactly; the bounds are checked
    // before the cast, which is undefined for values out of range.
    const double d = std::trunc(static_cast<double>(*v));
    if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
  }
};

// `t` is the template, not changed (the slots hand out references).
float read_float(const Reader& r, const FloatRow& row, WeaponStats& t) {
  float v;
  // A flag that is off makes the file's value ignored, unless the row has a plus_key. In that case
  // the flag only decides whether the second key is added.
  if (!row.when_flag.empty() && row.plus_key.empty() && !r.flag(row.when_flag)) {
    v = row.template_slot ? row.template_slot(t) : row.constant;
  } else {
    std::optional<float> got = r.number(row.key);
    if (!got) got = r.number(row.or_key);
    // The divisor applies to values from the file alone; the template value and the constant are
    // already in final units.
    v = got ? *got / row.divisor : row.template_slot ? row.template_slot(t) : row.constant;
    if (!row.plus_key.empty() && r.flag(row.when_flag)) v += r.number_or(row.plus_key, 0.0f) / row.divisor;
  }
  // NaN needs its own test, as it compares false with 0.01.
  if (row.at_least_centisecond && (std::isnan(v) || v < 0.01f)) v = 0.01f;
  return v;
}

std::uint32_t read_count(const Reader& r, const CountRow& row, const WeaponStats& w) {
  switch (row.read) {
    case CountRead::FileInt:
      // Compared in 64 bits, so both operands fit whatever their signs. A negative at_least would
      // wrap to a huge count in the cast.
      return static_cast<std::uint32_t>(std::max<std::int64_t>(r.file_int(row.key), row.at_least));
    case CountRead::AmmoInClips: {
      const std::int32_t v = r.file_int(row.key);
      if (v < 1) return 0;
      // Values from 1 to 20 count clips and larger ones count rounds: 5 with a 30-round clip gives
      // 150, while 21 stays 21. This uses the clip size already in w, so the clip row has to come
      // earlier in the table than the row that reads this way.
      if (v <= 20) return static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t(v) * w.clip_size, INT32_MAX));
      return static_cast<std::uint32_t>(v);
    }
    case CountRead::Unsigned:
      return saturate_u32(r.number_or(row.key, row.fallback), static_cast<float>(row.at_least));
    case CountRead::Pellets: {
      const float shots = r.number_or(row.key, 1.0f);
      // The fraction is dropped after clamping, so 8.9 gives 8; zero and negative counts give 1.
      return std::isnan(shots) ? 1u : static_cast<std::uint32_t>(std::clamp(shots, 1.0f, 32.0f));
    }
  }
  return row.at_least;
}

std::int32_t read_code(const Reader& r, const CodeRow& row) {
  switch (row.read) {
    case CodeRead::Word: return row.word(r.raw(row.key));
    case CodeRead::Saturated: return saturate_i32(r.number_or(row.key, row.fallback));
    case CodeRead::Clamped: {
      const float v = r.number_or(row.key, row.fallback);
      // min and max in this order would pass a NaN through to the integer cast, which is
      // undefined.
      if (std::isnan(v)) return 0;
      return static_cast<std::int32_t>(std::min(std::max(v, 0.0f), row.max));
    }
  }
  return 0;
}

std::string read_text(const Reader& r, std::string_view key, TextRead read, std::string_view prefix) {
  std::string v;
  switch (read) {
    case TextRead::Raw: v = std::string(r.raw(key)); break;
    case TextRead::Trimmed: v = std::string(r.trimmed(key)); break;
    case TextRead::Name: {
      const std::string_view t = r.trimmed(key);
      if (t != "none") v = std::string(t);
      break;
    }
    case TextRead::Alias: v = base::to_ascii_lower(r.trimmed(key)); break;
  }
  // The prefix goes only on text that exists, so a missing value stays empty and does not turn
  // into a bare prefix.
  return v.empty() || prefix.empty() ? v : std::string(prefix) + v;
}

constexpr bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::array<float, 5> read_locations(const Reader& r, const LocationList& list) {
  std::vector<float> numbers;
  const std::string_view all = r.raw(list.key);
  std::size_t at = 0;
  // Splits on blanks. A word that is not a number is left out without holding its place, so the
  // numbers after it move up by one position.
  while (at < all.size()) {
    while (at < all.size() && blank(all[at])) ++at;
    std::size_t end = at;
    while (end < all.size() && !blank(all[end])) ++end;
    if (end > at)
      if (auto v = base::parse_f32(all.substr(at, end - at))) numbers.push_back(*v);
    at = end;
  }
  std::array<float, 5> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t p = list.positions[i];
    // Maps file order to the five hit locations. A missing, zero, negative or NaN number gives 1,
    // which leaves the damage as it is.
    out[i] = p < numbers.size() && numbers[p] > 0.0f ? numbers[p] : 1.0f;
  }
  return out;
}

}  // namespace

std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  // The limit is 2 to the 31st, which a float holds exactly; the largest int32 is not a float
  // value, so equality must saturate too.
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::uint32_t saturate_u32(float v, float min) {
  // NaN and values under min take min first; the later checks still apply to it, so a negative min
  // ends as 0.
  if (std::isnan(v) || v < min) v = min;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  if (v < 0.0f) return 0;
  return static_cast<std::uint32_t>(v);
}

WeaponStats map_imported_weapon(const ImportedFile& file, const ImportedWeaponTable& table) {
  const Reader r{file, table.flags};
  WeaponStats t = imported_weapon_template();
  WeaponStats w = t;

  // Counts run first, in table order, and read w so that later rows see earlier results. The
  // number rows fall back to t instead, so a fallback is the template's value even if an earlier
  // row has written that field.
  for (const CountRow& row : table.counts) w.*row.field = read_count(r, row, w);
  for (const FloatRow& row : table.numbers) row.slot(w) = read_float(r, row, t);
  for (const CodeRow& row : table.codes) row.set(w, read_code(r, row));
  for (const TextRow& row : table.texts) w.*row.field = read_text(r, row.key, row.read, row.prefix);
  for (const KickRow& row : table.view_kicks)
    w.*row.field = view_kick_pair(r.number_or(row.min_key, 0.0f), r.number_or(row.max_key, 0.0f));

  auto kick = [&](std::string_view key) {
    std::string k(key);
    // Some files spell the key "hipGunKickPitchMin" where read_gun_kick asks for
    // "HipGunKickPitchMin".
    if (table.gun_kick == GunKickKeys::FirstLetterLowered && !k.empty()) k[0] = base::ascii_lower(k[0]);
    return r.number_or(k, 0.0f);
  };
  w.hip_gun_kick = read_gun_kick(kick, "Hip");
  w.ads_gun_kick = read_gun_kick(kick, "Ads");

  w.segmented_reload = r.flag(table.segmented_reload);
  for (std::size_t i = 0; i < kWeaponSoundSlots; ++i)
    w.sounds[i] = read_text(r, table.sounds[i], table.sound_read, table.sound_prefix);

  const OverlayRow& o = table.overlay;
  // No material means no overlay at all, whatever sizes the file gives.
  if (std::string material = read_text(r, o.key, o.read, o.prefix); !material.empty())
    w.overlay = AdsOverlay{std::move(material), r.number_or(o.width_key, 480.0f), r.number_or(o.height_key, 480.0f)};
  else
    w.overlay.reset();

  // Clears every slot first, so an animation the file leaves out or leaves empty is unset. Each
  // slot in table.anims must be below kWeaponAnimSlots, as the index is not checked.
  w.anims.assign(kWeaponAnimSlots, std::nullopt);
  for (const AnimKey& a : table.anims)
    if (auto v = file.value(a.key); v && !v->empty()) w.anims[a.slot] = std::string(*v);

  // Without a location list the template's multipliers stay, with 1.4 for the head and 1
  // elsewhere.
  if (table.locations) w.location_multipliers = read_locations(r, *table.locations);
  return w;
}

}  // namespace weapons
