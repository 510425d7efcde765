// Split-screen menus: each slot's part of the window and virtual screen,
// Escape opening the class menu in that player's own context only, the
// escape script held back in the frame a menu comes on top, pad focus with
// its remembered item, the mouse player's cursor kept to its own part, and
// team choice written into the player's own settings.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/split_menus.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/world.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/modal.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_context.hpp"
#include "game/ui/stats.hpp"
#include "testing/scoped_env.hpp"

namespace ui::split_menus {
namespace {

using drelk::zone::generic::Item;

TEST(SplitMenus, SlotViewsAndVirtualScreens) {
  struct Case {
    std::uint32_t players, slot;
    float phys_w, phys_h, k;
    SlotView want;  // left, top, width, height; scale and offset below
    float scale, offset;
  };
  const Case cases[] = {
      {3, 0, 1280, 720, 1, {0, 0, 1280, 360, {}}, 0.75f, 400},
      {3, 1, 1280, 720, 1, {0, 360, 640, 360, {}}, 0.75f, 80},
      {3, 2, 1280, 720, 1, {640, 360, 640, 360, {}}, 0.75f, 80},
      {2, 1, 1280, 720, 1, {0, 360, 1280, 360, {}}, 0.75f, 400},
      {4, 3, 1280, 720, 2, {320, 180, 320, 180, {}}, 0.375f, 40},  // logical pixels at scale 2
      {1, 0, 1280, 720, 1, {0, 0, 1280, 720, {}}, 1.5f, 160},      // one player: the whole window
      {2, 0, 1, 1, 4, {0, 0, 1, 1, {}}, 1.0f / 480, 0.5f - 640.0f / 480 / 2},  // never below 1 by 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, slot " << c.slot);
    draw::WindowView w;
    w.physical_width = c.phys_w;
    w.physical_height = c.phys_h;
    w.scale_factor = c.k;
    const SlotView v = slot_view(w, c.players, c.slot);
    EXPECT_FLOAT_EQ(v.left, c.want.left);
    EXPECT_FLOAT_EQ(v.top, c.want.top);
    EXPECT_FLOAT_EQ(v.width, c.want.width);
    EXPECT_FLOAT_EQ(v.height, c.want.height);
    EXPECT_FLOAT_EQ(v.placement.scale, c.scale);
    EXPECT_FLOAT_EQ(v.placement.x_offset, c.offset);
  }
}

Item button(std::string name, float y) {
  Item i;
  i.window.name = name;
  i.window.dynamic_flags = 4;
  i.window.rect = {270, y, 100, 20, 0, 0};
  i.item_type = 1;
  i.action = "setLocalVarString ui_clicked " + name;
  return i;
}

// "class" (three buttons in a column, Escape closes it; its second opens
// "team") and "team" (one button).
struct Fixture {
  UiRecords state;
  draw::WindowView window;
  frontend::ScreenMemory memory;
  const frontend::MatchSummaryRecord summary;
  const frontend::ScreenRecords records{memory, summary};
  Fixture() {
    auto content = std::make_shared<UiContent>();
    auto cls = std::make_shared<Menu>();
    cls->window.name = "class";
    cls->on_esc = "close self";
    cls->items = {button("first", 100), button("second", 200), button("third", 300)};
    cls->items[1].action = "open team";
    content->menus["class"] = cls;
    auto team = std::make_shared<Menu>();
    team->window.name = "team";
    team->on_esc = "close self";
    team->items = {button("marines", 100)};
    content->menus["team"] = team;
    state = ui_records_new(content, {}, {});
    window.physical_width = 1280;
    window.physical_height = 960;
  }
  void frame(std::uint32_t players, std::vector<SlotInput> inputs) { split_menu_step(state, window, players, inputs); }
  const LocalPlayerUi& slot(std::size_t s) const { return state.local.local_player_uis.at(s); }
  std::string top(std::size_t s) const { return slot(s).open.empty() ? "" : slot(s).open.back().name; }
  std::string focused(std::size_t s) const {
    const LocalPlayerUi& p = slot(s);
    if (!p.focus_menu) return "";
    for (const auto& e : p.open)
      if (e.name == *p.focus_menu) return e.menu->items[p.focus_item].window.name;
    return "";
  }
};

SlotInput pad(std::uint32_t slot) {
  SlotInput in;
  in.slot = slot;
  in.own_pad = true;
  return in;
}
SlotInput with(SlotInput in, bool escape, bool enter, int dy = 0) {
  in.escape = escape;
  in.enter = enter;
  in.nav = {dy != 0 ? 1u : 0u, 0, dy};
  return in;
}

TEST(SplitMenus, EscapeOpensTheClassMenuInThatPlayersContextOnly) {
  for (std::uint32_t players = 2; players <= 4; ++players) {
    SCOPED_TRACE(testing::Message() << players << " players");
    Fixture f;
    const std::uint32_t last = players - 1;
    std::vector<SlotInput> inputs;
    for (std::uint32_t s = 0; s < players; ++s) inputs.push_back(pad(s));
    inputs[last].escape = true;
    f.frame(players, inputs);
    EXPECT_TRUE(f.state.core.open.empty()) << "the main player's stack stays as it was";
    EXPECT_EQ(f.top(last), "class");
    for (std::uint32_t s = 0; s < last; ++s) EXPECT_EQ(f.slot(s).open.size(), 0u);
    EXPECT_EQ(f.state.local.active_slot, last);
  }
  // A slot past the players, a player who takes no part (its pad gone) and
  // one who may not open the class menu change nothing; one player, nothing at all.
  Fixture f;
  SlotInput gone = with(pad(1), true, false);
  gone.menu_state = 2;
  SlotInput held = with(pad(0), true, false);
  held.menu_state = 1;
  f.frame(2, {held, gone, with(pad(2), true, false)});
  f.frame(1, {with(pad(0), true, false)});
  EXPECT_TRUE(f.state.local.local_player_uis.empty());
}

TEST(SplitMenus, EscapeWaitsUntilTheMenuHasBeenOnTopForAFrame) {
  Fixture f;
  f.frame(2, {pad(0), with(pad(1), true, false)});  // opens "class"
  ASSERT_EQ(f.top(1), "class");
  f.frame(2, {pad(0), with(pad(1), true, false)});  // first frame on top: held back
  EXPECT_EQ(f.top(1), "class");
  f.frame(2, {pad(0), with(pad(1), true, false)});
  EXPECT_EQ(f.top(1), "") << "the escape script closed it";
  EXPECT_FALSE(f.slot(1).last_top_menu);
}

TEST(SplitMenus, PadFocusStepsActivatesAndComesBackToTheRememberedItem) {
  Fixture f;
  f.frame(3, {pad(0), pad(1), with(pad(2), true, false)});
  f.frame(3, {pad(0), pad(1), pad(2)});
  EXPECT_EQ(f.focused(2), "first") << "a menu new on top focuses its default item";
  f.frame(3, {pad(0), pad(1), with(pad(2), false, false, 1)});
  EXPECT_EQ(f.focused(2), "second");
  EXPECT_FALSE(f.state.core.focus_menu) << "the main player's focus is untouched";
  f.frame(3, {pad(0), pad(1), with(pad(2), false, true)});  // Enter on "second" opens "team"
  EXPECT_EQ(f.top(2), "team");
  f.frame(3, {pad(0), pad(1), pad(2)});
  EXPECT_EQ(f.focused(2), "marines");
  f.frame(3, {pad(0), pad(1), with(pad(2), false, true)});
  EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "marines");
  f.frame(3, {pad(0), pad(1), with(pad(2), true, false)});  // closes "team"
  ASSERT_EQ(f.top(2), "class");
  f.frame(3, {pad(0), pad(1), pad(2)});
  EXPECT_EQ(f.focused(2), "second") << "back on the item last focused in the menu";
}

// While a modal dialog holds the input a pad player's Escape, Enter and
// steps work none of its menus (in every slot); once it is gone they do.
TEST(SplitMenus, APadWorksNoMenuWhileAModalDialogHoldsTheInput) {
  struct Case {
    const char* what;
    bool open;  // the class menu open, on top for a frame, "first" focused
    bool escape, enter;
    int dy;
    std::string top, focused, clicked;  // after the press without the dialog
  };
  const Case cases[] = {
      {"Escape opens the class menu", false, true, false, 0, "class", "", ""},
      {"a step moves the focus", true, false, false, 1, "class", "second", ""},
      {"Enter clicks the focused item", true, false, true, 0, "class", "first", "first"},
      {"Escape closes the menu", true, true, false, 0, "", "", ""},
  };
  for (const Case& c : cases)
    for (std::uint32_t players = 2; players <= 4; ++players) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << players << " players");
      const std::uint32_t last = players - 1;
      const auto frame = [&](Fixture& f, SlotInput press) {
        std::vector<SlotInput> inputs;
        for (std::uint32_t s = 0; s < last; ++s) inputs.push_back(pad(s));
        inputs.push_back(press);
        f.frame(players, inputs);
      };
      Fixture f;
      // A slot whose menus never opened has no context yet.
      const auto top = [&] { return f.state.local.local_player_uis.size() > last ? f.top(last) : ""; };
      const auto focused = [&] { return f.state.local.local_player_uis.size() > last ? f.focused(last) : ""; };
      if (c.open) {
        frame(f, with(pad(last), true, false));
        frame(f, pad(last));
        ASSERT_EQ(f.focused(last), "first");
      }
      SlotInput press = with(pad(last), c.escape, c.enter, c.dy);
      press.modal = true;
      frame(f, press);
      frame(f, press);
      EXPECT_EQ(top(), c.open ? "class" : "") << "under the dialog";
      EXPECT_EQ(focused(), c.open ? "first" : "") << "under the dialog";
      EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "") << "under the dialog";
      press.modal = false;
      frame(f, press);
      EXPECT_EQ(top(), c.top);
      EXPECT_EQ(focused(), c.focused);
      EXPECT_EQ(f.state.core.local_vars["ui_clicked"], c.clicked);
    }
}

