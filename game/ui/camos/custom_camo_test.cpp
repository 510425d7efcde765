// Custom camo designs: the draft read from settings, the definition text
// both ways, the colour conversions and the picker and editor commands.
#include "game/ui/camos/custom_camo.hpp"

#include <gtest/gtest.h>

#include "game/ui/menu.hpp"

namespace ui::camos {
namespace {

UiState camo_state() {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"tarnwick_camo_picker", "tarnwick_camo_editor", "next_camo_color", "assault_popup_cac_camo",
                           "sniper_popup_cac_camo2"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  return ui_state_new(content, {}, {});
}
void run(UiState& s, std::vector<std::string> t) { ccamo_command(s, t); }

TEST(CustomCamoColours, HsvBothWays) {
  const Hsv red = rgb_to_hsv(0x0000FF);
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  EXPECT_FLOAT_EQ(red.v, 1);
  EXPECT_EQ(packed_hex(hsv_to_rgb(120, 1, 0.5f)), "008000");
  EXPECT_EQ(packed_hex(hsv_to_rgb(-240, 1, 1)), "00ff00");
  EXPECT_NEAR(rgb_to_hsv(hsv_to_rgb(200, 0.5f, 0.8f)).h, 200, 1);
}

TEST(CustomCamoText, RoundTripAndCleaning) {
  UiState s = camo_state();
  dvar_set(s, "ccamo_name", "Tiger, striped!! and very long name");
  dvar_set(s, "ccamo_pattern", "12");
  dvar_set(s, "ccamo_count", "1");
  dvar_set(s, "ccamo_color1", "30");
  dvar_set(s, "ccamo_rgb2", "ABCDEF");
  dvar_set(s, "ccamo_rotation", "3");
  const CustomCamo c = ccamo_draft_from_dvars(s, 2);
  EXPECT_EQ(c.name, "Tiger striped an");
  EXPECT_EQ(c.pattern, 8u);
  EXPECT_EQ(c.colour_count, 3u);
  EXPECT_EQ(c.colours[0], camo_palette()[23]);
  EXPECT_EQ(c.colours[1], (Rgb8{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(c.rotation, 45);
  const std::string text = custom_camo_to_text(c);
  EXPECT_EQ(text, "8,3,2496aa.abcdef.181816.181816,0,45,0,Tiger striped an");
  EXPECT_EQ(custom_camo_from_text(text), c);
  EXPECT_FALSE(custom_camo_from_text("8,3,24aaba.abcdef,0,45,0,x"));
  dvar_set(s, "ccamo_name", "%%%");
  EXPECT_EQ(ccamo_draft_from_dvars(s, 2).name, "Custom Camo 3");
}

TEST(CustomCamoCommands, SaveEquipDeleteAndThePicker) {
  for (std::int32_t id = 300; id <= 308; ++id) custom_camo_slot_stat(id, nullptr);
  UiState s = camo_state();
  s.stats.stats[201] = 25;
  run(s, {"ccamoopen", "201"});
  EXPECT_EQ(dvar_get(s, "ccamo_slot"), "0");
  EXPECT_EQ(s.open.back().name, "tarnwick_camo_picker");
  run(s, {"ccamoslot", "3"});  // empty: the editor opens on a fresh design
  EXPECT_EQ(s.open.back().name, "tarnwick_camo_editor");
  EXPECT_EQ(dvar_get(s, "ccamo_name"), "Custom Camo 4");
  ASSERT_TRUE(custom_camo_slot_get(308));
  run(s, {"ccamosave"});
  ASSERT_TRUE(custom_camo_slot_get(303));
  EXPECT_FALSE(dvar_get(s, "tarnwick_ccamo_3").empty());
  EXPECT_EQ(stat_get(s.stats, 209), 0);  // saving does not equip
  menu_open(s, "assault_popup_cac_camo");
  menu_open(s, "sniper_popup_cac_camo2");
  run(s, {"ccamoslot", "3"});
  EXPECT_EQ(stat_get(s.stats, 209), 303);
  EXPECT_TRUE(s.open.empty());  // the picker and both camo popups closed
  run(s, {"ccamoopen", "201"});
  EXPECT_EQ(dvar_get(s, "ccamo_slot"), "3");

  // The colour picker edits a row and cancel puts the old colour back.
  run(s, {"ccamocolor", "9"});
  EXPECT_EQ(dvar_get(s, "ccamo_pick_row"), "4");
  const std::string was = dvar_get(s, "ccamo_pick_was");
  run(s, {"ccamocolorhue", "120"});
  run(s, {"ccamocolorsv", "100", "50"});
  EXPECT_EQ(dvar_get(s, "ccamo_rgb4"), "008000");
  run(s, {"ccamocolorcancel"});
  EXPECT_EQ(dvar_get(s, "ccamo_rgb4"), was);

  run(s, {"ccamodelete"});
  EXPECT_FALSE(custom_camo_slot_get(303));
  EXPECT_EQ(dvar_get(s, "tarnwick_ccamo_3"), "");
  EXPECT_EQ(stat_get(s.stats, 209), 0);  // it was worn: unequipped
  for (std::int32_t id = 300; id <= 308; ++id) custom_camo_slot_stat(id, nullptr);
}

}  // namespace
}  // namespace ui::camos
