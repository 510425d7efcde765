/*
 * Holds the table of bindable actions with their defaults and converts inputs to and from text.
 * Setting text is split into words, each word is looked up as a mouse button or a listed key, and
 * the result can be turned into a stored name or a short upper-case label. The tables are constant
 * and the functions keep no state. Stored names and display labels are separate forms: only the
 * stored ones are read back by key_binding_parse.
 */
#include "game/bindings/keys.hpp"

#include <array>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace bindings {
namespace {

using eng::KeyCode;
using eng::MouseButton;

// Row order matters, because kInputActions refers to rows by position. The array size must follow
// the list: too many rows do not compile, while too few would leave value-initialised entries at
// the end.
const std::array<BindingAction, 27> kActions = {{
    {"bind_forward", KeyCode::KeyW},       {"bind_back", KeyCode::KeyS},
    {"bind_moveleft", KeyCode::KeyA},      {"bind_moveright", KeyCode::KeyD},
    {"bind_jump", KeyCode::Space},         {"bind_crouch", KeyCode::KeyC},
    {"bind_prone", KeyCode::ControlLeft},  {"bind_sprint", KeyCode::ShiftLeft},
    {"bind_leanleft", KeyCode::KeyQ},      {"bind_leanright", KeyCode::KeyE},
    {"bind_attack", MouseButton::left()},  {"bind_ads", MouseButton::right()},
    {"bind_reload", KeyCode::KeyR},        {"bind_melee", KeyCode::KeyV},
    {"bind_weapon1", KeyCode::Digit1},     {"bind_weapon2", KeyCode::Digit2},
    {"bind_frag", KeyCode::KeyG},          {"bind_smoke", KeyCode::Digit4},
    {"bind_actionslot3", KeyCode::Digit3}, {"bind_killstreak1", KeyCode::Digit5},
    {"bind_killstreak2", KeyCode::Digit6}, {"bind_killstreak3", KeyCode::Digit7},
    {"bind_inspect", KeyCode::KeyI},       {"bind_activate", KeyCode::KeyF},
    {"bind_nightvision", KeyCode::KeyN},   {"bind_scores", KeyCode::Tab},
    {"bind_thirdperson", KeyCode::F5},
}};

// Positions in kActions, leaving out 8 and 9, the two lean actions. A row inserted in the middle
// of kActions shifts each later number here.
constexpr std::array<std::size_t, 25> kInputActions = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14,
                                                       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

// Also the list key_binding_parse searches, so a key missing here cannot be read from a setting,
// even though key_binding_name would still write its name. F10, for one, is not in it.
const std::array<KeyCode, 82> kBindable = {
    KeyCode::KeyA, KeyCode::KeyB, KeyCode::KeyC, KeyCode::KeyD, KeyCode::KeyE, KeyCode::KeyF, KeyCode::KeyG,
    KeyCode::KeyH, KeyCode::KeyI, KeyCode::KeyJ, KeyCode::KeyK, KeyCode::KeyL, KeyCode::KeyM, KeyCode::KeyN,
    KeyCode::KeyO, KeyCode::KeyP, KeyCode::KeyQ, KeyCode::KeyR, KeyCode::KeyS, KeyCode::KeyT, KeyCode::KeyU,
    KeyCode::KeyV, KeyCode::KeyW, KeyCode::KeyX, KeyCode::KeyY, KeyCode::KeyZ, KeyCode::Digit0, KeyCode::Digit1,
    KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4, KeyCode::Digit5, KeyCode::Digit6, KeyCode::Digit7,
    KeyCode::Digit8, KeyCode::Digit9, KeyCode::Space, KeyCode::Tab, KeyCode::Enter, KeyCode::Backspace,
    KeyCode::CapsLock, KeyCode::ShiftLeft, KeyCode::ShiftRight, KeyCode::ControlLeft, KeyCode::ControlRight,
    KeyCode::AltLeft, KeyCode::AltRight, KeyCode::ArrowUp, KeyCode::ArrowDown, KeyCode::ArrowLeft,
    KeyCode::ArrowRight, KeyCode::Insert, KeyCode::Delete, KeyCode::Home, KeyCode::End, KeyCode::PageUp,
    KeyCode::PageDown, KeyCode::F1, KeyCode::F2, KeyCode::F3, KeyCode::F4, KeyCode::F5, KeyCode::F6, KeyCode::F7,
    KeyCode::F8, KeyCode::F9, KeyCode::F11, KeyCode::F12, KeyCode::Minus, KeyCode::Equal, KeyCode::BracketLeft,
    KeyCode::BracketRight, KeyCode::Backslash, KeyCode::Semicolon, KeyCode::Quote, KeyCode::Comma,
    KeyCode::Period, KeyCode::Slash, KeyCode::Backquote, KeyCode::Numpad0, KeyCode::Numpad1, KeyCode::Numpad2,
};

}  // namespace

