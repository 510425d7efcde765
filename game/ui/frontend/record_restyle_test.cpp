// The combat record's pages moved onto the front end's canvas: row slots,
// pitch and section headers by band, content rows, edit fields, emblem
// cells and swatches, and the footer's Back button.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/record_restyle.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;

Item button(float x, float y, float w, float h, std::uint8_t horz, std::string action, std::string text = "b") {
  Item i;
  i.item_type = 1;
  i.window.rect = {x, y, w, h, horz, 1};
  i.action = std::move(action);
  i.text = std::move(text);
  i.window.name = "combat_row_" + i.text;
  return i;
}

Menu classic_page(std::initializer_list<float> left_ys) {
  Menu m;
  m.window.name = "combat_record";
  m.on_esc = "\"play\" \"mouse_click\" ; \"uiScript\" combatBack ;";
  Item deco;
  deco.window.rect = {0, 34, 220, 22, 1, 1};
  m.items.push_back(deco);  // not a button: dropped
  int n = 0;
  for (float y : left_ys) m.items.push_back(button(0, y, 220, 22, 1, "uiScript x ;", std::to_string(n++)));
  Item back = button(20, 420, 160, 36, 1, "close", "back");
  back.window.name = "Back";
  m.items.push_back(back);
  return m;
}

std::vector<std::pair<std::string, float>> layout(const Menu& m) {
  std::vector<std::pair<std::string, float>> out;
  for (const Item& i : m.items)
    if (i.window.rect.horz_align == 2 && record_canvas_rect(i.window.rect).x < 700)
      out.emplace_back(i.window.name, std::round(record_canvas_rect(i.window.rect).y * 100) / 100);
  return out;
}

void expect_rect(const Item& i, NextRect want) {
  const NextRect r = record_canvas_rect(i.window.rect);
  EXPECT_NEAR(r.x, want.x, 0.02f) << i.window.name;
  EXPECT_NEAR(r.y, want.y, 0.02f) << i.window.name;
  EXPECT_NEAR(r.w, want.w, 0.02f) << i.window.name;
  EXPECT_NEAR(r.h, want.h, 0.02f) << i.window.name;
}

TEST(RecordRestyle, RowsAndHeadersByBand) {
  struct Case {
    std::vector<float> ys;
    std::uint64_t tab;
    std::vector<std::pair<std::string, float>> want;
    float row_height;
  };
  const Case cases[] = {
      // Weapons tab with two pages: five tabs, then Previous and Next.
      {{34, 58, 82, 106, 130, 370, 394}, 1,
       {{"crsec_Record", 176}, {"crsec_Pages", 482}, {"combat_row_0", 210}, {"combat_row_1", 260}, {"combat_row_2", 310},
        {"combat_row_3", 360}, {"combat_row_4", 410}, {"combat_row_5", 516}, {"combat_row_6", 566}, {"cac_back", 984}},
       48},
      // Challenges tab: tabs, four filters, the gun buttons, two page buttons.
      {{34, 58, 82, 106, 130, 178, 202, 226, 250, 298, 322, 370, 394}, 2,
       {{"crsec_Record", 176}, {"crsec_Filter", 482}, {"crsec_Pages", 838}, {"combat_row_0", 210}, {"combat_row_1", 260},
        {"combat_row_2", 310}, {"combat_row_3", 360}, {"combat_row_4", 410}, {"combat_row_5", 516}, {"combat_row_6", 566},
        {"combat_row_7", 616}, {"combat_row_8", 666}, {"combat_row_9", 716}, {"combat_row_10", 766},
        {"combat_row_11", 872}, {"combat_row_12", 922}, {"cac_back", 984}},
       48},
  };
  for (const Case& c : cases) {
    Menu m;
    m.on_esc = "esc";
    for (std::size_t i = 0; i < c.ys.size(); ++i) m.items.push_back(button(0, c.ys[i], 220, 22, 1, "a", std::to_string(i)));
    const Menu out = restyle_combat_record_menu(m, false, c.tab);
    EXPECT_EQ(out.window.name, "next_record");
    EXPECT_EQ(layout(out), c.want);
    EXPECT_NEAR(record_canvas_rect(out.items[3].window.rect).h, c.row_height, 0.01f);
  }
  // 17 distinct rows in three bands fit no pitch: 43 is used anyway.
  Menu m;
  for (int i = 0; i < 17; ++i) m.items.push_back(button(0, i < 5 ? 34.0f + i : i < 12 ? 200.0f + i : 380.0f + i, 220, 22, 1, "a"));
  const Menu out = restyle_combat_record_menu(m, true, 0);
  EXPECT_EQ(out.window.name, "next_emblem");
  const auto rows = layout(out);
  EXPECT_EQ(rows[0].first, "crsec_Emblem");
  EXPECT_NEAR(rows[4].second - rows[3].second, 43, 0.01f);
}

