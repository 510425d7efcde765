#pragma once
// The camo rows the program adds to the base game's attachment table (the
// mastery camos, the custom camos and reticle entries), the weapon lists
// that decide which camo rows a class weapon slot shows, and the expression
// and script rewrites the camo popups and class menus are rebuilt with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"

namespace ui::camos {

using Tokens = drelk::zone::generic::Expression;
using StringTables = std::unordered_map<std::string, drelk::zone::generic::StringTable>;
using Localized = std::unordered_map<std::string, std::string>;

struct MasteryCamoRow {
  const char *reference, *key, *text;
  std::int32_t camo, unlock_bit;
  const char* image;
};
inline constexpr MasteryCamoRow kMasteryCamoRows[] = {
    {"camo_gold", "TARNWICK_CAMO_GOLD", "Gold", 6, 8192, "ui_camoskin_gold"},
    {"camo_platinum", "TARNWICK_CAMO_PLATINUM", "Platinum", 200, 16384, "tarnwick_camo_platinum"},
};
struct ExtraCamoRow {
  const char *reference, *key, *text, *image, *command, *description;
};
inline constexpr ExtraCamoRow kExtraCamoRows[] = {
    {"camo_custom", "TARNWICK_CAMO_CUSTOM", "Custom Camos...", "tarnwick_ccamo_icon", "ccamoOpen",
     "Design your own camos and equip them on any weapon."},
    {"camo_reticle", "TARNWICK_RETICLE", "Reticle...", "tarnwick_reticle_0", "creticleOpen",
     "The red dot sight's reticle: its shape, colour and size."},
};
// The description of a mastery camo by its camo value.
const char* mastery_camo_description(std::int32_t camo);

// Adds the mastery rows (updating a row of the same reference in place) and
// the custom and reticle rows (copies of the "camo_none" row, once) to
// "mp/attachmenttable.csv", and registers their texts.
void add_camo_rows(StringTables& tables, Localized& localized);

// A: the weapons whose camo rows the popups show, in the stats table's row order.
std::vector<std::int32_t> camo_weapon_rows(const drelk::zone::generic::StringTable* stats_table);
// B: the pistols among A.
std::vector<std::int32_t> camo_pistol_rows(const drelk::zone::generic::StringTable* stats_table,
                                           const std::vector<std::int32_t>& camo_weapons);
// C: A without the pistols and without 55.
std::vector<std::int32_t> camo_harnak_rows(const std::vector<std::int32_t>& camo_weapons,
                                           const std::vector<std::int32_t>& pistols);

// (stat(s) == w1) || (stat(s) == w2) ...; the integer 0 for an empty list;
// a perk slot (s ending in 5) tests 186 alone.
Tokens camo_weapon_condition(std::int32_t s, const std::vector<std::int32_t>& list);
// Mode 0: the highlighted camo is neither Gold nor Platinum; mode 1: it is one of them.
Tokens camo_highlight_condition(std::int32_t mode);
Tokens expr_and(const Tokens& first, const Tokens& second);
// Every stat(n) read becomes (stat(n) * (stat(n) < 200) + 6 * (stat(n) == 201)).
void camo_stat_display_wrap(Tokens& tokens, std::int32_t n);
// The length (3 or 4) of a stat(n) call at `position`, or none.
std::optional<std::size_t> expr_match_stat_call(const Tokens& tokens, std::int32_t n, std::size_t position);
// Moves an item's slot-stat references from slot stat b to slot stat s.
void item_renumber_slot_stats(drelk::zone::generic::Item& item, std::int32_t b, std::int32_t s);

// (stat, camo reference) of a "statsetusingtable <stat> x mp/attachmenttable.csv 4 <camo> 11" script.
std::optional<std::pair<std::int32_t, std::string>> camo_statset_parse(std::string_view script);
// The script with its quoted statsetusingtable command replaced by "uiScript" "camoPick" "<s>" "<camo>".
std::string camo_pick_script(std::string_view script, std::int32_t s, std::string_view camo);

}  // namespace ui::camos
