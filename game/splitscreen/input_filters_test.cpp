// The hub's and the campaign's input filters: which keys and buttons reach
// the match for each owner of the input, and the wheel.
#include "game/splitscreen/input_filters.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace splitscreen {
namespace {

using eng::KeyCode;
using eng::MouseButton;

const std::vector<KeyCode> kKeys = {KeyCode::KeyW, KeyCode::Space, KeyCode::KeyF, KeyCode::KeyG,  KeyCode::KeyR,
                                    KeyCode::KeyV, KeyCode::KeyB,  KeyCode::KeyN, KeyCode::KeyI,  KeyCode::F5,
                                    KeyCode::Digit1, KeyCode::Digit5, KeyCode::Digit7, KeyCode::F13, KeyCode::KeyX};

PlayerInput everything_pressed() {
  PlayerInput in;
  for (KeyCode k : kKeys) in.keys.press(k);
  for (MouseButton b : {MouseButton::left(), MouseButton::right(), MouseButton::middle()}) in.mouse.press(b);
  in.scroll = 2;
  return in;
}

std::vector<KeyCode> kept_keys(const PlayerInput& in) {
  std::vector<KeyCode> out;
  for (KeyCode k : kKeys)
    if (in.keys.pressed(k) || in.keys.just_pressed(k)) out.push_back(k);
  return out;
}

TEST(InputFilters, WhatReachesTheMatch) {
  using K = KeyCode;
  const std::vector<KeyCode> all = kKeys;
  struct Case {
    const char* owner;
    HubFilterFacts hub;
    bool map_editor_open;
    bool campaign_weapons_taken;
    std::vector<KeyCode> kept;
    bool mouse_kept;
    float scroll;
  };
  const Case cases[] = {
      {"a plain match", {}, false, false, all, true, 2},
      // The map editor holds the input in the hub only.
      {"a match with the map editor open", {}, true, false, all, true, 2},
      {"the hub, outside the training areas",
       {true, false},
       false,
       false,
       {K::KeyW, K::Space, K::KeyX},
       false,
       0},
      {"the hub, in a training area",
       {true, true},
       false,
       false,
       {K::KeyW, K::Space, K::KeyR, K::KeyV, K::KeyB, K::KeyN, K::KeyI, K::Digit1, K::Digit5, K::Digit7, K::KeyX},
       true,
       0},
      {"the hub with the map editor open", {true, false}, true, false, {}, false, 2},
      {"a training area with the map editor open", {true, true}, true, false, {}, false, 2},
      {"the campaign with the weapons taken",
       {},
       false,
       true,
       {K::KeyW, K::Space, K::KeyF, K::KeyI, K::F5, K::Digit7, K::F13, K::KeyX},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    PlayerInput in = everything_pressed();
    apply_hub_filter(in, c.hub, c.map_editor_open, true);
    apply_campaign_filter(in, c.campaign_weapons_taken);
    EXPECT_EQ(kept_keys(in), c.kept);
    for (MouseButton b : {MouseButton::left(), MouseButton::right(), MouseButton::middle()})
      EXPECT_EQ(in.mouse.just_pressed(b), c.mouse_kept);
    EXPECT_EQ(in.scroll, c.scroll);
    // The hub keeps its use and hold keys for itself (none with the editor open).
    const bool hub_reads = c.hub.hub && !c.map_editor_open;
    EXPECT_EQ(in.hub_use_pressed, hub_reads);
    EXPECT_EQ(in.hub_use_held, hub_reads);
    EXPECT_EQ(in.hub_hold_held, hub_reads);
  }
}

// Under the hub's training fire (its driver has a target in its sights) a
// training area's trigger is pressed on one frame and let go on the next,
// and the aim button is taken away: a player's own held trigger is let go
// on the frames between, so a gun of one shot a pull fires again at each
// press. Without the training fire the buttons are the player's; outside
// the training areas none reaches the match.
TEST(InputFilters, TrainingFirePressesOnAlternateFrames) {
  struct Case {
    const char* what;
    HubFilterFacts hub;
    bool player_holds;
    std::vector<bool> fire, aim;
  };
  const std::vector<bool> alternate = {true, false, true, false}, always(4, true), never(4, false);
  const Case cases[] = {
      {"the training fire", {true, true, true}, false, alternate, never},
      {"the training fire, the player holding both buttons", {true, true, true}, true, alternate, never},
      {"no training fire", {true, true, false}, true, always, always},
      {"no training fire, hands off", {true, true, false}, false, never, never},
      {"the training fire outside the training areas", {true, false, true}, true, never, never},
  };
  const MouseButton left = MouseButton::left(), right = MouseButton::right();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerInput in;
    std::vector<bool> fire, aim;
    for (int frame = 0; frame < 4; ++frame) {
      // Each frame's buttons come from the devices again; the toggle stays the record's.
      PlayerInput next;
      next.hub_fire_toggle = in.hub_fire_toggle;
      if (c.player_holds) next.mouse.press(left), next.mouse.press(right);
      in = next;
      apply_hub_filter(in, c.hub, false, true);
      fire.push_back(in.mouse_held(left));
      aim.push_back(in.mouse_held(right));
      if (c.fire == alternate) {
        EXPECT_EQ(in.mouse_pressed(left), fire.back()) << frame << ": each press is a new pull";
        EXPECT_EQ(in.mouse.just_released(left), c.player_holds && !fire.back()) << frame;
      }
    }
    EXPECT_EQ(fire, c.fire);
    EXPECT_EQ(aim, c.aim);
  }
}

// The wheel in the hub moves the hub's selection (up: the previous choice)
// when the player has the game's focus; the pad's selection step does the
// same without the wheel. Outside the hub, with the map editor open or
// without the focus there is no step.
TEST(InputFilters, HubSelectionStep) {
  struct Case {
    const char* what;
    HubFilterFacts hub;
    bool editor_open, focus;
    float scroll;
    pads::device::PadNav nav;
    int step;
  };
  const Case cases[] = {
      {"wheel up", {true, false}, false, true, 1, {}, -1},
      {"wheel down", {true, false}, false, true, -2, {}, 1},
      {"wheel down in a training area", {true, true}, false, true, -1, {}, 1},
      {"pad step down", {true, false}, false, true, 0, {1, 0, 1}, 1},
      {"pad step left", {true, false}, false, true, 0, {1, -1, 0}, -1},
      {"a held pad direction without a step", {true, false}, false, true, 0, {0, 0, 1}, 0},
      {"the wheel beats the pad", {true, false}, false, true, -1, {1, 0, -1}, 1},
      {"no focus", {true, false}, false, false, 1, {}, 0},
      {"the map editor open", {true, false}, true, true, 1, {}, 0},
      {"outside the hub", {}, false, true, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerInput in;
    in.scroll = c.scroll;
    in.pad.nav = c.nav;
    in.hub_step = 5;  // a stale value is cleared
    apply_hub_filter(in, c.hub, c.editor_open, c.focus);
    EXPECT_EQ(in.hub_step, c.step);
  }
}

TEST(InputFilters, HubSelectionSkipsTheCurrentChoice) {
  struct Case {
    std::uint32_t selected;
    int step;
    std::int64_t skip;
    std::uint32_t want;
  };
  const Case cases[] = {
      {3, -1, 2, 1},   // standing on choice 2: up from 3 passes over it
      {3, 1, 2, 4},    {5, 1, 2, 0},  // wraps forward
      {0, -1, 2, 5},   // wraps back
      {1, 1, 2, 3},    {0, -1, 5, 4},  // the current one at the wrap
      {3, 1, -1, 4},   // no current choice
      {9, 1, -1, 4},   // a selection past the end counts from its remainder
      {3, 0, 2, 3},    // no step
  };
  for (const Case& c : cases)
    EXPECT_EQ(hub_select(c.selected, c.step, c.skip), c.want) << c.selected << " " << c.step << " " << c.skip;
  EXPECT_EQ(hub_select(0, 1, 0, 1), 0u);  // one choice, and it is the current one: nothing to go to
}

}  // namespace
}  // namespace splitscreen
