#pragma once
// The character catalogue: every character a pawn can wear, a set of
// outside-game models living in one zone (a Harnak map or level, or a
// Grenmark zone with at most one extra zone read beside it). Row order
// matters: first occurrences, ties and the fallback all follow it.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wardrobe {

inline constexpr std::uint32_t kGrenmarkFlag = 0x100;

struct CharacterDef {
  std::string_view key;           // lower case with underscores, unique ignoring ASCII case
  std::string_view display_name;  // shown to the player and in log lines
  std::string_view zone;          // the zone holding the models
  std::array<std::string_view, 4> model_slots;
  std::uint8_t model_count = 0;   // 1 to 4; the first model is the body
  std::string_view extra_zone;    // empty: no extra zone
  std::uint32_t flags = 0;        // bits 0-7 rarity tier, bit 8 Grenmark

  std::span<const std::string_view> models() const { return {model_slots.data(), model_count}; }
  std::span<const std::string_view> extra_zones() const { return {&extra_zone, extra_zone.empty() ? 0u : 1u}; }
  bool grenmark() const { return (flags & kGrenmarkFlag) != 0; }
  std::uint8_t tier() const { return static_cast<std::uint8_t>(flags & 0xff); }
  std::string_view game() const { return grenmark() ? "GRENMARK" : "HARNAK"; }
};

inline constexpr std::size_t kCharacterCount = 203;
extern const std::array<CharacterDef, kCharacterCount> CHARACTERS;

// What one background read loads. Equal when origin, zone (exact bytes)
// and the extra zones (in order) are equal.
struct ZoneSet {
  std::string zone;
  std::vector<std::string> extra_zones;
  std::uint8_t origin = 0;  // 0 Harnak, 1 Grenmark
  friend bool operator==(const ZoneSet&, const ZoneSet&) = default;
};
ZoneSet zone_set_of(const CharacterDef& row);
// The zone set of a row compared without building one.
bool row_has_zone_set(const CharacterDef& row, const ZoneSet& set);

// 0 allied, 1 opposing, 2 never worn by a team; from the key (and whether
// the row is Grenmark's).
std::uint8_t character_side(const CharacterDef& row);

// The row whose key equals `key` ignoring ASCII case, first in table order.
const CharacterDef* find_character_by_key(std::string_view key);

// The row the local player wears from the supply record's worn key and
// collected keys: row 0 without a key, for an uncollected key (exact
// membership; "spetsnaz" needs none) and for an unknown one.
const CharacterDef& find_character_def(const std::optional<std::string>& worn, const std::set<std::string>& collected);

// Index of a row within CHARACTERS.
std::size_t character_index(const CharacterDef& row);

}  // namespace wardrobe
