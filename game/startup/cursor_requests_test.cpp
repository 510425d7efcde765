// The window's cursor over frames in which several of the game's cursor
// writers ask for it: each frame ends with what the writers, in the game's
// order, made of it (the pad's lock, the click and Escape, the look editor,
// the split-screen menus, the match's menus, then the fly camera), and a
// writer that decides from the grab sees what those before it asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/window/window.hpp"
#include "game/flycam/flycam.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/pads/device/devices.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/player.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"

namespace eng {
// "hidden, Locked" in failures.
void PrintTo(const CursorOptions& c, std::ostream* out) {
  static constexpr const char* kModes[] = {"None", "Confined", "Locked"};
  *out << (c.visible ? "shown, " : "hidden, ") << kModes[static_cast<int>(c.grab_mode)];
}
}  // namespace eng

namespace {

using eng::CursorGrabMode;
using eng::CursorOptions;
using state::GameState;

constexpr CursorOptions kPlay{false, CursorGrabMode::Locked};
constexpr CursorOptions kMenus{false, CursorGrabMode::None};  // the menus draw their own pointer
constexpr CursorOptions kShown{true, CursorGrabMode::None};

// The menus and the look editor as the cursor sees them: the stand-ins ask
// for the cursor as those writers do, at their places in the frame.
struct Menus {
  bool pause_open = false;  // the match's own menus (one player)
  bool pause_was_open = false;
  bool split = false;        // split screen: the slots' menus instead
  bool split_mouse = false;  // the keyboard-and-mouse slot has a menu open
  bool split_took = false;
  bool editor_open = false;
  bool toggle_editor = false;  // F9 this frame
};

// The look editor's hold follows the editor before the grab is looked at.
void editor_hold(eng::World& world) {
  world.resource_mut<splitscreen::LookEditorHold>().open = world.resource<Menus>().editor_open;
}

void look_editor(eng::World& world) {
  auto& m = world.resource_mut<Menus>();
  if (!m.toggle_editor) return;
  m.toggle_editor = false;
  m.editor_open = !m.editor_open;
  eng::request_cursor(world, m.editor_open ? kShown : kPlay);
}

// The mouse slot is slot 0 (the pad's is slot 1); its open menu reaches the
// players' input context for the next frame's grab, as the menus' own does.
void split_menus(eng::World& world) {
  auto& m = world.resource_mut<Menus>();
  auto& slots = world.resource_mut<splitscreen::InputContext>().slot_menus;
  slots.assign(2, std::nullopt);
  if (m.split && m.split_mouse) slots[0] = "class";
  if (!m.split || m.split_mouse == m.split_took) return;
  m.split_took = m.split_mouse;
  eng::request_cursor(world, m.split_mouse ? kMenus : kPlay);
}

// Escape opens the pause menu over play; the menus' context follows for the
// next frame's grab.
void pause_menu(eng::World& world) {
  auto& m = world.resource_mut<Menus>();
  if (m.split) return;
  if (!m.pause_open && world.resource<eng::ButtonInput<eng::KeyCode>>().just_pressed(eng::KeyCode::Escape))
    m.pause_open = true;
  if (m.pause_open || m.pause_was_open) eng::request_cursor(world, m.pause_open ? kMenus : kPlay);
  m.pause_was_open = m.pause_open;
  world.resource_mut<splitscreen::InputContext>().menu_open = m.pause_open;
  world.resource_mut<state::UiFocus>().menu_open = m.pause_open;
}

struct Rig {
  eng::App app;
  eng::Entity window;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin<eng::TransformPlugin>();
    eng::WindowPlugin windows;
    windows.primary_window->title = "cursor requests";
    windows.primary_window->size = {320, 200};
    app.add_plugin(windows);
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<flycam::FlycamPlugin>();
    app.init_resource<Menus>();
    app.init_resource<splitscreen::InputContext>();
    app.insert_resource(splitscreen::LocalPlayers{{splitscreen::SlotDevice{splitscreen::SlotDevice::Kind::KeyboardMouse},
                                                   splitscreen::SlotDevice{splitscreen::SlotDevice::Kind::Pad}},
                                                  {0, 1}});
    app.init_resource<splitscreen::LookEditorHold>();
    app.init_resource<state::UiFocus>();
    app.init_resource<pads::device::ActiveDevice>();
    app.init_resource<pads::device::PadFrame>();
    // The writers in the order the game runs them.
    app.add_systems(eng::Update, gamepad::lock_cursor_for_pad).run_if([](const eng::World& w) {
      return !state::ui_focus_of(w).menu_open;
    });
    app.add_systems(eng::Update, editor_hold);
    app.add_systems(eng::Update, player::grab_cursor)
        .after(gamepad::lock_cursor_for_pad)
        .after(editor_hold)
        .run_if(player::no_menu_open)
        .run_if(player::look_editor_closed);
    app.add_systems(eng::Update, {look_editor, split_menus, pause_menu}).chain().after(player::grab_cursor);
    eng::World& w = app.world();
    w.spawn(eng::Transform::from_xyz(0, 1, 0), player::MainCamera{});
    app.update();
    for (auto [e, win] : w.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) window = e;
  }
  eng::World& w() { return app.world(); }
  CursorOptions cursor() { return w().get<eng::Window>(window)->cursor; }
};

