// Pad navigation over the sample install's menus and small made-up ones:
// focus search by direction with wrapping, the first focus of a fresh menu,
// setting steps, text entry letter by letter.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/pad/pad.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/gamepad/active_device_test_support.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/pads/device/devices.hpp"
#include "game/state/modal.hpp"
#include "game/state/state.hpp"
#include "game/ui/assets/builtin.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace ui::pad {
namespace {

TEST(PadFocusSearch, MovesWithinAConeAndWrapsVertically) {
  // A column of three at x 100 and one item to the right of the middle.
  const std::vector<Candidate> c = {{0, 100, 100}, {1, 100, 200}, {2, 100, 300}, {3, 300, 200}};
  struct Case {
    std::uint64_t from;
    float dx, dy;
    std::optional<std::uint64_t> to;
  };
  const Case cases[] = {
      {0, 0, 1, 1},             // down the column
      {1, 0, 1, 2},             //
      {2, 0, 1, 0},             // down from the last wraps to the top
      {0, 0, -1, 2},            // up from the top wraps to the bottom
      {1, 1, 0, 3},             // right to the item beside
      {3, 1, 0, std::nullopt},  // right from the rightmost: no wrap sideways
      {3, -1, 0, 1},            // back left to the middle of the column
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " " << k.dx << "," << k.dy);
    auto to = menu_pad_focus_search(c, c[k.from], k.dx, k.dy);
    ASSERT_EQ(to.has_value(), k.to.has_value());
    if (to) {
      EXPECT_EQ(to->index, *k.to);
    }
  }
  // Two straight below at the same distance: the earlier wins.
  const std::vector<Candidate> tie = {{0, 100, 100}, {1, 80, 200}, {2, 120, 200}};
  EXPECT_EQ(menu_pad_focus_search(tie, tie[0], 0, 1)->index, 1u);
  EXPECT_EQ(menu_pad_focus_step(c)->index, 0u);
  EXPECT_FALSE(menu_pad_focus_step({}));
}

class PadNavTest : public ::testing::Test {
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
  // The gamepad layer's frame with a step (none for 0, 0).
  static pads::device::PadFrame frame_of(int dx, int dy) {
    pads::device::PadFrame f;
    f.nav = {dx != 0 || dy != 0 ? 1u : 0u, dx, dy};
    return f;
  }
  std::optional<std::pair<float, float>> step(int dx, int dy) {
    return menu_pad_step(state, nav, frame_of(dx, dy), true, false, placement, 1.0f / 60);
  }
  // The focused item's name in a state ("": no focus).
  static std::string focused_in(const MenuCore& core) {
    if (!core.focus_menu) return "";
    for (const auto& e : core.open)
      if (e.name == *core.focus_menu) return e.menu->items[core.focus_item].window.name;
    return "";
  }
  std::string focused_name() const { return focused_in(state.core); }
  // An app of the pad plugin over this state, with the gamepad layer's
  // device in use, pad frame and key presses kept as in the game, a 640 x 480
  // window and the keys.
  void build_app(eng::App& app) const {
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    gamepad::test_support::add_pad_layer(app);
    app.add_plugin<PadPlugin>();
    ui_records_insert(app.world(), state);
    app.world().init_resource<UiImageCaches>();
    app.world().init_resource<eng::ButtonInput<eng::KeyCode>>();
    eng::Window window;
    window.size = {640, 480};
    app.world().spawn(std::move(window), eng::PrimaryWindow{});
  }
  std::shared_ptr<const UiContent> content;
  UiRecords state;
  PadNavState nav;
  draw::ScreenPlacement placement = draw::screen_placement(640, 480);
};