TEST(RecordRestyle, ContentRowsFieldsAndSharedSlots) {
  Menu m = classic_page({34, 58});
  m.items.push_back(button(0, 58, 220, 22, 1, "uiScript twin ;", "twin"));  // the same y: the same slot
  m.items.push_back(button(-377.2857f, 84, 348.5714f, 42, 3, "uiScript combatWeapon m16 ;", "weapon"));
  m.items.push_back(button(-377.2857f, 56, 348.5714f, 22, 3, "uiScript combatCycleWeapon ;", "cycler"));
  Item field = button((-422 + 440) * 0.87142855f - 386, 224, 214.37f, 30, 3, "", "field");
  field.item_type = 4;
  m.items.push_back(field);
  const Menu out = restyle_combat_record_menu(m, false, 3);
  auto find = [&](std::string_view name) -> const Item& {
    for (const Item& i : out.items)
      if (i.window.name == name) return i;
    ADD_FAILURE() << name;
    return out.items.front();
  };
  expect_rect(find("combat_row_weapon"), {826, 294.09f, 998, 85.76f});
  expect_rect(find("combat_row_cycler"), {826, 236.92f, 998, 44.92f});
  expect_rect(find("combat_row_field"), {868.77f, 579.96f, 584.55f, 56});
  expect_rect(find("combat_row_twin"), NextRect{96, 260, 560, 48});
  expect_rect(find("combat_row_1"), NextRect{96, 260, 560, 48});
  // Only buttons and fields are kept, the classic "back" is dropped, and the footer's Back runs Escape.
  EXPECT_EQ(std::count_if(out.items.begin(), out.items.end(), [](const Item& i) { return i.window.name == "Back"; }), 0);
  const Item& back = find("cac_back");
  expect_rect(back, {96, 984, 150, 44});
  EXPECT_EQ(back.text, "Back");
  EXPECT_EQ(back.action, m.on_esc);
  EXPECT_EQ(combat_nav_rows(out.items).size(), 3u);  // two tabs and the twin; content rows and Back are not
  // Every kept item is left to the painter.
  for (const Item& i : out.items) EXPECT_EQ(i.text_scale, 0) << i.window.name;
}

TEST(RecordRestyle, EmblemCellsAndSwatches) {
  Menu m;
  for (int n : {0, 17, 255}) {
    Item cell = button(0, 0, 13, 13, 3, "uiScript combatPixel " + std::to_string(n) + " ;");
    cell.window.name = "pixel_" + std::to_string(n);
    m.items.push_back(cell);
  }
  m.items.push_back(button(0, 0, 20, 20, 3, "uiScript combatColor 5 ;", "swatch"));
  const Menu out = restyle_combat_record_menu(m, true, 0);
  expect_rect(out.items[0], {826, 236, 40, 40});
  expect_rect(out.items[1], {866, 276, 40, 40});
  expect_rect(out.items[2], {1426, 836, 40, 40});
  expect_rect(out.items[3], {1588, 358, 66, 66});
  // No button in the classic left column: no header, but a Back from the first button.
  EXPECT_EQ(out.items.back().window.name, "cac_back");
  EXPECT_TRUE(restyle_combat_record_menu(Menu{}, true, 0).items.empty());
}

}  // namespace
}  // namespace ui::frontend
