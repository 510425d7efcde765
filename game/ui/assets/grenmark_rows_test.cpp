// Grenmark's rows in the create-a-class tables: the gun rows, the attribute
// bars (fire rate by the weapon file's firing facts, class means, held to
// 5..100), the attachment rows (skipped when the base game has the
// attachment, numbered in catalogue order), the camo rows and the texts,
// each fitted to its table's column count.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/grenmark_rows.hpp"
#include "game/ui/record_set.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

#include <gtest/gtest.h>

namespace ui::assets {
namespace {

using testing::drelk::string_table_rows;
auto table(std::uint64_t columns, std::vector<std::vector<std::string>> rows = {}) {
  return string_table_rows(columns, std::move(rows));
}
std::vector<std::string> row(const StringTable& t, std::uint64_t r) {
  return {t.values.begin() + static_cast<std::ptrdiff_t>(r * t.column_count),
          t.values.begin() + static_cast<std::ptrdiff_t>((r + 1) * t.column_count)};
}

GrenmarkCacGun gun(std::string ref, std::uint8_t code, GrenmarkGunFacts f) {
  GrenmarkCacGun g;
  g.reference = std::move(ref);
  g.name_ref = "WEAPON_" + g.reference;
  g.description_ref = g.name_ref + "_DESC";
  g.image = "hud_" + g.reference;
  g.number = 412;
  g.class_code = code;
  g.facts = f;
  return g;
}
GrenmarkGunFacts facts(float fire_time, std::string fire_type = "", std::string bolt = "", std::string rechamber = "") {
  GrenmarkGunFacts f;
  f.ads_kick_pitch = 0.5f;
  f.damage = 40;
  f.max_damage_range = 1000;
  f.fire_time = fire_time;
  f.has_file = true;
  f.fire_type = std::move(fire_type);
  f.bolt_action = std::move(bolt);
  f.rechamber_time = std::move(rechamber);
  return f;
}

TEST(GrenmarkRows, FireRate) {
  struct Case {
    std::uint8_t code;
    GrenmarkGunFacts f;
    std::int32_t rate;
  };
  GrenmarkGunFacts no_file = facts(0.1f);
  no_file.has_file = false;
  const Case cases[] = {
      {3, facts(0.1f, "SINGLE SHOT"), 50},         // single sniper without a rechamber time
      {0, facts(0.3f, "Single Shot"), 20},         // a slow single-shot rifle
      {0, facts(0.2f, "single"), 35},              // a quicker one
      {0, facts(0.2f, "single", "", " 0.5 "), 20},  // a positive rechamber time
      {0, facts(0.1f, "fullauto"), 25},            // 10.62 / 0.1 - 81 = 25.2
      {0, facts(0.05f, "fullauto"), 100},          // above 100: held
      {3, facts(0.1f, "fullauto", "1"), 25},       // bolt action, not single: the formula
      {3, facts(0.1f, "single", "1", "1"), 20},    // bolt action, single
      {0, no_file, 25},
  };
  for (const auto& c : cases) {
    GrenmarkCacCatalogue cat;
    cat.guns.push_back(gun("g", c.code, c.f));
    const auto bars = grenmark_gun_attributes(cat);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].second[3], c.rate) << c.f.fire_type << " " << c.f.fire_time;
  }
}