struct Frame {
  const char* what;
  std::function<void(Rig&)> before;  // the frame's input
  CursorOptions after;               // the window's cursor once it has run
};

void click(Rig& r) { r.w().send(eng::MouseButtonInput{eng::MouseButton::left(), eng::ButtonState::Pressed}); }
void release(Rig& r) { r.w().send(eng::MouseButtonInput{eng::MouseButton::left(), eng::ButtonState::Released}); }
void escape(Rig& r) {
  r.w().send(eng::KeyboardInput{eng::KeyCode::Escape, 0, eng::ButtonState::Pressed, false});
  r.w().send(eng::KeyboardInput{eng::KeyCode::Escape, 0, eng::ButtonState::Released, false});
}
void nothing(Rig&) {}
void pad_in_use(Rig& r) {
  r.w().resource_mut<pads::device::ActiveDevice>().kind = pads::device::kXbox;
  r.w().resource_mut<pads::device::PadFrame>().active = 1;
}

TEST(CursorRequests, EachFrameEndsWithTheCursorTheWritersLeftInTheGamesOrder) {
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"the pause menu over a grabbed match",
       {{"a click grabs the cursor", click, kPlay},
        {"Escape frees it and the menu opening in the same frame hides it", [](Rig& r) { release(r), escape(r); },
         kMenus},
        {"a click under the open menu is the menu's", click, kMenus},
        {"the menu closing gives the cursor back to play",
         [](Rig& r) { release(r), r.w().resource_mut<Menus>().pause_open = false; }, kPlay},
        {"the frame after leaves it", nothing, kPlay}}},
      {"split-screen menus, mouse against pad",
       {{"a click grabs the cursor", [](Rig& r) { r.w().resource_mut<Menus>().split = true, click(r); }, kPlay},
        {"the mouse slot's menu frees it",
         [](Rig& r) { release(r), r.w().resource_mut<Menus>().split_mouse = true; }, kMenus},
        {"a click on that menu is the menu's: it picks a row, it does not take the cursor", click, kMenus},
        {"letting go", release, kMenus},
        {"that menu closing locks it again (a pad slot's menus leave it to play)",
         [](Rig& r) { r.w().resource_mut<Menus>().split_mouse = false; }, kPlay}}},
      {"the pad in use",
       {{"a free cursor is locked for the pad", pad_in_use, kPlay},
        {"Escape after the pad's lock in the same frame frees and shows it, the pause menu hides it",
         escape, kMenus}}},
      {"the look editor",
       {{"a click grabs the cursor", click, kPlay},
        {"F9 shows it free for the editor's panel",
         [](Rig& r) { release(r), r.w().resource_mut<Menus>().toggle_editor = true; }, kShown},
        {"a click over the open editor leaves it free", click, kShown},
        {"closing the editor grabs it",
         [](Rig& r) { release(r), r.w().resource_mut<Menus>().toggle_editor = true; }, kPlay}}},
      {"the fly camera",
       {{"Escape frees and shows the cursor, the pause menu hides it", escape, kMenus},
        {"the flight beginning locks it over the menus' word",
         [](Rig& r) { r.w().resource_mut<flycam::Flycam>().on = true; }, kPlay},
        {"the flight ending leaves the cursor to the menus",
         [](Rig& r) { r.w().resource_mut<flycam::Flycam>().on = false; }, kMenus}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_EQ(rig.cursor(), CursorOptions{}) << c.what << ": the window starts shown and free";
    for (const Frame& f : c.frames) {
      f.before(rig);
      rig.app.update();
      EXPECT_EQ(rig.cursor(), f.after) << c.what << ": " << f.what;
      EXPECT_FALSE(rig.w().resource<eng::CursorRequest>().cursor.has_value()) << c.what << ": " << f.what;
    }
  }
}

