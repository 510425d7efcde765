// SDL scan codes to key codes. SDL's scan codes follow the USB HID usage
// table, as the web's key codes do, so the map is one to one where both exist.
#include <SDL2/SDL_scancode.h>

#include <array>

#include "engine/input/key_code.hpp"

namespace eng {

namespace {

// One row of the map, holding an SDL scan code and the key code it becomes. Both lookup directions
// are built from the same rows, so supporting another key takes one new row and no change to the
// functions below.
struct Pair {
  SDL_Scancode scancode;
  KeyCode key;
};

// Row order matters only where two scan codes share a key code. Backslash, ContextMenu,
// BrowserStop and AudioVolumeMute each appear twice, and the reverse lookup returns the row listed
// first: ContextMenu gives SDL_SCANCODE_APPLICATION, not SDL_SCANCODE_MENU, and AudioVolumeMute
// gives SDL_SCANCODE_MUTE, not SDL_SCANCODE_AUDIOMUTE. Swapping two such rows changes what
// sdl_scancode_from_key_code answers.
constexpr Pair kPairs[] = {
    {SDL_SCANCODE_A, KeyCode::KeyA}, {SDL_SCANCODE_B, KeyCode::KeyB}, {SDL_SCANCODE_C, KeyCode::KeyC},
    {SDL_SCANCODE_D, KeyCode::KeyD}, {SDL_SCANCODE_E, KeyCode::KeyE}, {SDL_SCANCODE_F, KeyCode::KeyF},
    {SDL_SCANCODE_G, KeyCode::KeyG}, {SDL_SCANCODE_H, KeyCode::KeyH}, {SDL_SCANCODE_I, KeyCode::KeyI},
    {SDL_SCANCODE_J, KeyCode::KeyJ}, {SDL_SCANCODE_K, KeyCode::KeyK}, {SDL_SCANCODE_L, KeyCode::KeyL},
    {SDL_SCANCODE_M, KeyCode::KeyM}, {SDL_SCANCODE_N, KeyCode::KeyN}, {SDL_SCANCODE_O, KeyCode::KeyO},
    {SDL_SCANCODE_P, KeyCode::KeyP}, {SDL_SCANCODE_Q, KeyCode::KeyQ}, {SDL_SCANCODE_R, KeyCode::KeyR},
    {SDL_SCANCODE_S, KeyCode::KeyS}, {SDL_SCANCODE_T, KeyCode::KeyT}, {SDL_SCANCODE_U, KeyCode::KeyU},
    {SDL_SCANCODE_V, KeyCode::KeyV}, {SDL_SCANCODE_W, KeyCode::KeyW}, {SDL_SCANCODE_X, KeyCode::KeyX},
    {SDL_SCANCODE_Y, KeyCode::KeyY}, {SDL_SCANCODE_Z, KeyCode::KeyZ},
    {SDL_SCANCODE_1, KeyCode::Digit1}, {SDL_SCANCODE_2, KeyCode::Digit2}, {SDL_SCANCODE_3, KeyCode::Digit3},
    {SDL_SCANCODE_4, KeyCode::Digit4}, {SDL_SCANCODE_5, KeyCode::Digit5}, {SDL_SCANCODE_6, KeyCode::Digit6},
    {SDL_SCANCODE_7, KeyCode::Digit7}, {SDL_SCANCODE_8, KeyCode::Digit8}, {SDL_SCANCODE_9, KeyCode::Digit9},
    {SDL_SCANCODE_0, KeyCode::Digit0},
    {SDL_SCANCODE_RETURN, KeyCode::Enter}, {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
    {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_TAB, KeyCode::Tab},
    {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_MINUS, KeyCode::Minus},
    {SDL_SCANCODE_EQUALS, KeyCode::Equal}, {SDL_SCANCODE_LEFTBRACKET, KeyCode::BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, KeyCode::BracketRight}, {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
    {SDL_SCANCODE_NONUSHASH, KeyCode::Backslash}, {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote}, {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
    {SDL_SCANCODE_COMMA, KeyCode::Comma}, {SDL_SCANCODE_PERIOD, KeyCode::Period},
    {SDL_SCANCODE_SLASH, KeyCode::Slash}, {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
    {SDL_SCANCODE_F1, KeyCode::F1}, {SDL_SCANCODE_F2, KeyCode::F2}, {SDL_SCANCODE_F3, KeyCode::F3},
    {SDL_SCANCODE_F4, KeyCode::F4}, {SDL_SCANCODE_F5, KeyCode::F5}, {SDL_SCANCODE_F6, KeyCode::F6},
    {SDL_SCANCODE_F7, KeyCode::F7}, {SDL_SCANCODE_F8, KeyCode::F8}, {SDL_SCANCODE_F9, KeyCode::F9},
    {SDL_SCANCODE_F10, KeyCode::F10}, {SDL_SCANCODE_F11, KeyCode::F11}, {SDL_SCANCODE_F12, KeyCode::F12},
    {SDL_SCANCODE_F13, KeyCode::F13}, {SDL_SCANCODE_F14, KeyCode::F14}, {SDL_SCANCODE_F15, KeyCode::F15},
    {SDL_SCANCODE_F16, KeyCode::F16}, {SDL_SCANCODE_F17, KeyCode::F17}, {SDL_SCANCODE_F18, KeyCode::F18},
    {SDL_SCANCODE_F19, KeyCode::F19}, {SDL_SCANCODE_F20, KeyCode::F20}, {SDL_SCANCODE_F21, KeyCode::F21},
    {SDL_SCANCODE_F22, KeyCode::F22}, {SDL_SCANCODE_F23, KeyCode::F23}, {SDL_SCANCODE_F24, KeyCode::F24},
    {SDL_SCANCODE_PRINTSCREEN, KeyCode::PrintScreen}, {SDL_SCANCODE_SCROLLLOCK, KeyCode::ScrollLock},
    {SDL_SCANCODE_PAUSE, KeyCode::Pause}, {SDL_SCANCODE_INSERT, KeyCode::Insert}, {SDL_SCANCODE_HOME, KeyCode::Home},
    {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_DELETE, KeyCode::Delete}, {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown}, {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},
    {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft}, {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
    {SDL_SCANCODE_UP, KeyCode::ArrowUp}, {SDL_SCANCODE_NUMLOCKCLEAR, KeyCode::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide}, {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply},
    {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadSubtract}, {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadAdd},
    {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter}, {SDL_SCANCODE_KP_1, KeyCode::Numpad1},
    {SDL_SCANCODE_KP_2, KeyCode::Numpad2}, {SDL_SCANCODE_KP_3, KeyCode::Numpad3}, {SDL_SCANCODE_KP_4, KeyCode::Numpad4},
    {SDL_SCANCODE_KP_5, KeyCode::Numpad5}, {SDL_SCANCODE_KP_6, KeyCode::Numpad6}, {SDL_SCANCODE_KP_7, KeyCode::Numpad7},
    {SDL_SCANCODE_KP_8, KeyCode::Numpad8}, {SDL_SCANCODE_KP_9, KeyCode::Numpad9}, {SDL_SCANCODE_KP_0, KeyCode::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal}, {SDL_SCANCODE_NONUSBACKSLASH, KeyCode::IntlBackslash},
    {SDL_SCANCODE_APPLICATION, KeyCode::ContextMenu}, {SDL_SCANCODE_POWER, KeyCode::Power},
    {SDL_SCANCODE_KP_EQUALS, KeyCode::NumpadEqual}, {SDL_SCANCODE_HELP, KeyCode::Help},
    {SDL_SCANCODE_MENU, KeyCode::ContextMenu}, {SDL_SCANCODE_SELECT, KeyCode::Select},
    {SDL_SCANCODE_STOP, KeyCode::BrowserStop}, {SDL_SCANCODE_AGAIN, KeyCode::Again}, {SDL_SCANCODE_UNDO, KeyCode::Undo},
    {SDL_SCANCODE_CUT, KeyCode::Cut}, {SDL_SCANCODE_COPY, KeyCode::Copy}, {SDL_SCANCODE_PASTE, KeyCode::Paste},
    {SDL_SCANCODE_FIND, KeyCode::Find}, {SDL_SCANCODE_MUTE, KeyCode::AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, KeyCode::AudioVolumeUp}, {SDL_SCANCODE_VOLUMEDOWN, KeyCode::AudioVolumeDown},
    {SDL_SCANCODE_KP_COMMA, KeyCode::NumpadComma}, {SDL_SCANCODE_INTERNATIONAL1, KeyCode::IntlRo},
    {SDL_SCANCODE_INTERNATIONAL2, KeyCode::KanaMode}, {SDL_SCANCODE_INTERNATIONAL3, KeyCode::IntlYen},
    {SDL_SCANCODE_INTERNATIONAL4, KeyCode::Convert}, {SDL_SCANCODE_INTERNATIONAL5, KeyCode::NonConvert},
    {SDL_SCANCODE_LANG1, KeyCode::Lang1}, {SDL_SCANCODE_LANG2, KeyCode::Lang2}, {SDL_SCANCODE_LANG3, KeyCode::Lang3},
    {SDL_SCANCODE_LANG4, KeyCode::Lang4}, {SDL_SCANCODE_LANG5, KeyCode::Lang5},
    {SDL_SCANCODE_KP_LEFTPAREN, KeyCode::NumpadParenLeft}, {SDL_SCANCODE_KP_RIGHTPAREN, KeyCode::NumpadParenRight},
    {SDL_SCANCODE_KP_HASH, KeyCode::NumpadHash}, {SDL_SCANCODE_KP_BACKSPACE, KeyCode::NumpadBackspace},
    {SDL_SCANCODE_KP_MEMSTORE, KeyCode::NumpadMemoryStore}, {SDL_SCANCODE_KP_MEMRECALL, KeyCode::NumpadMemoryRecall},
    {SDL_SCANCODE_KP_MEMCLEAR, KeyCode::NumpadMemoryClear}, {SDL_SCANCODE_KP_MEMADD, KeyCode::NumpadMemoryAdd},
    {SDL_SCANCODE_KP_MEMSUBTRACT, KeyCode::NumpadMemorySubtract}, {SDL_SCANCODE_KP_CLEAR, KeyCode::NumpadClear},
    {SDL_SCANCODE_KP_CLEARENTRY, KeyCode::NumpadClearEntry},
    {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft}, {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft},
    {SDL_SCANCODE_LALT, KeyCode::AltLeft}, {SDL_SCANCODE_LGUI, KeyCode::SuperLeft},
    {SDL_SCANCODE_RCTRL, KeyCode::ControlRight}, {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
    {SDL_SCANCODE_RALT, KeyCode::AltRight}, {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
    {SDL_SCANCODE_AUDIONEXT, KeyCode::MediaTrackNext}, {SDL_SCANCODE_AUDIOPREV, KeyCode::MediaTrackPrevious},
    {SDL_SCANCODE_AUDIOSTOP, KeyCode::MediaStop}, {SDL_SCANCODE_AUDIOPLAY, KeyCode::MediaPlayPause},
    {SDL_SCANCODE_AUDIOMUTE, KeyCode::AudioVolumeMute}, {SDL_SCANCODE_MEDIASELECT, KeyCode::MediaSelect},
    {SDL_SCANCODE_MAIL, KeyCode::LaunchMail}, {SDL_SCANCODE_CALCULATOR, KeyCode::LaunchApp2},
    {SDL_SCANCODE_COMPUTER, KeyCode::LaunchApp1}, {SDL_SCANCODE_AC_SEARCH, KeyCode::BrowserSearch},
    {SDL_SCANCODE_AC_HOME, KeyCode::BrowserHome}, {SDL_SCANCODE_AC_BACK, KeyCode::BrowserBack},
    {SDL_SCANCODE_AC_FORWARD, KeyCode::BrowserForward}, {SDL_SCANCODE_AC_STOP, KeyCode::BrowserStop},
    {SDL_SCANCODE_AC_REFRESH, KeyCode::BrowserRefresh}, {SDL_SCANCODE_AC_BOOKMARKS, KeyCode::BrowserFavorites},
    {SDL_SCANCODE_EJECT, KeyCode::Eject}, {SDL_SCANCODE_SLEEP, KeyCode::Sleep},
};

// Spreads the pair list into two flat arrays, so a lookup in either direction is one index instead
// of a search through the rows. The constructor does all the writing; afterwards the tables are
// reached only through a const reference.
struct Tables {
  // Indexed by scan code. There is no initializer here, so the elements hold nothing usable until
  // the constructor's fill.
  std::array<KeyCode, SDL_NUM_SCANCODES> to_key;
  // Indexed by the key code's numeric value, with Unidentified as the last index. No key code in
  // kPairs may have a higher value, or the constructor would write past the end. The braces zero
  // every element, and 0 is SDL_SCANCODE_UNKNOWN, so a key code without a row reads as having no
  // scan code.
  std::array<int, static_cast<std::size_t>(KeyCode::Unidentified) + 1> to_scancode{};
  Tables() {
    // Scan codes without a row must answer Unidentified. Zeroed elements would instead name
    // whichever key code has the value 0.
    to_key.fill(KeyCode::Unidentified);
    // First pair wins in the reverse table (Backslash before its non-US twin).
    for (auto it = std::rbegin(kPairs); it != std::rend(kPairs); ++it) {
      to_key[it->scancode] = it->key;
      // Rows are visited last to first and later writes overwrite earlier ones. For Backslash the
      // slot first receives SDL_SCANCODE_NONUSHASH and then SDL_SCANCODE_BACKSLASH, which stays.
      to_scancode[static_cast<std::size_t>(it->key)] = it->scancode;
    }
    // This pass runs front to back, so in the forward table the last row of a repeated scan code
    // would win, the opposite of the reverse table's rule. Keep each scan code to a single row and
    // the question does not come up.
    for (const Pair& p : kPairs) to_key[p.scancode] = p.key;
  }
};

const Tables& tables() {
  // Built on the first call. The language runs this initialization once even when several threads
  // arrive together, and later calls only read.
  static const Tables t;
  return t;
}

}  // namespace

// Accepts any int. Out-of-range values and scan codes without a row both come back as
// Unidentified, so the caller has one case to handle.
KeyCode key_code_from_sdl_scancode(int scancode) {
  // The range is checked while the value is still signed: after the cast below, -1 would be a huge
  // index. SDL_NUM_SCANCODES is the array's size, one past the last valid index.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return KeyCode::Unidentified;
  return tables().to_key[static_cast<std::size_t>(scancode)];
}

// Not an exact inverse of the function above. SDL_SCANCODE_NONUSHASH maps to Backslash, and
// Backslash maps back to SDL_SCANCODE_BACKSLASH.
int sdl_scancode_from_key_code(KeyCode key) {
  const auto i = static_cast<std::size_t>(key);
  // The size check covers values beyond Unidentified. Unidentified itself is a valid index whose
  // slot no row writes, so it yields 0 like any key code without a row.
  return i < tables().to_scancode.size() ? tables().to_scancode[i] : 0;
}

}  // namespace eng
