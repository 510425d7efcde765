// The goggles' toggle over time: the N key from the keyboard, the 0.4 s
// guard, death switching them off silently, and the night look's timeline.
#include "game/vision/night_vision.hpp"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/dead.hpp"
#include "game/splitscreen/player_input.hpp"

namespace vision {
namespace {

TEST(NightVision, ToggleOverTime) {
  struct Step {
    float now;
    bool dead, keyboard, n;
    bool on;
    float time;
    const char* sound;  // "" for none
  };
  const Step steps[] = {
      {1.0f, false, true, false, false, -1000, ""},                  // no press
      {1.0f, false, true, true, true, 1.0f, "item_nightvision_on"},  // on
      {1.3f, false, true, true, true, 1.0f, ""},                     // within 0.4 s: ignored
      {1.5f, false, false, true, true, 1.0f, ""},                    // a pad cannot toggle
      {1.6f, false, true, true, false, 1.6f, "item_nightvision_off"},
      {2.5f, false, true, true, true, 2.5f, "item_nightvision_on"},
      {2.6f, true, true, false, false, -1000, ""},                   // death: off at once, silently
      {2.7f, true, true, true, false, -1000, ""},                    // the dead cannot toggle
      {2.8f, false, true, true, true, 2.8f, "item_nightvision_on"},
  };
  NightVision nv;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    const auto sound = toggle_slot_night_vision(nv, s.now, s.dead, s.keyboard, s.n);
    EXPECT_EQ(std::string(sound.value_or("")), s.sound);
    EXPECT_EQ(nv.on, s.on);
    EXPECT_FLOAT_EQ(nv.time, s.time);
  }
  // Dying with the goggles off leaves the switch time alone.
  NightVision off{5.0f, false};
  EXPECT_FALSE(toggle_slot_night_vision(off, 6.0f, true, true, true));
  EXPECT_FLOAT_EQ(off.time, 5.0f);
}

TEST(NightVision, NightLookTimeline) {
  const NightVision on{1.0f, true}, off{1.0f, false};
  struct Case {
    float now;
    bool after_on, after_off;
  };
  // The night look comes 0.1 s after switching on and stays 0.1 s after switching off.
  const Case cases[] = {{1.05f, false, true}, {1.1f, true, false}, {3.0f, true, false}, {0.5f, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(night_look_active(on, c.now), c.after_on) << c.now;
    EXPECT_EQ(night_look_active(off, c.now), c.after_off) << c.now;
  }
}

// Each local player's N key switches only that player's goggles, with its sound.
TEST(NightVision, EachSlotToggledByItsOwnKeys) {
  eng::World w;
  w.init_resource<NightVisions>();
  w.init_resource<audio::Sfx>();
  eng::Time time;
  time.set_max_delta(eng::from_secs(10.0));
  time.advance_virtual(eng::from_secs(3.0));
  w.insert_resource(time);
  splitscreen::PlayerInput pressed;
  pressed.keys.press(eng::KeyCode::KeyN);
  splitscreen::PlayerInput idle;
  splitscreen::PlayerInput pad = pressed;
  pad.device = 0;
  w.spawn(splitscreen::LocalSlot{0}, idle);
  w.spawn(splitscreen::LocalSlot{1}, pressed);
  w.spawn(splitscreen::LocalSlot{2}, pad);
  w.spawn(splitscreen::LocalSlot{3}, pressed, movement::Dead{});
  w.spawn(splitscreen::LocalSlot{7}, pressed);  // beyond the four slots: ignored
  toggle_night_vision(w);
  const auto& nvs = w.resource<NightVisions>();
  EXPECT_FALSE(nvs.slots[0].on);
  EXPECT_TRUE(nvs.slots[1].on);
  EXPECT_FLOAT_EQ(nvs.slots[1].time, 3.0f);
  EXPECT_FALSE(nvs.slots[2].on);
  EXPECT_FALSE(nvs.slots[3].on);
  const auto& sfx = w.resource<audio::Sfx>();
  ASSERT_EQ(sfx.requests.size(), 1u);
  EXPECT_EQ(sfx.requests[0].name, "item_nightvision_on");
  EXPECT_FALSE(sfx.requests[0].position);
}

}  // namespace
}  // namespace vision
