// The open-menu stack driven through the menu input step with the sample
// install's menus: hover focus, clicks, Enter and Escape, the pad's keys,
// items bound to settings (and the stats file they persist in), text entry
// and key capture.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/input.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "game/ui/activation.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/draw/panels.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui {
namespace {

using eng::KeyCode;
using eng::MouseButton;

// A 1280 x 960 window: scale 2, no side bars.
constexpr float kScale = 2;

class MenuInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = testing_support::sample_content();
    ASSERT_TRUE(content);
    state = ui_records_new(content, default_setting_pages(), StatsStore{});
    // The classic menus' layout (the new style restyles the quit popup).
    dvar_set(state.core, state.stats, "ui_menustyle", "classic");
    menu_open(state, "main");
    // The main menu opens its button list over itself; these tests work its own buttons.
    menu_close(state, "main_text");
  }
  MenuInputFrame frame(std::optional<std::pair<float, float>> virtual_cursor = std::nullopt) {
    MenuInputFrame f;
    f.window.physical_width = 640 * kScale;
    f.window.physical_height = 480 * kScale;
    if (virtual_cursor) f.window.cursor = std::pair{virtual_cursor->first * kScale, virtual_cursor->second * kScale};
    return f;
  }
  MenuInputFrame press(KeyCode k) {
    MenuInputFrame f = frame(cursor);
    f.keys_held = f.keys_pressed = f.key_events = {k};
    return f;
  }
  MenuInputFrame click(float x, float y, MouseButton b = MouseButton::left()) {
    cursor = std::pair{x, y};
    MenuInputFrame f = frame(cursor);
    f.buttons_held = f.buttons_pressed = {b};
    return f;
  }
  MenuInputResult hover(float x, float y) {
    cursor = std::pair{x, y};
    return ui_input_step(state, frame(cursor));
  }
  // The centre of the named item of the top menu, in virtual units.
  std::pair<float, float> centre(std::string_view name) {
    const auto& items = state.core.open.back().menu->items;
    for (const auto& i : items)
      if (i.window.name == name) return {i.window.rect.x + i.window.rect.w / 2, i.window.rect.y + i.window.rect.h / 2};
    ADD_FAILURE() << "no item " << name;
    return {0, 0};
  }
  std::string top() const { return state.core.open.empty() ? "" : state.core.open.back().name; }

  std::shared_ptr<const UiContent> content;
  UiRecords state;
  std::optional<std::pair<float, float>> cursor;
};

TEST_F(MenuInputTest, TheFocusFollowsTheCursorAndAClickActivates) {
  auto [sx, sy] = centre("start");
  hover(sx, sy);
  ASSERT_TRUE(state.core.focus_menu);
  EXPECT_EQ(*state.core.focus_menu, "main");
  EXPECT_EQ(state.core.open.back().menu->items[state.core.focus_item].window.name, "start");
  // Over the title (a decoration) nothing has the focus.
  hover(320, 90);
  EXPECT_FALSE(state.core.focus_menu);
  // Enter with no focus activates nothing.
  ui_input_step(state, press(KeyCode::Enter));
  EXPECT_EQ(top(), "main");

  auto [ox, oy] = centre("options");
  ui_input_step(state, click(ox, oy));
  EXPECT_EQ(top(), "options");
  // Escape runs the top menu's onESC.
  ui_input_step(state, press(KeyCode::Escape));
  EXPECT_EQ(top(), "main");
  EXPECT_TRUE(state.core.escape_handled);
  // Outside the window the cursor is not inside and nothing is hovered.
  MenuInputFrame outside = frame();
  outside.window.cursor = std::pair{-5.0f, 10.0f};
  ui_input_step(state, outside);
  EXPECT_FALSE(state.core.cursor_inside);
}

