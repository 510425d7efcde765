/*
 * Turns a pad button and a pad family into the name of the glyph picture to load, keeping no
 * state.
 */
#include "game/gamepad/prompts/prompts.hpp"

namespace gamepad::prompts {

// The name is a fixed prefix, the family and the button's own part: DPadUp on an Xbox pad gives
// "next:buttons2/xbox_dpad_up".
std::string glyph_image_name(PadButton button, PadFamily family) {
  const bool ps = family == PadFamily::PlayStation;
  const char* name = "";
  // There is no default case, so a value outside the enum leaves the name empty and the result
  // ends in the family's underscore.
  switch (button) {
    case PadButton::South: name = ps ? "cross" : "a"; break;
    case PadButton::East: name = ps ? "circle" : "b"; break;
    case PadButton::West: name = ps ? "square" : "x"; break;
    case PadButton::North: name = ps ? "triangle" : "y"; break;
    case PadButton::DPadUp: name = "dpad_up"; break;
    case PadButton::DPadDown: name = "dpad_down"; break;
    case PadButton::DPadLeft: name = "dpad_left"; break;
    case PadButton::DPadRight: name = "dpad_right"; break;
    case PadButton::LeftStick: name = ps ? "l3" : "ls"; break;
    case PadButton::RightStick: name = ps ? "r3" : "rs"; break;
    case PadButton::LeftTrigger: name = ps ? "l2" : "lt"; break;
    case PadButton::RightTrigger: name = ps ? "r2" : "rt"; break;
    case PadButton::LeftBumper: name = ps ? "l1" : "lb"; break;
    case PadButton::RightBumper: name = ps ? "r1" : "rb"; break;
    // A stick click shares its stick's picture, so only the label beside it tells pressing from
    // moving.
    case PadButton::LeftStickClick: name = ps ? "l3" : "ls"; break;
    case PadButton::RightStickClick: name = ps ? "r3" : "rs"; break;
    case PadButton::Select: name = ps ? "create" : "view"; break;
    case PadButton::Start: name = ps ? "options" : "menu"; break;
  }
  return std::string("next:buttons2/") + (ps ? "playstation_" : "xbox_") + name;
}

}  // namespace gamepad::prompts
