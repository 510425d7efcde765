/*
 * Turns a JSON manifest into a table of uv rectangles and pixel sizes, and draws sprites and
 * numbers from it. A number passes from text to glyph specs, to placements measured with the
 * table, to one sprite draw per glyph. Names missing from the table get a fallback size and draw
 * nothing, so incomplete artwork does not stop a panel. Two things are shared and built on demand:
 * the built-in table and a locked cache of encoded PNG images.
 */
#include "game/ui/hud/modern/sprites.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/render/image.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/hud/modern/art.hpp"

namespace ui::hud::modern {

HudSpriteTable hud_sprite_table_from(std::string_view manifest) {
  HudSpriteTable table;
  // With exceptions turned off, a parse error comes back as a discarded value, tested next.
  const nlohmann::json root = nlohmann::json::parse(manifest, nullptr, false);
  if (root.is_discarded()) {
    eng::log::warn("hud: unreadable manifest");
    return table;
  }
  static constexpr std::pair<std::string_view, std::string_view> kSheets[] = {{"hud_elements", "hudm:elements"},
                                                                              {"numeric_glyphs", "hudm:glyphs"}};
  const auto* sheets = root.is_object() && root.contains("sheets") ? &root["sheets"] : nullptr;
  if (!sheets || !sheets->is_object()) return table;
  // The glyph sheet is read second, so a sprite name found on both sheets ends up with the glyph
  // sheet's entry.
  for (const auto& [sheet_name, key] : kSheets) {
    const auto found = sheets->find(sheet_name);
    if (found == sheets->end() || !found->is_object()) continue;
    const nlohmann::json& sheet = *found;
    const auto sprites = sheet.find("sprites");
    const auto size = sheet.find("size");
    if (sprites == sheet.end() || !sprites->is_object()) continue;
    if (size == sheet.end() || !size->is_array() || size->size() < 2 || !(*size)[0].is_number() || !(*size)[1].is_number())
      continue;
    const float W = (*size)[0].get<float>(), H = (*size)[1].get<float>();
    for (const auto& [name, value] : sprites->items()) {
      if (!value.is_object()) continue;
      const auto rect = value.find("rect");
      if (rect == value.end() || !rect->is_array()) continue;
      // Entries that are not numbers are dropped before the count is checked, so [1, "x", 2, 3, 4]
      // passes as 1, 2, 3, 4.
      std::vector<float> n;
      for (const auto& v : *rect)
        if (v.is_number()) n.push_back(v.get<float>());
      if (n.size() != 4) continue;
      const float u0 = n[0] / W, v0 = n[1] / H, u1 = (n[0] + n[2]) / W, v1 = (n[1] + n[3]) / H;
      // Sorting each axis keeps min before max for a negative extent: x 50 and width -20 on a
      // sheet 200 wide give u 0.15 to 0.25. `key` views a string literal, so the entry may outlive
      // this call.
      table[name] = HudSprite{key, {std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1)}, {n[2], n[3]}};
    }
  }
  return table;
}

const HudSpriteTable& hud_sprites() {
  static const HudSpriteTable table = hud_sprite_table_from(hud_sprite_manifest_text());
  return table;
}

float hud_sprite_height_for_width(const HudSpriteTable& table, std::string_view name, float width) {
  const auto it = table.find(std::string(name));
  if (it == table.end()) return width;
  // A sprite of 257 x 84 at width 124 gives about 40.5. The lower bound of 1 keeps a zero width
  // from dividing.
  return width * it->second.size[1] / std::max(it->second.size[0], 1.0f);
}

void hud_draw_sprite(ui::hud::HudPainter& p, const HudSpriteTable& table, std::string_view name, const ui::hud::UiRect& rect,
                     const ui::hud::Colour& colour, float rotation, bool flag) {
  const auto it = table.find(std::string(name));
  if (it == table.end()) return;
  const auto& uv = it->second.uv;
  ui::hud::hud_draw_image(p, it->second.image, rect, colour, ui::hud::SubRect{uv[0], uv[1], uv[2], uv[3]}, rotation, flag);
}
void hud_draw_sprite(ui::hud::HudPainter& p, std::string_view name, const ui::hud::UiRect& rect, const ui::hud::Colour& colour, float rotation,
                     bool flag) {
  hud_draw_sprite(p, hud_sprites(), name, rect, colour, rotation, flag);
}