// The match's split-screen menus take the modal record: a pad player's
// Escape opens no class menu while a dialog holds the input, and does once
// the dialog is gone.
TEST(SplitMenus, TheMatchsMenusHoldThePadsWhileAModalDialogIsOpen) {
  Fixture f;
  eng::World world;
  ui_records_insert(world, std::move(f.state));
  world.insert_resource(splitscreen::LocalPlayerCount{2});
  const eng::Entity pad_entity = world.spawn();
  world.insert_resource(splitscreen::LocalPlayers{
      {splitscreen::SlotDevice::keyboard_mouse(), splitscreen::SlotDevice::with_pad(pad_entity)}, {0, 0}});
  world.spawn(splitscreen::LocalSlot{0}, splitscreen::PlayerInput{});
  splitscreen::PlayerInput escape;
  escape.pad_entity = pad_entity;
  escape.keys.press(eng::KeyCode::Escape);
  world.spawn(splitscreen::LocalSlot{1}, escape);
  state::ModalDialog modal;
  modal.set("bug report", true);
  world.insert_resource(modal);
  const auto top = [&] {
    ConstMenuRecords ui = menu_records(world);
    const bool open = ui.local.local_player_uis.size() > 1 && !ui.local.local_player_uis[1].open.empty();
    return open ? ui.local.local_player_uis[1].open.back().name : std::string();
  };
  split_menu_system(world);
  EXPECT_EQ(top(), "") << "under the dialog";
  world.resource_mut<state::ModalDialog>().set("bug report", false);
  split_menu_system(world);
  EXPECT_EQ(top(), "class");
}

