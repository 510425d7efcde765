// The classic panel kit: panel space and columns, the font chosen by pixel
// size, fitted texts and the centred title, the challenge-style button and
// frame cloned from a small template, page buttons, plain items and the
// challenge-style base page.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/panel_kit.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "game/ui/camos/screens_test_support.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"

namespace ui::camos {
namespace {

using namespace testing_support;
using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;

TEST(PanelKit, PanelSpaceAndColumns) {
  // The two ends of panel space: (260 + 440) * 0.87142855 - 386 is 224.
  EXPECT_FLOAT_EQ(classic_panel_x(-440), -386);
  EXPECT_FLOAT_EQ(classic_panel_x(260), 224);
  struct Case {
    std::vector<float> xs;
    std::set<std::uint8_t> columns;
  };
  // The values on either side of 170 and 360 pin down which column owns each limit, and an empty
  // list must give an empty set.
  const Case cases[] = {{{100, 200, 365}, {0, 1, 3}}, {{169.9f}, {0}}, {{170}, {1}}, {{359.9f, 360}, {1, 3}}, {{}, {}}};
  for (const auto& c : cases) EXPECT_EQ(item_columns_by_x(c.xs), c.columns);
}

TEST(PanelKit, FontByPixelSize) {
  UiRecords s = screens_state();
  struct Case {
    float ui_scale, size;
    std::uint64_t font;
  };
  // 0 small, 1 normal, 2 big; no "extraBigFont" is loaded: the first font.
  const Case cases[] = {{1.5f, 14.4f, 2}, {1, 14.4f, 1}, {1, 12, 0}, {1, 12.5f, 1}, {1, 34, 2}, {1, 40, 0}};
  for (const auto& c : cases) {
    auto f = classic_panel_font(s.content.content, c.ui_scale, c.size);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->index, c.font) << c.ui_scale << " " << c.size;
    // Scaling by the chosen font's own height makes the text come out at the requested pixel size
    // whichever font was picked.
    EXPECT_FLOAT_EQ(f->scale, c.size * c.ui_scale / float(s.content.content->fonts[f->index].pixel_height));
  }
  // Content without any fonts must give none, not a default font.
  UiRecords empty = ui_records_new(std::make_shared<UiContent>(), {}, {});
  EXPECT_FALSE(classic_panel_font(empty.content.content, 1, 14));
}

TEST(PanelKit, FittedText) {
  UiRecords s = screens_state();
  // Size 18 at scale 1: 9 pixels a character; 100 panel units hold 87.1 pixels.
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  // Nine characters take 81 pixels and fit; ten take 90 and do not, so six letters and three dots,
  // again 81, remain. A width of 10 units holds only 8.7 pixels, yet the dots are still shown,
  // while an empty text gets none.
  const Case cases[] = {{"ABCDEFGHI", 100, "ABCDEFGHI"},
                        {"ABCDEFGHIJ", 100, "ABCDEF..."},
                        {"ABCDEFGHIJ", 10, "..."},
                        {"", 10, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(classic_panel_fit_text(s.content.content, 1, 18, c.width, c.text), c.shown) << c.text;
  // Shortened by whole characters: what is left stays valid text.
  const std::string cut = classic_panel_fit_text(s.content.content, 1, 18, 60,
                                                 "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"
                                                 "ABCDEFGH");
  EXPECT_TRUE(cut.ends_with("..."));
  // Decoding and encoding again gives the same bytes only if no character was split.
  EXPECT_EQ(base::encode_utf8(base::decode_utf8(cut)), cut);
}

TEST(PanelKit, TitleIsCentredAtAnyWindowSize) {
  UiRecords s = screens_state();
  for (float height : {480.0f, 720.0f}) {
    // Both windows are 4:3, 640 by 480 and 960 by 720, so the UI scale changes between the runs
    // and the centring has to follow it.
    const auto placement = draw::screen_placement(height * 4 / 3, height);
    std::vector<draw::DrawCommand> out;
    PanelCanvas c{s.content.content, placement, out};
    classic_panel_draw_title(c, "CUSTOM CAMOS");
    ASSERT_EQ(out.size(), 1u);
    const auto& t = std::get<draw::Text>(out[0]);
    // Measures the text that was really drawn, with its own font and scale, so the check does not
    // lean on the kit's conversion to panel units.
    const float width = draw::text_measure_utf8(s.content.content->fonts[t.font], t.text, t.scale);
    // The expected centre is placed through the same alignment as the title, as a point without
    // width.
    const auto centre = draw::ui_place_rect(placement, classic_panel_x(-230), 47, 0, 0, 3, 1);
    EXPECT_NEAR(t.x + width / 2, centre.x, 0.01f) << height;
    EXPECT_FLOAT_EQ(t.y, centre.y);
    EXPECT_EQ(t.colour, (draw::Colour{1, 1, 1, 0.9f}));
  }
}

TEST(PanelKit, ChallengeButton) {
  UiRecords s = screens_state();
  const Rect target{0, 58, 220, 22, 1, 1};
  auto items = clone_challenges_button(*s.content.content, target, 7, "Label", "ccamoSlot 2", false);
  ASSERT_EQ(items.size(), 5u);
  // The clickable item is the last of the five; the ones before it are decorations.
  const Item& b = items[4];
  EXPECT_EQ(b.window.name, "combat_row_7");
  EXPECT_EQ(b.text, "Label");
  EXPECT_EQ(b.window.rect, target);
  // The whole string is compared because the menu runs it as a script: the click sound comes
  // first, then the command with its argument.
  EXPECT_EQ(b.action, "\"play\" \"mouse_click\" ; \"uiScript\" ccamoSlot 2 ;");
  // Focus must store the button's own id, not the number left in the template's script.
  EXPECT_NE(b.on_focus.find("\"setLocalVarInt\" \"ui_highlight\" 7 ;"), std::string::npos);
  EXPECT_TRUE(b.on_accept.empty() && b.dvar.empty());
  EXPECT_EQ(b.window.static_flags & 0x100000u, 0u);
  // Decorations: the side strip is 22 * 5.5 / 22 wide.
  struct Case {
    std::size_t index;
    float x, w;
  };
  // The target is 220 wide, so the body items take 220 - 5.5 = 214.5 and the strip starts where
  // they end.
  for (const Case& c : {Case{0, 0, 214.5f}, Case{2, 214.5f, 5.5f}, Case{3, 0, 214.5f}}) {
    EXPECT_FLOAT_EQ(items[c.index].window.rect.x, c.x) << c.index;
    EXPECT_FLOAT_EQ(items[c.index].window.rect.w, c.w) << c.index;
    EXPECT_NE(items[c.index].window.static_flags & 0x100000u, 0u);
    EXPECT_EQ(items[c.index].window.dynamic_flags, 4u);
  }
  // The highlight's condition has to name the same variable and id that the focus script sets;
  // with another id, focusing this button would not light it.
  const drelk::zone::generic::Expression lit = {ExprOp{16}, ExprOp{58}, ExprString{"ui_highlight"},
                                                ExprOp{1},  ExprOp{12}, ExprInt{7}};
  EXPECT_EQ(items[1].visible_exp, lit);
  // Only the highlight depends on focus, so the body item carries no condition.
  EXPECT_TRUE(items[0].visible_exp.empty());

  // Selected: its highlight always shows and its text takes the disabled colour.
  auto selected = clone_challenges_button(*s.content.content, target, 7, "Label", "x", true);
  // An empty condition means the item is shown without regard to focus.
  EXPECT_TRUE(selected[1].visible_exp.empty());
  EXPECT_EQ(selected[4].window.fore_color, s.content.content->menus.at("menu_challenges")->disable_color);
  // A decoration never ends up with a negative width.
  auto narrow = clone_challenges_button(*s.content.content, {0, 0, 3, 22, 1, 1}, 1, "", "x", false);
  // With a width of 3 the body would be 3 - 5.5 = -2.5 wide, so it is held at 0.
  EXPECT_FLOAT_EQ(narrow[0].window.rect.w, 0);

  // The argument false gives a state without the challenges menu, so there is nothing to clone.
  EXPECT_TRUE(clone_challenges_button(*screens_state(false).content.content, target, 1, "", "x", false).empty());
  // The button needs four items before it.
  Menu short_template = challenges_template();
  // Dropping three leading items leaves the matching button with fewer than four items before it.
  short_template.items.erase(short_template.items.begin(), short_template.items.begin() + 3);
  UiRecords s2 = screens_state(false);
  // The handle gives read-only access to the content, so the cast is needed to put the changed
  // template in.
  std::const_pointer_cast<UiContent>(s2.content.content)->menus["menu_challenges"] =
      std::make_shared<Menu>(short_template);
  EXPECT_TRUE(clone_challenges_button(*s2.content.content, target, 1, "", "x", false).empty());
}

TEST(PanelKit, ChallengeFrame) {
  UiRecords s = screens_state();
  auto frame = clone_challenges_frame(*s.content.content, {-386, 34, 366, 382, 3, 1});
  ASSERT_EQ(frame.size(), 10u);
  // The factors differ, about 1.317 across and 1.067 down, so a mix-up of the two axes would show.
  const float sx = 366.0f / 278, sy = 382.0f / 358;
  EXPECT_FLOAT_EQ(frame[0].window.rect.x, -386);
  EXPECT_FLOAT_EQ(frame[0].window.rect.w, 366);
  EXPECT_FLOAT_EQ(frame[0].window.rect.h, 382);
  EXPECT_EQ(frame[0].window.rect.horz_align, 3);
  // This item is offset by 10 and 20 in the template frame; scaled, that puts it at about x =
  // -372.8 and y = 55.3.
  EXPECT_FLOAT_EQ(frame[1].window.rect.x, -386 + 10 * sx);
  EXPECT_FLOAT_EQ(frame[1].window.rect.y, 34 + 20 * sy);
  for (const Item& i : frame) EXPECT_NE(i.window.static_flags & 0x100000u, 0u);
  Menu small = challenges_template();
  // With 146 items the last index is 145, one short of the frame's last item.
  small.items.resize(146);
  UiRecords s2 = screens_state(false);
  std::const_pointer_cast<UiContent>(s2.content.content)->menus["menu_challenges"] = std::make_shared<Menu>(small);
  EXPECT_TRUE(clone_challenges_frame(*s2.content.content, {0, 0, 278, 358, 3, 1}).empty());
}

TEST(PanelKit, PageButtonsOnlyWhenTheEntriesDoNotFit) {
  UiRecords s = screens_state();
  Menu m;
  // Six entries exactly fill a page of six, so no buttons are added; the seventh entry brings
  // both.
  combat_page_buttons(s.content.content, m, 6, 6);
  EXPECT_TRUE(m.items.empty());
  combat_page_buttons(s.content.content, m, 7, 6);
  // Two buttons of five items each, with the clickable ones at 4 and 9. The count also relies on
  // the first call having added nothing to the same menu.
  ASSERT_EQ(m.items.size(), 10u);
  EXPECT_EQ(m.items[4].text, "Previous");
  EXPECT_EQ(m.items[4].window.name, "combat_row_30");
  EXPECT_FLOAT_EQ(m.items[4].window.rect.y, 370);
  EXPECT_NE(m.items[4].action.find("combatPage -1"), std::string::npos);
  EXPECT_EQ(m.items[9].text, "Next");
  EXPECT_FLOAT_EQ(m.items[9].window.rect.y, 394);
}

TEST(PanelKit, PlainItems) {
  const Item b = classic_button_item(-440, 100, 100, 30, "combatPixel 3");
  EXPECT_FLOAT_EQ(b.window.rect.x, -386);
  // 100 panel units times 0.87142855.
  EXPECT_FLOAT_EQ(b.window.rect.w, 87.142855f);
  EXPECT_EQ(b.window.rect.horz_align, 3);
  EXPECT_EQ(b.window.rect.vert_align, 1);
  EXPECT_EQ(b.item_type, 1);
  // The plain button's script has neither quotes nor a click sound, unlike the cloned one.
  EXPECT_EQ(b.action, "uiScript combatPixel 3 ;");
  const Item f = classic_identity_edit_field(-164, 124, "cr_clan_draft", 4);
  EXPECT_EQ(f.item_type, 4);
  EXPECT_EQ(f.dvar, "cr_clan_draft");
  // The field is built from a button, so this checks that the button's click action was removed
  // and the command is left only on accept.
  EXPECT_TRUE(f.action.empty());
  EXPECT_EQ(f.on_accept, "uiScript combatApplyIdentity ;");
  EXPECT_FLOAT_EQ(f.window.rect.y, 224);
  EXPECT_EQ(std::get<drelk::zone::generic::EditField>(f.type_data).max_chars, 4);
  const std::vector<std::string> labels = {"Matte", "Satin", "Gloss"};
  const Multi m = choice_item_data(labels);
  EXPECT_EQ(m.dvar_list, labels);
  // Position, text value and number must agree for each label, as the lists are read side by side.
  EXPECT_EQ(m.dvar_str, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(m.dvar_value, (std::vector<float>{0, 1, 2}));
  EXPECT_TRUE(m.str_def);
}

TEST(PanelKit, ChallengesStylePage) {
  UiRecords s = screens_state();
  const Menu page =
      build_challenges_style_page(*s.content.content, "tarnwick_camo_picker", "CUSTOM CAMOS", "ccamoBack");
  EXPECT_EQ(page.window.name, "tarnwick_camo_picker");
  EXPECT_TRUE(page.full_screen);
  const std::string back = "\"play\" \"mouse_click\" ; \"uiScript\" ccamoBack ;";
  EXPECT_EQ(page.on_esc, back);
  // The expression is replaced as a whole, so nothing of the template's title may remain.
  EXPECT_EQ(page.items[0].text_exp, (drelk::zone::generic::Expression{ExprString{"CUSTOM CAMOS"}}));
  // The back item is matched without regard to case.
  EXPECT_EQ(page.items[1].action, back);  // named "BACK"
  // The template itself is left as loaded.
  EXPECT_EQ(s.content.content->menus.at("menu_challenges")->items[1].action, "close menu_challenges");
  // Without the template the page still gets its name but has no items.
  const Menu bare = build_challenges_style_page(*screens_state(false).content.content, "x", "T", "b");
  EXPECT_EQ(bare.window.name, "x");
  EXPECT_TRUE(bare.items.empty());
}

}  // namespace
}  // namespace ui::camos
