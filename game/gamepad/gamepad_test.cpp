// Pad names and families, the pad frame (dead zones, curve, triggers,
// sprint, menu steps), the key bindings, the device list and the pad
// settings from the environment and the settings pages.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/pads/device/bindings.hpp"
#include "game/pads/device/devices.hpp"
#include "game/pads/device/frame.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/pads/device/names.hpp"
#include "game/gamepad/rumble.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/modal.hpp"
#include "game/state/ui_focus.hpp"

namespace gamepad {
namespace {

using B = eng::GamepadButton;
using K = eng::KeyCode;
using O = std::optional<std::uint16_t>;

// The vendor and product ids come before the pad's own name when the display name is chosen, while
// the family check accepts either the Sony vendor id or a name that says so. The two can therefore
// disagree: vendor 0x045E with the name "DualSense" shows as "Xbox Controller" yet counts as a
// PlayStation pad.
TEST(PadNames, DisplayNamesAndFamilies) {
  struct Case {
    O vendor, product;
    std::string name, display;
    bool playstation;
  };
  // Name matching ignores case, but "Wireless Controller" counts as PlayStation only when it
  // matches exactly: the same text with a space on each side is merely trimmed and shown. A name
  // of nothing but blanks, the no-break space included, falls back to "Controller".
  const std::vector<Case> cases{
      {0x054C, 0x0BA0, "", "DualShock 4", true},
      {0x054C, 0x05C4, "x", "DualShock 4", true},
      {0x054C, 0x0CE6, "", "DualSense", true},
      {0x054C, 0x0DF2, "", "DualSense Edge", true},
      {0x054C, 0x1234, "", "PlayStation Controller", true},
      {0x054C, std::nullopt, "", "PlayStation Controller", true},
      {0x045E, 0x0B12, "DualSense", "Xbox Controller", true},  // the name still says PlayStation
      {0x045E, std::nullopt, "Gamepad PS4 style", "Xbox Controller", true},
      {0x057E, 0x2009, "", "Switch Pro Controller", false},
      {std::nullopt, std::nullopt, "Wireless Controller", "PlayStation Controller", true},
      {std::nullopt, std::nullopt, " Wireless Controller ", "Wireless Controller", false},
      {std::nullopt, std::nullopt, "Generic XInput Pad", "Xbox Controller", false},
      {std::nullopt, std::nullopt, "my DUALSENSE EDGE", "DualSense Edge", true},
      {std::nullopt, std::nullopt, "", "Controller", false},
      {std::nullopt, std::nullopt, " \t\u00a0", "Controller", false},
      {0x1234, 0x0001, "  Arcade Stick  ", "Arcade Stick", false},
  };
  // The family check takes no product id, so an unknown or absent Sony product still counts as
  // PlayStation.
  for (const Case& c : cases) {
    EXPECT_EQ(pads::device::pad_display_name(c.vendor, c.product, c.name), c.display) << c.name;
    EXPECT_EQ(pads::device::is_playstation_pad(c.vendor, c.name), c.playstation) << c.name;
  }
}

// The axes go in the order left x, left y, right x, right y, left trigger, right trigger. No
// button, name or vendor id is set, so a frame read from this pad depends on its analog values
// alone.
eng::Gamepad pad_with(glm::vec2 left, glm::vec2 right = {0, 0}, float lt = 0, float rt = 0) {
  eng::Gamepad p;
  p.axes = {left.x, left.y, right.x, right.y, lt, rt};
  return p;
}

// The length of the stick beyond the dead zone is stretched to fill 0 to 1. A push of 0.58 with a
// zone of 0.16 gives (0.58 - 0.16) / 0.84 = 0.5, and one of exactly 0.16 gives 0. The corner (0.8,
// 0.8) is about 1.13 long and is cut to 1. A zone of 1.5 acts as 0.9, so 0.95 gives 0.05 / 0.1 =
// 0.5, and a negative zone acts as 0.
TEST(PadFrame, DeadZonesAndLookCurve) {
  struct Case {
    glm::vec2 raw;
    float dz;
    float length;
  };
  const std::vector<Case> cases{
      {{0.16f, 0}, 0.16f, 0.0f},   {{0, 0.58f}, 0.16f, 0.5f}, {{1, 0}, 0.16f, 1.0f},
      {{0.8f, 0.8f}, 0.16f, 1.0f}, {{0.95f, 0}, 1.5f, 0.5f},  // the zone is held at 0.9
      {{0.05f, 0}, -1.0f, 0.05f},
  };
  for (const Case& c : cases) {
    const glm::vec2 out = pads::device::dead_zone_stick(c.raw, c.dz);
    EXPECT_NEAR(std::hypot(out.x, out.y), c.length, 1e-4f) << c.raw.x << "," << c.raw.y;
    // A zero cross product means that the output lies on the same line as the raw stick. A zero
    // output would pass this without proving anything, so those rows are left out.
    if (c.length > 0) {
      EXPECT_NEAR(out.x * c.raw.y - out.y * c.raw.x, 0.0f, 1e-5f) << "direction kept";
    }
  }
  pads::device::NavRepeat rep;
  // The right stick goes through the dead zone first and the curve second: 0.58 becomes 0.5, and
  // 0.5 to the power 1.8 is about 0.287. The curve applied to the raw 0.58 would give about 0.375.
  const pads::device::PadFrame f = pads::device::read_pad_frame(pad_with({0, 0}, {0.58f, 0}), pads::device::kContextPlay, {}, rep, 0, 0.016f, {0.16f, 0.16f});
  EXPECT_NEAR(f.look_stick.x, std::pow(0.5f, 1.8f), 1e-4f);
  // The literal result is checked beside the formula, so that changing the exponent in both places
  // still fails here.
  EXPECT_NEAR(f.look_stick.x, 0.287f, 1e-3f);
}

TEST(PadFrame, TriggerHysteresis) {
  // Right trigger over frames: 0.25 does not start; past 0.3 starts; stays down to above 0.2.
  const std::vector<std::pair<float, bool>> steps{{0.25f, false}, {0.31f, true}, {0.25f, true},
                                                  {0.21f, true},  {0.2f, false}, {0.25f, false}};
  // The trigger's state lives in the previous frame, so each reading is stored back here and
  // passed to the next one. With a fresh frame each time, 0.25 and 0.21 after the pull would read
  // as not firing.
  pads::device::PadFrame prev;
  pads::device::NavRepeat rep;
  // The value 0.25 comes up three times with different answers: off before the pull, on while the
  // trigger is down, and off again after it fell to 0.2. The release bound itself already counts
  // as let go.
  for (const auto& [value, fire] : steps) {
    prev = pads::device::read_pad_frame(pad_with({0, 0}, {0, 0}, 0, value), pads::device::kContextPlay, prev, rep, 0, 0.016f, {});
    EXPECT_EQ(prev.fire != 0, fire) << value;
  }
  // A menu never fires.
  EXPECT_EQ(pads::device::read_pad_frame(pad_with({0, 0}, {0, 0}, 0, 1.0f), pads::device::kContextMenu, {}, rep, 0, 0.016f, {}).fire, 0);
}

TEST(PadFrame, SprintLatch) {
  pads::device::NavRepeat rep;
  // A new pad is built for every call, so the latch can only be carried by the previous frame that
  // the caller hands in. A call without a click has the stick button up, which shows that sprint
  // doesn't need it held.
  auto frame = [&](const pads::device::PadFrame& prev, glm::vec2 left, bool click, float lt = 0) {
    eng::Gamepad p = pad_with(left, {0, 0}, lt);
    if (click) p.buttons.press(B::LeftThumb);
    return pads::device::read_pad_frame(p, pads::device::kContextPlay, prev, rep, 0, 0.016f, {});
  };
  EXPECT_EQ(frame({}, {0, 0}, true).sprint, 0) << "standing still";
  // The click counts only together with a push of the left stick, as the check above with the
  // stick at rest shows.
  pads::device::PadFrame f = frame({}, {0, 1}, true);
  EXPECT_EQ(f.sprint, 1) << "clicked while pushing forward";
  f = frame(f, {0, 1}, false);
  EXPECT_EQ(f.sprint, 1);
  // A fully pulled left trigger ends the latch for good: the next frame has the stick still
  // forward and the trigger free, but sprint needs a new click.
  f = frame(f, {0, 1}, false, 1.0f);
  EXPECT_EQ(f.sprint, 0) << "aiming ends it";
  f = frame(f, {0, 1}, false);
  EXPECT_EQ(f.sprint, 0) << "and it does not come back";
}

// The first step comes at once, the second 0.4 s later and the following ones 0.13 s apart: 0,
// 0.4, 0.53, 0.66. The other times fall between two steps. The clock value passed in decides this,
// not the frame length, which stays 0.016 s throughout.
TEST(PadFrame, MenuStepsRepeatByTheClock) {
  eng::Gamepad p;
  // The button's press mark is never cleared in this loop, so a mark that is still there on a
  // button already down in the previous frame must not count as a new press.
  p.buttons.press(B::DPadDown);
  pads::device::NavRepeat rep;
  pads::device::PadFrame prev;
  const std::vector<std::pair<float, bool>> times{{0.0f, true},  {0.2f, false}, {0.39f, false}, {0.4f, true},
                                                  {0.45f, false}, {0.53f, true}, {0.6f, false},  {0.66f, true}};
  for (const auto& [t, step] : times) {
    prev = pads::device::read_pad_frame(p, pads::device::kContextFrontend, prev, rep, t, 0.016f, {});
    EXPECT_EQ(prev.nav.present != 0, step) << t;
    // The direction is reported on every frame while the button is held. Only the present flag
    // says that a step is to be made, so a reader of nav must check it first.
    EXPECT_EQ(prev.nav.y, 1);
  }
  // A diagonal moves vertically only; the stick's dominant axis wins, ties go vertical.
  eng::Gamepad diag;
  diag.buttons.press(B::DPadUp);
  diag.buttons.press(B::DPadRight);
  // Each of these readings gets its own repeat record. With a shared one, the direction held
  // before could make the next reading wait for its repeat instead of stepping at once.
  pads::device::NavRepeat r2;
  const pads::device::PadFrame d = pads::device::read_pad_frame(diag, pads::device::kContextMenu, {}, r2, 0, 0.016f, {});
  EXPECT_EQ(d.nav, (pads::device::PadNav{1, 0, -1}));
  pads::device::NavRepeat r3;
  // Menu y grows downwards while the stick's y grows upwards, so pushing up gives -1. Equal
  // deflections of 0.6 go vertical; below, 0.7 against 0.2 goes to the horizontal axis.
  EXPECT_EQ(pads::device::read_pad_frame(pad_with({0.6f, 0.6f}), pads::device::kContextMenu, {}, r3, 0, 0, {}).nav, (pads::device::PadNav{1, 0, -1}));
  pads::device::NavRepeat r4;
  EXPECT_EQ(pads::device::read_pad_frame(pad_with({-0.7f, 0.2f}), pads::device::kContextMenu, {}, r4, 0, 0, {}).nav, (pads::device::PadNav{1, -1, 0}));
  // In play there are no steps and the repeat is forgotten.
  pads::device::read_pad_frame(p, pads::device::kContextPlay, {}, rep, 1.0f, 0, {});
  // The down button is still held in the reading above, so it is the play context that empties the
  // record. Opening a menu afterwards starts with a fresh step.
  EXPECT_EQ(rep.present, 0u);
}

// A slow frame may hold a d-pad button's release and its next press, or a
// whole quick tap: each is one press, and a step of the menus. The frames go
// as the engine's do: the down step at 0 s, its marks cleared at the frame's
// end, then the next frame's changes and its reading 0.1 s later (the held
// step's repeat not yet due).
TEST(PadFrame, APressWithinASlowFrameIsAStep) {
  enum Change : std::uint8_t { Press, Release };
  struct Case {
    const char* what;
    // When this is false the first frame is still read, with nothing pressed, so that the second
    // reading has a real previous frame in both cases.
    bool held_before;
    std::vector<Change> changes;
    bool step;
  } const cases[] = {
      {"held on, no new press: the repeat waits", true, {}, false},
      {"let go and pressed again", true, {Release, Press}, true},
      {"let go, pressed and let go again", true, {Release, Press, Release}, true},
      {"pressed and let go, nothing held before", false, {Press, Release}, true},
      {"let go only", true, {Release}, false},
  };
  for (const Case& c : cases) {
    eng::Gamepad p;
    pads::device::NavRepeat rep;
    pads::device::PadFrame prev;
    if (c.held_before) {
      p.buttons.press(B::DPadDown);
      prev = pads::device::read_pad_frame(p, pads::device::kContextMenu, prev, rep, 0.0f, 0.016f, {});
      // The rest of the case builds on this first step, so a failure here stops the test at once.
      ASSERT_EQ(prev.nav.present, 1) << c.what;
    } else {
      prev = pads::device::read_pad_frame(p, pads::device::kContextMenu, prev, rep, 0.0f, 0.016f, {});
    }
    // Clearing drops the marks of the last frame's changes but leaves the button held, which is
    // what lets a case with no changes go on holding it.
    p.buttons.clear();
    // The changes are applied in order and the last one decides whether the button ends up held.
    // After a quick tap it is up again, so only the mark of the press can tell the reading that a
    // step is due.
    for (Change ch : c.changes) ch == Press ? p.buttons.press(B::DPadDown) : p.buttons.release(B::DPadDown);
    const pads::device::PadFrame f = pads::device::read_pad_frame(p, pads::device::kContextMenu, prev, rep, 0.1f, 0.016f, {});
    EXPECT_EQ(f.nav.present != 0, c.step) << c.what;
    // The direction has to be right even when the button is already up by the time of the reading,
    // as after a tap.
    if (c.step) EXPECT_EQ(f.nav.y, 1) << c.what;
    // The frame after: nothing new, the button as the changes left it.
    p.buttons.clear();
    // The frame just read goes in as the previous one. At 0.2 s no repeat is due either, whether
    // the button has been held since 0 s or was pressed again at 0.1 s, so a step here could only
    // be the same press counted twice.
    const pads::device::PadFrame after = pads::device::read_pad_frame(p, pads::device::kContextMenu, f, rep, 0.2f, 0.016f, {});
    EXPECT_EQ(after.nav.present, 0) << c.what << ": the press makes one step";
  }
}

// Start by itself doesn't mark the frame as active in play, while a face button in a menu does.
// Face presses are reported for menus only: the same East button gives none in play.
TEST(PadFrame, ActiveAndFacePresses) {
  pads::device::NavRepeat rep;
  eng::Gamepad start;
  start.buttons.press(B::Start);
  EXPECT_EQ(pads::device::read_pad_frame(start, pads::device::kContextPlay, {}, rep, 0, 0, {}).active, 0) << "Start alone";
  eng::Gamepad east;
  east.buttons.press(B::East);
  const pads::device::PadFrame menu = pads::device::read_pad_frame(east, pads::device::kContextMenu, {}, rep, 0, 0, {});
  EXPECT_EQ(menu.face_pressed, 1);
  EXPECT_EQ(menu.active, 1);
  EXPECT_EQ(pads::device::read_pad_frame(east, pads::device::kContextPlay, {}, rep, 0, 0, {}).face_pressed, 0);
  // A menu takes the left stick for its steps, so the move stick stays at zero even when it is
  // pushed fully.
  EXPECT_EQ(pads::device::read_pad_frame(pad_with({0, 1}), pads::device::kContextMenu, {}, rep, 0, 0, {}).move_stick, glm::vec2(0.0f));
}

// These are the inputs that the bindings write to. targets() hands out this object's own members
// and the results are read back from them, so the object must outlive the call that uses its
// targets.
struct Keys {
  eng::ButtonInput<K> keys;
  eng::ButtonInput<eng::MouseButton> mouse;
  float wheel = 0;
  pads::device::BindingTargets targets() { return {keys, mouse, wheel}; }
};

TEST(PadBindings, HeldKeysFollowTheirButtons) {
  // The key that a button pressed is remembered in the binding state, so the same state must go
  // through every call of a sequence. A new one would not know which keys to let go.
  Keys k;
  pads::device::BindingState st;
  eng::Gamepad pad;
  pad.buttons.press(B::South);
  pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, {}, st, k.targets(), false, 0, {});
  EXPECT_TRUE(k.keys.just_pressed(K::Space));
  // Both sides have their marks cleared, as at a frame's end, so the next call sees South as held
  // and not as newly pressed.
  pad.buttons.clear();
  k.keys.clear();
  // A button keeps the key it got when it was pressed, whatever the context is now. Were the key
  // looked up again each frame, opening a menu would drop Space and press Enter from the same
  // push.
  pads::device::apply_pad_bindings(&pad, pads::device::kContextMenu, {}, st, k.targets(), false, 0.1f, {});
  EXPECT_TRUE(k.keys.pressed(K::Space)) << "still held while South is, even with a menu open";
  EXPECT_FALSE(k.keys.pressed(K::Enter)) << "the menu's Enter needs a new press";
  pad.buttons.release(B::South);
  pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, {}, st, k.targets(), false, 0.2f, {});
  EXPECT_FALSE(k.keys.pressed(K::Space));
  // No entry may remain once the button is up, or a later call would take the key as still held by
  // the pad.
  EXPECT_TRUE(st.held.empty());
  // A lost pad lets go of everything.
  pad.buttons.press(B::West);
  pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, {}, st, k.targets(), false, 0.3f, {});
  // A null pad means that none is in use. No button release can arrive from it, so the held keys
  // are let go from the record in the state.
  pads::device::apply_pad_bindings(nullptr, pads::device::kContextPlay, {}, st, k.targets(), false, 0.4f, {});
  EXPECT_FALSE(k.keys.pressed(K::KeyR));
}