TEST(SplitMenus, TheMousePlayersCursorWorksOnlyItsOwnPart) {
  Fixture f;
  SlotInput mouse;  // slot 0, keyboard and mouse: the top half of 1280x960
  mouse.slot = 0;
  mouse.escape = true;
  f.frame(2, {mouse, pad(1)});
  ASSERT_EQ(f.top(0), "class");
  SlotInput idle;
  f.frame(2, {idle, with(pad(1), true, false)});  // slot 1 opens its own
  // Slot 0's virtual screen: scale 1, offset 320. "third" sits at y 300..320.
  f.window.cursor = std::pair{320.0f + 300, 310.0f};
  mouse.escape = false;
  mouse.click = true;
  f.frame(2, {mouse, pad(1)});
  EXPECT_EQ(f.focused(0), "third");
  EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "third");
  EXPECT_EQ(f.focused(1), "first") << "the pad player's default item; the cursor does not reach it";
  // Over slot 1's "third" in the bottom half: neither player's focus moves.
  f.window.cursor = std::pair{320.0f + 300, 480.0f + 310};
  mouse.click = false;
  f.frame(2, {mouse, pad(1)});
  EXPECT_EQ(f.focused(0), "third");
  EXPECT_EQ(f.focused(1), "first");
  EXPECT_TRUE(split_menu_step(f.state, f.window, 2, std::vector<SlotInput>{mouse, pad(1)}))
      << "the mouse player's menus have the mouse";
}

