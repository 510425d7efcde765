/*
 * Exercises key names, SDL scan code mapping, the button sets on their own, and then the plugin by
 * running whole App frames. The plugin tests send messages or write the button resources, call
 * update() and read the Seen resource. Seen is needed because the marks are already cleared when
 * update() returns, so watch copies them during the frame. The last test repeats one press and
 * release through four feeders, with FeedDue telling the in-frame systems when to act.
 */
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "engine/input/input.hpp"

namespace eng {
namespace {

TEST(KeyCode, NamesRoundTripAndAreExact) {
  for (KeyCode k : all_key_codes()) {
    auto back = key_code_from_name(key_code_name(k));
    // Stops the test here on a missing name, because the next line dereferences the optional.
    ASSERT_TRUE(back) << key_code_name(k);
    EXPECT_EQ(*back, k);
  }
  // The names the game binds by default, and the system keys' names.
  for (const char* name : {"KeyW", "Digit1", "Space", "ShiftLeft", "ControlLeft", "ArrowUp", "F5", "F13",
                           "Backquote", "Numpad0", "Tab", "SuperLeft", "SuperRight", "F35"})
    EXPECT_TRUE(key_code_from_name(name)) << name;
  // Near misses: wrong letter case, the web's MetaLeft where the table has SuperLeft, and F36, one
  // past the last function key. Unidentified is a name that key_code_name returns but the reverse
  // lookup refuses.
  for (const char* name : {"keyw", "KEYW", "MetaLeft", "Mouse1", "", "F36", "Unidentified"})
    EXPECT_FALSE(key_code_from_name(name)) << name;
  EXPECT_EQ(key_code_name(KeyCode::Unidentified), "Unidentified");
}

TEST(KeyCode, FromSdlScancodes) {
  struct Case {
    int scancode;
    KeyCode key;
  };
  // The last two rows lie below and above SDL's scan code range, so the mapping must accept any
  // int and answer Unidentified.
  const Case cases[] = {
      {SDL_SCANCODE_W, KeyCode::KeyW},         {SDL_SCANCODE_1, KeyCode::Digit1},
      {SDL_SCANCODE_0, KeyCode::Digit0},       {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft},
      {SDL_SCANCODE_RGUI, KeyCode::SuperRight}, {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
      {SDL_SCANCODE_KP_0, KeyCode::Numpad0},   {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
      {SDL_SCANCODE_F13, KeyCode::F13},        {SDL_SCANCODE_RETURN, KeyCode::Enter},
      {SDL_SCANCODE_UNKNOWN, KeyCode::Unidentified}, {-5, KeyCode::Unidentified},
      {100000, KeyCode::Unidentified},
  };
  for (const Case& c : cases) EXPECT_EQ(key_code_from_sdl_scancode(c.scancode), c.key) << c.scancode;
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::Backslash), SDL_SCANCODE_BACKSLASH);
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::KeyA), SDL_SCANCODE_A);
  // SDL's function keys end at F24, so F35 has no scan code and gives 0.
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::F35), 0);
}

TEST(ButtonInput, PressHoldReleaseAcrossFrames) {
  ButtonInput<MouseButton> b;
  b.press(MouseButton::back());
  b.press(MouseButton::back());  // a repeat is not a second press
  EXPECT_TRUE(b.just_pressed(MouseButton::back()));
  // The size shows a duplicate entry that just_pressed() alone would hide.
  EXPECT_EQ(b.get_just_pressed().size(), 1u);
  // Plays the part of the frame's end: the marks go, the hold stays.
  b.clear();
  EXPECT_TRUE(b.pressed(MouseButton::back()));
  EXPECT_FALSE(b.just_pressed(MouseButton::back()));
  b.release(MouseButton::back());
  b.release(MouseButton::other_button(3));  // never pressed: no release
  EXPECT_TRUE(b.just_released(MouseButton::back()));
  EXPECT_EQ(b.get_just_released().size(), 1u);
  EXPECT_FALSE(b.pressed(MouseButton::back()));
  b.press(MouseButton::left());
  // The first call erases the mark and returns true, the second finds nothing to erase. Neither
  // touches the held set, so the button still counts as pressed.
  EXPECT_TRUE(b.clear_just_pressed(MouseButton::left()));
  EXPECT_FALSE(b.clear_just_pressed(MouseButton::left()));
  EXPECT_TRUE(b.pressed(MouseButton::left()));
  b.release_all();
  EXPECT_TRUE(b.just_released(MouseButton::left()));
  EXPECT_TRUE(b.get_pressed().empty());
}

}  // namespace
}  // namespace eng

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"