TEST_F(MenuInputTest, TheStartButtonLeavesAStartAndQuitAsksFirst) {
  auto [sx, sy] = centre("start");
  MenuInputResult r = ui_input_step(state, click(sx, sy));
  ASSERT_TRUE(r.start_map);
  EXPECT_EQ(*r.start_map, dvar_get(state.core, "ui_mapname"));
  EXPECT_FALSE(state.core.pending_map);  // taken once

  auto [qx, qy] = centre("quit");
  ui_input_step(state, click(qx, qy));
  ASSERT_EQ(top(), "popmenu_quit");
  auto [nx, ny] = centre("no");
  r = ui_input_step(state, click(nx, ny));
  EXPECT_EQ(top(), "main");
  EXPECT_FALSE(r.quit);
  ui_input_step(state, click(qx, qy));
  auto [yx, yy] = centre("yes");
  r = ui_input_step(state, click(yx, yy));
  EXPECT_TRUE(r.quit);
}

TEST_F(MenuInputTest, SettingItemsReadAndWriteTheStoreAndPersist) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarnwick-ui-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  state.stats.save_path = dir / "stats.txt";
  menu_open(state, "options");
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "5");
  auto [x, y] = centre("sensitivity");
  hover(x, y);
  ui_input_step(state, press(KeyCode::ArrowRight));
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "5.25");
  // The right button steps back.
  ui_input_step(state, click(x, y, MouseButton::right()));
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "5");
  ui_input_step(state, press(KeyCode::ArrowRight));
  // A click on the bar sets the value at that point: the bar starts 46 units right of the label offset.
  const Item* slider = nullptr;
  for (const auto& i : state.core.open.back().menu->items)
    if (i.dvar == "sensitivity") slider = &i;
  ASSERT_TRUE(slider);
  const float bar_start = slider->window.rect.x + slider->text_align_x + 46;
  ui_input_step(state, click(bar_start + 32, y));  // half way
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "10.25");

  auto [tx, ty] = centre("m_invert");
  ui_input_step(state, click(tx, ty));
  EXPECT_EQ(dvar_get(state.core, "m_invert"), "1");
  auto [fx, fy] = centre("r_texfilter");
  ui_input_step(state, click(fx, fy));
  EXPECT_EQ(dvar_get(state.core, "r_texfilter"),
            "bilinear");  // from the default 16, the last choice, round to the first
  EXPECT_EQ(dvar_get(state.core, "r_preset"), "custom");

  // The step saved the changed settings; a new state reads them back.
  StatsStore reread = stats_store_load(content.get(), std::nullopt, dir / "stats.txt", false);
  UiRecords again = ui_records_new(content, default_setting_pages(), std::move(reread));
  EXPECT_EQ(dvar_get(again.core, "sensitivity"), "10.25");
  EXPECT_EQ(dvar_get(again.core, "m_invert"), "1");
  EXPECT_EQ(dvar_get(again.core, "r_texfilter"), "bilinear");
  EXPECT_EQ(dvar_get(again.core, "r_preset"), "custom");
  std::filesystem::remove_all(dir);
}

TEST_F(MenuInputTest, TextEntryTypesIntoTheFieldUpToItsLimit) {
  menu_open(state, "options");
  auto [x, y] = centre("tarnwick_player_name");
  ui_input_step(state, click(x, y));
  ASSERT_TRUE(state.core.edit_menu);
  dvar_set(state.core, state.stats, "tarnwick_player_name", "");
  MenuInputFrame f = frame(cursor);
  f.typed = {"Ann\t", "a\nb", "0123456789abcdefgh"};
  ui_input_step(state, f);
  EXPECT_EQ(dvar_get(state.core, "tarnwick_player_name"), "Annab0123456789a");  // 16 characters, no controls
  ui_input_step(state, press(KeyCode::Backspace));
  EXPECT_EQ(dvar_get(state.core, "tarnwick_player_name"), "Annab0123456789");
  // Escape ends the edit, keeps the text and does not close the page.
  ui_input_step(state, press(KeyCode::Escape));
  EXPECT_FALSE(state.core.edit_menu);
  EXPECT_EQ(top(), "options");
  EXPECT_EQ(dvar_get(state.core, "tarnwick_player_name"), "Annab0123456789");
  ui_input_step(state, press(KeyCode::Escape));
  EXPECT_EQ(top(), "main");
}