// A slot waiting for its pad is answered by the keyboard and mouse: a click
// works the slot whose part holds the cursor, Enter the keyboard's own slot
// while its menus are open and then the waiting slot's; Escape stays the
// keyboard slot's.
TEST(SplitMenus, TheKeyboardAndMouseAnswerASlotWaitingForItsPad) {
  Fixture f;
  SlotInput own;  // slot 0, keyboard and mouse: the top half of 1280x960
  own.slot = 0;
  own.escape = true;
  SlotInput waiting;  // slot 1 without a device: the bottom half
  waiting.slot = 1;
  waiting.borrows_keyboard = true;
  waiting.menu_state = 1;
  f.frame(2, {own, waiting});
  ASSERT_EQ(f.top(0), "class");
  EXPECT_TRUE(f.state.local.local_player_uis.size() < 2 || f.top(1).empty())
      << "the keyboard's Escape opens its own slot's menu only";
  set_local_player_team(f.state, 1, "class", 0);
  ASSERT_EQ(f.top(1), "class");
  own.escape = false;
  // Over slot 1's "third": the click works slot 1's menu, not slot 0's.
  f.window.cursor = std::pair{320.0f + 300, 480.0f + 310};
  own.click = waiting.click = true;
  f.frame(2, {own, waiting});
  EXPECT_EQ(f.focused(1), "third");
  EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "third");
  EXPECT_EQ(f.top(0), "class");
  EXPECT_NE(f.focused(0), "third") << "the cursor is not in slot 0's part";
  // Enter goes to the keyboard's own slot while its menu is open...
  f.state.core.local_vars["ui_clicked"] = "";
  f.window.cursor = std::pair{320.0f + 300, 480.0f + 110};  // slot 1's "first"
  own.click = waiting.click = false;
  own.enter = waiting.enter = true;
  f.frame(2, {own, waiting});
  EXPECT_EQ(f.focused(1), "first");
  EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "") << "slot 0 has the Enter and nothing focused";
  // ...and to the waiting slot once it is closed.
  own.enter = waiting.enter = false;
  own.escape = waiting.escape = true;
  f.frame(2, {own, waiting});
  ASSERT_EQ(f.top(0), "");
  EXPECT_EQ(f.top(1), "class") << "the keyboard's Escape is not the waiting slot's";
  own.escape = waiting.escape = false;
  own.enter = waiting.enter = true;
  EXPECT_TRUE(split_menu_step(f.state, f.window, 2, std::vector<SlotInput>{own, waiting}))
      << "the waiting slot's menus have the mouse";
  EXPECT_EQ(f.state.core.local_vars["ui_clicked"], "first");
}

// With a pad in slot 0 and the keyboard and mouse in slot 1 the cursor is
// drawn in slot 1's part of the window, and never in slot 0's.
TEST(SplitMenus, TheCursorIsDrawnInTheViewOfTheKeyboardAndMouseSlot) {
  Fixture f;
  f.frame(2, {with(pad(0), true, false), with(pad(1), true, false)});  // both open "class"
  ASSERT_EQ(f.top(0), "class");
  ASSERT_EQ(f.top(1), "class");
  splitscreen::LocalPlayers locals{{splitscreen::SlotDevice::with_pad(eng::Entity{}), splitscreen::SlotDevice::keyboard_mouse()},
                                   {0, 1}};
  EXPECT_FALSE(slot_holds_keyboard_mouse(&locals, 0));
  EXPECT_TRUE(slot_holds_keyboard_mouse(&locals, 1));
  EXPECT_FALSE(slot_holds_keyboard_mouse(nullptr, 0));
  const auto cursors = [&](std::pair<float, float> at) {
    f.window.cursor = at;
    std::vector<std::pair<float, float>> out;
    for (const draw::DrawCommand& c : split_draw_commands(f.state, f.records, f.window, 2, &locals))
      if (const auto* im = std::get_if<draw::Image>(&c); im && im->image.find("cursor") != std::string::npos)
        out.emplace_back(im->x, im->y);
    return out;
  };
  const auto lower = cursors({600, 700});
  ASSERT_EQ(lower.size(), 1u) << "the pointer over slot 1's half";
  EXPECT_GT(lower[0].second, 480.0f - 40);
  EXPECT_NEAR(lower[0].first, 600, 40);
  EXPECT_TRUE(cursors({600, 200}).empty()) << "slot 0 is a pad player's: no cursor in its half";
  // A slot still waiting for its pad is answered by the keyboard and mouse.
  locals.devices[0] = splitscreen::SlotDevice::next_pad();
  EXPECT_TRUE(slot_answered_by_mouse(&locals, 0));
  EXPECT_EQ(cursors({600, 200}).size(), 1u) << "slot 0 waits for a pad: the mouse works its menus";
}

