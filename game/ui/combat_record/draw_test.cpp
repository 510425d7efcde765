// The classic combat record's painted rows: challenge tier states, mastery
// rows' goal and detail lines, and the emblem grid's two forms.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/draw.hpp"

#include <gtest/gtest.h>

#include "game/ui/combat_record/commands.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::combat_record {
namespace {

// The store behind these tests knows one weapon, m16, whose statstable row carries stat 3025, and
// one ranktable row that pairs ch_rival with 12, which is where "Level 12" below comes from.
// Titles and reward names go through the localized keys set here.
UiRecords state() {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] =
      testing::drelk::string_table_csv("mp/statstable.csv", "25,3025,weapon_assault,WEAPON_M16,m16\n");
  content->string_tables["mp/ranktable.csv"] =
      testing::drelk::string_table_csv("mp/rankTable.csv", "0,,,,,,,,,,ch_rival,,,,12\n");
  content->localized["WEAPON_M16"] = "M16";
  content->localized["CH_A"] = "Alpha";
  content->localized["ITEM"] = "Red Dot";
  return ui_records_new(content, {}, {});
}

TEST(CombatRecordDraw, ChallengeTierRows) {
  challenges::Challenge c;
  c.full_name = "ch_rival";
  // All three tiers share the one state stat 100, while each counts progress in its own stat: 200,
  // 201 and 202.
  c.state_stat = 100;
  for (int i = 0; i < 3; ++i) {
    challenges::ChallengeTier t;
    t.name_key = "CH_A";
    t.progress_stat = 200 + i;
    t.target = 10;
    t.xp = 50;
    c.tiers.push_back(t);
  }
  // Only the middle tier has a reward, so one challenge covers detail lines with and without an
  // item.
  c.tiers[1].reward = std::pair<std::string, std::string>{"m16", "ITEM"};
  struct Case {
    std::int32_t state;
    std::size_t tier;
    std::int32_t progress;
    const char* status;
    double fraction;
  };
  // State 2 makes the tier at index 1 the current one: index 0 reads as complete and index 2 as a
  // locked stage, whose bar still shows 9 / 10 = 0.9. Progress is clamped in both text and bar, so
  // 40 gives "10 / 10" and -4 gives "0 / 10". State 255 completes even the last tier.
  const Case cases[] = {
      {2, 0, 3, "Complete", 1.0},        {2, 1, 4, "4 / 10", 0.4},        {2, 1, 40, "10 / 10", 1.0},
      {2, 1, -4, "0 / 10", 0.0},         {2, 2, 9, "Locked stage", 0.9},  {255, 2, 0, "Complete", 1.0},
      {0, 0, 0, "Level 12", 0.0},        {7, 1, 0, "Complete", 1.0},
  };
  for (const Case& k : cases) {
    // A fresh store per case keeps one case's progress stat from leaking into the next.
    UiRecords s = state();
    s.stats.stats[100] = k.state;
    s.stats.stats[static_cast<std::int32_t>(200 + k.tier)] = k.progress;
    const ClassicRow row = classic_row(s.stats, s.content.content, TierEntry{&c, k.tier});
    EXPECT_EQ(row.status, k.status) << k.state << "/" << k.tier;
    EXPECT_NEAR(row.fraction, k.fraction, 1e-9) << k.state << "/" << k.tier;
  }
  UiRecords s = state();
  s.stats.stats[100] = 2;
  const ClassicRow row = classic_row(s.stats, s.content.content, TierEntry{&c, 1});
  EXPECT_EQ(row.title, "Alpha  M16 (Harnak)");  // the challenge's weapon is its first rewarding tier's
  EXPECT_EQ(row.detail, "50 XP - Red Dot");
  EXPECT_EQ(classic_row(s.stats, s.content.content, TierEntry{&c, 0}).detail, "50 XP");
  // The entry holds a pointer to c, so entries made from here on see the new name.
  c.full_name = "ch_other";  // no rank table row names it
  s.stats.stats[100] = 0;
  EXPECT_EQ(classic_row(s.stats, s.content.content, TierEntry{&c, 0}).status, "Locked");
}

TEST(CombatRecordDraw, MasteryRows) {
  UiRecords s = state();
  s.stats.dvars["tarnwick_weapon_m16_kills"] = "12";
  s.stats.dvars["tarnwick_weapon_m16_heads"] = "3";
  s.stats.dvars["tarnwick_unlocks"] = "harnak";
  s.stats.stats[3025] = 1;
  ClassicRow gold = classic_row(s.stats, s.content.content, MasteryEntry{"m16", 6});
  EXPECT_EQ(gold.title, "Gold  M16 (Harnak)");
  EXPECT_EQ(gold.status, "Locked");
  EXPECT_EQ(gold.goal, "Get 150 kills and 150 headshots ");
  EXPECT_EQ(gold.detail, "12/150 kills, 3/150 headshots - 1000 XP");
  // Kills and headshots are pooled for the bar: 12 + 3 = 15 out of 150 + 150 = 300.
  EXPECT_NEAR(gold.fraction, 15.0 / 300, 1e-9);
  s.stats.dvars["tarnwick_unlocks"] = "all";
  EXPECT_EQ(classic_row(s.stats, s.content.content, MasteryEntry{"m16", 6}).status, "Unlock All");
  s.stats.dvars["tarnwick_weapon_m16_kills"] = "600";
  s.stats.dvars["tarnwick_weapon_m16_heads"] = "150";
  const ClassicRow platinum = classic_row(s.stats, s.content.content, MasteryEntry{"m16", 200});
  EXPECT_EQ(platinum.status, "Complete");
  // The text keeps the real 600 kills, while the bar stops at 1.
  EXPECT_EQ(platinum.detail, "600/500 - 2500 XP");
  EXPECT_NEAR(platinum.fraction, 1.0, 1e-9);
}

TEST(CombatRecordDraw, EmblemForms) {
  const draw::ScreenPlacement placement = draw::screen_placement(640, 480);
  auto fills = [&](const Emblem& e, bool editor) {
    std::vector<draw::DrawCommand> out;
    draw_emblem(placement, out, e, -414, 70, 48, editor);
    // Only Fill commands are counted; commands of other kinds don't affect the totals.
    return std::count_if(out.begin(), out.end(), [](const auto& c) { return std::holds_alternative<draw::Fill>(c); });
  };
  // Background, the painted cells, four outline bars.
  EXPECT_EQ(fills(emblem_chevron(), false), 1 + 24 + 4);
  EXPECT_EQ(fills(Emblem{}, false), 1 + 4);
  EXPECT_EQ(fills(Emblem{}, true), 1 + 256 + 4);
}

}  // namespace
}  // namespace ui::combat_record
