// The choice screens' detail panel: reticle names and codes, the custom camo
// slot's summary, the reticle panel's note, the camo screen without a
// swatch picture, the weapon preview spec of a class slot, and the
// attribute bars with their comparison.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/frontend/cac_screens.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::custom_camo {
namespace {

namespace gen = drelk::zone::generic;
using namespace ui::frontend::testing_support;
using ui::frontend::NextRect;

// A table of `columns` columns whose rows are given cell by cell (missing cells empty).
StringTable table(std::string name, std::uint64_t columns, std::vector<std::vector<std::string>> rows) {
  StringTable t;
  t.name = name;
  t.column_count = columns;
  t.row_count = rows.size();
  for (auto& row : rows) {
    row.resize(columns);
    for (auto& cell : row) t.values.push_back(cell);
  }
  return t;
}

// Weapon "m16" (stats row `number`, 500 by default; picture "hud_m16"), its ACOG and reflex rows,
// and a camo "camo_plain" without a picture.
UiRecords tables_state(int number = 500) {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] =
      table("mp/statstable.csv", 11, {{std::to_string(number), "", "", "M16", "m16", "", "hud_m16"}});
  content->string_tables["mp/attributestable.csv"] = table(
      "mp/attributestable.csv", 7,
      {{"", "m16", "50", "40", "60", "80", "70"}, {"", "m16_acog", "75", "0", "90", "", "50"}});
  content->string_tables["mp/attachmenttable.csv"] = table(
      "mp/attachmenttable.csv", 12, {{"", "", "", "Plain", "camo_plain", "", "", "", "", "", "", "12"}});
  UiRecords ui = fixed_font_state(content);
  return ui;
}

OpenMenu screen_entry(std::string entry_name, std::string menu_name) {
  OpenMenu e;
  e.name = std::move(entry_name);
  auto m = std::make_shared<Menu>();
  m->window.name = std::move(menu_name);
  e.menu = m;
  return e;
}

TEST(ReticlePanel, NamesAndCodes) {
  struct Case {
    ReticleChoice r;
    const char* label;
    std::uint32_t code;
  } cases[] = {
      {{1, 0, 0}, "Red Dot - Small", 513},
      {{9, 0, 1}, "Red T - Medium", 6},          // shape held to the last name and code part
      {{0, 3, 7}, "Yellow Classic - Medium", 48},  // an unknown size adds nothing
      {{2, 12, 2}, "Orange Cross - Large", 2 + 16 * 7 + 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reticle_label(c.r), c.label);
    EXPECT_EQ(reticle_code(c.r), c.code) << c.label;
  }
}

TEST(ReticlePanel, NoteSaysWhetherTheWeaponHasARedDot) {
  for (bool reflex : {false, true}) {
    UiRecords ui = tables_state();
    dvar_set(ui.core, ui.stats, "ccamo_ret_stat", "201");
    dvar_set(ui.core, ui.stats, "ccamo_ret_shape", "1");
    dvar_set(ui.core, ui.stats, "ccamo_ret_size", "0");
    ui.stats.stats[201] = 500;
    if (reflex) ui.stats.stats[4201] = *assets::attachment_bit("reflex");
    const OpenMenu e = screen_entry("tarnwick_reticle", "next_pick|-|tarnwick_reticle");
    ui.core.open.push_back(e);
    std::vector<draw::DrawCommand> list;
    draw_next_cac_editor(ui, e, 1920, 1080, list);
    const std::string letters = joined_letters(list);
    EXPECT_TRUE(drew_letters(letters, "REDDOT-SMALL"));
    EXPECT_EQ(drew_letters(letters, "Shown in this weapon's Red Dot Sight."), reflex);
    EXPECT_EQ(drew_letters(letters, "Shown when this weapon has a Red Dot Sight."), !reflex);
    std::size_t pictures = 0;
    for (const auto& image : entries_of<draw::Image>(list)) pictures += image.image == "next:reticle_513";
    EXPECT_EQ(pictures, 3u);  // its glow and the picture twice
  }
}