// The fly camera steers from the frame its flight begins: it reads the grab
// it has just asked for, not the window's cursor of the frame before.
TEST(CursorRequests, TheFlightSteersFromItsFirstFrame) {
  Rig rig;
  rig.w().resource_mut<flycam::Flycam>().on = true;
  rig.w().send(eng::MouseMotion{{100, 0}});
  rig.app.update();
  ASSERT_EQ(rig.cursor(), kPlay);
  EXPECT_NEAR(rig.w().resource<flycam::Flycam>().yaw, -0.22f, 1e-4f);
}

// Moves of the cursor as the pad's menu steps and the harnesses ask for
// them: stand-ins at the front and the back of the frame, and a reader
// between them that takes the cursor as the menus do.
struct Moves {
  std::optional<glm::vec2> early;  // asked for before the reader
  std::optional<glm::vec2> late;   // asked for after it
  std::optional<CursorOptions> grab;
  std::optional<glm::vec2> seen;  // what the reader saw
};

void early_move(eng::World& world) {
  if (auto p = world.resource<Moves>().early) eng::request_cursor_position(world, *p);
  if (auto g = world.resource<Moves>().grab) eng::request_cursor(world, *g);
}
void move_reader(eng::World& world) { world.resource_mut<Moves>().seen = eng::requested_cursor_position(world); }
void late_move(eng::World& world) {
  if (auto p = world.resource<Moves>().late) eng::request_cursor_position(world, *p);
}

// Each frame ends with the cursor where the last move of the frame put it,
// and a reader sees what a direct move of the window before it showed: the
// move asked before it, else where the cursor was left.
TEST(CursorRequests, MovesOfTheCursorEndWhereTheLastPutItAndReadersSeeThoseBeforeThem) {
  struct Step {
    const char* what;
    Moves ask;
    glm::vec2 seen;   // the reader's cursor
    glm::vec2 after;  // the window's cursor once the frame has run
    CursorOptions cursor;
  };
  const glm::vec2 a{40, 30}, b{200, 150}, c{12, 180};
  const Step steps[] = {
      {"a move before the reader is seen in its frame", {a, {}, {}, {}}, a, a, CursorOptions{}},
      {"a frame without moves leaves the cursor", {{}, {}, {}, {}}, a, a, CursorOptions{}},
      {"a move after the reader is seen the frame after", {{}, b, {}, {}}, a, b, CursorOptions{}},
      {"of two moves in a frame the later one stays", {c, a, {}, {}}, c, a, CursorOptions{}},
      {"a move and a grab in one frame both hold", {b, {}, kMenus, {}}, b, b, kMenus},
  };
  Rig rig;
  rig.w().init_resource<Moves>();
  rig.app.add_systems(eng::Update, {early_move, move_reader, late_move}).chain().after(player::grab_cursor);
  for (const Step& s : steps) {
    rig.w().resource_mut<Moves>() = s.ask;
    rig.app.update();
    const eng::Window& window = *rig.w().get<eng::Window>(rig.window);
    EXPECT_EQ(rig.w().resource<Moves>().seen, std::optional(s.seen)) << s.what;
    EXPECT_EQ(window.cursor_position(), std::optional(s.after)) << s.what;
    EXPECT_EQ(window.cursor, s.cursor) << s.what;
    EXPECT_FALSE(rig.w().resource<eng::CursorRequest>().position.has_value()) << s.what;
  }
}

}  // namespace
