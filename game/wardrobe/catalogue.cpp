/*
 * Answers questions about rows of the CHARACTERS table: the zones a row needs, its side, and which
 * row a key or a worn choice stands for. The lookups hand out pointers and references into the
 * table itself, which character_index relies on, while the zone sets hold their own copies of the
 * names.
 */
#include "game/wardrobe/catalogue.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/panic.hpp"

namespace wardrobe {
namespace {

// Figures who do not fight.
constexpr std::string_view kBystanders[] = {
    "vip_envoy",        "captive_reporter",      "wounded_rifleman", "imprisoned_medic",
    "farmer_oldman",    "statesman_arlen",       "interrogated_prisoner", "captive_engineer",
    "statesman_doven",  "officer_unarmed",       "imprisoned_pilot",
};
// Named figures of the opposing forces.
constexpr std::string_view kOpposingFigures[] = {
    "vask_warlord", "kordan_general", "zhelkin_lieutenant", "colonel_brask", "major_tevlin", "ortez_caudillo",
};
constexpr std::string_view kOpposingPrefixes[] = {"opfor", "spetsnaz", "ultranat"};
// Grenmark's opposing factions as they stand in its keys, and the
// interrogator of one of its levels.
constexpr std::string_view kGrenmarkOpposingPrefixes[] = {
    "rus_", "russian_", "soviet_", "spetsnaz_", "vtn_", "nva_",
    "viet_cong", "vc_", "cub_tropas", "cuban_police", "ger_", "interrogator",
};

bool in(std::string_view key, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), key) != list.end();
}
bool starts_with_any(std::string_view key, std::span<const std::string_view> list) {
  return std::any_of(list.begin(), list.end(), [&](std::string_view p) { return key.starts_with(p); });
}

}  // namespace

ZoneSet zone_set_of(const CharacterDef& row) {
  ZoneSet set{std::string(row.zone), {}, static_cast<std::uint8_t>(row.grenmark() ? 1 : 0)};
  for (std::string_view e : row.extra_zones()) set.extra_zones.emplace_back(e);
  return set;
}

// Compares without building a set. The extra zones must match in order, and the size check comes
// first because std::equal reads as many elements as the row has.
bool row_has_zone_set(const CharacterDef& row, const ZoneSet& set) {
  const auto extras = row.extra_zones();
  return set.origin == (row.grenmark() ? 1 : 0) && set.zone == row.zone && set.extra_zones.size() == extras.size() &&
         std::equal(extras.begin(), extras.end(), set.extra_zones.begin());
}

// Bystanders give 2, opposing figures 1 and the rest 0, tested in that order. The Grenmark
// prefixes count only for Grenmark rows, so a key starting with ger_ elsewhere stays on side 0.
std::uint8_t character_side(const CharacterDef& row) {
  if (in(row.key, kBystanders)) return 2;
  if (starts_with_any(row.key, kOpposingPrefixes) || in(row.key, kOpposingFigures)) return 1;
  if (row.grenmark() && starts_with_any(row.key, kGrenmarkOpposingPrefixes)) return 1;
  return 0;
}

// Ignores case; the first matching row wins, and the result is null when there is none.
const CharacterDef* find_character_by_key(std::string_view key) {
  for (const CharacterDef& row : CHARACTERS)
    if (base::iequals(row.key, key)) return &row;
  return nullptr;
}

const CharacterDef& find_character_def(const std::optional<std::string>& worn, const std::set<std::string>& collected) {
  if (!worn) return CHARACTERS[0];
  // The key spetsnaz can be worn without being collected; any other must be in the set. A key with
  // no row falls back to the first one.
  if (*worn != "spetsnaz" && !collected.contains(*worn)) return CHARACTERS[0];
  const CharacterDef* row = find_character_by_key(*worn);
  return row ? *row : CHARACTERS[0];
}

std::size_t character_index(const CharacterDef& row) {
  const auto i = static_cast<std::size_t>(&row - CHARACTERS.data());
  // A row before the table wraps to a huge index, so one test catches both ends. The argument must
  // be a reference into the table, not a copy of a row.
  if (i >= CHARACTERS.size()) base::panic("character row outside the catalogue");
  return i;
}

}  // namespace wardrobe