TEST(GrenmarkRows, ClassMeansAndPistols) {
  GrenmarkCacCatalogue cat;
  cat.guns.push_back(gun("lone", 1, facts(0.1f)));  // the only smg: accuracy 80 x 1, damage base 72
  GrenmarkGunFacts a = facts(0.1f), b = facts(0.1f);
  a.ads_kick_pitch = 0.25f;  // mean 0.5: accuracy 72 * sqrt(2)
  a.damage = 50;
  b.ads_kick_pitch = 0.75f;
  b.damage = 30;
  b.move_speed_scale = 0.5f;
  cat.guns.push_back(gun("a", 0, a));
  cat.guns.push_back(gun("b", 0, b));
  cat.guns.push_back(gun("pistol", 5, facts(0.1f)));
  GrenmarkCacGun none = gun("nostats", 0, facts(0.1f));
  none.facts.reset();
  cat.guns.push_back(none);
  const auto bars = grenmark_gun_attributes(cat);
  ASSERT_EQ(bars.size(), 4u);  // no bars without combat stats
  EXPECT_EQ(bars[0].second, (std::array<std::int32_t, 5>{80, 72, 40, 25, 100}));
  EXPECT_EQ(bars[1].second[0], 100);  // 101.8 held
  EXPECT_EQ(bars[1].second[1], 80);   // 68 + (50 - 40) * 1.2
  EXPECT_EQ(bars[2].second[0], 59);   // 72 * sqrt(0.5 / 0.75)
  EXPECT_EQ(bars[2].second[1], 56);
  EXPECT_EQ(bars[2].second[4], 33);
  EXPECT_EQ(bars[3].second, (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST(GrenmarkRows, TablesAndTexts) {
  GrenmarkCacCatalogue cat;
  GrenmarkCacGun g = gun("ak12", 0, facts(0.1f));
  g.attachments = {"grip", "thermal"};
  cat.guns.push_back(g);
  cat.attachments = {{"ACOG", "ATT_ACOG", "acog_img"},      // the base game has it: no row
                     {"grip", "ATT_GRIP", "grip_img"},      // number 1
                     {"laser", "ATT_LASER", "laser_img"},   // not in the bit table
                     {"grip", "ATT_GRIP2", "grip_img2"}};   // the same reference again: a row too
  cat.camos = {{"CAMO_ARCTIC", "camo_arctic", 0}, {"CAMO_RED", "camo_red", 7}};
  cat.localized["WEAPON_AK12"] = "AK-12";
  std::unordered_map<std::string, StringTable> tables;
  tables["mp/statstable.csv"] = table(9);
  tables["mp/attributestable.csv"] = table(7);
  tables["mp/attachmenttable.csv"] = table(14, {{"", "", "attachment", "", "acog"}});
  std::unordered_map<std::string, std::string> localized;
  grenmark_cac_merge(cat, tables, localized);

  const auto& stats = tables["mp/statstable.csv"];
  ASSERT_EQ(stats.row_count, 1u);
  EXPECT_EQ(row(stats, 0), (std::vector<std::string>{"412", "3412", "weapon_assault", "PESKAR_WEAPON_AK12", "peskar_ak12",
                                                     "", "hud_ak12", "PESKAR_WEAPON_AK12_DESC", "grip thermal"}));
  EXPECT_EQ(localized["PESKAR_WEAPON_AK12"], "AK-12");
  EXPECT_EQ(localized["PESKAR_WEAPON_AK12_DESC"], "WEAPON_ak12_DESC");  // no text: the reference as written

  const auto& attributes = tables["mp/attributestable.csv"];
  ASSERT_EQ(attributes.row_count, 3u);
  // The grip's row: the gun's accuracy with the grip's +10, the other bars left to the gun's.
  const std::string accuracy = row(attributes, 0)[2];
  EXPECT_EQ(row(attributes, 0)[0], "412");
  EXPECT_EQ(row(attributes, 0)[1], "peskar_ak12");
  EXPECT_EQ(row(attributes, 1), (std::vector<std::string>{"", "peskar_ak12_grip",
                                                          std::to_string(std::stoi(accuracy) + 10), "0", "0", "0", "0"}));
  EXPECT_EQ(row(attributes, 2)[1], "peskar_ak12_thermal");

  const auto& att = tables["mp/attachmenttable.csv"];
  ASSERT_EQ(att.row_count, 1u + 2 + 2);
  EXPECT_EQ(row(att, 1), (std::vector<std::string>{"", "", "attachment_grip", "PESKAR_ATT_GRIP", "grip", "", "grip_img",
                                                   "PESKAR_ATT_GRIP_DESC", "", "101", "16", "", "", ""}));
  EXPECT_EQ(row(att, 2)[9], "103");
  EXPECT_TRUE(localized.contains("PESKAR_ATT_ACOG"));   // texts of a skipped attachment stay
  EXPECT_TRUE(localized.contains("PESKAR_ATT_LASER"));
  EXPECT_EQ(row(att, 3), (std::vector<std::string>{"", "", "camo", "PESKAR_CAMO_ARCTIC", "peskar_camo_0", "", "camo_arctic",
                                                   "PESKAR_CAMO_ARCTIC", "", "", "1", "0", "", ""}));
  EXPECT_EQ(row(att, 4)[11], "107");
  EXPECT_EQ(localized["PESKAR_GAME_GRENMARK"], "Grenmark");
  EXPECT_EQ(localized["PESKAR_GAME_HARNAK"], "Harnak");

  // A table narrower than a row gets the row cut to its columns.
  std::unordered_map<std::string, StringTable> narrow;
  narrow["mp/attachmenttable.csv"] = table(9);
  grenmark_cac_merge(cat, narrow, localized);
  EXPECT_EQ(narrow["mp/attachmenttable.csv"].values.size(), narrow["mp/attachmenttable.csv"].row_count * 9);
}

}  // namespace
}  // namespace ui::assets