TEST_F(MenuInputTest, ABindingItemCapturesTheNextKeyAfterARelease) {
  menu_open(state, "options");
  auto [x, y] = centre("bind_forward");
  ui_input_step(state, click(x, y));
  ASSERT_NE(state.core.capture_action, 255);
  // Still held: not armed, nothing bound.
  MenuInputFrame held = frame(cursor);
  held.buttons_held = {MouseButton::left()};
  ui_input_step(state, held);
  EXPECT_FALSE(state.core.capture_armed);
  ui_input_step(state, frame(cursor));
  EXPECT_TRUE(state.core.capture_armed);
  // A key that cannot be bound leaves the capture listening.
  ui_input_step(state, press(KeyCode::F10));
  EXPECT_NE(state.core.capture_action, 255);
  // KeyS belongs to "back": it moves to "forward", which keeps its first key,
  // and the page says so under the menu.
  ui_input_step(state, press(KeyCode::KeyS));
  EXPECT_EQ(state.core.capture_action, 255);
  EXPECT_EQ(dvar_get(state.core, "bind_forward"), "KeyW KeyS");
  EXPECT_EQ(dvar_get(state.core, "bind_back"), "");
  EXPECT_EQ(state.core.binding_notice, "S moved from Backpedal to Forward. Backpedal is now unbound.");
  std::vector<draw::DrawCommand> out;
  draw::menu_draw_panels(state, state.core.open.back(), draw::screen_placement(640 * kScale, 480 * kScale), out);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const draw::DrawCommand& c) {
    const auto* t = std::get_if<draw::Text>(&c);
    return t && t->text == state.core.binding_notice;
  }));
  // A key no other action holds says nothing; the next capture clears the notice.
  ui_input_step(state, click(x, y));
  EXPECT_TRUE(state.core.binding_notice.empty());
  ui_input_step(state, frame(cursor));
  ui_input_step(state, press(KeyCode::KeyP));
  EXPECT_EQ(dvar_get(state.core, "bind_forward"), "KeyW KeyP");
  EXPECT_TRUE(state.core.binding_notice.empty());
}

// The notice names the actions by their pages' labels and says when the
// other action is left without a key.
TEST(BindingNotice, NamesTheKeyAndBothActions) {
  struct Case {
    bindings::KeyBinding key;
    std::uint8_t from, to;
    bool unbound;
    const char* notice;
  };
  const Case cases[] = {
      {KeyCode::KeyI, 22, 0, true, "I moved from Inspect Weapon to Forward. Inspect Weapon is now unbound."},
      {KeyCode::KeyS, 1, 0, false, "S moved from Backpedal to Forward."},
      {MouseButton::left(), 10, 11, true, "MOUSE1 moved from Attack to Aim Down the Sight. Attack is now unbound."},
  };
  for (const Case& c : cases) EXPECT_EQ(binding_moved_notice(c.key, c.from, c.to, c.unbound), c.notice);
}

TEST_F(MenuInputTest, PressingAnItemByItsLabel) {
  menu_press_item_by_label(state, "OPTIONS");
  EXPECT_EQ(top(), "options");
  menu_press_item_by_label(state, "nothing like this");
  EXPECT_EQ(top(), "options");
}

TEST(SliderValues, RoundToTheStepAndToThousandths) {
  EXPECT_EQ(slider_value_text(1, 30, 0.5f, 0.5f), "15.5");
  EXPECT_EQ(slider_value_text(0, 1, 0.05f, 0.333f), "0.35");
  EXPECT_EQ(slider_value_text(65, 80, 1, 1), "80");
  EXPECT_EQ(slider_value_text(0, 10, 0, 0.25f), "3");  // no step: whole numbers, halves away from zero
}