TEST(PadBindings, TableByContextAndFlags) {
  struct Case {
    B button;
    std::uint8_t context;
    bool select;
    pads::device::BindingFlags flags;
    std::optional<K> key;
  };
  // The first flag is the tactical layout and the second the streak keys; the crouch flags come
  // after them and stay off here.
  const pads::device::BindingFlags none{}, tactical{true}, streak{false, true};
  const std::vector<Case> cases{
      {B::South, 0, false, none, K::Space},       {B::South, 1, false, none, K::Enter},
      {B::East, 0, false, none, std::nullopt},    {B::East, 0, false, tactical, K::KeyV},
      {B::East, 2, false, none, K::Escape},       {B::Start, 1, false, none, K::Escape},
      {B::Start, 2, false, none, K::Enter},       {B::RightThumb, 0, false, none, K::KeyV},
      {B::RightThumb, 0, false, tactical, std::nullopt}, {B::RightThumb, 0, true, tactical, K::F5},
      {B::DPadDown, 0, false, none, K::KeyI},     {B::DPadDown, 0, true, none, K::KeyB},
      {B::DPadDown, 0, true, streak, K::F15},     {B::DPadUp, 0, false, streak, K::F14},
      {B::DPadRight, 0, false, streak, K::F13},   {B::North, 0, false, none, std::nullopt},
      {B::West, 1, false, none, std::nullopt},    {B::South, 3, false, none, std::nullopt},
      {B::LeftTrigger, 0, false, none, K::Digit4}, {B::RightTrigger, 0, false, none, K::KeyG},
  };
  // The context is cast to int for the message because a std::uint8_t would be printed as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(pads::device::pad_binding_key(c.button, c.context, c.select, c.flags), c.key)
        << int(c.button) << " in " << int(c.context);
}