TEST_F(PadNavTest, AFreshMenuFocusesItsTopLeftItemAndTheStepsMoveDown) {
  auto cursor = step(0, 0);
  EXPECT_EQ(focused_name(), "start");  // the title and the bar are decorations
  ASSERT_TRUE(cursor);
  EXPECT_FLOAT_EQ(cursor->first, 60 + 120);
  EXPECT_TRUE(state.core.cursor_hidden);
  step(0, 1);
  EXPECT_EQ(focused_name(), "options");
  step(0, 1);
  EXPECT_EQ(focused_name(), "quit");
  step(0, 1);
  EXPECT_EQ(focused_name(), "start");  // wrapped
  // Keyboard and mouse: the pad moves nothing and the cursor shows.
  const pads::device::PadFrame f = frame_of(0, 1);
  menu_pad_step(state, nav, f, false, false, placement, 0);
  EXPECT_EQ(focused_name(), "start");
  EXPECT_FALSE(state.core.cursor_hidden);
  // While loading the pad moves no focus either.
  menu_pad_step(state, nav, f, true, true, placement, 0);
  EXPECT_EQ(focused_name(), "start");
}

// The pad's menu input in an app over the main menu: South and East press
// Enter and Escape and the d-pad moves the focus, unless a modal dialog holds
// the input; then none of them reaches the menu, and the pad still counts as
// the device in use.
TEST_F(PadNavTest, AModalDialogKeepsThePadsButtonsFromTheMenus) {
  struct Case {
    const char* what;
    bool modal;
    eng::GamepadButton button;
    std::optional<eng::KeyCode> key;  // pressed for the menus
    const char* focused;              // after the press
  };
  using B = eng::GamepadButton;
  const Case cases[] = {
      {"South confirms", false, B::South, eng::KeyCode::Enter, "start"},
      {"East goes back", false, B::East, eng::KeyCode::Escape, "start"},
      {"the d-pad steps", false, B::DPadDown, std::nullopt, "options"},
      {"South under a dialog", true, B::South, std::nullopt, "start"},
      {"East under a dialog", true, B::East, std::nullopt, "start"},
      {"the d-pad under a dialog", true, B::DPadDown, std::nullopt, "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    build_app(app);
    app.world().init_resource<state::ModalDialog>();
    const eng::Entity pad = app.world().spawn(eng::Gamepad{});
    auto press = [&](B b) {
      app.world().get_mut<eng::Gamepad>(pad)->buttons.press(b);
      app.update();
      auto& buttons = app.world().get_mut<eng::Gamepad>(pad)->buttons;
      buttons.release(b);
      buttons.clear();
    };
    // A first press makes the pad the device and focuses the menu's first item.
    press(B::North);
    ASSERT_TRUE(gamepad::pad_in_use(app.world()));
    app.world().resource_mut<state::ModalDialog>().set("dialog", c.modal);
    press(c.button);
    const auto& keys = app.world().resource<eng::ButtonInput<eng::KeyCode>>();
    EXPECT_EQ(keys.just_pressed(eng::KeyCode::Enter), c.key == eng::KeyCode::Enter);
    EXPECT_EQ(keys.just_pressed(eng::KeyCode::Escape), c.key == eng::KeyCode::Escape);
    EXPECT_TRUE(gamepad::pad_in_use(app.world()));
    EXPECT_EQ(focused_in((menu_records(app.world())).core), c.focused);
  }
}

// What drives the menus and what the footer shows, frame by frame, for a
// table of devices: the menus take the gamepad layer's device in use, its
// pad's steps and the Enter its South presses. A mouse jitter of a pixel
// keeps the footer while a pad is in use and a longer move hides it; an
// unplugged pad hides it at once; a keyboard vendor's device that reports
// itself as a pad drives nothing, unless it is a harness's virtual pad; the
// platform's copy of a PlayStation pad read over HID is skipped and the HID
// pad drives the menus; a second pad pressed takes over.
TEST_F(PadNavTest, WhatDrivesTheMenusAndWhatTheFooterShowsByDevice) {
  enum class Kind { Plain, Hid, Virtual };
  struct Pad {
    std::uint16_t vendor;
    Kind kind = Kind::Plain;
  };
  struct Step {
    int pad = -1;  // the pad pressing `button`; -1: none
    eng::GamepadButton button = eng::GamepadButton::South;
    glm::vec2 motion{0, 0};  // the frame's mouse motion
    int unplug = -1;         // the pad unplugged in this frame
    bool footer = false;     // shown after the frame
    bool enter = false;      // the menus saw Enter pressed in the frame
  };
  struct Case {
    const char* what;
    std::vector<Pad> pads;
    std::vector<Step> steps;
    const char* focused;  // at the end ("": no focus)
  };
  using B = eng::GamepadButton;
  constexpr std::uint16_t kXbox = 0x045E, kSony = 0x054C, kKeyboards = 0x1B1C;
  const Case cases[] = {
      {"a one-pixel jitter keeps the footer", {{kXbox}},
       {{0, B::South, {}, -1, true, true}, {-1, B::South, {1, 0}, -1, true}, {-1, B::South, {1, 1}, -1, true}},
       "start"},
      {"a longer mouse move hides it", {{kXbox}},
       {{0, B::South, {}, -1, true, true}, {-1, B::South, {3, 0}, -1, false}}, "start"},
      {"an unplugged pad hides it", {{kXbox}}, {{0, B::South, {}, -1, true, true}, {-1, B::South, {}, 0, false}},
       "start"},
      {"a keyboard vendor's pad drives nothing beside a real one", {{kXbox}, {kKeyboards}},
       {{0, B::North, {}, -1, true}, {1, B::South, {}, -1, true, false}, {1, B::DPadDown, {}, -1, true}}, "start"},
      {"a keyboard vendor's pad alone", {{kKeyboards}},
       {{0, B::South, {}, -1, false, false}, {0, B::DPadDown, {}, -1, false}}, ""},
      {"a harness's virtual pad with a keyboard vendor's id", {{kKeyboards, Kind::Virtual}},
       {{0, B::South, {}, -1, true, true}, {0, B::DPadDown, {}, -1, true}}, "options"},
      {"the platform's copy of a HID pad is skipped", {{kSony}, {kSony, Kind::Hid}},
       {{0, B::South, {}, -1, false, false}, {0, B::DPadDown, {}, -1, false}}, ""},
      {"the HID pad drives the menus", {{kSony}, {kSony, Kind::Hid}},
       {{1, B::South, {}, -1, true, true}, {1, B::DPadDown, {}, -1, true}}, "options"},
      {"a second pad pressed takes over", {{kXbox}, {kSony}},
       {{0, B::North, {}, -1, true}, {1, B::DPadDown, {}, -1, true}, {1, B::South, {}, -1, true, true}}, "options"},
      {"the second pad unplugged hides the footer", {{kXbox}, {kSony}},
       {{0, B::North, {}, -1, true}, {1, B::North, {}, -1, true}, {-1, B::South, {}, 1, false}}, "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    build_app(app);
    std::vector<eng::Entity> pads;
    pads::device::sony::SonyPads hid;
    for (const Pad& p : c.pads) {
      eng::Gamepad pad;
      pad.vendor_id = p.vendor;
      const eng::Entity e = app.world().spawn(std::move(pad));
      if (p.kind == Kind::Virtual) app.world().insert(e, pads::device::test::VirtualPad{});
      if (p.kind == Kind::Hid) {
        app.world().insert(e, pads::device::sony::HidPad{});
        hid.pads[static_cast<std::uint32_t>(hid.pads.size() + 1)].entity = e;
      }
      pads.push_back(e);
    }
    if (!hid.pads.empty()) app.world().insert_resource(std::move(hid));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& st = c.steps[i];
      SCOPED_TRACE(testing::Message() << "frame " << i);
      if (st.pad >= 0) app.world().get_mut<eng::Gamepad>(pads[st.pad])->buttons.press(st.button);
      app.world().resource_mut<eng::AccumulatedMouseMotion>().delta = st.motion;
      if (st.unplug >= 0) {
        app.world().send(eng::GamepadConnection{pads[st.unplug], false});
        app.world().despawn(pads[st.unplug]);
      }
      app.update();
      EXPECT_EQ(app.world().resource<eng::ButtonInput<eng::KeyCode>>().just_pressed(eng::KeyCode::Enter), st.enter);
      // The frame's marks go, as the engine's input clears them.
      app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().clear();
      if (st.pad >= 0 && st.unplug != st.pad) {
        auto& buttons = app.world().get_mut<eng::Gamepad>(pads[st.pad])->buttons;
        buttons.release(st.button);
        buttons.clear();
      }
      std::size_t footers = 0;
      for (auto [e, v] : app.world().query<const eng::Visibility>(eng::With<MenuFooter>{})) {
        ++footers;
        EXPECT_EQ(v, st.footer ? eng::Visibility::Inherited : eng::Visibility::Hidden);
      }
      EXPECT_EQ(footers, 1u);
    }
    EXPECT_EQ(focused_in((menu_records(app.world())).core), c.focused);
  }
}

// The menus step as the gamepad layer's frame does: a stick held down steps
// once, again after the layer's repeat delay, and the right stick turns the
// figure chosen for the pad past the layer's dead zone.
TEST_F(PadNavTest, TheMenusTakeTheLayersStepsAndRightStick) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  build_app(app);
  const eng::Entity pad = app.world().spawn(eng::Gamepad{});
  app.world().get_mut<eng::Gamepad>(pad)->buttons.press(eng::GamepadButton::North);
  app.update();
  ASSERT_TRUE(gamepad::pad_in_use(app.world()));
  ASSERT_EQ(focused_in((menu_records(app.world())).core), "start");
  auto& buttons = app.world().get_mut<eng::Gamepad>(pad)->buttons;
  buttons.release(eng::GamepadButton::North);
  buttons.clear();
  // Held down for six frames of 0.1 s: a step at once and one 0.4 s later.
  app.world().get_mut<eng::Gamepad>(pad)->axes[std::size_t(eng::GamepadAxis::LeftStickY)] = -1.0f;
  for (int frame = 0; frame < 6; ++frame) app.update();
  EXPECT_EQ(focused_in((menu_records(app.world())).core), "quit");
  app.world().get_mut<eng::Gamepad>(pad)->axes[std::size_t(eng::GamepadAxis::LeftStickY)] = 0.0f;
  // The right stick within the layer's dead zone turns nothing; past it, the figure turns.
  auto ui = menu_records_mut(app.world());
  ui.front_end.figures.entries = {FigureEntry{0, 0, 10, 10, true, 7}};
  ui.front_end.figures.pad_rotated = 7u;
  app.world().get_mut<eng::Gamepad>(pad)->axes[std::size_t(eng::GamepadAxis::RightStickX)] = 0.16f;
  app.update();
  EXPECT_EQ(menu_records(app.world()).front_end.figures.entries[0].yaw, 0.0f);
  app.world().get_mut<eng::Gamepad>(pad)->axes[std::size_t(eng::GamepadAxis::RightStickX)] = 1.0f;
  app.update();
  EXPECT_GT(menu_records(app.world()).front_end.figures.entries[0].yaw, 0.0f);
}

