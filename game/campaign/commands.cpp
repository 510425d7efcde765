#include "game/campaign/commands.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "game/campaign/script.hpp"
#include "game/splitscreen/player_input.hpp"

namespace campaign::commands {
namespace {

namespace lvl = lsc::level;

struct KeyCommand {
  eng::KeyCode key;
  const char* command;
};
constexpr KeyCommand kKeys[] = {
    {eng::KeyCode::KeyR, "+reload"},        {eng::KeyCode::KeyV, "+melee"},
    {eng::KeyCode::KeyG, "+frag"},          {eng::KeyCode::KeyQ, "+smoke"},
    {eng::KeyCode::Space, "+gostand"},      {eng::KeyCode::KeyC, "togglecrouch"},
    {eng::KeyCode::ControlLeft, "toggleprone"}, {eng::KeyCode::ShiftLeft, "+breath_sprint"},
    {eng::KeyCode::KeyN, "+actionslot 1"},
};

}  // namespace

std::vector<std::string> input_commands(bool use, const splitscreen::PlayerInput* input) {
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
  for (const KeyCommand& k : kKeys)
    if (input->key_pressed(k.key)) out.emplace_back(k.command);
  return out;
}

lvl::Vec3 level_facing(float yaw, float pitch) {
  // The engine's forward (-z) turned by pitch about x, then yaw about up,
  // in the level's axes (x, -z, y).
  const float c = std::cos(pitch);
  return {-std::sin(yaw) * c, std::cos(yaw) * c, std::sin(pitch)};
}

void apply_commands(script::LevelRunner& r, std::span<const std::string> commands, const lvl::Vec3& eye,
                    const lvl::Vec3& facing, bool cycle_guns) {
  for (const std::string& c : commands) {
    if (c == "+melee") lvl::level_melee_hit(r.level, r.vm, eye, facing);
    if (c == "weapnext" && cycle_guns && r.guns.size() >= 2) {
      std::rotate(r.guns.begin(), r.guns.begin() + 1, r.guns.end());
      r.guns_changed = true;
      r.level.current_weapon = r.guns.front();
    }
    lvl::level_notify_named_group(r.level, r.vm, c);
  }
}

}  // namespace campaign::commands
