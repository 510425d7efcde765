#pragma once
// Key bindings of the 27 player actions: each action's keys are a setting
// ("bind_forward" ...) holding binding names separated by white space
// (engine key-code names such as "KeyW", or "Mouse1" and up); the first two
// names that read count.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/bindings/binding.hpp"

namespace bindings {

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

// The display name of the first key a binding text names; none when it names none.
std::optional<std::string> first_binding_display_name(std::string_view binding_text);

}  // namespace bindings
