// The guns' attribute bars on the sample install, read from its attribute
// table as a real install's are: every gun its class editor offers fills
// all five bars, an attachment the challenges award changes them, and the
// screens that compare guns draw filled bars in both menu styles: the
// new style's bars of a class's primary (class editor, weapon screens and
// class menu share them) and the classic class editor's and weapon list's
// bars, whose widths are the table's percents.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/weapon_bars.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/ascii.hpp"
#include "game/ui/assets/grenmark_rows.hpp"
#include "game/ui/frontend/match_panels.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/ui.hpp"

namespace ui::frontend {
namespace {

UiRecords sample_state() {
  UiRecords ui = ui_records_new(ui::testing_support::sample_content(), default_setting_pages(), StatsStore{});
  return ui;
}

// The guns of the stats table (its groups of guns, not grenades or perks).
std::vector<std::string> offered_guns(const assets::ContentHandle& content) {
  std::vector<std::string> out;
  const auto* table = find_string_table(*content, "mp/statstable.csv");
  if (!table) return out;
  for (std::uint64_t r = 0; r < table->row_count; ++r) {
    const std::string* group = table->cell(r, 2);
    const std::string* name = table->cell(r, 4);
    if (!group || !name || !group->starts_with("weapon_") || *group == "weapon_grenade") continue;
    out.push_back(*name);
  }
  return out;
}

TEST(SampleWeaponBars, EveryOfferedGunFillsItsFiveBars) {
  const UiRecords ui = sample_state();
  const auto guns = offered_guns(ui.content.content);
  EXPECT_GE(guns.size(), 4u);
  std::set<std::array<float, 5>> distinct;
  for (const std::string& gun : guns) {
    const auto bars = weapon_bar_stats(ui.core, ui.stats, ui.content.content, gun);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_GT(bars[i], 0.0f) << gun << " bar " << i;
    distinct.insert(bars);
  }
  EXPECT_EQ(distinct.size(), guns.size()) << "two guns read the same: no comparison to make";
  // An awarded attachment moves the bars it changes and no other.
  struct Award {
    const char *gun, *spec;
    std::size_t changed;  // the bar it changes (range for both)
  };
  for (const Award& a : {Award{"ak47", "ak47:acog", 2}, Award{"m16", "m16:silencer", 2},
                         Award{"beretta", "beretta:silencer", 2}}) {
    const auto plain = weapon_bar_stats(ui.core, ui.stats, ui.content.content, a.gun),
               with = weapon_bar_stats(ui.core, ui.stats, ui.content.content, a.spec);
    EXPECT_NE(with[a.changed], plain[a.changed]) << a.spec;
    EXPECT_EQ(with[1], plain[1]) << a.spec << ": the damage is the gun's";
  }
}

// A Grenmark gun merged into the tables: an attachment moves the bars it
// changes from the gun's own values by its change, and leaves the others.
TEST(GrenmarkWeaponBars, AttachmentsChangeTheGunsBars) {
  auto content = std::make_shared<UiContent>(*ui::testing_support::sample_content());
  assets::GrenmarkCacCatalogue cat;
  assets::GrenmarkCacGun g;
  g.reference = "ak12";
  g.number = 412;
  g.class_code = 0;
  assets::GrenmarkGunFacts f;
  f.ads_kick_pitch = 0.5f;
  f.damage = 40;
  f.max_damage_range = 1000;
  f.fire_time = 0.1f;
  g.facts = f;
  g.attachments = {"rf", "acog", "grip", "silencer", "thermal"};
  cat.guns.push_back(g);
  assets::grenmark_cac_merge(cat, content->string_tables, content->localized);
  const UiRecords ui = ui_records_new(content, default_setting_pages(), StatsStore{});
  const auto plain = weapon_bar_stats(ui.core, ui.stats, ui.content.content, "peskar_ak12");
  for (float v : plain) EXPECT_GT(v, 0.0f);
  struct Case {
    const char* spec;
    std::array<float, 5> change;  // in bar fractions
  };
  const Case cases[] = {
      {"peskar_ak12:rf", {0, 0, 0, 0.15f, 0}},
      {"peskar_ak12:acog", {-0.10f, 0, 0.20f, 0, 0}},
      {"peskar_ak12:grip", {0.10f, 0, 0, 0, 0}},
      {"peskar_ak12:silencer", {0, 0, -0.20f, 0, 0}},
      {"peskar_ak12:thermal", {0, 0, 0, 0, 0}},
      {"peskar_ak12:grip+silencer", {0.10f, 0, -0.20f, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto with = weapon_bar_stats(ui.core, ui.stats, ui.content.content, c.spec);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(with[i], std::clamp(plain[i] + c.change[i], 0.0f, 1.0f), 1e-4f) << c.spec << " bar " << i;
  }
}

// The fills drawn by the new style's bars: the part in the text colour (no
// comparison), each bar's from the left of its track.
std::vector<float> drawn_fills(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                               std::string_view spec) {
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(core, stats, content, list, 1920, 1080);
  next_draw_weapon_bars(c, 100, 100, 530, spec, std::nullopt);
  std::vector<float> fills;
  for (const DrawCommand& d : list)
    if (const auto* q = std::get_if<draw::HudImage>(&d))
      if (q->image == "next:solid" && q->h < 8 && q->colour[3] > 0.99f && q->colour[0] > 0.9f) fills.push_back(q->w);
  return fills;
}

TEST(SampleWeaponBars, TheClassesPrimariesDrawFilledBars) {
  UiRecords ui = sample_state();
  // Custom classes 1 to 3 with the AK-47, the M16 and the sniper rifle (their stats-table rows).
  ui.stats.stats[201] = 60;
  ui.stats.stats[211] = 61;
  ui.stats.stats[221] = 64;
  for (const char* response : {"custom1", "custom2", "custom3"}) {
    const auto summary = class_summary_for_response(ui.core, ui.stats, ui.content.content, response);
    ASSERT_TRUE(summary && !summary->weapons.empty()) << response;
    const auto fills = drawn_fills(ui.core, ui.stats, ui.content.content, summary->weapons[0].spec);
    ASSERT_EQ(fills.size(), 5u) << response << " (" << summary->weapons[0].spec << ")";
    for (float w : fills) EXPECT_GT(w, 1.0f) << response;
  }
}

// The widths of the open classic menu's bar items (those sized by an expression).
std::vector<float> classic_bar_widths(const MenuCore& core, const StatsStore& stats,
                                      const assets::ContentHandle& content) {
  std::vector<float> out;
  const OpenMenu& top = core.open.back();
  for (const Item& it : top.menu->items)
    if (!it.rect_w_exp.empty()) out.push_back(menu_item_rect(core, stats, content, it).w);
  return out;
}

TEST(SampleWeaponBars, ClassicClassEditorAndWeaponListFillTheirBars) {
  UiRecords ui = sample_state();
  dvar_set(ui.core, ui.stats, "ui_menustyle", "classic");
  ui.stats.stats[201] = 61;  // the first class's primary: the M16's stats-table row
  menu_open(ui, "menu_cac_assault");
  ASSERT_FALSE(ui.core.open.empty());
  ASSERT_EQ(ui.core.open.back().name, "menu_cac_assault");
  auto widths = classic_bar_widths(ui.core, ui.stats, ui.content.content);
  ASSERT_EQ(widths.size(), 5u);
  for (float w : widths) EXPECT_GT(w, 10.0f);
  const auto m16 = widths;

  menu_open(ui, "assault_popup_cac_assault");
  ASSERT_EQ(ui.core.open.back().name, "assault_popup_cac_assault");
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "ak47");
  widths = classic_bar_widths(ui.core, ui.stats, ui.content.content);
  ASSERT_EQ(widths.size(), 5u);
  for (float w : widths) EXPECT_GT(w, 10.0f);
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "m16");
  EXPECT_NE(classic_bar_widths(ui.core, ui.stats, ui.content.content), widths)
      << "the list's bars do not follow the gun under the pointer";
  EXPECT_NE(m16, std::vector<float>(5, 0.0f));
}

}  // namespace
}  // namespace ui::frontend
