#pragma once
// Key bindings of the 27 player actions: each action's keys are a setting
// ("bind_forward" ...) holding binding names separated by white space
// (engine key-code names such as "KeyW", or "Mouse1" and up); the first two
// names that read count.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"

namespace bindings {


using KeyBinding = std::variant<eng::KeyCode, eng::MouseButton>;

struct BindingAction {
  std::string_view setting;
  KeyBinding default_binding;
};

std::span<const BindingAction> binding_actions();
// Every action except the two leans.
std::span<const std::size_t> input_actions();
std::span<const eng::KeyCode> bindable_keys();

std::string key_binding_name(const KeyBinding& binding);
// "Mouse1".."Mouse5", "Mouse" and a further button's number + 6, or a
// bindable key's exact name; anything else is none.
std::optional<KeyBinding> key_binding_parse(std::string_view name);
std::vector<KeyBinding> binding_text_parse(std::string_view text);
std::string key_binding_display_name(const KeyBinding& binding);

// Each action's bindings: its setting parsed when the setting exists, else its default.
// `settings`: the settings' texts by lower-cased name (the menus' store).
using SettingTexts = std::unordered_map<std::string, std::string>;
std::vector<std::pair<std::size_t, std::vector<KeyBinding>>> key_binding_names(std::span<const std::size_t> actions,
                                                                              const SettingTexts& settings);
// Each action's first binding's display name, or "UNBOUND".
std::vector<std::pair<std::size_t, std::string>> key_binding_names_unbound(
    std::span<const std::size_t> actions, std::span<const std::pair<std::size_t, std::vector<KeyBinding>>> names);
// Setting name to binding text: the setting's value, or its default's name.
std::map<std::string, std::string> binding_texts_map(std::span<const std::size_t> actions, const SettingTexts& settings);
// The display name of the first key a binding text names; none when it names none.
std::optional<std::string> first_binding_display_name(std::string_view binding_text);

}  // namespace bindings
