#pragma once
// On-screen pad prompts: a row of parts, each a pad button's glyph or a
// text, and the glyph picture for a button in the connected pad's family.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamepad {

// The families of pads whose button glyphs differ.
enum class PadFamily : std::uint8_t { Xbox, PlayStation };

namespace prompts {

enum class PadButton : std::uint8_t {
  South, East, West, North, DPadUp, DPadDown, DPadLeft, DPadRight, LeftStick, RightStick, LeftTrigger,
  RightTrigger, LeftBumper, RightBumper, LeftStickClick, RightStickClick, Select, Start
};

// The built-in picture of a button's glyph ("next:buttons2/xbox_a", "next:buttons2/playstation_cross", ...).
std::string glyph_image_name(PadButton button, PadFamily family);

struct PromptPart {
  std::optional<PadButton> button;  // a glyph; otherwise the text
  std::string text;
};

struct PadPrompt {
  std::vector<PromptPart> parts;
  float size = 30;  // glyph height and text size, pixels
};

// On a prompt whose parts were made: the family they show.
struct BuiltFor {
  PadFamily family = PadFamily::Xbox;
};

// On each part node a prompt spawns: the glyph picture it shows, if a glyph.
struct PromptGlyph {
  std::string image;
};

}  // namespace prompts
}  // namespace gamepad