// East in play can't choose its key at the moment it goes down, since a short press and a long
// hold mean different keys. Released after 0.2 s it taps C; kept down it taps the left Control key
// while still held. With the third flag set the fourth one picks between X and C.
TEST(PadBindings, CrouchTapsByHoldLength) {
  struct Case {
    float release_at;  // seconds after the press; negative: kept held
    pads::device::BindingFlags flags;
    K tapped;
  };
  const std::vector<Case> cases{{0.2f, {}, K::KeyC},
                                {-1.0f, {}, K::ControlLeft},
                                {0.1f, {false, false, true, true}, K::KeyX},
                                {0.1f, {false, false, true, false}, K::KeyC}};
  for (const Case& c : cases) {
    Keys k;
    pads::device::BindingState st;
    eng::Gamepad pad;
    pad.buttons.press(B::East);
    std::vector<K> taps;
    // The frames run in steps of 0.05 s to just under 0.6 s, long enough for the case that never
    // lets go to pass the hold limit.
    for (float t = 0.0f; t < 0.6f; t += 0.05f) {
      if (c.release_at >= 0 && t >= c.release_at) pad.buttons.release(B::East);
      pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, {}, st, k.targets(), false, t, c.flags);
      // The new presses are collected before the marks are cleared below, else they would be lost.
      // The pad's marks are cleared only after the bindings have read them, so the press is seen
      // in the first frame.
      for (K key : k.keys.get_just_pressed()) taps.push_back(key);
      k.keys.clear();
      pad.buttons.clear();
    }
    // The whole list is compared, so a second tap, or both the short and the long key from one
    // press, fails as well.
    EXPECT_EQ(taps, std::vector<K>{c.tapped}) << c.release_at;
    EXPECT_FALSE(k.keys.pressed(c.tapped)) << "a tap lasts one frame";
  }
}