// In the new style the quit popup opens restyled and still starts on its "No".
TEST_F(PadNavTest, ARestyledPopupStartsOnNoToo) {
  dvar_set(state.core, state.stats, "ui_menustyle", "modern");
  menu_open(state, "popmenu_quit");
  step(0, 0);
  ASSERT_EQ(state.core.open.back().menu->window.name, "next_popup|popmenu_quit");
  EXPECT_EQ(focused_name(), "no");
}

TEST_F(PadNavTest, AMenuGetsBackItsRememberedItemAndPopUpsStartOnNo) {
  step(0, 0);
  step(0, 1);
  step(0, 1);
  step(0, 0);  // a frame without a step: the menu remembers its item
  ASSERT_EQ(focused_name(), "quit");
  menu_open(state, "popmenu_quit");
  step(0, 0);
  EXPECT_EQ(focused_name(), "no");  // labelled "@MENU_NO"
  step(-1, 0);
  EXPECT_EQ(focused_name(), "yes");
  step(0, 0);
  menu_close(state, "popmenu_quit");
  step(0, 0);
  EXPECT_EQ(focused_name(), "quit");
  menu_open(state, "popmenu_quit");
  step(0, 0);
  EXPECT_EQ(focused_name(), "yes");  // remembered from its last time on top
}