namespace eng {
namespace {

// What the frame's Update systems saw of the keys, the mouse and the pads.
struct Seen {
  // Overwritten on each run of watch, so these describe the latest frame only.
  bool key_just = false, key_held = false, key_released = false;
  bool mouse_just = false, mouse_held = false, mouse_released = false;
  // Running totals over the frames. A mark that outlived its frame would be counted twice.
  int key_presses = 0, mouse_presses = 0, pad_presses = 0;
};
// Updates a copy of Seen and stores it at the end, which carries the totals over from earlier
// frames.
void watch(World& world) {
  Seen s = world.resource<Seen>();
  const auto& keys = world.resource<const ButtonInput<KeyCode>>();
  const auto& mouse = world.resource<const ButtonInput<MouseButton>>();
  s.key_just = keys.just_pressed(KeyCode::KeyW);
  s.key_held = keys.pressed(KeyCode::KeyW);
  s.key_released = keys.just_released(KeyCode::KeyW);
  s.mouse_just = mouse.just_pressed(MouseButton::left());
  s.mouse_held = mouse.pressed(MouseButton::left());
  s.mouse_released = mouse.just_released(MouseButton::left());
  s.key_presses += s.key_just;
  s.mouse_presses += s.mouse_just;
  for (auto [e, pad] : world.query<const Gamepad>()) s.pad_presses += pad.buttons.just_pressed(GamepadButton::South);
  world.resource_mut<Seen>() = s;
}

// Puts watch in Update, between the PreUpdate systems that apply the messages and the Last system
// that clears the marks.
App& watched_app(App& app) {
  app.add_plugin<InputPlugin>();
  app.init_resource<Seen>();
  app.add_systems(Update, watch).reads<Seen, ButtonInput<KeyCode>, ButtonInput<MouseButton>, Gamepad>();
  return app;
}

TEST(InputPlugin, MessagesDriveTheButtonResources) {
  App app;
  watched_app(app);
  World& w = app.world();
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, false});
  w.send(MouseButtonInput{MouseButton::forward(), ButtonState::Pressed});
  w.send(MouseMotion{{2, 3}});
  w.send(MouseMotion{{1, -1}});
  w.send(MouseWheel{MouseScrollUnit::Line, 0, 1});
  app.update();
  // Read from Seen, since the resource itself has lost the mark by now.
  EXPECT_TRUE(w.resource<const Seen>().key_just);
  EXPECT_TRUE(w.resource<const ButtonInput<MouseButton>>().pressed(MouseButton::forward()));
  // Both motions are summed: 2 + 1 and 3 - 1.
  EXPECT_EQ(w.resource<const AccumulatedMouseMotion>().delta, glm::vec2(3, 2));
  EXPECT_EQ(w.resource<const AccumulatedMouseScroll>().delta, glm::vec2(0, 1));
  // The frame's end forgets the mark, not the hold.
  EXPECT_FALSE(w.resource<const ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyW));
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyW));

  // Next frame: held, no longer "just"; the motion sums start again.
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, true});  // key repeat
  app.update();
  EXPECT_TRUE(w.resource<const Seen>().key_held);
  EXPECT_FALSE(w.resource<const Seen>().key_just);
  // No motion was sent for this frame, and the sum is zeroed before messages are added.
  EXPECT_EQ(w.resource<const AccumulatedMouseMotion>().delta, glm::vec2(0, 0));

  // A press taken by reset() stays taken while the key repeats.
  w.resource_mut<ButtonInput<KeyCode>>().reset(KeyCode::KeyW);
  // After reset() the key is no longer in the held set, so press() would take it as new. Only the
  // repeat check in keyboard_input_system keeps it out.
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, true});
  app.update();
  EXPECT_FALSE(w.resource<const Seen>().key_just);
  EXPECT_FALSE(w.resource<const Seen>().key_held);
  // This release finds nothing held and leaves no mark. The press after it is not a repeat, so it
  // counts.
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Released, false});
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, false});
  app.update();
  EXPECT_TRUE(w.resource<const Seen>().key_just);
  // One press from the first frame and one from this frame; the two repeats added none.
  EXPECT_EQ(w.resource<const Seen>().key_presses, 2);

  // Losing focus releases every held key and mouse button.
  w.send(MouseButtonInput{MouseButton::left(), ButtonState::Pressed});
  app.update();
  ASSERT_TRUE(w.resource<const Seen>().mouse_held);
  // No release messages are sent. KeyW, still held from the press above, and the left button are
  // let go by the focus message alone.
  w.send(KeyboardFocusLost{});
  app.update();
  EXPECT_FALSE(w.resource<const Seen>().key_held);
  EXPECT_TRUE(w.resource<const Seen>().key_released);
  EXPECT_FALSE(w.resource<const Seen>().mouse_held);
  EXPECT_TRUE(w.resource<const Seen>().mouse_released);
}