TEST(PadBindings, TriggersHoldMouseButtonsAndNorthTurnsTheWheel) {
  Keys k;
  pads::device::BindingState st;
  eng::Gamepad pad;
  pad.buttons.press(B::North);
  // The mouse buttons follow the fire and ads fields of the frame and not the pad's trigger
  // buttons, so a frame filled by hand is enough. The hysteresis has already been applied when a
  // real frame gets here.
  pads::device::PadFrame f;
  f.fire = 1;
  pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, f, st, k.targets(), false, 0, {});
  EXPECT_TRUE(k.mouse.pressed(eng::MouseButton::left()));
  EXPECT_EQ(k.wheel, 1.0f);
  // Fire ends and aiming begins within one call, so the left button has to go up in the same step
  // that puts the right one down.
  f.fire = 0;
  f.ads = 1;
  pads::device::apply_pad_bindings(&pad, pads::device::kContextPlay, f, st, k.targets(), false, 0.1f, {});
  EXPECT_FALSE(k.mouse.pressed(eng::MouseButton::left()));
  EXPECT_TRUE(k.mouse.pressed(eng::MouseButton::right()));
  // Typing into a field: South and East press nothing.
  Keys t;
  pads::device::BindingState ts;
  eng::Gamepad typing;
  typing.buttons.press(B::South);
  // The true argument says that a text field has the focus. Without it, South in this context
  // would press Enter.
  pads::device::apply_pad_bindings(&typing, pads::device::kContextMenu, {}, ts, t.targets(), true, 0, {});
  EXPECT_TRUE(t.keys.get_pressed().empty());
}