TEST_F(PadNavTest, HorizontalStepsChangeAFocusedSetting) {
  menu_open(state, "options");
  step(0, 0);
  ASSERT_EQ(focused_name(), "sensitivity");
  step(1, 0);
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "5.25");
  EXPECT_EQ(focused_name(), "sensitivity");
  step(-1, 0);
  EXPECT_EQ(dvar_get(state.core, "sensitivity"), "5");
  ASSERT_FALSE(state.core.sound_queue.empty());
  EXPECT_EQ(state.core.sound_queue.back(), "mouse_click");
}

TEST_F(PadNavTest, TextEntryLetterByLetter) {
  menu_open(state, "options");
  // The player-name field, 16 characters at most.
  std::uint64_t field = 0;
  for (std::size_t i = 0; i < state.core.open.back().menu->items.size(); ++i)
    if (state.core.open.back().menu->items[i].dvar == "tarnwick_player_name") field = i;
  menu_begin_edit_field(state.core, state.stats, state.content.content, "options", field);
  dvar_set(state.core, state.stats, "tarnwick_player_name", "");
  struct Case {
    int h, v;
    const char* after;
  };
  const Case cases[] = {
      {0, -1, "A"},    // empty: becomes "A"
      {0, -1, "B"},    // up steps forward
      {0, 1, "A"},     // down steps back
      {0, 1, "."},     // ... past the start to the full stop
      {0, -1, "A"},    // and forward again
      {1, 0, "AA"},    // right copies the last character
      {-1, 0, "A"},    // left deletes
      {0, 0, "A"},     // no step: nothing written
  };
  for (const Case& k : cases) {
    step(k.h, k.v);
    EXPECT_EQ(dvar_get(state.core, "tarnwick_player_name"), k.after) << k.h << "," << k.v;
  }
  dvar_set(state.core, state.stats, "tarnwick_player_name", "ABCDEFGHIJKLMNOP");
  step(1, 0);  // at the limit a right step adds nothing
  EXPECT_EQ(dvar_get(state.core, "tarnwick_player_name"), "ABCDEFGHIJKLMNOP");
}