// Every slider of the install's menus, at the ends of its range, draws its bar
// clear of the texts on its row: the label and the value stand beside the bar,
// never under it.
TEST_F(MenuInputTest, ASliderBarStandsClearOfTheTextsOnItsRow) {
  std::size_t sliders = 0;
  for (const auto& [name, menu] : content->menus) {
    for (const Item& item : menu->items) {
      if (item.item_type != 10 || base::to_ascii_lower(item.window.name).starts_with("set_")) continue;
      const SettingDefault* entry = menu_item_setting_entry(state.core, item);
      if (!entry || entry->kind != SettingKind::Slider) continue;
      ++sliders;
      menu_open(state, name);
      for (const float v : {entry->min, entry->max}) {
        dvar_set(state.core, state.stats, item.dvar, fmt::format("{}", v));
        std::vector<draw::DrawCommand> out;
        ASSERT_TRUE(draw::menu_draw_open_menu(state.core, state.stats, state.content.content, state.browser,
                                              state.core.open.back(),
                                              draw::screen_placement(640 * kScale, 480 * kScale), out));
        // The track is the first fill in the track's grey after the item's window; the thumb follows it.
        std::optional<draw::Fill> track, thumb;
        for (std::size_t i = 0; i + 2 < out.size() && !track; ++i)
          if (const auto* f = std::get_if<draw::Fill>(&out[i]); f && (*f).colour[0] == 0.3f && (*f).colour[1] == 0.3f)
            if (const auto* t = std::get_if<draw::Fill>(&out[i + 2])) {
              track = *f;
              thumb = *t;
            }
        ASSERT_TRUE(track) << name << " " << item.dvar;
        for (const draw::DrawCommand& c : out) {
          const auto* t = std::get_if<draw::Text>(&c);
          if (!t || t->text.empty() || t->font >= content->fonts.size()) continue;
          const float top = t->y - float(content->fonts[t->font].pixel_height) * t->scale;
          if (t->y < thumb->y || top > thumb->y + thumb->h) continue;  // another row
          const float width = draw::text_measure_utf8(content->fonts[t->font], t->text, t->scale);
          EXPECT_TRUE(t->x + width <= track->x || t->x >= track->x + track->w)
              << name << ": \"" << t->text << "\" from " << t->x << " to " << t->x + width << " under the bar from "
              << track->x << " to " << track->x + track->w << " (value " << v << ")";
        }
      }
      menu_close(state, name);
    }
  }
  EXPECT_GT(sliders, 0u) << "the install's menus have sliders";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The classic style's Rename Class: the name field takes the keys as the
// dialog opens, and Enter keeps the name typed and closes the dialog.
TEST_F(MenuInputTest, RenameClassTakesTheKeysAtOnceAndEnterClosesIt) {
  menu_open(state, "menu_cac_specops");
  menu_open(state, "specops_popup_rename");
  ASSERT_EQ(top(), "specops_popup_rename");
  ASSERT_TRUE(state.core.edit_menu) << "the field waits for a click";
  EXPECT_EQ(*state.core.edit_menu, "specops_popup_rename");
  for (int i = 0; i < 16; ++i) ui_input_step(state, press(KeyCode::Backspace));
  MenuInputFrame typed = frame(cursor);
  typed.typed = {"R", "a", "n", "g", "e", "r"};
  ui_input_step(state, typed);
  ui_input_step(state, press(KeyCode::Enter));
  EXPECT_EQ(dvar_get(state.core, "customclass2"), "Ranger");
  EXPECT_EQ(top(), "menu_cac_specops") << "Enter left the dialog open";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The index of the top menu's edit field.
std::uint64_t edit_field_of(const MenuCore& core) {
  const auto& items = core.open.back().menu->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].item_type == 4) return i;
  ADD_FAILURE() << "no edit field in " << core.open.back().name;
  return 0;
}