TEST(PadDevices, OrderAndNumbering) {
  auto e = [](std::uint32_t i) { return eng::Entity{i, 0}; };
  // The pads are given out of order on purpose. The three with known makers come first by entity
  // index 3, 5, 7, then the unknown one. The two DualSense pads are numbered in that sorted order,
  // so entity 3 is number 1 although it is given after entity 5. The Xbox pad's name is unique and
  // gets no number.
  const std::vector<pads::device::DeviceEntry> list = device_list({{e(9), "Arcade", 0x1234, 1},
                                                     {e(5), "", 0x054C, 0x0CE6},
                                                     {e(3), "", 0x054C, 0x0CE6},
                                                     {e(7), "", 0x045E, 0x0B12}});
  // The list opens with the keyboard and mouse, the one entry that has no entity.
  const std::vector<pads::device::DeviceEntry> want{{std::nullopt, "Keyboard + Mouse"},
                                      {e(3), "DualSense 1"},
                                      {e(5), "DualSense 2"},
                                      {e(7), "Xbox Controller"},
                                      {e(9), "Arcade"}};
  EXPECT_EQ(list, want);
}

// What the device list and the device in use read.
void add_device_records(eng::World& world) {
  world.insert_resource(pads::device::Devices{});
  world.insert_resource(pads::device::ActiveDevice{});
  world.insert_resource(PadSettings{});
  // The tests that use this helper send none of these messages, so the device in use there follows
  // from the pads' own button state.
  world.add_message<eng::GamepadConnection>();
  world.add_message<eng::KeyboardInput>();
  world.add_message<eng::MouseButtonInput>();
}

// The device list and the device in use walk the pads through the vendor
// filter: a marked pad (the test's virtual pad, a HID-read PlayStation pad)
// passes whatever its vendor; keyboard vendors' devices stay out, and their
// buttons make no pad the one in use; a PlayStation pad stays out while HID
// reads pads, as their duplicate.
TEST(PadDevices, TheListAndTheDeviceInUseTakeThePadsTheVendorFilterPasses) {
  struct Case {
    const char* what;
    std::uint16_t vendor;
    bool virtual_pad, hid_pad, hid_reads_pads;
    // One expectation serves both checks: a pad belongs in the list exactly when its button press
    // makes it the device in use.
    bool listed;
  };
  const Case cases[] = {
      {"an Xbox pad", 0x045E, false, false, false, true},
      {"a keyboard vendor's device", 0x1B1C, false, false, false, false},
      {"the test's virtual pad with a keyboard vendor's id", 0x1B1C, true, false, false, true},
      {"a PlayStation pad, no HID pads", 0x054C, false, false, false, true},
      {"a PlayStation pad while HID reads one", 0x054C, false, false, true, false},
      {"the HID-read PlayStation pad", 0x054C, false, true, true, true},
  };
  for (const Case& c : cases) {
    eng::World world;
    add_device_records(world);
    eng::Gamepad pad;
    pad.name = "Pad";
    pad.vendor_id = c.vendor;
    // The held button is what makes the pad claim to be the device in use. An idle pad would leave
    // the keyboard active and the check of the filter would mean nothing.
    pad.buttons.press(B::South);
    const eng::Entity e = world.spawn(pad);
    if (c.virtual_pad) world.insert(e, pads::device::test::VirtualPad{});
    if (c.hid_pad) world.insert(e, pads::device::sony::HidPad{});
    if (c.hid_reads_pads) {
      pads::device::sony::SonyPads hid;
      // An entity in one of the HID slots is what says that HID reads pads. For the HID-read pad
      // that entity is the pad itself; otherwise another pad takes the slot, and the pad under
      // test becomes the duplicate.
      hid.pads[1].entity = c.hid_pad ? e : world.spawn(eng::Gamepad{});
      world.insert_resource(std::move(hid));
    }
    update_active_device(world);
    update_devices(world);
    bool listed = false;
    for (const pads::device::DeviceEntry& d : world.resource<pads::device::Devices>().list) listed = listed || d.pad == e;
    EXPECT_EQ(listed, c.listed) << c.what;
    const auto& active = world.resource<pads::device::ActiveDevice>();
    EXPECT_EQ(active.kind != pads::device::kKeyboardMouse, c.listed) << c.what;
    // Both kind and pad are checked, so that a refused pad can't stay behind as the entity while
    // the kind says keyboard.
    EXPECT_EQ(active.pad == e, c.listed) << c.what;
  }
}

