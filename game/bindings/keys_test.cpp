#include "game/bindings/keys.hpp"

#include <gtest/gtest.h>

#include "game/settings/settings.hpp"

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
    const bindings::KeyBinding b{MouseButton::other_button(n)};
    EXPECT_EQ(bindings::key_binding_parse(bindings::key_binding_name(b)), b) << bindings::key_binding_name(b);
  }
  EXPECT_EQ(bindings::key_binding_name(MouseButton::other_button(0)), "Mouse6");
  for (const char* bad : {"mouse1", "Mouse0", "Mouse06", "Mouse+7", "Mouse7x", "Mouse65542", "Mouse", "F10",
                          "Numpad5", "Escape", "keyw", "", "KeyW "})
    EXPECT_FALSE(bindings::key_binding_parse(bad)) << bad;
}

TEST(KeyBindings, TextsAndDisplayNames) {
  EXPECT_EQ(bindings::binding_text_parse("KeyW  ArrowUp"), (std::vector<bindings::KeyBinding>{KeyCode::KeyW, KeyCode::ArrowUp}));
  // The first two words that name an input count; the rest are ignored.
  EXPECT_EQ(bindings::binding_text_parse("\tKeyW junk \t\u3000ArrowUp Mouse2 KeyS"),
            (std::vector<bindings::KeyBinding>{KeyCode::KeyW, KeyCode::ArrowUp}));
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

// The settings record's typed bindings: a text's inputs (none: unbound), a
// missing setting's default input, and their display names.
TEST(KeyBindings, ActionsFromTheSettingsRecord) {
  settings::Settings record;
  record.values["bind_forward"] = "";
  record.values["bind_back"] = "ArrowDown KeyS";
  settings::read_typed(record);
  EXPECT_TRUE(record.forward_keys.empty());
  EXPECT_EQ(record.back_keys, (bindings::KeyBindings{KeyCode::ArrowDown, KeyCode::KeyS}));
  EXPECT_EQ(record.attack_keys, (bindings::KeyBindings{MouseButton::left()})) << "missing: the default";
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {0, "UNBOUND"}, {1, "DOWNARROW"}, {19, "5"}, {26, "F5"}, {6, "LCTRL"}, {10, "MOUSE1"}, {8, "UNBOUND"}};
  const auto actions = bindings::binding_actions();
  for (const auto& [action, shown] : expected) {
    EXPECT_EQ(settings::bound_key_name(record, actions[action].setting), shown) << actions[action].setting;
    EXPECT_EQ(settings::bound_inputs(record, actions[action].setting) != nullptr, action != 8)
        << "every action but the leans has a row";
  }
  EXPECT_EQ(bindings::input_actions().size(), bindings::binding_actions().size() - 2);
  for (std::size_t a : bindings::input_actions())
    EXPECT_NE(settings::bound_inputs(record, actions[a].setting), nullptr) << actions[a].setting;
}

}  // namespace
}  // namespace ui
