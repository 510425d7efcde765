// Sorrel's rows in the create-a-class tables: cells of each row, the
// attachments skipped, rows fitted to the tables' widths, and the texts.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/sorrel_rows.hpp"
#include "game/ui/record_set.hpp"

#include <gtest/gtest.h>

#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::assets {
namespace {

using Tables = std::unordered_map<std::string, StringTable>;

// Each test builds its own copy. The entries are chosen in pairs, one that takes the normal path
// and one that takes a fallback or is skipped.
SorrelCacCatalog catalog() {
  SorrelCacCatalog c;
  // The pp2000 has class 5, a lower-case name key without a text, and no attachments, so it covers
  // the shared pistol group and the fallback spelling.
  c.weapons = {{"scar", 3400, 0, "WEAPON_SCAR", "WEAPON_SCAR_DESC", "hud_scar", {"acog", "silencer"}},
               {"pp2000", 812, 5, "weapon_x", "WEAPON_PP_DESC", "hud_pp", {}}};
  // XMAGS is in upper case to show that the bit lookup ignores case; laser is in no bit table
  // entry.
  c.attachments = {{"silencer", "ATT_SIL", "ATT_SIL_DESC", "hud_sil"},
                   {"XMAGS", "ATT_XMAGS", "ATT_XMAGS_DESC", "hud_xmags"},
                   {"laser", "ATT_LASER", "", "hud_laser"}};
  c.camos = {{"CAMO_GANTRY", "gantry", "ui_camoskin_gantry", 3}};
  c.attributes = {{"a1", "scar", {1, 2, 3, 4, 5}},
                  {"a2", "scar_acog", {6, 7, 8, 9, 10}},
                  {"a3", "scar_grip", {0, 0, 0, 0, 0}},
                  {"a4", "ump", {0, 0, 0, 0, 0}}};
  c.strings = {{"WEAPON_SCAR", "SCAR-H"}, {"ATT_XMAGS", "Extended Mags"}};
  return c;
}

// Each table starts with one base row, so the appended rows begin at index 1. Only the width of
// the attachment table varies.
Tables tables(std::uint64_t attachment_columns) {
  Tables t;
  t["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statstable.csv", "0,3000,weapon_assault,WEAPON_M16,m16,,hud_m16,D,acog\n");
  t["mp/attributestable.csv"] = testing::drelk::string_table_csv("mp/attributestable.csv", "k,m16,1,1,1,1,1\n");
  // The row starts with five cells and gains a comma for each missing column: for 12 columns,
  // seven are added. Fewer than five columns cannot be produced this way.
  std::string row = ",,attachment_silencer,A,Silencer";
  while (std::count(row.begin(), row.end(), ',') + 1 < static_cast<std::ptrdiff_t>(attachment_columns)) row += ",";
  t["mp/attachmenttable.csv"] = testing::drelk::string_table_csv("mp/attachmenttable.csv", row + "\n");
  return t;
}

// The row must exist, since each cell pointer is dereferenced without a check.
std::vector<std::string> row(const StringTable& t, std::uint64_t r) {
  std::vector<std::string> out;
  for (std::uint64_t c = 0; c < t.column_count; ++c) out.push_back(*t.cell(r, c));
  return out;
}

TEST(SorrelCacRows, WeaponAndAttributeRows) {
  const SorrelCacCatalog c = catalog();
  Tables t = tables(12);
  std::unordered_map<std::string, std::string> loc;
  add_sorrel_cac_rows(&c, loc, t);
  const StringTable& stats = t["mp/statstable.csv"];
  // One base row and two guns; no gun is filtered out.
  ASSERT_EQ(stats.row_count, 3u);
  EXPECT_EQ(row(stats, 1), (std::vector<std::string>{"3400", "6400", "weapon_assault", "TOSVIK_WEAPON_SCAR", "tosvik_scar",
                                                     "", "tosvik/hud_scar", "TOSVIK_WEAPON_SCAR_DESC", "acog silencer"}));
  EXPECT_EQ(row(stats, 2)[2], "weapon_pistol");  // a machine pistol is listed with the pistols
  EXPECT_EQ(loc["TOSVIK_WEAPON_SCAR"], "SCAR-H");
  EXPECT_EQ(loc["TOSVIK_WEAPON_X"], "weapon_x");  // no translation: the key in its own case
  const StringTable& attrs = t["mp/attributestable.csv"];
  ASSERT_EQ(attrs.row_count, 3u);  // a3 names no attachment of the gun, a4 no gun
  // Index 2 because the base row and a1 come first.
  EXPECT_EQ(row(attrs, 2), (std::vector<std::string>{"a2", "tosvik_scar_acog", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(loc["TOSVIK_MPUI_HANDGUNS"], "MPUI_HANDGUNS");
  EXPECT_EQ(loc["PESKAR_GAME_SORREL"], "Sorrel");
}

TEST(SorrelCacRows, AttachmentAndCamoRowsFitTheTable) {
  struct Case {
    std::uint64_t columns;
    std::vector<std::string> attachment, camo;
  };
  // Eleven cells are written and the twelfth is padding. XMAGS is entry 1, hence 301, and its bit
  // 0x1000 is 4096 in decimal.
  const std::vector<std::string> att12 = {"", "", "attachment_XMAGS", "TOSVIK_ATT_XMAGS", "XMAGS", "", "tosvik/hud_xmags",
                                          "TOSVIK_ATT_XMAGS_DESC", "", "301", "4096", ""};
  // This row fills all twelve cells, the last being 200 plus the camo's number 3.
  const std::vector<std::string> camo12 = {"", "", "camo", "TOSVIK_CAMO_GANTRY", "tosvik_camo_3", "", "tosvik/ui_camoskin_gantry",
                                           "TOSVIK_GANTRY", "", "", "1", "203"};
  // Works in both directions, like the code under test: 13 adds an empty cell, while 10 drops the
  // attachment's bit and the camo's last two cells.
  auto cut = [](std::vector<std::string> v, std::size_t n) {
    v.resize(n);
    return v;
  };
  const Case cases[] = {{12, att12, camo12}, {13, cut(att12, 13), cut(camo12, 13)}, {10, cut(att12, 10), cut(camo12, 10)}};
  for (const Case& k : cases) {
    // Tables and texts are rebuilt for each width, so rows from one case cannot count in the next.
    const SorrelCacCatalog c = catalog();
    Tables t = tables(k.columns);
    std::unordered_map<std::string, std::string> loc;
    add_sorrel_cac_rows(&c, loc, t);
    const StringTable& a = t["mp/attachmenttable.csv"];
    // "silencer" is already listed (as "Silencer"), "laser" has no bit: one attachment row, then the camo.
    ASSERT_EQ(a.row_count, 3u) << k.columns;
    EXPECT_EQ(row(a, 1), k.attachment) << k.columns;
    EXPECT_EQ(row(a, 2), k.camo) << k.columns;
    // Every attachment's name key is registered, skipped ones included.
    EXPECT_EQ(loc["TOSVIK_ATT_SIL"], "ATT_SIL");
    // The catalogue has a text for this key, so the text is stored and not the key.
    EXPECT_EQ(loc["TOSVIK_ATT_XMAGS"], "Extended Mags");
  }
}

TEST(SorrelCacRows, NothingWithoutACatalogueAndMissingTablesAreSkipped) {
  Tables t = tables(12);
  std::unordered_map<std::string, std::string> loc;
  add_sorrel_cac_rows(nullptr, loc, t);
  EXPECT_TRUE(loc.empty());
  // The base row alone is left, so the null catalogue added nothing.
  EXPECT_EQ(t["mp/statstable.csv"].row_count, 1u);
  const SorrelCacCatalog c = catalog();
  // The same maps serve again, which works because the null call left them unchanged.
  t.erase("mp/statstable.csv");
  add_sorrel_cac_rows(&c, loc, t);
  // Uses contains, since indexing the map would itself create the missing table.
  EXPECT_FALSE(t.contains("mp/statstable.csv"));
  // The attribute rows, one base and two added, do not depend on the gun table being present.
  EXPECT_EQ(t["mp/attributestable.csv"].row_count, 3u);
}

}  // namespace
}  // namespace ui::assets