TEST(SplitMenus, TeamChoiceGoesIntoThePlayersOwnContext) {
  Fixture f;
  f.state.core.teams_set_up = true;
  dvar_set(f.state.core, f.state.stats, "ui_team", "marines");
  set_local_player_team(f.state, 1, "team", 1);
  EXPECT_EQ(dvar_get(f.state.core, "ui_team"), "marines");
  EXPECT_FALSE(f.state.core.team_choice);
  EXPECT_EQ(f.state.core.open.size(), 0u);
  EXPECT_EQ(f.state.local.active_slot, 1u);
  ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local, 1);
  EXPECT_EQ(dvar_get(f.state.core, "ui_team"), "opfor");
  EXPECT_EQ(f.state.core.team_choice, std::optional<std::uint8_t>(1));
  EXPECT_EQ(StateContext(f.state.core, f.state.stats, f.state.content.content).team_name(), "TEAM_AXIS");
  EXPECT_EQ(f.state.core.open.back().name, "team");
  ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local, 1);
  EXPECT_EQ(StateContext(f.state.core, f.state.stats, f.state.content.content).team_name(), "TEAM_ALLIES");
  f.state.core.teams_set_up = false;
  EXPECT_EQ(StateContext(f.state.core, f.state.stats, f.state.content.content).team_name(), "TEAM_FREE");
}

TEST(SplitMenus, ASlotWithoutAProfileSharesTheMainPlayersStats) {
  Fixture f;
  f.state.stats.stats[5] = 42;
  ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local, 1);
  EXPECT_FALSE(f.state.local.local_player_uis[1].stats);
  EXPECT_EQ(stat_get(f.state.stats, 5), 42);
  ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local, 1);
  EXPECT_EQ(stat_get(f.state.stats, 5), 42);
}

}  // namespace
// A guest slot that chose a profile in the lobby has that profile's stats
// while its menus are live, and the main player's come back afterwards; a
// slot beyond the lobby's local players, or one whose profile cannot be
// read, shares the main player's.
TEST(SplitMenus, ASlotWithAProfilePlaysWithThatProfilesStats) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tw_split_profiles_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::ScopedEnv env("TARNWICK_PROFILEDIR", dir.c_str()), unlocks("TARNWICK_UNLOCKS", nullptr);
  StatsStore alice;
  alice.stats[5] = 77;
  const auto alice_path = profiles::profile_stats_path("alice");
  ASSERT_TRUE(alice_path);
  fs::create_directories(alice_path->parent_path());
  std::ofstream(*alice_path, std::ios::binary) << stats_file_text(alice);

  struct Case {
    std::size_t slot;
    const char* profile;
    int want;  // stat 5 while the slot's menus are live
  };
  const Case cases[] = {{1, "alice", 77}, {2, "alice", 42}, {1, "../alice", 42}};
  for (const Case& c : cases) {
    Fixture f;
    f.state.stats.save_path = dir / "main.txt";  // the main player's store is a saved one
    f.state.stats.stats[5] = 42;
    f.state.lobby.lobby.local_count = 2;
    f.state.lobby.lobby.profiles[c.slot] = c.profile;
    ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local,
                           c.slot);
    EXPECT_EQ(stat_get(f.state.stats, 5), c.want) << c.slot << " " << c.profile;
    ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local,
                           c.slot);
    EXPECT_EQ(stat_get(f.state.stats, 5), 42) << c.slot << " " << c.profile;
  }
  fs::remove_all(dir);
}

}  // namespace ui::split_menus