// The new profile's name popup, in both styles: the name typed, then Enter
// (the keyboard's, the keypad's or the pad's confirm) creates the profile as
// the Create button does and closes the popup; the pad's back ends the edit
// and creates nothing.
TEST_F(MenuInputTest, EnterInTheNewProfileNameCreatesTheProfile) {
  struct Case {
    const char* style;
    const char* how;
    std::vector<KeyCode> key_events, pad_injected;
    KeyCode key;
    bool creates;
  };
  const Case cases[] = {
      {"classic", "Enter", {KeyCode::Enter}, {}, KeyCode::Enter, true},
      {"classic", "keypad Enter", {KeyCode::NumpadEnter}, {}, KeyCode::NumpadEnter, true},
      {"classic", "the pad's confirm", {}, {KeyCode::Enter}, KeyCode::Enter, true},
      {"classic", "the pad's back", {}, {KeyCode::Escape}, KeyCode::Escape, false},
      {"", "Enter", {KeyCode::Enter}, {}, KeyCode::Enter, true},
      {"", "the pad's confirm", {}, {KeyCode::Enter}, KeyCode::Enter, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} style, {}", *c.style ? c.style : "new", c.how));
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("tw_input_profiles_{}", ::getpid());
    std::filesystem::remove_all(dir);
    testing::ScopedEnv env("TARNWICK_PROFILEDIR", dir.c_str());
    profiles::invalidate_profile_list();
    dvar_set(state.core, state.stats, "ui_menustyle", c.style);
    dvar_set(state.core, state.stats, "ui_playerprofilenamenew", "");
    menu_open(state, "profile_create_popmenu");
    const std::string popup = top();
    ASSERT_NE(popup.find("profile_create_popmenu"), std::string::npos);
    menu_begin_edit_field(state.core, state.stats, state.content.content, popup, edit_field_of(state.core));
    ASSERT_TRUE(state.core.edit_menu);
    const std::string name = fmt::format("Kestrel{}", ++n);
    MenuInputFrame typed = frame(cursor);
    typed.typed = {name};
    ui_input_step(state, typed);
    MenuInputFrame f = frame(cursor);
    f.keys_held = f.keys_pressed = {c.key};
    f.key_events = c.key_events;
    f.pad_injected = c.pad_injected;
    ui_input_step(state, f);
    EXPECT_FALSE(state.core.edit_menu) << "the edit goes on";
    const std::string folder = base::to_ascii_lower(name);
    EXPECT_EQ(std::filesystem::exists(dir / "profiles" / folder / "stats.txt"), c.creates);
    EXPECT_EQ(top() == popup, !c.creates) << "the popup " << (c.creates ? "stayed open" : "closed");
    while (!state.core.open.empty() && top() != "main") menu_close(state, top());
    std::filesystem::remove_all(dir);
    profiles::invalidate_profile_list();
  }
}

// The Enter that activates a focused field (the keyboard's or the pad's)
// begins its edit, which goes on for the name to be typed.
TEST_F(MenuInputTest, TheEnterThatBeginsAnEditDoesNotEndIt) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "the pad's confirm" : "Enter");
    dvar_set(state.core, state.stats, "ui_menustyle", "classic");
    menu_open(state, "profile_create_popmenu");
    state.core.focus_menu = top();
    state.core.focus_item = edit_field_of(state.core);
    MenuInputFrame f = frame(cursor);
    f.keys_held = f.keys_pressed = {KeyCode::Enter};
    if (pad) f.pad_injected = {KeyCode::Enter};
    else f.key_events = {KeyCode::Enter};
    ui_input_step(state, f);
    ASSERT_TRUE(state.core.edit_menu);
    EXPECT_EQ(*state.core.edit_menu, "profile_create_popmenu");
    menu_close(state, "profile_create_popmenu");
    EXPECT_FALSE(state.core.edit_menu);
  }
}

}  // namespace
}  // namespace ui