std::optional<std::span<const std::uint8_t>> hud_embedded_image(std::string_view key) {
  if (!hud_embedded_image_known(key)) return std::nullopt;
  // Painted and encoded once per key; entries are never removed, so the
  // bytes outlive the lock.
  static std::mutex mutex;
  // Map nodes stay in place when others are added, so spans handed out earlier remain valid.
  // std::less<> allows lookup by string_view without building a string.
  static std::map<std::string, std::vector<std::uint8_t>, std::less<>> encoded;
  std::lock_guard lock(mutex);
  auto it = encoded.find(key);
  if (it == encoded.end()) {
    const std::optional<HudPicture> picture = hud_embedded_picture(key);
    // Nothing is stored on this path, so a later call with the same key asks for the picture
    // again.
    if (!picture) return std::nullopt;
    it = encoded.emplace(std::string(key), eng::encode_png(picture->width, picture->height, picture->rgba)).first;
  }
  return std::span<const std::uint8_t>(it->second);
}

// Top and height place a glyph within the line: the minus covers 0.40 to 0.62 of it, the decimal
// point the last 0.28. Digits fill the whole line.
std::optional<GlyphSpec> hud_glyph_for_char(char32_t c) {
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (c >= U'0' && c <= U'9') return GlyphSpec{kDigits[c - U'0'], 0, 1};
  switch (c) {
    case U'+': return GlyphSpec{"plus", 0.17f, 0.66f};
    case U'-': return GlyphSpec{"minus", 0.40f, 0.22f};
    case U'.': return GlyphSpec{"decimal_point", 0.72f, 0.28f};
    case U'/': return GlyphSpec{"slash", 0, 1};
    case U':': return GlyphSpec{"colon", 0.20f, 0.62f};
    case U'x': return GlyphSpec{"multiply", 0.20f, 0.62f};
    default: return std::nullopt;
  }
}

// A glyph's width follows from its own height, not the line's: at height 10 a square "x" is 6.2 by
// 6.2, set 2 down. Skipped characters leave no gap.
std::vector<GlyphPlacement> hud_glyph_run(const HudSpriteTable& table, std::string_view text, float height) {
  std::vector<GlyphPlacement> out;
  for (char32_t c : base::decode_utf8(base::utf8_lossy(text))) {
    const auto g = hud_glyph_for_char(c);
    if (!g) continue;
    const float h = g->height * height;
    const auto it = table.find(std::string(g->sprite));
    // Without its sprite a glyph keeps the width of a square.
    const float w = it == table.end() ? h : h * it->second.size[0] / std::max(it->second.size[1], 1.0f);
    out.push_back({g->sprite, g->top * height, h, w});
  }
  return out;
}

void hud_draw_glyph_number(ui::hud::HudPainter& p, const HudSpriteTable& table, std::string_view text, float x, float y,
                           float height, std::uint8_t horz, std::uint8_t vert, float anchor, const ui::hud::Colour& colour) {
  const auto run = hud_glyph_run(table, text, height);
  // Also guards the unsigned size() - 1 below, which would wrap around for an empty run.
  if (run.empty()) return;
  const float spacing = 0.06f * height;
  float total = spacing * static_cast<float>(run.size() - 1);
  for (const GlyphPlacement& g : run) total += g.width;
  // Anchor 0 puts the run's left end at x, 0.5 its middle and 1 its right end.
  float left = x - total * anchor;
  for (const GlyphPlacement& g : run) {
    hud_draw_sprite(p, table, g.sprite, ui::hud::UiRect{left, y + g.offset, g.width, g.height, horz, vert}, colour, 0, true);
    left += g.width + spacing;
  }
}

}  // namespace ui::hud::modern