// A pad gone without its message, or one the filter now keeps out as the
// platform's copy of a pad HID has begun to read, is no longer the one in use.
TEST(PadDevices, APadGoneOrHiddenIsNoLongerTheDeviceInUse) {
  // Both runs start with the same pad in use and differ only in how it is lost: it is despawned
  // with no connection message, or a HID pad appears and the filter hides it.
  for (const bool hid_takes_over : {false, true}) {
    eng::World world;
    add_device_records(world);
    eng::Gamepad pad;
    pad.vendor_id = 0x054C;
    pad.buttons.press(B::South);
    const eng::Entity e = world.spawn(pad);
    update_active_device(world);
    ASSERT_EQ(world.resource<pads::device::ActiveDevice>().pad, e);
    if (hid_takes_over) {
      pads::device::sony::SonyPads hid;
      // The HID pad has no button down, so it doesn't become the device in use in its turn and the
      // result is the plain default record.
      hid.pads[1].entity = world.spawn(eng::Gamepad{}, pads::device::sony::HidPad{});
      world.insert_resource(std::move(hid));
    } else {
      world.despawn(e);
    }
    update_active_device(world);
    EXPECT_EQ(world.resource<pads::device::ActiveDevice>(), pads::device::ActiveDevice{}) << hid_takes_over;
  }
}

TEST(PadSettingsTest, EnvironmentAndSettingsPages) {
  struct Case {
    std::map<std::string, std::string> env;
    float sens;
    std::uint8_t family;
    bool invert, assist, rumble;
  };
  // Text that is no number leaves the default, and a number outside 0.1 to 5 is moved to the
  // nearer bound: "9" gives 5 and "0" gives 0.1. The pad family is read without regard to case.
  // For a switch, "0" turns it off, but the word "false" does not, so rumble stays on in the last
  // case.
  const std::vector<Case> cases{
      {{}, 1.0f, 2, false, true, true},
      {{{"TARNWICK_PAD_SENS", "abc"}}, 1.0f, 2, false, true, true},
      {{{"TARNWICK_PAD_SENS", "9"}}, 5.0f, 2, false, true, true},
      {{{"TARNWICK_PAD_SENS", "0"}}, 0.1f, 2, false, true, true},
      {{{"TARNWICK_PAD", "PS"}}, 1.0f, 1, false, true, true},
      {{{"TARNWICK_PAD", "XBox"}}, 1.0f, 0, false, true, true},
      {{{"TARNWICK_PAD_INVERT", "1"}, {"TARNWICK_PAD_AIM_ASSIST", "0"}, {"TARNWICK_PAD_RUMBLE", "false"}},
       1.0f, 2, true, false, true},
  };
  // EnvLookup is a plain function pointer, so the lambda can't capture the case's variables. It
  // reaches them through this static pointer, which must be set before each lookup.
  static const std::map<std::string, std::string>* current = nullptr;
  const EnvLookup lookup = [](const char* name) -> std::optional<std::string> {
    auto it = current->find(name);
    return it == current->end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  for (const Case& c : cases) {
    current = &c.env;
    const PadSettings s = pad_settings_from_env(lookup);
    EXPECT_FLOAT_EQ(s.sensitivity, c.sens);
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.invert, c.invert);
    EXPECT_EQ(s.aim_assist, c.assist);
    EXPECT_EQ(s.rumble, c.rumble);
  }
  // The settings pages: a present variable keeps its start-up value; glyph texts match exactly.
  const std::map<std::string, std::string> with_sens{{"TARNWICK_PAD_SENS", "9"}};
  current = &with_sens;
  PadSettings s = pad_settings_from_env(lookup);
  PadSettingsSet set;
  // The variable for the sensitivity is present, so 2 is ignored and the start-up value, "9" held
  // at 5, remains. The aiming sensitivity has no variable here and takes the page's 7, held at 4.
  set.sensitivity = 2.0f;
  set.ads_sensitivity = 7.0f;
  set.glyphs = "PS";
  apply_pad_settings_set(s, set, lookup);
  EXPECT_FLOAT_EQ(s.sensitivity, 5.0f);
  EXPECT_FLOAT_EQ(s.ads_sensitivity, 4.0f);
  EXPECT_EQ(s.family, 2) << "PS is not ps";
  // The environment accepted "PS" in capitals, but the settings pages' text must be lower case. An
  // unknown text leaves the family at 2.
  set.glyphs = "ps";
  apply_pad_settings_set(s, set, lookup);
  EXPECT_EQ(s.family, 1);
}

// Two apps in one process with other pad settings: each reads its pad with
// its own dead zones and binds it by its own layout, whichever app applied
// its settings last.
TEST(RecordsPerApp, EachAppReadsItsPadWithItsOwnDeadZonesAndLayout) {
  struct Case {
    float dead_zone;
    bool tactical;
    // With a zone of 0.1 the raw 0.3 gives (0.3 - 0.1) / 0.9, about 0.222. With 0.4 it lies inside
    // the zone and gives 0.
    float forward;  // the move stick after the dead zone, from a raw 0.3
    bool east_crouches;
  };
  const Case cases[] = {
      {0.1f, false, 0.2f / 0.9f, false},
      {0.4f, true, 0.0f, true},
  };
  std::array<std::unique_ptr<eng::App>, 2> apps;
  for (std::size_t i = 0; i < 2; ++i) {
    apps[i] = std::make_unique<eng::App>();
    eng::App& app = *apps[i];
    app.init_state<GameState>(GameState::InGame);
    app.insert_resource(PadSettings{});
    settings::Settings records;
    records.pad.deadzone_left = records.pad.deadzone_right = cases[i].dead_zone;
    records.pad.tactical_layout = cases[i].tactical;
    records.revision = 1;
    app.insert_resource(std::move(records));
    app.init_resource<pads::device::PadFrame>();
    app.init_resource<Bindings>();
    app.init_resource<pads::device::PadInjected>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.init_resource<eng::ButtonInput<eng::MouseButton>>();
    eng::Gamepad pad = pad_with({0.0f, 0.3f});
    pad.buttons.press(B::East);
    // The active device is set by hand, because the system that would choose it is not among those
    // added below.
    app.insert_resource(pads::device::ActiveDevice{app.world().spawn(std::move(pad)), pads::device::kXbox});
    // The order matters: the settings must be in place before the frame is read with their dead
    // zones, and the bindings need the finished frame.
    app.add_systems(eng::PreUpdate, {apply_pad_settings, update_pad_frame, inject_pad_bindings}).chain();
  }
  // The second round is what proves the separation. In the first, app 0 runs before app 1 has
  // applied anything; in the second it runs after, so a value shared by the process would give app
  // 0 the zone of 0.4 and the tactical layout.
  for (int round = 0; round < 2; ++round)
    for (auto& app : apps) app->update();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    const eng::World& world = apps[i]->world();
    EXPECT_NEAR(world.resource<pads::device::PadFrame>().move_stick.y, cases[i].forward, 1e-5f);
    const std::vector<K>& keys = world.resource<pads::device::PadInjected>().keys;
    // In the tactical layout East presses V as soon as it goes down. In the other one East has no
    // key in the table, so V must be absent.
    EXPECT_EQ(std::find(keys.begin(), keys.end(), K::KeyV) != keys.end(), cases[i].east_crouches);
  }
}