TEST(PadFooter, ClassicMenusCoverTheScreenUnlessANewStyleScreenIsOnTop) {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"main", "main_modern", "next_settings|video", "popup", "next_cac_edit", "next_pick|camo"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  UiRecords state = ui_records_new(content, {}, {});
  EXPECT_FALSE(classic_menus_cover(state.core, state.stats, state.content.content, false));  // nothing open
  menu_open(state, "main");
  EXPECT_TRUE(classic_menus_cover(state.core, state.stats, state.content.content, false));
  EXPECT_FALSE(classic_menus_cover(state.core, state.stats, state.content.content, true));  // loading
  menu_open(state, "main_modern");
  EXPECT_FALSE(classic_menus_cover(state.core, state.stats, state.content.content, false));
  menu_open(state, "popup");  // no visibility expression: counts as visible over main_modern
  EXPECT_TRUE(classic_menus_cover(state.core, state.stats, state.content.content, false));
  menu_open(state, "next_settings|video");
  EXPECT_FALSE(classic_menus_cover(state.core, state.stats, state.content.content, false));
  // The class editor and the pickers draw over a scene, unless a visible classic menu lies above them.
  for (const char* screen : {"next_cac_edit", "next_pick|camo"}) {
    SCOPED_TRACE(screen);
    UiRecords s = ui_records_new(content, {}, {});
    menu_open(s, "main");
    menu_open(s, screen);
    EXPECT_FALSE(classic_menus_cover(s.core, s.stats, s.content.content, false));
    menu_open(s, "popup");
    EXPECT_TRUE(classic_menus_cover(s.core, s.stats, s.content.content, false));
  }
}

TEST(PadFooter, GroupsFollowTheDeviceTheFiguresAndTheCamoEditor) {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"main", "tarnwick_camo_editor"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  UiRecords state = ui_records_new(content, {}, {});
  menu_open(state, "main");
  struct Case {
    bool pad, loading, figure_shown;
    bool camo_on_top;
    FooterGroups want;
  };
  const Case cases[] = {
      {true, false, false, false, {true, false, false}},
      {false, false, false, false, {false, false, false}},  // keyboard and mouse
      {true, true, false, false, {false, false, false}},    // loading
      {true, false, true, false, {true, true, false}},
      {false, false, true, true, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pad << c.loading << c.figure_shown << c.camo_on_top);
    UiRecords s = state;
    s.front_end.figures.entries = {FigureEntry{0, 0, 10, 10, false, 1}, FigureEntry{0, 0, 10, 10, c.figure_shown, 2}};
    if (c.camo_on_top) menu_open(s, "tarnwick_camo_editor");
    const FooterGroups g = pad_footer_groups(&s.core, s.stats, s.content.content, s.front_end, c.loading, c.pad);
    EXPECT_EQ(g.footer, c.want.footer);
    EXPECT_EQ(g.rotate, c.want.rotate);
    EXPECT_EQ(g.change, c.want.change);
  }
  const FooterGroups none = pad_footer_groups(nullptr, StatsStore{}, nullptr, FrontEndView{}, false, true);
  EXPECT_FALSE(none.footer || none.rotate || none.change);
}

