#pragma once
// Button glyphs: one small picture per pad button in each of the two pad
// families, cut out of a picture sheet per family and scaled to 96 pixels
// high, or drawn from simple shapes (with a text label) where a sheet or a
// rectangle is missing, and always for the whole D-pad. Built once at start.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/image.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/textures/paint.hpp"

namespace gamepad {

// The game's own button numbering, the key of the glyph table.
enum class PadButton : std::uint8_t {
  South, East, West, North, LeftBumper, RightBumper, LeftTrigger, RightTrigger, LeftStick, RightStick,
  LeftStickClick, RightStickClick, DPad, DPadUp, DPadDown, DPadLeft, DPadRight, Select, Start
};
inline constexpr std::uint8_t kPadButtonCount = 19;

namespace glyphs {

struct GlyphLabel {
  std::string_view text;
  glm::vec4 colour{1, 1, 1, 1};  // linear
  float scale = 0.5f;            // text size as a fraction of the glyph's height
  friend bool operator==(const GlyphLabel&, const GlyphLabel&) = default;
};

struct Glyph {
  eng::render::ImageId image;
  float aspect = 1;  // width / height
  std::optional<GlyphLabel> label;
};

struct ButtonGlyphs {
  std::unordered_map<std::uint16_t, Glyph> glyphs;  // by glyph_key
  bool uploaded = false;                             // the pictures went to a renderer
  const Glyph* find(PadFamily family, PadButton button) const;
};
std::uint16_t glyph_key(PadFamily family, PadButton button);

// The sheet picture's name of a button ("a", "cross", "dpad_up", ...); none for the whole D-pad.
std::optional<std::string_view> glyph_sheet_name(PadFamily family, PadButton button);

struct SheetRect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};
// The rectangle of a sheet picture, none when the table has no row for it.
std::optional<SheetRect> glyph_sheet_rect(PadFamily family, std::string_view name);

// An RGBA8 picture.
struct Pixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
// A decoded sheet; none (with the warning "button art: <why>") when the bytes do not decode.
std::optional<Pixels> decode_glyph_sheet(std::span<const std::uint8_t> bytes);

// The sheet the program carries for a family (glyph_art.cpp): 1254 x 1254,
// every picture of the rectangle table painted inside its rectangle.
inline constexpr std::uint32_t kGlyphSheetSize = 1254;
Pixels builtin_glyph_sheet(PadFamily family);

// A float RGBA canvas of width x 96 (straight alpha after painting).
struct FloatCanvas : textures::PaintCanvas {
  explicit FloatCanvas(std::uint32_t w) : PaintCanvas(w, 96) {}
};
// The round button base: a light disc with a dark centre.
void paint_button_disc(FloatCanvas& canvas);

// A glyph's picture and label: cut from the sheet when it holds a usable
// rectangle for it, else drawn.
struct GlyphPicture {
  Pixels pixels;
  std::optional<GlyphLabel> label;
  bool drawn = false;
};
GlyphPicture glyph_picture(PadFamily family, PadButton button, const Pixels* sheet);

// Start-up: decodes the sheets and inserts ButtonGlyphs with all 38 glyphs.
void build_button_glyphs(eng::World& world);

// A UI image node of `size` pixels high showing the glyph as a child of
// `parent`, with its label as a text child; nothing for a missing glyph.
// Spawned at once (a prompt's parts keep their order among its children),
// giving the image node.
std::optional<eng::Entity> spawn_button_glyph(eng::World& world, const ButtonGlyphs& glyphs, eng::Entity parent,
                                              PadFamily family, PadButton button, float size);
// The glyph table's button of a prompt's button.
PadButton glyph_button(prompts::PadButton button);

}  // namespace glyphs
}  // namespace gamepad