// A modal dialog holds the pads' input: the active pad makes no menu step
// and presses no key for the menus below it (the Enter it held goes up as
// the dialog opens), and no split-screen player's pad does either; the pads
// still choose the device in use.
// The records the pad layer's systems read and write, and the messages they read.
void add_pad_layer_records(eng::App& app) {
  // The game state, the pad settings and the UI focus are not added here: each test inserts its
  // own.
  app.init_resource<state::ModalDialog>();
  app.init_resource<pads::device::ActiveDevice>();
  app.init_resource<pads::device::PadFrame>();
  app.init_resource<Bindings>();
  app.init_resource<pads::device::PadInjected>();
  app.init_resource<pads::device::SlotPads>();
  app.init_resource<eng::ButtonInput<eng::KeyCode>>();
  app.init_resource<eng::ButtonInput<eng::MouseButton>>();
  app.world().add_message<eng::GamepadConnection>();
  app.world().add_message<eng::KeyboardInput>();
  app.world().add_message<eng::MouseButtonInput>();
}

TEST(PadModal, ADialogHoldsTheActivePadAndEverySplitScreenPad) {
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "a dialog open" : "no dialog");
    eng::App app;
    app.init_state<GameState>(GameState::InGame);
    app.insert_resource(PadSettings{});
    state::UiFocus focus;
    focus.ui_present = focus.menu_open = true;  // an in-game menu below the dialog
    app.insert_resource(focus);
    // Two local players, each with a pad of their own, make the split-screen records exist
    // alongside the single active pad.
    app.insert_resource(splitscreen::LocalPlayerCount{2});
    add_pad_layer_records(app);
    const eng::Entity one = app.world().spawn(eng::Gamepad{}), two = app.world().spawn(eng::Gamepad{});
    splitscreen::LocalPlayers players;
    players.devices = {splitscreen::SlotDevice::with_pad(one), splitscreen::SlotDevice::with_pad(two)};
    app.insert_resource(std::move(players));
    app.add_systems(eng::PreUpdate, {update_active_device, update_pad_frame, inject_pad_bindings, update_slot_pads})
        .chain();
    // The pad is looked up anew at each call, so no reference into the world is kept across an
    // update.
    auto buttons = [&](eng::Entity pad) -> eng::ButtonInput<B>& { return app.world().get_mut<eng::Gamepad>(pad)->buttons; };
    // South held on the first pad before the dialog: Enter for the menus.
    buttons(one).press(B::South);
    app.update();
    ASSERT_TRUE(app.world().resource<eng::ButtonInput<K>>().pressed(K::Enter));
    // This app has no input plugin, so the test clears the pad's marks itself. South stays held,
    // and that keeps Enter down when no dialog opens.
    buttons(one).clear();
    app.world().resource_mut<state::ModalDialog>().set("dialog", modal);
    // Under the dialog (or not): a step on the first pad, South and a step on the second.
    buttons(one).press(B::DPadDown);
    buttons(two).press(B::South);
    buttons(two).press(B::DPadUp);
    app.update();
    const eng::World& world = app.world();
    // Nobody lets go of South, so Enter can only go up because the dialog takes the input away.
    EXPECT_EQ(world.resource<eng::ButtonInput<K>>().pressed(K::Enter), !modal);
    EXPECT_EQ(world.resource<pads::device::PadInjected>().keys.empty(), modal);
    EXPECT_EQ(world.resource<pads::device::PadFrame>().nav.present != 0, !modal);
    const auto& slots = world.resource<pads::device::SlotPads>().pads;
    // The lookups below use at(), which throws for a missing pad, so its presence is made sure of
    // first.
    ASSERT_TRUE(slots.contains(two));
    EXPECT_EQ(slots.at(two).keys.pressed(K::Enter), !modal) << "the second player's South";
    EXPECT_EQ(slots.at(two).frame.nav.present != 0, !modal) << "the second player's step";
    // The first pad feeds two separate records, the app's own keys and those of its split-screen
    // slot. Both have to be silenced by the dialog.
    EXPECT_EQ(slots.at(one).keys.pressed(K::Enter), !modal) << "the first player's held South";
    EXPECT_NE(world.resource<pads::device::ActiveDevice>().kind, pads::device::kKeyboardMouse);
  }
}