// An app of the pad plugin alone (no renderer) with the main menu open.
void open_main_menu(eng::App& app) {
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.init_resource<pads::device::ActiveDevice>();
  app.add_plugin<PadPlugin>();
  auto content = std::make_shared<UiContent>();
  auto main = std::make_shared<Menu>();
  main->window.name = "main";
  content->menus["main"] = main;
  UiRecords state = ui_records_new(content, {}, {});
  menu_open(state, "main");
  ui_records_insert(app.world(), std::move(state));
  app.world().init_resource<UiImageCaches>();
}

// The footer's nodes in an app: four prompts whose glyphs are those of the pad in use.
TEST(PadFooter, PromptNodesShowTheGlyphsOfThePadInUse) {
  eng::App app;
  open_main_menu(app);
  app.update();

  auto glyphs = [&] {
    std::vector<std::vector<std::string>> out;
    std::vector<eng::Entity> prompts;
    for (auto [e] : app.world().query<>(eng::With<gamepad::prompts::PadPrompt>{})) prompts.push_back(e);
    std::sort(prompts.begin(), prompts.end(), [](eng::Entity a, eng::Entity b) { return a.index < b.index; });
    for (eng::Entity p : prompts) {
      std::vector<std::string> names;
      for (eng::Entity c : *app.world().get<eng::Children>(p))
        if (const auto* g = app.world().get<gamepad::prompts::PromptGlyph>(c)) names.push_back(g->image);
        else if (const auto* t = app.world().get<eng::Text>(c)) names.push_back(t->text);
      out.push_back(names);
    }
    return out;
  };
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(glyphs(), (Rows{{"next:buttons2/xbox_dpad_left", "next:buttons2/xbox_dpad_right", "Change"},
                            {"next:buttons2/xbox_rs", "Rotate"},
                            {"next:buttons2/xbox_a", "Select"},
                            {"next:buttons2/xbox_b", "Back"}}));
  std::size_t footers = 0;
  for (auto [e, v] : app.world().query<const eng::Visibility>(eng::With<MenuFooter>{})) {
    ++footers;
    EXPECT_EQ(v, eng::Visibility::Hidden);  // keyboard and mouse in use
  }
  EXPECT_EQ(footers, 1u);

  app.world().resource_mut<pads::device::ActiveDevice>().kind = pads::device::kPlayStation;
  app.update();
  EXPECT_EQ(glyphs(), (Rows{{"next:buttons2/playstation_dpad_left", "next:buttons2/playstation_dpad_right", "Change"},
                            {"next:buttons2/playstation_r3", "Rotate"},
                            {"next:buttons2/playstation_cross", "Select"},
                            {"next:buttons2/playstation_circle", "Back"}}));
  for (auto [e, v] : app.world().query<const eng::Visibility>(eng::With<MenuFooter>{}))
    EXPECT_EQ(v, eng::Visibility::Inherited);
  for (auto [e, v] : app.world().query<const eng::Visibility>(eng::With<RotatePrompt>{}))
    EXPECT_EQ(v, eng::Visibility::Hidden);  // no figure shown
}

