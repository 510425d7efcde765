// A slot's keys through its bindings and modes: rebound keys, keys passed
// through, the toggles and the crouch key held.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/splitscreen/input_modes.hpp"
#include "game/bindings/keys.hpp"
#include "game/ui/splitscreen_link.hpp"

namespace splitscreen {
namespace {

using K = eng::KeyCode;

// The modes from a settings record holding these texts.
InputModes modes_of(std::map<std::string, std::string> texts) {
  settings::Settings record;
  for (auto& [name, text] : texts) record.values[name] = text;
  settings::read_typed(record);
  return read_input_modes(ui::input_binding_rows(), record);
}

struct Keyboard {
  eng::ButtonInput<K> keys;
  eng::ButtonInput<eng::MouseButton> mouse;
  std::vector<K> injected;
  std::vector<eng::MouseButton> injected_mouse;
  SlotKeys slot;
  // One frame: `down` pressed, `up` released, then the translation.
  void frame(const InputModes& m, std::vector<K> down, std::vector<K> up = {}) {
    keys.clear();
    for (K k : up) keys.release(k);
    for (K k : down) keys.press(k);
    translate_keys(m, slot, {keys, mouse, injected, injected_mouse});
  }
};

TEST(InputModes, ModesFromSettings) {
  EXPECT_EQ(modes_of({}).crouch_toggle, true);
  EXPECT_EQ(modes_of({}).ads_toggle, false);
  EXPECT_EQ(modes_of({{"cg_ads_mode", "Toggle"}}).ads_toggle, false) << "case matters";
  EXPECT_EQ(modes_of({{"cg_ads_mode", "toggle"}}).ads_toggle, true);
  EXPECT_EQ(modes_of({{"cg_crouch_mode", "hold"}}).crouch_toggle, false);
  EXPECT_EQ(modes_of({}).bindings.size(), 25u);
}

TEST(InputModes, ReboundAndPassedThroughKeys) {
  struct Case {
    std::vector<K> down;
    std::vector<K> want;
  };
  const InputModes m = modes_of({{"bind_jump", "KeyX"}});
  const std::vector<Case> cases{
      {{K::Space}, {}},           // a canonical key, not passed through
      {{K::KeyX}, {K::Space}},    // the new binding reports the canonical key only
      {{K::KeyP}, {K::KeyP}},     // bound to nothing: as itself
      {{K::KeyQ}, {K::KeyQ}},     // the leans are not rebindable
      {{K::KeyW, K::KeyR}, {K::KeyW, K::KeyR}},
  };
  for (const Case& c : cases) {
    Keyboard kb;
    kb.frame(m, c.down);
    std::vector<K> got = kb.slot.keys.get_pressed();
    std::sort(got.begin(), got.end());
    std::vector<K> want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << int(c.down.front());
  }
}

TEST(InputModes, SprintToggleNeedsForward) {
  const InputModes m = modes_of({{"cg_sprint_mode", "toggle"}});
  Keyboard kb;
  kb.frame(m, {K::KeyW});
  kb.frame(m, {K::ShiftLeft});
  kb.frame(m, {}, {K::ShiftLeft});
  EXPECT_TRUE(kb.slot.keys.pressed(K::ShiftLeft)) << "stays on after the key is let go";
  kb.frame(m, {}, {K::KeyW});
  EXPECT_FALSE(kb.slot.keys.pressed(K::ShiftLeft)) << "letting go of forward ends it";
  kb.frame(m, {K::KeyW});
  EXPECT_FALSE(kb.slot.keys.pressed(K::ShiftLeft)) << "and it does not come back";
}

TEST(InputModes, AdsToggleAndCrouchHeld) {
  Keyboard ads;
  ads.mouse.press(eng::MouseButton::right());
  const InputModes toggle = modes_of({{"cg_ads_mode", "toggle"}});
  ads.frame(toggle, {});
  ads.mouse.clear();
  ads.mouse.release(eng::MouseButton::right());
  ads.frame(toggle, {});
  EXPECT_TRUE(ads.slot.mouse.pressed(eng::MouseButton::right())) << "a tap holds the aim";

  const InputModes hold = modes_of({{"cg_crouch_mode", "hold"}});
  Keyboard kb;
  kb.frame(hold, {K::KeyC});
  EXPECT_TRUE(kb.slot.keys.just_pressed(K::KeyC));
  kb.frame(hold, {});
  EXPECT_FALSE(kb.slot.keys.just_pressed(K::KeyC));
  kb.frame(hold, {}, {K::KeyC});
  EXPECT_TRUE(kb.slot.keys.just_pressed(K::KeyC)) << "letting go presses C again";
  kb.frame(hold, {});
  EXPECT_FALSE(kb.slot.keys.pressed(K::KeyC));
}

// A press let go within the same frame (a quick click, a fast key tap) shows
// in the record as a press for that frame and is let go in the next.
TEST(InputModes, APressLetGoWithinAFrameShowsAsAPress) {
  struct Case {
    const char* what;
    std::optional<K> key;  // else the left mouse button
    std::map<std::string, std::string> settings;
    K want_key = K::Enter;  // the record's key for a key case
  };
  const std::vector<Case> cases{
      {"a key bound to nothing", K::Enter, {}, K::Enter},
      {"a rebound key", K::KeyX, {{"bind_jump", "KeyX"}}, K::Space},
      {"the fire button", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputModes m = modes_of(c.settings);
    Keyboard kb;
    if (c.key) {
      kb.keys.press(*c.key);
      kb.keys.release(*c.key);
    } else {
      kb.mouse.press(eng::MouseButton::left());
      kb.mouse.release(eng::MouseButton::left());
    }
    translate_keys(m, kb.slot, {kb.keys, kb.mouse, kb.injected, kb.injected_mouse});
    if (c.key) EXPECT_TRUE(kb.slot.keys.just_pressed(c.want_key));
    else EXPECT_TRUE(kb.slot.mouse.just_pressed(eng::MouseButton::left()));
    kb.mouse.clear();
    kb.frame(m, {});
    if (c.key) EXPECT_FALSE(kb.slot.keys.pressed(c.want_key)) << "let go in the next frame";
    else EXPECT_FALSE(kb.slot.mouse.pressed(eng::MouseButton::left())) << "let go in the next frame";
  }
}

TEST(InputModes, PadPressesAreNoTapsButAreHeld) {
  const InputModes m = modes_of({{"cg_ads_mode", "toggle"}, {"bind_jump", "KeyX"}});
  Keyboard kb;
  kb.injected = {K::Space};
  kb.frame(m, {K::Space});
  EXPECT_TRUE(kb.slot.keys.pressed(K::Space)) << "the pad's Space is held as itself";
  kb.injected_mouse = {eng::MouseButton::right()};
  kb.mouse.press(eng::MouseButton::right());
  kb.frame(m, {K::Space});
  kb.mouse.clear();
  kb.mouse.release(eng::MouseButton::right());
  kb.injected_mouse.clear();
  kb.frame(m, {});
  EXPECT_FALSE(kb.slot.mouse.pressed(eng::MouseButton::right())) << "the pad's aim does not flip the toggle";
}

}  // namespace
}  // namespace splitscreen
