/*
 * Checks key bindings in three layers: single names written and parsed back, whole setting texts
 * cut down to at most two bindings, and action numbers resolved through a settings map into the
 * names shown to a player. The last test works on a fresh record set, changes two settings and
 * reads the results through the binding functions.
 */
#include "game/bindings/keys.hpp"

#include <gtest/gtest.h>

#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

using eng::KeyCode;
using eng::MouseButton;

TEST(KeyBindings, NamesRoundTrip) {
  for (KeyCode key : bindings::bindable_keys()) EXPECT_EQ(bindings::key_binding_parse(bindings::key_binding_name(key)), bindings::KeyBinding{key});
  for (auto b : {MouseButton::left(), MouseButton::right(), MouseButton::middle(), MouseButton::back(),
                 MouseButton::forward()})
    EXPECT_EQ(bindings::key_binding_parse(bindings::key_binding_name(b)), bindings::KeyBinding{b});
  // Further buttons read back as they are written: "Mouse" and the button's number + 6.
  for (std::uint16_t n : {0, 1, 9, 65535}) {
    // The number is added to 6 when written, so the largest one, 65535, gives "Mouse65541" and
    // still has to read back.
    const bindings::KeyBinding b{MouseButton::other_button(n)};
    EXPECT_EQ(bindings::key_binding_parse(bindings::key_binding_name(b)), b) << bindings::key_binding_name(b);
  }
  EXPECT_EQ(bindings::key_binding_name(MouseButton::other_button(0)), "Mouse6");
  // Parsing is exact: case, leading zeros, signs and stray characters all matter. "Mouse65542"
  // would need button number 65536, one more than 16 bits hold.
  for (const char* bad : {"mouse1", "Mouse0", "Mouse06", "Mouse+7", "Mouse7x", "Mouse65542", "Mouse", "F10",
                          "Numpad5", "Escape", "keyw", "", "KeyW "})
    EXPECT_FALSE(bindings::key_binding_parse(bad)) << bad;
}

TEST(KeyBindings, TextsAndDisplayNames) {
  EXPECT_EQ(bindings::binding_text_parse("KeyW  ArrowUp"), (std::vector<bindings::KeyBinding>{KeyCode::KeyW, KeyCode::ArrowUp}));
  // The first two words that name an input count; the rest are ignored.
  EXPECT_EQ(bindings::binding_text_parse("\tKeyW junk \t\u3000ArrowUp Mouse2 KeyS"),
            (std::vector<bindings::KeyBinding>{KeyCode::KeyW, KeyCode::ArrowUp}));
  // Words that name no input do not use up one of the two places, and "Mouse7" is further button 7
  // - 6 = 1.
  EXPECT_EQ(bindings::binding_text_parse("junk Mouse7 KeyS"),
            (std::vector<bindings::KeyBinding>{MouseButton::other_button(1), KeyCode::KeyS}));
  EXPECT_TRUE(bindings::binding_text_parse("").empty());
  const std::vector<std::pair<bindings::KeyBinding, const char*>> shown = {
      {KeyCode::Space, "SPACE"},          {KeyCode::KeyW, "W"},          {KeyCode::Digit5, "5"},
      {KeyCode::F5, "F5"},                {KeyCode::Numpad0, "NUMPAD0"}, {KeyCode::ControlLeft, "LCTRL"},
      {KeyCode::ArrowRight, "RIGHTARROW"}, {KeyCode::Backquote, "~"},    {MouseButton::left(), "MOUSE1"},
      {MouseButton::other_button(3), "MOUSE9"},
  };
  for (const auto& [b, name] : shown) EXPECT_EQ(bindings::key_binding_display_name(b), name);
}

TEST(KeyBindings, ActionsFromSettings) {
  UiRecords state = ui_records_new(nullptr, {}, {});
  state.core.settings["bind_forward"] = "";
  state.core.settings["bind_back"] = "ArrowDown KeyS";
  // These are indices into the action table. Action 0 was set to an empty text, which shows as
  // "UNBOUND" and not as a default; action 1 holds two keys and shows just the first.
  std::vector<std::size_t> actions = {0, 1, 19, 26, 6, 10};
  auto names = bindings::key_binding_names(actions, state.core.settings);
  auto shown = bindings::key_binding_names_unbound(actions, names);
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {0, "UNBOUND"}, {1, "DOWNARROW"}, {19, "5"}, {26, "F5"}, {6, "LCTRL"}, {10, "MOUSE1"}};
  EXPECT_EQ(shown, expected);
  auto texts = bindings::binding_texts_map(actions, state.core.settings);
  EXPECT_EQ(texts.at("bind_forward"), "");
  EXPECT_EQ(texts.at("bind_back"), "ArrowDown KeyS");
  EXPECT_EQ(texts.at("bind_attack"), "Mouse1");
  EXPECT_EQ(bindings::input_actions().size(), bindings::binding_actions().size() - 2);
}

}  // namespace
}  // namespace ui
