// The UI screenshot driver's step texts and its switch.
#include "drelk/generic/menu.hpp"
#include "game/harness/ui/shot.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/audio/audio.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "game/pads/device/devices.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/state.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/scoped_env.hpp"

namespace harness::ui {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The parser keeps a leading "-" or "~" in the menu name and gives it no meaning; menu_step is
// what treats "~" apart. A setting without a value and one without "=" both come out with an empty
// value.
TEST(UiShot, MenuSteps) {
  struct Case {
    std::string_view entry;
    std::string menu, label;
    Settings settings;
  };
  const Case cases[] = {
      {"options", "options", "", {}},
      {"options#Invert Mouse", "options", "Invert Mouse", {}},
      {"options#Invert Mouse@sensitivity=12", "options", "Invert Mouse", {{"sensitivity", "12"}}},
      {"next_camo_color@ccamo_pick_h=120;ui_x=;flag", "next_camo_color", "",
       {{"ccamo_pick_h", "120"}, {"ui_x", ""}, {"flag", ""}}},
      {"~@ui_menustyle=classic", "~", "", {{"ui_menustyle", "classic"}}},
      {"-main_text@ui_menustyle=classic", "-main_text", "", {{"ui_menustyle", "classic"}}},
      {"#Sample Carbine", "", "Sample Carbine", {}},
      {"player_profile#Create Profile@ui_playerprofilenamenew=Run Tester", "player_profile", "Create Profile",
       {{"ui_playerprofilenamenew", "Run Tester"}}},
  };
  for (const Case& c : cases) {
    const MenuStep step = parse_menu_step(c.entry);
    EXPECT_EQ(step.menu, c.menu) << c.entry;
    EXPECT_EQ(step.label, c.label) << c.entry;
    EXPECT_EQ(step.settings, c.settings) << c.entry;
  }
}

// A menu step opens the menu it names, a leading "-" being part of the name:
// with no menu of that name nothing opens and nothing closes.
TEST(UiShot, AMenuStepOpensTheMenuItNames) {
  auto content = std::make_shared<::ui::UiContent>();
  for (const char* name : {"main_text", "-options"}) {
    auto m = std::make_shared<::ui::Menu>();
    m->window.name = name;
    // Closing a menu would queue this sound, which is how the test below notices an unwanted
    // close.
    m->on_close = std::string("play closed_") + name;
    content->menus[name] = m;
  }
  struct Case {
    std::string_view entry;
    std::vector<std::string> open;
    std::string setting;  // ui_x after the step
  };
  // "-main_text" names no menu, so the open list stays as it was, yet its setting is still
  // applied. Opening "main_text" again does not add it a second time.
  const Case cases[] = {
      {"-main_text", {"main_text"}, ""},
      {"-main_text@ui_x=classic", {"main_text"}, "classic"},
      {"-options", {"main_text", "-options"}, ""},
      {"main_text@ui_x=1", {"main_text"}, "1"},
  };
  for (const Case& c : cases) {
    ::ui::UiRecords state = ::ui::ui_records_new(content, {}, {});
    ::ui::menu_open(state, "main_text");
    // A bare app is enough, because menu_step reaches into the world only for the "~NUMBER" form,
    // which no case uses.
    eng::App app;
    menu_step(app.world(), state, c.entry);
    std::vector<std::string> open;
    for (const auto& e : state.core.open) open.push_back(e.name);
    EXPECT_EQ(open, c.open) << c.entry;
    EXPECT_TRUE(state.core.sound_queue.empty()) << c.entry;  // no menu's close script ran
    EXPECT_EQ(::ui::dvar_get(state.core, "ui_x"), c.setting) << c.entry;
  }
}

// A list keeps its empty entries: "~,~" is two steps that only wait.
TEST(UiShot, ListsNamesSlotsAndKeys) {
  EXPECT_EQ(split_list("main_text,~,~"), (std::vector<std::string>{"main_text", "~", "~"}));
  EXPECT_EQ(split_list("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(shot_safe_name("options#Invert Mouse@x=1", "@=:# <>|"), "options_Invert_Mouse_x_1");

  // "+" leaves no digits, "0" is below the first player, and the ten-digit number is over the
  // length limit.
  const std::pair<std::string_view, std::optional<std::uint32_t>> slots[] = {
      {"1", 0u}, {"+2", 1u}, {"12", 11u}, {"0", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"2x", std::nullopt}, {"-1", std::nullopt}, {"1234567890", std::nullopt}};
  for (const auto& [text, slot] : slots) EXPECT_EQ(parse_slot_index(text), slot) << text;

  EXPECT_EQ(key_name_parse("Escape"), eng::KeyCode::Escape);
  EXPECT_EQ(key_name_parse("Digit9"), eng::KeyCode::Digit9);
  EXPECT_EQ(key_name_parse("ControlLeft"), eng::KeyCode::ControlLeft);
  EXPECT_EQ(key_name_parse("escape"), std::nullopt);
  // Only names in the driver's own table count, so a key left out of it is refused however well
  // formed its name is.
  EXPECT_EQ(key_name_parse("KeyZ"), std::nullopt);
}

TEST(UiShot, SlotPressSteps) {
  struct Case {
    std::string_view step;
    std::optional<std::uint32_t> slot{};  // none: not a press
    std::optional<eng::KeyCode> key{};
    std::int32_t dx = 0, dy = 0;
    std::string_view why{};
  };
  const Case cases[] = {
      {.step = "p2:KeyG", .slot = 1u, .key = eng::KeyCode::KeyG},
      {.step = "p1:Enter", .slot = 0u, .key = eng::KeyCode::Enter},
      {.step = "p2:dir:up", .slot = 1u, .dx = 0, .dy = -1},
      {.step = "p3:dir:left", .slot = 2u, .dx = -1, .dy = 0},
      {.step = "p2:dir:right", .slot = 1u, .dx = 1, .dy = 0},
      {.step = "p2:KeyZ", .why = "no such key"},
      {.step = "p2:dir:north", .why = "no such direction"},
      {.step = "p0:KeyG", .why = "no player number"},
      {.step = "px:KeyG", .why = "no player number"},
      {.step = "p2", .why = "no player number"},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<SlotPress> p = parse_slot_press(c.step, why);
    // Stops the test here on a mismatch, so that the slot of a case without one is never read
    // further down.
    ASSERT_EQ(p.has_value(), c.slot.has_value()) << c.step;
    if (!p) {
      EXPECT_EQ(why, c.why) << c.step;
      continue;
    }
    EXPECT_EQ(p->step, c.step);
    EXPECT_EQ(p->slot, *c.slot) << c.step;
    EXPECT_EQ(p->key, c.key) << c.step;
    // The direction flag must be set exactly when there is no key.
    EXPECT_EQ(p->direction, !c.key) << c.step;
    EXPECT_EQ(p->dx, c.dx) << c.step;
    EXPECT_EQ(p->dy, c.dy) << c.step;
  }
}

// Two split-screen players, player 1 on the keyboard and player 2 on a pad,
// with the players' own input gathering and the driver's presses after it.
struct SlotRig {
  // The players' own input gathering runs in this app, so the tests also cover the order between
  // it and the presses.
  eng::App app;
  eng::Entity pad, p1, p2;
  SlotRig() {
    // Each update advances the clock by a fixed 16 ms, so the result does not depend on the speed
    // of the machine.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<splitscreen::SplitscreenInputPlugin>();
    // Only the applier is added; frame() fills the queue in the driver's place.
    add_slot_presses(app);
    auto& w = app.world();
    w.insert_resource(splitscreen::LocalPlayerCount{2});
    w.insert_resource(eng::ButtonInput<eng::KeyCode>{});
    // Spawned first, as the device list and the pad records below both refer to this entity.
    pad = w.spawn(eng::Gamepad{});
    w.insert_resource(splitscreen::LocalPlayers{
        {splitscreen::SlotDevice::keyboard_mouse(), splitscreen::SlotDevice::with_pad(pad)}, {0, 1}});
    pads::device::SlotPads pads;
    // A pad record at rest: a direction found in player 2's input can then come only from a queued
    // step.
    pads.pads[pad] = pads::device::SlotPad{};
    w.insert_resource(std::move(pads));
    // apply_slot_presses finds a pawn by these two components together, so each player needs both.
    p1 = w.spawn(splitscreen::LocalSlot{0}, splitscreen::PlayerInput{});
    p2 = w.spawn(splitscreen::LocalSlot{1}, splitscreen::PlayerInput{});
  }
  // Parses and queues the steps, then runs one update. A step that does not parse ends this
  // function before the update, but not the calling test.
  void frame(std::initializer_list<std::string_view> steps) {
    for (std::string_view step : steps) {
      std::string why;
      auto p = parse_slot_press(step, why);
      ASSERT_TRUE(p) << step << ": " << why;
      app.world().resource_mut<SlotPresses>().queue.push_back(*p);
    }
    app.update();
  }
  const splitscreen::PlayerInput& in(eng::Entity e) { return *app.world().get<splitscreen::PlayerInput>(e); }
};

// The match's "pN:" steps reach player N's input record, as its own device
// would put them there, for the frame's readers of that record.
TEST(UiShot, SlotPressesReachThatPlayersInputForOneFrame) {
  SlotRig r;
  // All three go into one frame, so the checks below also show that no press spills into the other
  // player's record.
  r.frame({"p2:KeyG", "p2:dir:up", "p1:Enter"});
  EXPECT_TRUE(r.in(r.p2).key_pressed(eng::KeyCode::KeyG));
  // Up is -1 on the y axis.
  EXPECT_EQ(r.in(r.p2).pad.nav, (pads::device::PadNav{1, 0, -1}));
  EXPECT_FALSE(r.in(r.p2).key_pressed(eng::KeyCode::Enter));
  EXPECT_TRUE(r.in(r.p1).key_pressed(eng::KeyCode::Enter));
  EXPECT_FALSE(r.in(r.p1).key_pressed(eng::KeyCode::KeyG));
  EXPECT_EQ(r.in(r.p1).pad.nav, pads::device::PadNav{});
  // The applier must have taken the whole queue, or the presses would come again in the next
  // frame.
  EXPECT_TRUE(r.app.world().resource<SlotPresses>().queue.empty());
  // The next frame's gathering starts from the devices again.
  r.frame({});
  EXPECT_FALSE(r.in(r.p2).key_held(eng::KeyCode::KeyG));
  EXPECT_EQ(r.in(r.p2).pad.nav, pads::device::PadNav{});
}

TEST(UiShot, ASlotPressThatCannotActSaysWhichStep) {
  struct Case {
    std::string_view step;
    bool waiting = false;  // player 2 waits for its pad
    std::string_view line;
  };
  // The steps count players from 1 while the slots count from 0, and the lines must use the step's
  // number: "p3" is slot 2 and is reported as player 3.
  const Case cases[] = {
      {"p3:KeyG", false, "ui shot: step p3:KeyG failed: no local player 3"},
      {"p1:dir:down", false, "ui shot: step p1:dir:down failed: player 1 has no pad"},
      {"p2:KeyG", true, "ui shot: step p2:KeyG failed: player 2 waits for its pad"},
      {"p2:dir:up", true, "ui shot: step p2:dir:up failed: player 2 waits for its pad"},
  };
  for (const Case& c : cases) {
    SlotRig r;
    // Player 2 now has a device that still waits for a pad, so the gathering finds no pad entity
    // for it.
    if (c.waiting) r.app.world().resource_mut<splitscreen::LocalPlayers>().devices[1] = splitscreen::SlotDevice::next_pad();
    // Made before the frame runs, so that it catches the line logged during the update.
    eng::log::Capture log;
    r.frame({c.step});
    EXPECT_TRUE(log.contains(std::string(c.line))) << c.step;
    // A failed press must leave both records untouched, besides logging its line.
    EXPECT_FALSE(r.in(r.p1).key_pressed(eng::KeyCode::KeyG)) << c.step;
    EXPECT_FALSE(r.in(r.p2).key_pressed(eng::KeyCode::KeyG)) << c.step;
    EXPECT_EQ(r.in(r.p2).pad.nav, pads::device::PadNav{}) << c.step;
  }
  // A single player's menus read the pad themselves.
  SlotRig r;
  // Replaces the rig's count of two; the pawns and the device list stay, so the count alone turns
  // split screen off.
  r.app.world().insert_resource(splitscreen::LocalPlayerCount{1});
  eng::log::Capture log;
  r.frame({"p1:dir:up"});
  EXPECT_TRUE(log.contains("ui shot: step p1:dir:up failed: a direction steps only a split-screen player's menus"));
}

// "pN#LABEL" presses the label in player N's own split-screen menus; the
// shared menus and the current player come back afterwards.
TEST(UiShot, ALabelStepPressesInThatPlayersMenus) {
  auto content = std::make_shared<::ui::UiContent>();
  // Both menus hold an item with the same label, and only the sound of its action tells which of
  // the two was pressed.
  auto add = [&](const char* name, const char* sound) {
    auto m = std::make_shared<::ui::Menu>();
    m->window.name = name;
    drelk::zone::generic::Item join;
    join.window.name = "join";
    join.window.dynamic_flags = 4;
    join.item_type = 1;
    join.text = "Join";
    join.action = std::string("play ") + sound;
    m->items.push_back(join);
    content->menus[name] = m;
  };
  add("shared", "shared_join");
  add("second", "second_join");
  ::ui::UiRecords state = ::ui::ui_records_new(content, {}, {});
  ::ui::menu_open(state, "shared");
  ::ui::ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local,
                               1);  // player 2's own menus
  ::ui::menu_open(state, "second");
  ::ui::ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, 1);
  // Between the two calls above the core held player 2's menus, so "second" was opened there;
  // after them it shows "shared" again. Slot 0 is then the value that the press has to restore.
  state.local.active_slot = 0;

  EXPECT_TRUE(slot_menu_press(state, 1, 2, "Join"));
  // The one sound comes from player 2's item; the shared item with the same label stayed silent.
  EXPECT_EQ(state.core.sound_queue, std::vector<std::string>{"second_join"});
  ASSERT_EQ(state.core.open.size(), 1u);
  EXPECT_EQ(state.core.open.back().name, "shared");
  EXPECT_EQ(state.local.active_slot, 0u);
  ASSERT_EQ(state.local.local_player_uis.size(), 2u);
  // Player 2's menus are back in their own place after the press, still open.
  EXPECT_EQ(state.local.local_player_uis[1].open.back().name, "second");

  // Slots count from 0, so with two players slot 2 is the first one refused.
  EXPECT_FALSE(slot_menu_press(state, 2, 2, "Join"));  // no player 3
  // Cleared so that the last check sees only the sound of its own press.
  state.core.sound_queue.clear();
  // With one player no menus are swapped, although player 2's are still stored.
  EXPECT_TRUE(slot_menu_press(state, 0, 1, "Join"));  // one player: the shared menus
  EXPECT_EQ(state.core.sound_queue, std::vector<std::string>{"shared_join"});
}

TEST(UiShot, TheMatchStartWaitsForABusyLobby) {
  ::ui::LobbyState lobby;
  // A fresh lobby must count as idle, or the match start would wait for good.
  EXPECT_FALSE(lobby_busy(lobby));
  lobby.connecting = true;
  EXPECT_TRUE(lobby_busy(lobby));
  // Reset so that the next check rests on pending_action alone.
  lobby.connecting = false;
  lobby.pending_action = 1;  // a join by code on the way
  EXPECT_TRUE(lobby_busy(lobby));
}

// A start without the switch gets nothing of the driver (its silence included).
TEST(UiShot, DriverOnlyWithItsSwitch) {
  {
    // Unsets the variable for this block, in case the test run itself has it set; the inner braces
    // end that before the second half sets it.
    testing::ScopedEnv off("TARNWICK_UISHOT", nullptr);
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<UiShotPlugin>();
    // These two resources show whether build went past its early return: one comes from
    // add_slot_presses, the other is the muted volume.
    EXPECT_FALSE(app.world().has_resource<SlotPresses>());
    EXPECT_FALSE(app.world().has_resource<eng::audio::GlobalVolume>());
  }
  // The app is built but never updated, so the driver does not run and the folder is not created.
  testing::ScopedEnv on("TARNWICK_UISHOT", "/tmp/ui_shots");
  eng::App app;
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.add_plugin<UiShotPlugin>();
  EXPECT_TRUE(app.world().has_resource<SlotPresses>());
  ASSERT_TRUE(app.world().has_resource<eng::audio::GlobalVolume>());
  EXPECT_EQ(app.world().resource<eng::audio::GlobalVolume>().volume, 0.0f);
}

}  // namespace
}  // namespace harness::ui
