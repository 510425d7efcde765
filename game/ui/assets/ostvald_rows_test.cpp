// Ostvald's rows appended to the create-a-class tables from a made-up catalogue.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/record_set.hpp"

#include <gtest/gtest.h>

namespace ui::assets {
namespace {

// The division rounds down, so pass whole rows and a column count above zero. An empty cell list
// gives a table with columns but no rows.
StringTable table(const char* name, std::uint64_t columns, std::vector<std::string> cells) {
  StringTable t;
  t.name = name;
  t.column_count = columns;
  t.row_count = cells.size() / columns;
  t.values = std::move(cells);
  return t;
}

// Needs at least one row: row_count is unsigned, so row_count - 1 would wrap on an empty table.
std::vector<std::string> last_row(const StringTable& t) {
  std::vector<std::string> out;
  for (std::uint64_t c = 0; c < t.column_count; ++c) out.push_back(*t.cell(t.row_count - 1, c));
  return out;
}

TEST(OstvaldRows, WeaponsAttributesAndAttachments) {
  OstvaldCatalog cat;
  cat.weapons.push_back({"mosin", "WEAPON_MOSIN", "WEAPON_MOSIN_DESC", "hud_mosin", {"scope", "bayonet"}, 150, 0});
  // One attachment for each outcome: Silencer is new and has a bit, laser has no bit, and acog is
  // already in the table.
  cat.attachments = {{"Silencer", "ATT_SIL", "ATT_SIL_DESC", "hud_sil"},
                     {"laser", "ATT_LASER", "ATT_LASER_DESC", "hud_laser"},
                     {"acog", "ATT_ACOG", "ATT_ACOG_DESC", "hud_acog"}};
  // The first two rows match the gun and its bayonet. The others fail on what follows the
  // underscore: an empty name, and an attachment the gun does not list.
  cat.attributes = {{"a", "mosin", {1, 2, 3, 4, 5}},
                    {"b", "mosin_bayonet", {0, 0, 0, 0, 9}},
                    {"c", "mosin_", {0, 0, 0, 0, 0}},
                    {"d", "mosin_laser", {0, 0, 0, 0, 0}}};
  // Only some keys get a text, so that both the lookup and its fallback are exercised.
  cat.strings = {{"WEAPON_MOSIN", "Mosin"}, {"ATT_SIL_DESC", "Quiet"}};
  std::unordered_map<std::string, std::string> strings;
  std::unordered_map<std::string, StringTable> tables;
  // Twelve columns against nine cells written, so the new row must end in three empty cells.
  tables["mp/statstable.csv"] = table("mp/statstable.csv", 12, std::vector<std::string>(12, "x"));
  tables["mp/attributestable.csv"] = table("mp/attributestable.csv", 7, {});
  // The listed name is in upper case while the catalogue has "acog", which shows that the table's
  // names are lower-cased before comparing.
  tables["mp/attachmenttable.csv"] = table("mp/attachmenttable.csv", 11,
                                           {"", "", "attachment_acog", "", "ACOG", "", "", "", "", "2", "2"});
  ostvald_add_cac_rows(&cat, strings, tables);

  EXPECT_EQ(last_row(tables["mp/statstable.csv"]),
            (std::vector<std::string>{"150", "3150", "weapon_sniper", "ULKOR_WEAPON_MOSIN", "ulkor_mosin", "",
                                      "ulkor/hud_mosin", "ULKOR_WEAPON_MOSIN_DESC", "scope bayonet", "", "", ""}));
  EXPECT_EQ(strings.at("ULKOR_WEAPON_MOSIN"), "Mosin");
  EXPECT_EQ(strings.at("ULKOR_WEAPON_MOSIN_DESC"), "WEAPON_MOSIN_DESC");  // no text: the key itself
  const StringTable& attrs = tables["mp/attributestable.csv"];
  ASSERT_EQ(attrs.row_count, 2u);  // "mosin_" and "mosin_laser" match no weapon
  EXPECT_EQ(*attrs.cell(1, 1), "ulkor_mosin_bayonet");
  EXPECT_EQ(*attrs.cell(0, 6), "5");
  const StringTable& att = tables["mp/attachmenttable.csv"];
  ASSERT_EQ(att.row_count, 2u);  // acog is already there, laser has no bit
  // Silencer is entry 0, hence 200, and its bit 0x8 is written in decimal.
  EXPECT_EQ(last_row(att), (std::vector<std::string>{"", "", "attachment_Silencer", "ULKOR_ATT_SIL", "Silencer", "",
                                                     "ulkor/hud_sil", "ULKOR_ATT_SIL_DESC", "", "200", "8"}));
  EXPECT_EQ(strings.at("ULKOR_ATT_SIL_DESC"), "Quiet");
  EXPECT_EQ(strings.at("ULKOR_ATT_LASER"), "ATT_LASER");  // registered in step 3 all the same
  EXPECT_EQ(strings.at("PESKAR_GAME_OSTVALD"), "Ostvald");
  EXPECT_TRUE(strings.contains("ULKOR_WEAPON_NO_CAMO"));

  // Eight columns take the first eight cells only; no catalogue changes nothing.
  std::unordered_map<std::string, StringTable> narrow;
  narrow["mp/statstable.csv"] = table("mp/statstable.csv", 8, {});
  ostvald_add_cac_rows(&cat, strings, narrow);
  // The description key is the eighth cell, so the list of attachments after it is the cell that
  // gets cut.
  EXPECT_EQ(last_row(narrow["mp/statstable.csv"]).back(), "ULKOR_WEAPON_MOSIN_DESC");
  // A fresh map is needed because the earlier calls have already filled the other one.
  std::unordered_map<std::string, std::string> untouched;
  ostvald_add_cac_rows(nullptr, untouched, narrow);
  EXPECT_TRUE(untouched.empty());
}

}  // namespace
}  // namespace ui::assets
