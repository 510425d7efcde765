/*
 * Measures, wraps and places text in the menus' bitmap fonts. Fonts are passed around as indexes
 * into the content's font list, found by name, and the name comes from a font number or a pixel
 * size. Drawing a line goes from size to font to glyph scale to width, and the width then decides
 * how far the anchor shifts it.
 */
#include "game/ui/draw/text.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/assets/handle.hpp"

namespace ui::draw {
namespace {

// An unknown name gives 0, the same as the first font, and so does an empty list; a caller must
// check that there are fonts before indexing with the result.
std::uint64_t font_index(const UiContent& content, std::string_view name) {
  const auto& fonts = content.fonts;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (base::iequals(fonts[i].name, name)) return i;
  return 0;
}

}  // namespace

float text_measure_utf8(const Font& font, std::string_view text, float scale) {
  float width = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Only a caret with a digit after it is skipped, so "^1Hi" measures as "Hi"; a caret at the
    // end or before another character counts as a glyph.
    if (text[pos] == '^' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
      pos += 2;
      continue;
    }
    char32_t cp = base::decode_utf8_at(text, pos);
    const drelk::zone::generic::Glyph* found = nullptr;
    // Code points above 0xFFFF are not looked up and take the missing glyph's width.
    if (cp <= 0xFFFF)
      for (const auto& g : font.glyphs)
        if (g.letter == cp) {
          found = &g;
          break;
        }
    width += found ? float(found->dx) * scale : float(font.pixel_height) * 0.3f * scale;
  }
  return width;
}

// Fills lines greedily and returns at least one, so empty text gives one empty line. A single word
// wider than the limit is kept whole on its own line.
std::vector<std::string> ui_wrap_words(const Font& font, std::string_view text, float max_width, float scale) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view piece = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t ws = 0;
    while (true) {
      std::size_t sp = piece.find(' ', ws);
      std::string_view word = piece.substr(ws, sp == std::string_view::npos ? std::string_view::npos : sp - ws);
      // An empty line takes the word without a space, which drops spaces at the start of a line;
      // repeated spaces inside one are kept.
      if (line.empty()) {
        line = word;
      } else {
        std::string candidate = line + " " + std::string(word);
        // The whole candidate is measured again for each word, and one that fits exactly stays on
        // the line.
        if (text_measure_utf8(font, candidate, scale) > max_width) {
          lines.push_back(std::move(line));
          line = word;
        } else {
          line = std::move(candidate);
        }
      }
      if (sp == std::string_view::npos) break;
      ws = sp + 1;
    }
    lines.push_back(std::move(line));
    // Tested after the push, so text ending in a newline yields a last empty line.
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string_view font_name_for_size(float size) {
  if (size <= 12) return "fonts/smallFont";
  if (size <= 20) return "fonts/normalFont";
  if (size <= 34) return "fonts/bigFont";
  return "fonts/extraBigFont";  // also a size that is not a number
}

std::uint64_t ui_font_for_scale(const assets::ContentHandle& content, std::int32_t font_enum, float size) {
  static constexpr std::string_view kByNumber[] = {"fonts/bigFont", "fonts/smallFont", "fonts/boldFont",
                                                   "fonts/consoleFont", "fonts/objectiveFont"};
  // Numbers 2 to 6 index the table from 0, so 3 gives "fonts/smallFont"; other numbers leave the
  // choice to the size.
  if (font_enum >= 2 && font_enum <= 6) return font_index(*content, kByNumber[font_enum - 2]);
  return font_index(*content, font_name_for_size(size));
}

float ui_panel_text(PanelTextContext& ctx, float x, float y, std::uint8_t anchor, float text_scale,
                    std::string_view text, const Colour& colour) {
  const auto& fonts = ctx.content->fonts;
  if (fonts.empty()) return 0;
  // Pixel height of the line: a text scale of 0.25 at placement scale 1.5 gives 18, which selects
  // "fonts/normalFont".
  const float size = text_scale * 48.0f * ctx.placement.scale;
  const std::uint64_t index = font_index(*ctx.content, font_name_for_size(size));
  const Font& font = fonts[index];
  const float glyph_scale = font.pixel_height > 0 ? size / float(font.pixel_height) : 0.0f;
  const float width = text_measure_utf8(font, text, glyph_scale);
  // Only the point is placed, measured from the top edge. The anchor offset is already in pixels,
  // so it is subtracted after placing.
  PlacedRect at = ui_place_rect(ctx.placement, x, y, 0, 0, ctx.horz_align, 1);
  float offset = anchor == 0 ? 0.0f : anchor == 1 ? width / 2 : width;
  draw_list_push(ctx.commands,
                 Text{std::string(text), index, colour, at.x - offset, at.y, glyph_scale, ctx.placement.scale});
  return width / ctx.placement.scale;
}

}  // namespace ui::draw