// A change of a pad's button, made in First as the pad layer makes it.
struct PadChangeDue {
  // Empty means that no change is due. 1 presses the button and 0 lets it go.
  std::optional<float> value;
  B button = B::South;
};
void feed_pad_change(eng::World& world) {
  // This is a copy, since the value in the resource is reset before it is used below. The reset
  // makes each change happen once, however many frames follow.
  const PadChangeDue due = world.resource<PadChangeDue>();
  if (!due.value) return;
  world.resource_mut<PadChangeDue>().value.reset();
  for (auto [e, g] : world.query<eng::Mut<eng::Gamepad>>()) {
    g.buttons.clear();
    pads::device::apply_pad_change(g, {false, eng::GamepadAxis::LeftStickX, due.button, *due.value});
  }
}

// Without a window the engine's input layer still forgets the keys' and
// mouse buttons' "just" marks at each frame's end: a pad button held for
// several frames is one press of its key or mouse button, in the menus and
// in play.
// What a frame's systems see of the key or mouse button a pad button presses.
struct Watched {
  std::variant<K, eng::MouseButton> input = K::Enter;
  // Counts the frames in which the input was marked as just pressed, which equals the number of
  // presses only if the mark is cleared after each frame.
  int presses = 0;
  bool held = false;
};
void watch_input(eng::World& world) {
  // The record is copied, updated and stored back at the end, so it isn't held for writing while
  // the input resources are being read.
  Watched w = world.resource<Watched>();
  if (const K* k = std::get_if<K>(&w.input)) {
    const auto& keys = world.resource<eng::ButtonInput<K>>();
    // A bool adds 0 or 1, so a mark that wrongly lasted for four frames would count as four
    // presses.
    w.presses += keys.just_pressed(*k);
    w.held = keys.pressed(*k);
  } else {
    const auto& mouse = world.resource<eng::ButtonInput<eng::MouseButton>>();
    w.presses += mouse.just_pressed(std::get<eng::MouseButton>(w.input));
    w.held = mouse.pressed(std::get<eng::MouseButton>(w.input));
  }
  world.resource_mut<Watched>() = w;
}

TEST(PadHeadless, AHeldButtonIsOnePressOfItsKeyOrMouseButton) {
  struct Case {
    const char* what;
    bool menu_open;
    B button;
    std::variant<K, eng::MouseButton> input;
  };
  const Case cases[] = {
      {"South in a menu: Enter", true, B::South, K::Enter},
      {"Start in a menu: Escape", true, B::Start, K::Escape},
      {"South in play: Space", false, B::South, K::Space},
      {"the right trigger in play: the left mouse button", false, B::RightTrigger2, eng::MouseButton::left()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    app.init_state<GameState>(GameState::InGame);
    app.insert_resource(PadSettings{});
    state::UiFocus focus;
    focus.ui_present = true;
    focus.menu_open = c.menu_open;
    app.insert_resource(focus);
    add_pad_layer_records(app);
    app.world().spawn(eng::Gamepad{});
    // The value starts out empty and only the button is chosen. The press is set just before the
    // first update.
    app.insert_resource(PadChangeDue{std::nullopt, c.button});
    app.insert_resource(Watched{c.input});
    app.add_systems(eng::First, feed_pad_change);
    // The change is fed in First, turned into keys in PreUpdate and watched in Update, so the
    // watcher sees a new press in the same frame, before the marks are cleared at its end.
    app.add_systems(eng::PreUpdate, {update_active_device, update_pad_frame, inject_pad_bindings}).chain();
    app.add_systems(eng::Update, watch_input);
    app.add_plugin<eng::InputPlugin>();
    app.world().resource_mut<PadChangeDue>().value = 1.0f;
    // The press is due in the first of the four frames only. In the others the button is just
    // held, so the input must stay down without a new mark.
    for (int frame = 0; frame < 4; ++frame) {
      app.update();
      EXPECT_TRUE(app.world().resource<Watched>().held) << "frame " << frame << ": the held button lets its input go";
    }
    EXPECT_EQ(app.world().resource<Watched>().presses, 1) << "one press of the pad's button is seen as this many presses";
    app.world().resource_mut<PadChangeDue>().value = 0.0f;
    app.update();
    app.update();
    EXPECT_FALSE(app.world().resource<Watched>().held);
    // The count is still 1 after the release, so letting go doesn't make a second press either.
    EXPECT_EQ(app.world().resource<Watched>().presses, 1);
  }
}

// A shot gives one fixed rumble and damage gives one that depends on its amount, with the weak
// motor at half the strong one: 0.8 and 0.4 for 50. At 70 the strong motor is at its limit of 1,
// and the weak one at 0.5. With neither a shot nor damage the list is empty.
TEST(PadRumble, StrengthsOfShotsAndDamage) {
  EXPECT_TRUE(rumbles_for(false, 0).empty());
  EXPECT_EQ(rumbles_for(true, 0), (std::vector<Rumble>{{0.07f, 0.15f, 0.45f}}));
  const auto hurt = rumbles_for(false, 50);
  ASSERT_EQ(hurt.size(), 1u);
  EXPECT_NEAR(hurt[0].strong, 0.8f, 1e-6f);
  EXPECT_NEAR(hurt[0].weak, 0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(hurt[0].duration, 0.18f);
  const auto hard = rumbles_for(true, 70);
  // A shot and damage in the same call are not merged: the shot's rumble comes first and the
  // damage's second, which is why the checks below read index 1.
  ASSERT_EQ(hard.size(), 2u);
  EXPECT_FLOAT_EQ(hard[1].strong, 1.0f);
  EXPECT_FLOAT_EQ(hard[1].weak, 0.5f);
}

}  // namespace
}  // namespace gamepad