// A prompt's texts are in whole pixels (0.6 of its size) with the UI's
// standard shadow; a prompt given new parts is made again though the pad's
// family stayed, and the others are left alone.
TEST(PadFooter, PromptTextsAndNewParts) {
  eng::App app;
  open_main_menu(app);
  app.update();
  using gamepad::prompts::PadPrompt;
  using Part = gamepad::prompts::PromptPart;
  auto text = [](const char* s) { return Part{std::nullopt, s}; };
  auto glyph = [](gamepad::prompts::PadButton b) { return Part{b, ""}; };
  const eng::Entity hint = app.world().spawn(
      eng::Node{}, PadPrompt{{text("Press"), glyph(gamepad::prompts::PadButton::South), text("to mantle")}, 32});
  const eng::Entity row = app.world().spawn(eng::Node{}, PadPrompt{{text("Jump")}, 26});
  app.update();
  auto texts = [&](eng::Entity e) {
    std::vector<std::string> out;
    for (eng::Entity c : *app.world().get<eng::Children>(e))
      if (const auto* t = app.world().get<eng::Text>(c)) {
        out.push_back(t->text);
        EXPECT_EQ(app.world().get<eng::TextFont>(c)->size, e == hint ? 19.0f : 16.0f) << t->text;
        EXPECT_EQ(*app.world().get<eng::TextShadow>(c), eng::TextShadow{}) << t->text;
      }
    return out;
  };
  EXPECT_EQ(texts(hint), (std::vector<std::string>{"Press", "to mantle"}));
  const std::vector<eng::Entity> row_children = app.world().get<eng::Children>(row)->list;
  app.world().get_mut<PadPrompt>(hint)->parts = {text("Press"), glyph(gamepad::prompts::PadButton::East), text("to take cover")};
  app.update();
  EXPECT_EQ(texts(hint), (std::vector<std::string>{"Press", "to take cover"}));
  EXPECT_EQ(app.world().get<eng::Children>(row)->list, row_children);  // not made again
}

// With a renderer the prompts show the pad's own button glyphs, cut from the
// program's sheets: no drawn stand-in and no label under the picture.
TEST(PadFooter, PromptsShowTheSheetsButtonGlyphs) {
  eng::App app;
  open_main_menu(app);
  app.world().insert_resource(eng::RenderAssets{});
  app.world().insert_resource(eng::UiImages{});
  gamepad::glyphs::build_button_glyphs(app.world());
  const auto& glyphs = app.world().resource<gamepad::glyphs::ButtonGlyphs>();
  ASSERT_TRUE(glyphs.uploaded);
  for (gamepad::PadFamily family : {gamepad::PadFamily::Xbox, gamepad::PadFamily::PlayStation}) {
    SCOPED_TRACE(int(family));
    app.world().resource_mut<pads::device::ActiveDevice>().kind =
        family == gamepad::PadFamily::PlayStation ? pads::device::kPlayStation : pads::device::kXbox;
    app.update();
    const gamepad::glyphs::Glyph* select = glyphs.find(family, gamepad::PadButton::South);
    ASSERT_TRUE(select && !select->label);
    std::size_t shown = 0;
    for (auto [e, node, image] : app.world().query<const eng::Node, const eng::ImageNode>(
             eng::With<gamepad::prompts::PromptGlyph>{})) {
      if (image.image != select->image) continue;
      ++shown;
      EXPECT_FALSE(app.world().get<eng::Children>(e)) << "a sheet glyph has no label";
    }
    EXPECT_EQ(shown, 1u);  // the footer's Select prompt
  }
}

// Without a renderer no glyph picture can be shown: the prompts get their
// glyph nodes, and no picture is decoded for them (a headless match drew and
// decoded every glyph of every prompt it made).
TEST(PadFooter, PromptsWithoutARendererDecodeNoGlyphPicture) {
  eng::App app;
  open_main_menu(app);
  int decoded = 0;
  app.world().resource_mut<UiImageCaches>().cache.decode_picture = [&](std::span<const std::uint8_t> png) {
    ++decoded;
    return assets::decode_builtin_picture(png);
  };
  for (gamepad::PadFamily family : {gamepad::PadFamily::Xbox, gamepad::PadFamily::PlayStation}) {
    app.world().resource_mut<pads::device::ActiveDevice>().kind =
        family == gamepad::PadFamily::PlayStation ? pads::device::kPlayStation : pads::device::kXbox;
    app.update();
    const std::size_t glyph_nodes = app.world().query<const gamepad::prompts::PromptGlyph>().count();
    EXPECT_EQ(glyph_nodes, 5u);
    EXPECT_EQ(decoded, 0);
  }
}

}  // namespace
}  // namespace ui::pad