TEST(CustomCamoPanel, SlotSummaries) {
  auto camo = [](std::uint32_t pattern, std::uint32_t count, std::uint32_t scale, std::uint16_t rotation) {
    camos::CustomCamo c;
    c.name = "Mine";
    c.pattern = pattern;
    c.count = count;
    c.scale = scale;
    c.rotation = rotation;
    c.finish = 2;
    return c;
  };
  const camos::CustomCamo solid = camo(8, 4, 4, 0), woodland = camo(0, 1, 1, 30), odd = camo(40, 9, 40, 15);
  EXPECT_EQ(custom_camo_summary(&solid, 0).summary, "1 colours, scale 100%, 0 deg");
  EXPECT_EQ(custom_camo_summary(&woodland, 0).summary, "2 colours, scale 55%, 30 deg");
  EXPECT_EQ(custom_camo_summary(&woodland, 0).label, "Woodland - Gloss");
  EXPECT_EQ(custom_camo_summary(&woodland, 0).title, "Mine");
  // Values outside the tables are held to their ends rather than read past them.
  EXPECT_EQ(custom_camo_summary(&odd, 0).label, "Solid - Gloss");
  EXPECT_EQ(custom_camo_summary(&odd, 0).summary, "1 colours, scale 250%, 15 deg");
  EXPECT_EQ(custom_camo_summary(nullptr, 3).title, "Slot 4 - Empty");
}

TEST(WeaponPanel, CamoScreenWithoutAPictureShowsNoSwatch) {
  UiRecords ui = tables_state();
  OpenMenu editor = screen_entry("menu_cac_assault", "next_cac_edit");
  ui.core.open.push_back(editor);
  ui.stats.stats[201] = 500;
  dvar_set(ui.core, ui.stats, "ui_camo_highlighted", "camo_plain");
  const OpenMenu e = screen_entry("assault_popup_cac_camo", "next_pick|201|assault_popup_cac_camo");
  ui.core.open.push_back(e);
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(ui, e, 1920, 1080, list);
  // The weapon's preview and name, but no camo picture or camo name.
  const auto previews = entries_of<draw::Preview>(list);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].spec, "m16:");
  EXPECT_EQ(previews[0].camo, 12u);  // the highlighted camo is previewed
  const std::string letters = joined_letters(list);
  EXPECT_TRUE(drew_letters(letters, "M16"));
  EXPECT_FALSE(drew_letters(letters, "Plain"));
}

// The class editor under a camo choice screen of its primary previews the
// slot as the choice screen does: one gun for the preview id they share.
TEST(WeaponPanel, TheClassEditorUnderAChoiceScreenPreviewsWhatItShows) {
  UiRecords ui = tables_state(25);  // a gun of Harnak's own (400 and above are optional games' guns)
  ui.stats.stats[201] = 25;
  ui.core.open.push_back(screen_entry("menu_cac_assault", "next_cac_edit"));
  dvar_set(ui.core, ui.stats, "ui_camo_highlighted", "camo_plain");
  const OpenMenu e = screen_entry("assault_popup_cac_camo", "next_pick|201|assault_popup_cac_camo");
  ui.core.open.push_back(e);
  ScreenMemory memory;
  memory.class_row = "cac_primary";
  std::vector<draw::DrawCommand> list;
  frontend::draw_next_cac_edit(ui, ui.core.open.front(), 1920, 1080, list, memory);
  draw_next_cac_editor(ui, e, 1920, 1080, list);
  const auto previews = entries_of<draw::Preview>(list);
  ASSERT_EQ(previews.size(), 2u);
  for (const draw::Preview& p : previews) {
    EXPECT_EQ(p.slot, 201);
    EXPECT_EQ(p.spec, "m16:");
    EXPECT_EQ(p.camo, 12u);
    EXPECT_EQ(p.fallback, "hud_m16");
  }
}