// Whoever presses (the window's messages, a pad layer or a harness writing
// the resources in the frame, a test writing them before it), a press held
// over several frames is seen as one press by the frame's systems, and as a
// hold until it is let go.
enum class Feeder { MessageBeforeFrame, WriteBeforeFrame, WriteInFirst, WriteAfterTheInputSet };
struct FeedDue {
  // Selects which one of the four feeders acts in this run.
  Feeder how = Feeder::MessageBeforeFrame;
  int press = 0, release = 0;  // frames (counted from 1) of the press and of the release
  int frame = 0;
};
// Writes the button state directly, bypassing the messages, and does the same on every pad.
void press_or_release(World& world, bool down) {
  auto& keys = world.resource_mut<ButtonInput<KeyCode>>();
  auto& mouse = world.resource_mut<ButtonInput<MouseButton>>();
  if (down) {
    keys.press(KeyCode::KeyW);
    mouse.press(MouseButton::left());
  } else {
    keys.release(KeyCode::KeyW);
    mouse.release(MouseButton::left());
  }
  for (auto [e, pad] : world.query<Mut<Gamepad>>())
    down ? pad.buttons.press(GamepadButton::South) : pad.buttons.release(GamepadButton::South);
}
// Does nothing unless this run's feeder matches, so both in-frame systems can stay registered in
// every run.
void feed_in_frame(World& world, Feeder where) {
  const FeedDue due = world.resource<FeedDue>();
  if (due.how != where) return;
  if (due.frame == due.press) press_or_release(world, true);
  if (due.frame == due.release) press_or_release(world, false);
}
// A system takes only the World, so these two wrappers each fix the feeder argument.
void feed_in_first(World& world) { feed_in_frame(world, Feeder::WriteInFirst); }
void feed_after_input(World& world) { feed_in_frame(world, Feeder::WriteAfterTheInputSet); }

TEST(InputPlugin, APressIsSeenByExactlyOneFrameWhoeverMakesIt) {
  const Feeder feeders[] = {Feeder::MessageBeforeFrame, Feeder::WriteBeforeFrame, Feeder::WriteInFirst,
                            Feeder::WriteAfterTheInputSet};
  for (const Feeder how : feeders) {
    SCOPED_TRACE(static_cast<int>(how));
    App app;
    watched_app(app);
    World& w = app.world();
    w.spawn(Gamepad{});
    // Press in frame 2, release in frame 5: held in frames 2, 3 and 4, with idle frames on both
    // sides.
    w.insert_resource(FeedDue{how, 2, 5, 0});
    app.add_systems(First, feed_in_first).writes<ButtonInput<KeyCode>, ButtonInput<MouseButton>, Gamepad>();
    // Ordered after the message systems, so this press reaches the resources late in PreUpdate yet
    // still before watch runs.
    app.add_systems(PreUpdate, feed_after_input)
        .after(InputSystems::Update)
        .writes<ButtonInput<KeyCode>, ButtonInput<MouseButton>, Gamepad>();
    for (int frame = 1; frame <= 7; ++frame) {
      // Set before update(), because the feeding systems compare it with the due frames.
      w.resource_mut<FeedDue>().frame = frame;
      const FeedDue due = w.resource<FeedDue>();
      if (how == Feeder::MessageBeforeFrame && (frame == due.press || frame == due.release)) {
        const ButtonState state = frame == due.press ? ButtonState::Pressed : ButtonState::Released;
        w.send(KeyboardInput{KeyCode::KeyW, 17, state, false});
        w.send(MouseButtonInput{MouseButton::left(), state});
      }
      if (how == Feeder::WriteBeforeFrame && (frame == due.press || frame == due.release))
        press_or_release(w, frame == due.press);
      app.update();
      const Seen& seen = w.resource<const Seen>();
      // The release frame itself is not held: in frame 5 the button is up and carries the released
      // mark.
      const bool down = frame >= due.press && frame < due.release;
      EXPECT_EQ(seen.key_held, down) << "frame " << frame;
      EXPECT_EQ(seen.mouse_held, down) << "frame " << frame;
      EXPECT_EQ(seen.key_released, frame == due.release) << "frame " << frame;
      EXPECT_EQ(seen.mouse_released, frame == due.release) << "frame " << frame;
    }
    // Checked after the loop, so a mark seen again in frame 3 or later would raise the total above
    // 1.
    EXPECT_EQ(w.resource<const Seen>().key_presses, 1);
    EXPECT_EQ(w.resource<const Seen>().mouse_presses, 1);
    // A pad has no messages: only the written feeders press it.
    EXPECT_EQ(w.resource<const Seen>().pad_presses, how == Feeder::MessageBeforeFrame ? 0 : 1);
  }
}

}  // namespace
}  // namespace eng
