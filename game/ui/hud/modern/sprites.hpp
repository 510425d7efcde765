#pragma once
// The sprite-sheet HUD's sprites: a table built once from the JSON manifest
// carried in the program (where each sprite lies on one of the two sheets),
// drawing one sprite by name, and numbers drawn as rows of glyph sprites.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/ui/hud/painter.hpp"

namespace ui::hud::modern {

struct HudSprite {
  std::string_view image;         // "hudm:elements" or "hudm:glyphs": the sheet's UI image name
  std::array<float, 4> uv{};      // u min, v min, u max, v max
  std::array<float, 2> size{};    // pixel width and height
  friend bool operator==(const HudSprite&, const HudSprite&) = default;
};
using HudSpriteTable = std::unordered_map<std::string, HudSprite>;

// The manifest built into the program.
std::string_view hud_sprite_manifest_text();
// Builds a table from a manifest text: sheets without a "sprites" object or a
// two-number "size", and sprites whose "rect" has not exactly four numbers,
// are left out; a text that does not parse gives an empty table and the
// warning "hud: unreadable manifest".
HudSpriteTable hud_sprite_table_from(std::string_view manifest);
// The table of the built-in manifest, built on first use.
const HudSpriteTable& hud_sprites();

// The height that keeps the sprite's aspect at `width`; `width` itself for an unknown sprite.
float hud_sprite_height_for_width(const HudSpriteTable& table, std::string_view name, float width);
// Draws the named sprite's part of its sheet; nothing for an unknown name.
void hud_draw_sprite(ui::hud::HudPainter& p, const HudSpriteTable& table, std::string_view name, const ui::hud::UiRect& rect,
                     const ui::hud::Colour& colour, float rotation, bool flag);
void hud_draw_sprite(ui::hud::HudPainter& p, std::string_view name, const ui::hud::UiRect& rect, const ui::hud::Colour& colour, float rotation,
                     bool flag);

// The PNG bytes of an image built into the program (art.hpp), by exact key;
// none for any other key.
std::optional<std::span<const std::uint8_t>> hud_embedded_image(std::string_view key);

struct GlyphSpec {
  std::string_view sprite;
  float top = 0, height = 1;  // fractions of the line height
  friend bool operator==(const GlyphSpec&, const GlyphSpec&) = default;
};
std::optional<GlyphSpec> hud_glyph_for_char(char32_t c);

struct GlyphPlacement {
  std::string_view sprite;
  float offset = 0, height = 0, width = 0;  // virtual units
  friend bool operator==(const GlyphPlacement&, const GlyphPlacement&) = default;
};
// The glyphs of a text at a line height; characters without a glyph are skipped.
std::vector<GlyphPlacement> hud_glyph_run(const HudSpriteTable& table, std::string_view text, float height);
// A number drawn as glyphs 0.06 x height apart, its run starting at x - total
// width x anchor.
void hud_draw_glyph_number(ui::hud::HudPainter& p, const HudSpriteTable& table, std::string_view text, float x, float y,
                           float height, std::uint8_t horz, std::uint8_t vert, float anchor, const ui::hud::Colour& colour);

}  // namespace ui::hud::modern