TEST(WeaponPanel, SlotSpecFromTheClassStats) {
  UiRecords ui = tables_state();
  EXPECT_FALSE(frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, 0));
  EXPECT_FALSE(frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, 201));  // an empty slot
  ui.stats.stats[201] = 500;
  ui.stats.stats[4201] = *assets::attachment_bit("acog") | *assets::attachment_bit("reflex");
  const auto slot = frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, 201);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->first, "m16:reflex+acog");  // in the class editor's order
  // Row 0 is the weapon under the pointer of a weapon list.
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "0");
  EXPECT_FALSE(frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, 0));
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "ak47");
  const auto highlighted = frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, 0);
  ASSERT_TRUE(highlighted);
  EXPECT_EQ(*highlighted, (std::pair<std::string, std::uint64_t>{"ak47:", 0}));
  EXPECT_FALSE(frontend::cac_popup_ownerdraw(ui.core, ui.stats, ui.content.content, -1));
}

// A weapon list of the class editor previews the weapon under the pointer
// and follows it from row to row.
TEST(WeaponPanel, WeaponScreenFollowsTheHighlightedWeapon) {
  UiRecords ui = tables_state();
  ui.core.open.push_back(screen_entry("menu_cac_assault", "next_cac_edit"));
  ui.stats.stats[201] = 500;
  const OpenMenu e = screen_entry("popup_cac_primary", "next_pick|0|popup_cac_primary");
  ui.core.open.push_back(e);
  auto previewed = [&] {
    std::vector<draw::DrawCommand> list;
    draw_next_cac_editor(ui, e, 1920, 1080, list);
    const auto previews = entries_of<draw::Preview>(list);
    return previews.empty() ? std::string("none") : previews[0].spec;
  };
  EXPECT_EQ(previewed(), "none");  // nothing highlighted yet
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "m16");
  EXPECT_EQ(previewed(), "m16:");
  dvar_set(ui.core, ui.stats, "ui_primary_highlighted", "ak47");
  EXPECT_EQ(previewed(), "ak47:");
}

TEST(WeaponBars, AttachmentsAndComparison) {
  UiRecords ui = tables_state();
  const auto plain = frontend::weapon_bar_stats(ui.core, ui.stats, ui.content.content, "m16:");
  const auto acog = frontend::weapon_bar_stats(ui.core, ui.stats, ui.content.content, "m16:acog+irlaser+");
  const std::array<float, 5> want_plain{0.5f, 0.4f, 0.6f, 0.8f, 0.7f};
  // ACOG: its own values where above 0, the base where empty or 0.
  const std::array<float, 5> want_acog{0.75f, 0.4f, 0.9f, 0.8f, 0.5f};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(plain[i], want_plain[i]) << i;
    EXPECT_FLOAT_EQ(acog[i], want_acog[i]) << i;
  }
  auto coloured = [&](std::optional<std::string_view> compare, const draw::Colour& colour) {
    std::vector<draw::DrawCommand> list;
    frontend::NextCanvas c = frontend::next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    frontend::next_draw_weapon_bars(c, 100, 100, 630, "m16:acog", compare);
    std::vector<float> widths;
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.colour == colour) widths.push_back(q.w);
    return widths;
  };
  EXPECT_TRUE(coloured("m16:acog", frontend::kAccent).empty());  // compared with itself
  EXPECT_TRUE(coloured("m16:acog", frontend::kRed).empty());
  EXPECT_EQ(coloured(std::nullopt, frontend::kAccent).size(), 0u);
  // Against the plain gun: accuracy and range better (green), mobility worse (red).
  EXPECT_EQ(coloured("m16:", frontend::kAccent), (std::vector<float>{125, 150}));
  EXPECT_EQ(coloured("m16:", frontend::kRed), (std::vector<float>{100}));
}

}  // namespace
}  // namespace ui::frontend::custom_camo
