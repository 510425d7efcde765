/*
 * Turns the open menus into draw commands and those commands into items that carry loaded
 * pictures, positions and colours. A frame first collects commands from the menus, bottom to top,
 * then adds the cursor, and last resolves the whole list against the image source. Order is
 * meaning throughout: what is pushed later lies above what came before. Resolving also gathers the
 * shown texts with their boxes, and can log them through a process-wide set guarded by a lock.
 */
#include "game/ui/draw/draw_list.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac_preview.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/draw/panels.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/screens.hpp"
#include "game/ui/draw/map_picture.hpp"

namespace ui::draw {
namespace {

// A negative size mirrors the picture; the item keeps the absolute size.
DrawItem rect_item(float x, float y, float w, float h, const assets::UiImage& image, const Colour& colour) {
  // The position is kept as given for mirrored sizes too: a width of -64 at x 10 gives x 10, w 64
  // and flip_x.
  DrawItem it;
  it.x = x;
  it.y = y;
  it.w = std::fabs(w);
  it.h = std::fabs(h);
  it.flip_x = w < 0;
  it.flip_y = h < 0;
  it.image = image.image;
  it.colour = colour;
  return it;
}

// A plain std::min gives a result that depends on argument order when one value is NaN. Here the
// other value wins, and NaN comes back only if both are NaN.
float ordered_min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}
float ordered_max(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

const drelk::zone::generic::Glyph* find_glyph(const Font& font, char32_t cp) {
  // Fonts usually store their glyphs in code order from the blank on.
  if (cp >= 32) {
    // 'A' is code 65, so it is tried at index 33. The letter is still compared, because a font
    // with gaps or another order has a different glyph there. The scan below then finds it, or the
    // result is null.
    const std::size_t guess = cp - 32;
    if (guess < font.glyphs.size() && font.glyphs[guess].letter == cp) return &font.glyphs[guess];
  }
  for (const auto& g : font.glyphs)
    if (g.letter == cp) return &g;
  return nullptr;
}

// One code point of UTF-8; a bad byte reads as itself.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // The index must be inside the text on entry, and it is moved past whatever was read.
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The bound is tested before the byte, so a sequence cut off at the end of the text fails here
  // rather than reading past it.
  auto cont = [&](std::size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  if (b0 < 0x80) return ++i, b0;
  if ((b0 & 0xE0) == 0xC0 && cont(i + 1)) {
    // For example C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    char32_t c = ((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
    i += 2;
    return c;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
    char32_t c = ((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    i += 3;
    return c;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    char32_t c = ((b0 & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
    i += 4;
    return c;
  }
  // A stray or incomplete lead byte yields U+FFFD and uses up one byte, so a caller's loop moves
  // on and the next byte is read afresh.
  ++i;
  return 0xFFFD;
}

}  // namespace

Colour colour_code(char digit, float alpha) {
  switch (digit) {
    case '0': return {0, 0, 0, alpha};
    case '1': return {1, 0.36f, 0.36f, alpha};
    case '2': return {0, 1, 0, alpha};
    case '3': return {1, 1, 0, alpha};
    case '4': return {0, 0, 1, alpha};
    case '5': return {0, 1, 1, alpha};
    case '6': return {1, 0.36f, 1, alpha};
    case '7': return {1, 1, 1, alpha};
    // Reached by '8' and '9' from the text loop, which passes only digits.
    default: return {0.5f, 0.5f, 0.5f, alpha};
  }
}

// The pen starts at x and moves right by each glyph's advance, while y stays the line's baseline,
// from which the glyph offsets are counted. The colour is passed by value, so a code in the text
// changes it only for the rest of this call.
void text_to_glyph_items(DrawList& list, const Font& font, const assets::UiImage& glyphs, std::string_view text,
                         float x, float y, float scale, Colour colour, bool colour_codes) {
  float pen = x;
  std::size_t i = 0;
  while (i < text.size()) {
    // The two characters are skipped even when colour codes are off. That keeps the shadow's
    // glyphs in step with the coloured text above it. A '^' without a digit after it is drawn as
    // an ordinary character.
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      if (colour_codes) colour = colour_code(text[i + 1], colour[3]);
      i += 2;
      continue;
    }
    const char32_t cp = next_code_point(text, i);
    const auto* g = find_glyph(font, cp);
    if (!g) {
      // A missing glyph leaves a gap of 0.3 of the font's height: 3 units for 20 pixels at scale
      // 0.5.
      pen += 0.3f * static_cast<float>(font.pixel_height) * scale;
      continue;
    }
    // A glyph without a picture, such as a blank, adds no item but still advances the pen.
    if (g->pixel_width > 0 && g->pixel_height > 0) {
      DrawItem it;
      it.x = pen + g->x0 * scale;
      it.y = y + g->y0 * scale;
      it.w = g->pixel_width * scale;
      it.h = g->pixel_height * scale;
      it.image = glyphs.image;
      it.colour = colour;
      // The glyph's fractions become pixels of the glyph picture: 0.25 to 0.5 of a width of 512 is
      // 128 to 256. Ordering the ends keeps the rectangle upright if the font stores them
      // reversed.
      const float sx0 = g->s0 * glyphs.width, sx1 = g->s1 * glyphs.width;
      const float ty0 = g->t0 * glyphs.height, ty1 = g->t1 * glyphs.height;
      it.source = Rect4{ordered_min(sx0, sx1), ordered_min(ty0, ty1), ordered_max(sx0, sx1), ordered_max(ty0, ty1)};
      list.items.push_back(it);
    }
    pen += g->dx * scale;
  }
}

namespace {
// The lock guards the set, and both functions below take it. The transparent comparison lets a
// string_view be looked up without building a string.
struct DrawnTexts {
  std::mutex lock;
  std::set<std::string, std::less<>> seen;
};
DrawnTexts& drawn_texts() {
  static DrawnTexts texts;
  return texts;
}
bool drawn_texts_logged() {
  // The environment is read once, on the first call. Setting the variable later has no effect in
  // the same process.
  static const bool on = base::env_present("TARNWICK_UIDUMP");
  return on;
}
}  // namespace

void drawn_text_note(std::string_view text) {
  if (!drawn_texts_logged() || text.empty()) return;
  DrawnTexts& d = drawn_texts();
  std::lock_guard guard(d.lock);
  // Each text once per scope; a bound keeps changing texts (clocks, percentages) from filling the log.
  if (d.seen.size() >= 4096 || d.seen.contains(text)) return;
  d.seen.emplace(text);
  spdlog::info("ui text: {}", text);
}

void drawn_text_scope(std::string_view name) {
  if (!drawn_texts_logged()) return;
  DrawnTexts& d = drawn_texts();
  std::lock_guard guard(d.lock);
  // Forgetting the texts lets one already logged appear again under the new scope, and frees the
  // room under the 4096 limit.
  d.seen.clear();
  spdlog::info("ui text scope: {}", name);
}

namespace {
std::string without_colour_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      // Together with the loop's own step this passes over both characters, by the same rule that
      // text_to_glyph_items uses.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A line's box: its measured width, and the font's height standing mostly
// above the baseline.
ShownText shown_text(const Font& font, const Text& t) {
  const float h = static_cast<float>(font.pixel_height) * t.scale;
  // The box starts 0.8 of the height above the baseline. With a height of 10 and a baseline at 100
  // it reaches from 92 to 102.
  return {without_colour_codes(t.text), t.x, t.y - 0.8f * h, text_measure_utf8(font, t.text, t.scale), h};
}
}  // namespace

// Commands are resolved in order, and one whose picture cannot be loaded is dropped without
// stopping the rest. Items are appended, so whatever the list already holds stays beneath.
void draw_list_resolve(const ImageSource& images, std::vector<DrawCommand>& commands, DrawList& list) {
  // Fills are this one picture stretched and tinted, so without it no fill is drawn.
  const auto white = images.load("white");
  for (DrawCommand& command : commands) {
    if (const auto* f = std::get_if<Fill>(&command)) {
      if (white) list.items.push_back(rect_item(f->x, f->y, f->w, f->h, *white, f->colour));
    } else if (const auto* im = std::get_if<Image>(&command)) {
      if (auto found = images.load(im->image)) list.items.push_back(rect_item(im->x, im->y, im->w, im->h, *found, im->colour));
    } else if (const auto* t = std::get_if<Text>(&command)) {
      // Noted before the font is checked, so a text with an unknown font index is still logged
      // though it is not drawn. Commands marked as a letter are kept out of both the log and the
      // shown texts.
      if (!t->letter) drawn_text_note(t->text);
      const auto& fonts = images.content.fonts;
      if (t->font >= fonts.size()) continue;
      const Font& font = fonts[t->font];
      if (!t->letter) list.texts.push_back(shown_text(font, *t));
      auto glyphs = images.load(font.name);
      if (!glyphs && !font.material.empty()) glyphs = images.load(font.material);
      if (!glyphs) continue;
      // The shadow goes in first to lie beneath the text. It is black with the text's own alpha,
      // and its colour codes are off so that they cannot tint it.
      if (t->shadow > 0)
        text_to_glyph_items(list, font, *glyphs, t->text, t->x + t->shadow, t->y + t->shadow, t->scale,
                            {0, 0, 0, t->colour[3]}, false);
      text_to_glyph_items(list, font, *glyphs, t->text, t->x, t->y, t->scale, t->colour, true);
    } else if (const auto* h = std::get_if<HudImage>(&command)) {
      auto found = images.load(h->image);
      if (!found) continue;
      DrawItem it = rect_item(h->x, h->y, h->w, h->h, *found, h->colour);
      it.rotation = h->rotation;
      it.layer = h->layer;
      if (h->has_tex != 0) {
        const float x0 = h->s0 * found->width, x1 = h->s1 * found->width;
        const float y0 = h->t0 * found->height, y1 = h->t1 * found->height;
        it.source = Rect4{ordered_min(x0, x1), ordered_min(y0, y1), ordered_max(x0, x1), ordered_max(y0, y1)};
      }
      list.items.push_back(it);
    } else if (auto* q = std::get_if<MaterialQuad>(&command)) {
      auto found = images.load(q->texture);
      if (!found) continue;
      DrawItem it = rect_item(q->x, q->y, q->w, q->h, *found, q->colour);
      it.layer = q->layer;
      // Moving out of the command is allowed because the commands are cleared at the end of this
      // function.
      it.material_shader = std::move(q->shader);
      it.material_uniforms = std::move(q->uniforms);
      list.items.push_back(std::move(it));
    } else if (auto* box = std::get_if<TextBox>(&command)) {
      // A text box only reports text and its place. It adds no item, so nothing is drawn for it.
      drawn_text_note(box->text);
      list.texts.push_back({without_colour_codes(box->text), box->x, box->y, box->w, box->h});
    } else if (const auto* p = std::get_if<Preview>(&command)) {
      if (p->slot && images.previews) {
        const PreviewRecord* record = preview_request(
            *images.previews, PreviewRequest{p->spec, p->camo,
                                             {static_cast<std::int32_t>(p->x), static_cast<std::int32_t>(p->y),
                                              static_cast<std::int32_t>(p->w), static_cast<std::int32_t>(p->h)},
                                             *p->slot});
        if (record && record->picture) {
          // The sizes of 0 do no harm, since rect_item reads only the picture itself from this
          // argument.
          list.items.push_back(rect_item(p->x, p->y, p->w, p->h, assets::UiImage{*record->picture, 0, 0}, {1, 1, 1, 1}));
          continue;
        }
      }
      // No picture (yet): the fallback, fitted and centred.
      auto found = images.load(p->fallback);
      if (!found) continue;
      float x = p->x, y = p->y, w = p->w, h = p->h;
      if (found->width > 0 && found->height > 0) {
        // The smaller ratio makes the whole picture fit. A 200 by 100 picture in a 100 by 100 box
        // gets 0.5, so it is drawn 100 by 50 and moved down by 25.
        const float k = std::min(std::fabs(w) / found->width, std::fabs(h) / found->height);
        const float dw = found->width * k, dh = found->height * k;
        x += (std::fabs(w) - dw) / 2;
        y += (std::fabs(h) - dh) / 2;
        // Gives back the sign lost to the absolute values, so that rect_item still mirrors the
        // picture.
        w = std::copysign(dw, w);
        h = std::copysign(dh, h);
      }
      list.items.push_back(rect_item(x, y, w, h, *found, {1, 1, 1, 1}));
    }
  }
  commands.clear();
}

void menu_draw_pass(ConstMenuRecords state, const frontend::ScreenRecords& records, const ScreenPlacement& placement,
                    std::vector<DrawCommand>& commands) {
  // Drawing starts at the topmost full-screen menu, as it covers those below it. With none open it
  // starts at the bottom of the stack.
  std::size_t first = 0;
  for (std::size_t i = state.core.open.size(); i-- > 0;)
    if (state.core.open[i].menu && state.core.open[i].menu->full_screen) {
      first = i;
      break;
    }
  // The topmost create-a-class menu carries the class gun figure.
  std::optional<std::size_t> hook_entry;
  for (std::size_t i = state.core.open.size(); i-- > first && !hook_entry;)
    if (state.core.open[i].name.size() > 8 && state.core.open[i].name.starts_with("menu_cac_")) hook_entry = i;
  for (std::size_t i = first; i < state.core.open.size(); ++i) {
    const OpenMenu& entry = state.core.open[i];
    if (!entry.menu) continue;
    std::optional<std::size_t> hooks_at;
    if (hook_entry == i && !entry.menu->window.name.starts_with("next_")) {
      // Just above the backdrop that covers the window, else under the whole menu.
      const auto& items = entry.menu->items;
      // Searches from the top item down for one that covers at least 0.9 of both window sides. The
      // index after it puts the figure above that backdrop and below the items that follow.
      for (std::size_t u = items.size(); u-- > 0 && !hooks_at;) {
        const Rect ir = menu_item_rect(state.core, state.stats, state.content.content, items[u]);
        const PlacedRect r = ui_place_rect(placement, ir.x, ir.y, ir.w, ir.h, ir.horz_align, ir.vert_align);
        if (r.w >= 0.9f * placement.width && r.h >= 0.9f * placement.height) hooks_at = u + 1;
      }
      // Without a backdrop the figure's commands are pushed before the menu's own, which places it
      // underneath.
      if (!hooks_at)
        cac::menu_items_ownerdraw(state.core, state.stats, state.content.content, *entry.menu, placement.width,
                                  placement.scale, commands);
    }
    // A menu its visibility hides gets nothing at all: no panel, no new-style screen.
    if (!menu_draw_open_menu(state.core, state.stats, state.content.content, state.browser, entry, placement, commands,
                             hooks_at))
      continue;
    menu_draw_panels(state, entry, placement, commands);
    frontend::draw_next_screens(state, records, entry, placement.width, placement.height, commands);
  }
}

bool new_style_cursor(const MenuCore& core) {
  // Any non-empty value of the switch forces the new style. Unset and empty both leave the choice
  // to the setting.
  const bool forced = !core.switches.uinext.value_or("").empty();
  return forced || menu_style_setting(core);
}

bool menu_cursor_draw(const MenuCore& core, float x, float y, float window_height, std::vector<DrawCommand>& commands) {
  if (!new_style_cursor(core)) return false;
  const bool hand =
      core.focus_menu && !core.open.empty() && *core.focus_menu == core.open.back().name && !core.cursor_hidden;
  // Image sizes and hot spots in the cursor pictures' own pixels.
  const float w = hand ? 165.0f : 177.0f, h = hand ? 210.0f : 230.0f;
  const float hx = hand ? 70.0f : 37.0f, hy = hand ? 27.0f : 28.0f;
  // Makes the arrow's 230 pixels 26 units high in a window 1080 high and scales with the height.
  // Both pictures share the factor, so the hand keeps its size relative to the arrow.
  const float k = window_height * 26.0f / 1080.0f / 230.0f;
  // Subtracting the scaled hot spot puts the picture's pointing spot, not its corner, at x and y.
  // Rounding keeps the corner on whole units.
  draw_list_push(commands, Image{hand ? "next:cursors/hand" : "next:cursors/arrow", std::round(x - hx * k),
                                 std::round(y - hy * k), w * k, h * k, {1, 1, 1, 1}});
  return true;
}

ScreenPlacement window_placement(const WindowView& window) {
  // A factor of zero or less counts as 1, which avoids dividing by zero. At 1.5, a window of 1920
  // by 1080 pixels becomes 1280 by 720 units.
  const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
  return screen_placement(window.physical_width / k, window.physical_height / k);
}

void menu_draw_dispatch(ConstMenuRecords state, const frontend::ScreenRecords& records, const ImageSource& images,
                        const WindowView& window, DrawList& list) {
  const ScreenPlacement placement = window_placement(window);
  std::vector<DrawCommand> commands;
  menu_draw_pass(state, records, placement, commands);
  if (window.cursor && !state.core.cursor_hidden) {
    const auto [px, py] = *window.cursor;
    // The bounds are tested in physical pixels, before the division below turns the position into
    // the units of the placement.
    if (px >= 0 && px < window.physical_width && py >= 0 && py < window.physical_height) {
      const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
      const float x = px / k, y = py / k;
      if (!menu_cursor_draw(state.core, x, y, placement.height, commands)) {
        // The old cursor is 32 units square before scaling and is centred on the position, hence
        // the 16. Either cursor is pushed after all menus and so lies on top.
        const float size = 32 * placement.scale;
        draw_list_push(commands, Image{"ui_cursor", x - 16 * placement.scale, y - 16 * placement.scale, size, size,
                                       {1, 1, 1, 1}});
      }
    }
  }
  draw_list_resolve(images, commands, list);
}

std::vector<DrawCommand> loading_screen_draw(std::string_view map_name, const WindowView& window) {
  const ScreenPlacement p = window_placement(window);
  std::vector<DrawCommand> out;
  // The black fill comes first, so the screen stays black if the map's picture cannot be loaded
  // when the commands are resolved.
  draw_list_push(out, Fill{{0, 0, 0, 1}, 0, 0, p.width, p.height});
  draw_list_push(out, Image{map_picture(kLoadscreenPicture, map_name), 0, 0, p.width, p.height, {1, 1, 1, 1}});
  return out;
}

}  // namespace ui::draw