// The spans point at arrays that live as long as the program, so callers may keep them.
std::span<const BindingAction> binding_actions() { return kActions; }
std::span<const std::size_t> input_actions() { return kInputActions; }
std::span<const eng::KeyCode> bindable_keys() { return kBindable; }

std::string key_binding_name(const KeyBinding& binding) {
  if (auto* key = std::get_if<KeyCode>(&binding)) return std::string(eng::key_code_name(*key));
  // The variant has just two alternatives, so what is not a key must be a mouse button and this
  // get cannot throw.
  const MouseButton& b = std::get<MouseButton>(binding);
  switch (b.kind) {
    case MouseButton::Kind::Left: return "Mouse1";
    case MouseButton::Kind::Right: return "Mouse2";
    case MouseButton::Kind::Middle: return "Mouse3";
    case MouseButton::Kind::Back: return "Mouse4";
    case MouseButton::Kind::Forward: return "Mouse5";
    case MouseButton::Kind::Other: break;
  }
  // Names 1 to 5 are taken by the fixed buttons, so other button 0 is "Mouse6" and 65535 is
  // "Mouse65541".
  return "Mouse" + std::to_string(unsigned(b.other) + 6);
}

// Names match exactly, case included, and an unknown one gives nullopt.
std::optional<KeyBinding> key_binding_parse(std::string_view name) {
  if (name == "Mouse1") return MouseButton::left();
  if (name == "Mouse2") return MouseButton::right();
  if (name == "Mouse3") return MouseButton::middle();
  if (name == "Mouse4") return MouseButton::back();
  if (name == "Mouse5") return MouseButton::forward();
  // A further button n of the input layer is written "Mouse" and n + 6.
  if (name.starts_with("Mouse") && name.size() > 5 && name.size() <= 10 && name[5] != '0') {
    std::uint64_t n = 0;
    for (char c : name.substr(5)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + std::uint64_t(c - '0');
    }
    // The first test keeps the unsigned subtraction from wrapping; the second keeps the button
    // within 16 bits, so "Mouse65541" is accepted and "Mouse65542" is not.
    if (n < 6 || n - 6 > 0xFFFF) return std::nullopt;
    return MouseButton::other_button(static_cast<std::uint16_t>(n - 6));
  }
  for (KeyCode key : kBindable)
    if (eng::key_code_name(key) == name) return key;
  return std::nullopt;
}

// Splits at Unicode whitespace, not just ASCII spaces. Unknown words use up neither of the two
// places: "KeyW bogus Mouse1 KeyA" gives KeyW and Mouse1. A word repeated is kept twice.
std::vector<KeyBinding> binding_text_parse(std::string_view text) {
  std::vector<KeyBinding> out;
  std::size_t pos = 0, start = 0;
  // Only the first two words that name an input count.
  auto flush = [&](std::size_t end) {
    // An empty range, as between two spaces in a row, is not a word.
    if (end > start && out.size() < 2)
      if (auto b = key_binding_parse(text.substr(start, end - start))) out.push_back(*b);
  };
  while (pos < text.size()) {
    // Decoding moves pos past the character, so its start is kept: the word ends there, and the
    // next one begins after the whitespace.
    std::size_t at = pos;
    char32_t cp = base::decode_utf8_at(text, pos);
    if (base::is_unicode_whitespace(cp)) {
      flush(at);
      start = pos;
    }
  }
  // The last word has no whitespace after it to end it.
  flush(text.size());
  return out;
}

std::string key_binding_display_name(const KeyBinding& binding) {
  std::string name = key_binding_name(binding);
  if (std::holds_alternative<MouseButton>(binding)) return base::to_ascii_upper(name);
  std::string_view n = name;
  // Letters and digits lose their prefix, so "KeyW" shows as "W" and "Digit4" as "4". No name in
  // the table below starts with either prefix, so cutting first does not disturb the lookup.
  if (n.starts_with("Key")) n.remove_prefix(3);
  else if (n.starts_with("Digit")) n.remove_prefix(5);
  static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
      {"AltLeft", "LALT"},       {"AltRight", "RALT"},         {"ShiftLeft", "LSHIFT"},
      {"ShiftRight", "RSHIFT"},  {"ControlLeft", "LCTRL"},     {"ControlRight", "RCTRL"},
      {"ArrowUp", "UPARROW"},    {"ArrowDown", "DOWNARROW"},   {"ArrowLeft", "LEFTARROW"},
      {"ArrowRight", "RIGHTARROW"}, {"Backquote", "~"},
  };
  for (const auto& [from, to] : kFixed)
    if (n == from) return std::string(to);
  // Names without a fixed label are shown in upper case as they are.
  return base::to_ascii_upper(n);
}

std::optional<std::string> first_binding_display_name(std::string_view binding_text) {
  const auto bindings = binding_text_parse(binding_text);
  if (bindings.empty()) return std::nullopt;
  // The front is the first word that parsed, which need not be the first word of the text.
  return key_binding_display_name(bindings.front());
}

}  // namespace bindings
