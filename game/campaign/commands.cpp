/*
 * Turns a player's keys, mouse and pad into the command names that level scripts wait for, and
 * carries them out on the level. input_commands collects the names, and apply_commands performs
 * the melee and weapon change itself before passing each name on to the scripts.
 */
#include "game/campaign/commands.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input/input.hpp"
#include "game/campaign/script.hpp"
#include "game/splitscreen/player_input.hpp"

namespace campaign::commands {
namespace {

namespace lvl = lsc::level;

using B = eng::GamepadButton;

// A row of the key table; `pad` is the pad button that gives the command
// where the pad's bindings press no key for it.
struct KeyCommand {
  eng::KeyCode key;
  const char* command;
  std::optional<B> pad;
};
const KeyCommand kKeys[] = {
    {eng::KeyCode::KeyR, "+reload", std::nullopt},
    {eng::KeyCode::KeyV, "+melee", std::nullopt},
    {eng::KeyCode::KeyG, "+frag", std::nullopt},
    {eng::KeyCode::KeyQ, "+smoke", B::LeftTrigger},
    {eng::KeyCode::Space, "+gostand", std::nullopt},
    {eng::KeyCode::KeyC, "togglecrouch", std::nullopt},
    {eng::KeyCode::ControlLeft, "toggleprone", std::nullopt},
    {eng::KeyCode::ShiftLeft, "+breath_sprint", B::LeftThumb},
    {eng::KeyCode::KeyN, "+actionslot 1", std::nullopt},
};

}  // namespace

// Null for a keyboard player, a player without a pad, or a pad entity without a Gamepad; the pad
// helpers below take null as nothing pressed.
const PadButtons* player_pad_buttons(const eng::World& world, const splitscreen::PlayerInput& input) {
  if (input.device == splitscreen::kKeyboardMouse || !input.pad_entity) return nullptr;
  const auto* pad = world.get<eng::Gamepad>(*input.pad_entity);
  return pad ? &pad->buttons : nullptr;
}

bool pad_use_pressed(const PadButtons* pad) { return pad && pad->just_pressed(B::West); }
bool pad_use_held(const PadButtons* pad) { return pad && pad->pressed(B::West); }
bool pad_smoke_held(const PadButtons* pad) { return pad && pad->pressed(B::LeftTrigger); }

// The use commands depend on the flag alone, so they are given even without an input. The rest
// follow in a fixed order.
std::vector<std::string> input_commands(bool use, const splitscreen::PlayerInput* input, const PadButtons* pad) {
  std::vector<std::string> out;
  if (use) {
    out.emplace_back("+activate");
    out.emplace_back("+usereload");
  }
  if (!input) return out;
  if (input->mouse_pressed(eng::MouseButton::left())) out.emplace_back("+attack");
  if (input->mouse_pressed(eng::MouseButton::right()))
    for (const char* c : {"+speed_throw", "+toggleads_throw", "+speed"}) out.emplace_back(c);
  if (input->scroll != 0.0f || input->key_held(eng::KeyCode::Digit1)) out.emplace_back("weapnext");
  // Key and pad button share one test, so pressing both gives the command once.
  for (const KeyCommand& k : kKeys)
    if (input->key_pressed(k.key) || (pad && k.pad && pad->just_pressed(*k.pad))) out.emplace_back(k.command);
  return out;
}

lvl::Vec3 level_facing(float yaw, float pitch) {
  // The engine's forward (-z) turned by pitch about x, then yaw about up,
  // in the level's axes (x, -z, y).
  const float c = std::cos(pitch);
  // Yaw 0 and pitch 0 give (0, 1, 0), the level's +y; a quarter turn of yaw gives (-1, 0, 0).
  return {-std::sin(yaw) * c, std::cos(yaw) * c, std::sin(pitch)};
}

void apply_commands(script::LevelRunner& r, std::span<const std::string> commands, const lvl::Vec3& eye,
                    const lvl::Vec3& facing, bool cycle_guns) {
  for (const std::string& c : commands) {
    if (c == "+melee") lvl::level_melee_hit(r.level, r.vm, eye, facing);
    // The front gun is the one in hand: guns a, b, c become b, c, a, and b is current. With fewer
    // than two there is nothing to change to.
    if (c == "weapnext" && cycle_guns && r.guns.size() >= 2) {
      std::rotate(r.guns.begin(), r.guns.begin() + 1, r.guns.end());
      r.guns_changed = true;
      r.level.current_weapon = r.guns.front();
    }
    // Comes last, so current_weapon already names the new gun when the scripts are told. Commands
    // not handled above are passed on too.
    lvl::level_notify_named_group(r.level, r.vm, c);
  }
}

}  // namespace campaign::commands
