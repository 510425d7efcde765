#pragma once
// One mapper from an outside game's weapon file to the game's weapon record.
// Each import hands it a table: which key fills which field, how the value is
// read and converted, and what a missing or unreadable value falls back to.
// The mapper starts from the imported template; fields no table row names
// keep the template's value, so callers set name, label and anything else
// that does not come from a key.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "game/weapons/imported.hpp"
#include "game/weapons/stats.hpp"

namespace weapons {

// A weapon file as the mapper reads it: its keys (matched exactly) and
// stored texts.
struct ImportedFile {
  const std::unordered_map<std::string, std::string>& values;
  // Numbers and names are trimmed of Unicode white space, or of ASCII blanks only.
  bool unicode_trim = true;

  // The stored text; none when the key is missing.
  std::optional<std::string_view> value(std::string_view key) const {
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return std::string_view(it->second);
  }
};

using FloatSlot = float& (*)(WeaponStats&);
template <auto Member>
float& field(WeaponStats& w) {
  return w.*Member;
}
template <auto Member, std::size_t Index>
float& element(WeaponStats& w) {
  return (w.*Member)[Index];
}

// A float field. Read as a trimmed decimal number (divided by `divisor`); a
// missing or unreadable value tries `or_key`, then falls back to the
// template's value of `template_slot` or, without one, to `constant`.
struct FloatRow {
  std::string_view key;
  FloatSlot slot = nullptr;
  FloatSlot template_slot = nullptr;
  float constant = 0.0f;
  std::string_view or_key = {};
  float divisor = 1.0f;
  bool at_least_centisecond = false;  // below 0.01, or NaN, becomes 0.01
  // With `when_flag` set: without `plus_key` the key is read only while the
  // flag is set (the fall-back otherwise); with it, `plus_key` (0 when
  // missing) is added while the flag is set.
  std::string_view when_flag = {};
  std::string_view plus_key = {};

  constexpr FloatRow or_template(FloatSlot s) const { auto r = *this; r.template_slot = s; return r; }
  constexpr FloatRow or_constant(float v) const { auto r = *this; r.template_slot = nullptr; r.constant = v; return r; }
  constexpr FloatRow then_key(std::string_view k) const { auto r = *this; r.or_key = k; return r; }
  // Thousandths (milliseconds) to units (seconds).
  constexpr FloatRow millis() const { auto r = *this; r.divisor = 1000.0f; return r; }
  constexpr FloatRow at_least_10ms() const { auto r = *this; r.at_least_centisecond = true; return r; }
  constexpr FloatRow only_when(std::string_view flag) const { auto r = *this; r.when_flag = flag; return r; }
  constexpr FloatRow plus_when(std::string_view flag, std::string_view k) const {
    auto r = *this; r.when_flag = flag; r.plus_key = k; return r;
  }
};
// A row falling back to the template's value of the same field.
constexpr FloatRow read(std::string_view key, FloatSlot slot) { return FloatRow{key, slot, slot}; }

enum class CountRead : std::uint8_t {
  FileInt,      // truncated to signed 32 bits (missing 0), then raised to `at_least`
  AmmoInClips,  // FileInt; 1..20 counts in clips of the clip size read before, 21 and up in bullets, below 1 none
  Unsigned,     // a number (`fallback` when missing), raised to `at_least`, truncated, saturating
  Pellets,      // a number (1 when missing or NaN), clamped to 1..32, truncated
};
struct CountRow {
  std::string_view key;
  std::uint32_t WeaponStats::* field;
  CountRead read;
  std::uint32_t at_least = 0;
  float fallback = 0.0f;
};

using CodeSetter = void (*)(WeaponStats&, std::int32_t);
template <auto Member>
void set_code(WeaponStats& w, std::int32_t v) {
  w.*Member = static_cast<std::remove_reference_t<decltype(w.*Member)>>(v);
}
using WordCode = std::int32_t (*)(std::string_view);

enum class CodeRead : std::uint8_t {
  Word,       // the stored text through `word`
  Saturated,  // a number truncated to signed 32 bits, saturating, NaN 0
  Clamped,    // a number clamped to 0..`max` and truncated, NaN 0
};
struct CodeRow {
  std::string_view key;
  CodeSetter set;
  CodeRead read;
  WordCode word = nullptr;
  float fallback = 0.0f;  // a missing or unreadable number
  float max = 0.0f;
};

enum class TextRead : std::uint8_t {
  Raw,      // as stored; missing is empty
  Trimmed,  // trimmed
  Name,     // trimmed; exactly "none" is empty
  Alias,    // trimmed, ASCII letters lower-cased
};
// A text; a non-empty result gets `prefix` in front.
struct TextRow {
  std::string_view key;
  std::string WeaponStats::* field;
  TextRead read;
  std::string_view prefix = {};
};

struct KickRow {
  std::string_view min_key, max_key;
  KickRange WeaponStats::* field;
};

// The scope overlay: present when the material text is not empty; its width
// and height are numbers, 480 each when missing.
struct OverlayRow {
  std::string_view key;
  TextRead read;
  std::string_view prefix;
  std::string_view width_key, height_key;
};

enum class FlagRead : std::uint8_t {
  One,      // the trimmed text is exactly "1"
  NonZero,  // a number that is present and not 0 (NaN counts as set)
};
enum class GunKickKeys : std::uint8_t {
  FirstLetterLowered,  // "hipGunKickPitchMin"
  AsGiven,             // "HipGunKickPitchMin"
};

// Hit-location multipliers as one blank-separated list of numbers (tokens
// that are not numbers drop out); the five locations take the numbers at
// `positions`, 1 where missing or not above 0.
struct LocationList {
  std::string_view key;
  std::array<std::size_t, 5> positions;
};

struct ImportedWeaponTable {
  FlagRead flags = FlagRead::One;
  std::span<const CountRow> counts;  // in order: a clip size before ammunition counted in clips
  std::span<const FloatRow> numbers;
  std::span<const CodeRow> codes;
  std::span<const TextRow> texts;
  std::span<const KickRow> view_kicks;  // read as numbers, 0 when missing, through `view_kick_pair`
  GunKickKeys gun_kick = GunKickKeys::FirstLetterLowered;
  std::string_view segmented_reload;  // a flag
  std::array<std::string_view, kWeaponSoundSlots> sounds;
  TextRead sound_read = TextRead::Raw;
  std::string_view sound_prefix;
  OverlayRow overlay;
  std::span<const AnimKey> anims;  // present, non-empty values fill their slots; all 33 slots start empty
  std::optional<LocationList> locations;
};

// The weapon record of `file` by `table`. Never fails.
WeaponStats map_imported_weapon(const ImportedFile& file, const ImportedWeaponTable& table);

// The float-to-integer conversions of the records: truncation toward zero,
// saturating at the type's ends, NaN to 0 (signed) or to the lower bound
// (unsigned, after raising the value to at least `min`).
std::int32_t saturate_i32(float v);
std::uint32_t saturate_u32(float v, float min);

}  // namespace weapons
