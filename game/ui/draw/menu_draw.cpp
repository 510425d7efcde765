/*
 * Turns one open menu into a flat list of draw commands, appended back to front, so a later
 * command covers an earlier one. The menu's own window comes first, then each visible item in
 * order: background and border, text, then extras such as a slider bar, server rows or a check
 * box. Positions are placed from the menu's 640x480 space into window pixels, and offsets inside
 * an item are scaled by the same alignment codes as its rectangle. Colours, pictures and labels
 * can come from expressions, which all read one state context built for the menu.
 */
#include "game/ui/draw/menu_draw.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/cac_preview.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/state_context.hpp"

namespace ui::draw {
namespace {

using drelk::zone::generic::Window;

// Pixels per menu unit along one axis. Codes 4 and 6 stretch each axis by itself: in a 1280x480
// window they give 2 across and 1 down. Code 5 leaves units as pixels, and other codes use the
// uniform scale.
float axis_factor(const ScreenPlacement& p, std::uint8_t code, bool horizontal) {
  if (code == 4 || code == 6) return horizontal ? p.width / 640.0f : p.height / 480.0f;
  if (code == 5) return 1.0f;
  return p.scale;
}

// Draws fill, then picture, then border, so the border stays on top. The tint applies to the
// picture alone; fill and border have their own colours and are skipped at zero alpha.
void paint_window(const Window& w, const PlacedRect& r, const std::optional<std::string>& material, const Colour& tint,
                  float scale, std::vector<DrawCommand>& out) {
  if ((w.style == 1 || w.style == 2) && w.back_color[3] > 0)
    draw_list_push(out, Fill{w.back_color, r.x, r.y, r.w, r.h});
  if (w.style == 3) {
    // A material that is set but empty still wins over the window's background, so an expression
    // yielding "" shows no picture at all.
    std::string name = material ? *material : w.background.value_or("");
    if (!name.empty()) draw_list_push(out, Image{name, r.x, r.y, r.w, r.h, tint});
  }
  if (w.border != 0 && w.border_size > 0 && w.border_color[3] > 0) {
    // The border lies inside the rectangle, its thickness scaled to the window. Kind 3 has no top
    // and bottom edges, kind 2 no left and right ones; other non-zero kinds get all four.
    float t = w.border_size * scale;
    const Colour& c = w.border_color;
    if (w.border != 3) {
      draw_list_push(out, Fill{c, r.x, r.y, r.w, t});
      draw_list_push(out, Fill{c, r.x, r.y + r.h - t, r.w, t});
    }
    if (w.border != 2) {
      draw_list_push(out, Fill{c, r.x, r.y, t, r.h});
      draw_list_push(out, Fill{c, r.x + r.w - t, r.y, t, r.h});
    }
  }
}

// A localized key, or the fallback when the strings have no such key.
std::string localized_or(const UiContent& content, std::string_view key, std::string_view fallback) {
  // The lookup counts as failed when it gives back the key itself, compared without its leading
  // "@" and without regard to case: "MENU_ALL" for "@MENU_ALL" becomes the fallback.
  std::string text = localize_text(content, key);
  const std::size_t bare = key.find_first_not_of('@');
  return base::iequals(text, key.substr(bare == std::string_view::npos ? key.size() : bare)) ? std::string(fallback)
                                                                                            : text;
}

// The server browser's owner-draw values: the game-type filter and the source.
std::optional<std::string> browser_value_text(const assets::ContentHandle& content, const BrowserView& browser,
                                              std::int32_t owner_draw) {
  // Indexed by the browser's filter number, so the order matters: filter 4 is "sd". Entry 0 is a
  // placeholder, since filter 0 is answered before the table is read.
  static constexpr std::string_view kFilterKeys[] = {"", "war", "dm", "dom", "sd", "koth", "sab"};
  if (owner_draw == 253) {
    if (browser.filter == 0) return localized_or(*content, "@MENU_ALL", "All");
    if (browser.filter < std::size(kFilterKeys)) return game_mode_display_name(kFilterKeys[browser.filter], false);
    return std::nullopt;
  }
  if (owner_draw == 220) {
    // Sources other than 0 and 1 all read as favourites.
    const std::string source = browser.source == 0   ? localized_or(*content, "@MENU_LOCAL", "Local")
                               : browser.source == 1 ? localized_or(*content, "@MENU_INTERNET", "Internet")
                                                     : localized_or(*content, "@MENU_FAVORITES", "Favorites");
    return localized_or(*content, "@MENU_SOURCE", "Source:") + " " + source;
  }
  return std::nullopt;
}

// The value shown after an item's label. Text from a bound setting comes before anything the item
// type would give, and no value means the label is drawn alone.
std::optional<std::string> value_text(const MenuCore& core, const assets::ContentHandle& content,
                                      const BrowserView& browser, const Item& item) {
  if (auto bound = menu_item_dvar_text(core, item)) return bound;
  switch (item.item_type) {
    case 4:
    case 9:
    case 13: return localize_text(*content, dvar_get(core, item.dvar));
    case 11:
      return localize_text(*content,
                           expr::expr_truthy(expr::ExprValue{dvar_get(core, item.dvar)}) ? "@MENU_YES" : "@MENU_NO");
    case 12:
      if (const auto* multi = std::get_if<drelk::zone::generic::Multi>(&item.type_data)) {
        // An absent value gives index 0, which is still out of range when the item has no labels,
        // hence the bounds check.
        auto i = multi_value_index(*multi, dvar_get(core, item.dvar));
        if (i < multi->dvar_list.size()) return localize_text(*content, multi->dvar_list[i]);
      }
      return std::nullopt;
    case 8: return browser_value_text(content, browser, item.window.owner_draw);
    default: return std::nullopt;
  }
}

}  // namespace

namespace {

// Picks colour, font and lines for an item's text, then adds one command per line. The y of a text
// command is its baseline, not its top.
void draw_item_text(const MenuCore& core, const assets::ContentHandle& content, const Menu& menu, const OpenMenu& entry,
                    std::size_t u, const Item& item, const PlacedRect& r, float fx, float fy, const std::string& shown,
                    const Colour& colour, const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  const bool menu_focused = core.focus_menu && *core.focus_menu == entry.name;

  Colour text_colour = colour;
  bool decoration = (item.window.static_flags & 0x100000u) != 0;
  // The focus colour goes to items that can be acted on, having a type or an action, and not to
  // ones flagged as decoration. It replaces the whole colour, including an alpha set by an
  // expression.
  if (menu_focused && core.focus_item == u && !decoration && (item.item_type != 0 || !item.action.empty()))
    text_colour = menu.focus_color;
  // Tested after focus, so a disabled item looks disabled even while it is focused.
  if (!menu_item_setting_test(core, item, 3)) text_colour = menu.disable_color;

  // A text scale of 1 is 48 menu units tall, so 0.5 gives 24 pixels at 640x480 and 48 in a window
  // twice that size.
  float size = item.text_scale * 48.0f * fy;
  const auto& fonts = content->fonts;
  const std::uint64_t font_index = ui_font_for_scale(content, item.font_enum, size);
  const Font* font = font_index < fonts.size() ? &fonts[font_index] : nullptr;
  // Without loaded fonts texts still get their commands, measured as empty.
  float glyph_scale = font && font->pixel_height > 0 ? size / float(font->pixel_height) : size / 48.0f;
  std::vector<std::string> lines;
  // Wrapping needs a font to measure with and a positive width; lacking either, the text stays on
  // one line.
  if ((item.window.static_flags & 0x800000u) && r.w > 0 && font) lines = ui_wrap_words(*font, shown, r.w, glyph_scale);
  else lines.push_back(shown);
  float x0 = r.x + item.text_align_x * fx;
  float y0 = r.y + item.text_align_y * fy;
  // Bits 2 and 3 choose the baseline: 4 puts it one text height below the top, 8 centres the text
  // and 12 puts it on the bottom edge. Centring 48-pixel text in a 40-pixel item gives (40 + 48) /
  // 2 = 44 below the top. With neither bit the baseline is the top edge itself.
  switch (item.text_align_mode & 12) {
    case 4: y0 += size; break;
    case 8: y0 += (r.h + size) / 2; break;
    case 12: y0 += r.h; break;
    default: break;
  }
  // The low two bits choose left, centre or right, and 3 acts as left. Each line is measured by
  // itself, so centred lines of different lengths start at different x.
  static constexpr float kAlign[] = {0.0f, 0.5f, 1.0f, 0.0f};
  float shadow = item.text_style == 3                             ? placement.scale
                 : (item.text_style == 5 || item.text_style == 6) ? 2 * placement.scale
                                                                  : 0.0f;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    float width = font ? text_measure_utf8(*font, lines[k], glyph_scale) : 0.0f;
    float x = x0 + kAlign[item.text_align_mode & 3] * (r.w - width);
    draw_list_push(out, Text{lines[k], font_index, text_colour, x, y0 + float(k) * size, glyph_scale, shadow});
  }
}

// The bar of a slider bound to a settings page slider, and the server list's rows or its empty message.
void draw_item_extras(const MenuCore& core, const assets::ContentHandle& content, const BrowserView& browser,
                      const Item& item, const PlacedRect& r, float fx, float fy, const Colour& colour,
                      const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  // Keeps the slider bar readable when the item itself is faded further than this.
  const float a = std::max(colour[3], 0.6f);
  if (item.item_type == 10 && !base::to_ascii_lower(item.window.name).starts_with("set_"))
    if (const SettingDefault* entry = menu_item_setting_entry(core, item);
        entry && entry->kind == SettingKind::Slider) {
      const float lo = entry->min, hi = entry->max, s = placement.scale;
      const float bx = r.x + (item.text_align_x + 46) * fx, len = 64 * fx, y = r.y + (r.h - 4 * s) / 2;
      // Text that isn't a number counts as the slider's minimum.
      const float v = expr::text_number(dvar_get(core, item.dvar)).value_or(lo);
      // The small floor avoids dividing by zero when minimum and maximum are equal. A range of 0
      // to 10 with the value 2.5 gives 0.25, which fills 16 of the bar's 64 units.
      float f = (v - lo) / std::max(hi - lo, 0.000001f);
      // NaN is handled first because std::clamp would pass it through.
      f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
      draw_list_push(out, Fill{{0.3f, 0.3f, 0.3f, a}, bx, y, len, 4 * s});
      draw_list_push(out, Fill{{0.85f, 0.85f, 0.75f, a}, bx, y, len * f, 4 * s});
      // The knob is 4 units wide and centred on the end of the filled part, so at either limit
      // half of it reaches past the bar.
      draw_list_push(out, Fill{{1, 1, 1, a}, bx + len * f - 2 * s, r.y + (r.h - 10 * s) / 2, 4 * s, 10 * s});
    }
  if (item.item_type == 6 && item.special == 2.0f)
    if (const auto* box = std::get_if<drelk::zone::generic::ListBox>(&item.type_data)) {
      const float h = box->element_height * fy;
      const float size = std::max(item.text_scale, 0.25f) * 48 * fy;
      const auto& fonts = content->fonts;
      const std::uint64_t index = ui_font_for_scale(content, item.font_enum, size);
      const Font* font = index < fonts.size() ? &fonts[index] : nullptr;
      const float glyph_scale = font && font->pixel_height > 0 ? size / float(font->pixel_height) : size / 48.0f;
      const Colour text_colour{1, 1, 1, 0.9f};
      if (!browser.list.empty()) {
        // The rows from the scroll position on, as many as the box holds.
        const auto shown = static_cast<std::int64_t>(r.h / std::max(h, 1.0f));
        const auto count = static_cast<std::int64_t>(browser.list.size());
        // With three rows, a scroll of 1 and room for two, this draws rows 1 and 2. A negative
        // scroll starts at row 0 but still counts towards the offset, so the rows begin lower
        // down.
        for (std::int64_t k = std::max<std::int64_t>(browser.scroll, 0); k < count && k - browser.scroll < shown; ++k) {
          const BrowserRow& row = browser.list[static_cast<std::size_t>(k)];
          const float y = r.y + static_cast<float>(k - browser.scroll) * h;
          // The selection is an index into the whole list, not a line on screen. Its fill is added
          // before the cells so that their text stays on top.
          if (browser.selected == k) draw_list_push(out, Fill{{0.1f, 0.2f, 0.37f, 0.8f}, r.x, y, r.w, h});
          // Each pair names a column of the list box and the text for it. The first column gets a
          // star when the row's second number is set.
          const std::pair<std::size_t, std::string_view> cells[] = {
              {0, row.numbers[1] != 0 ? "*" : ""}, {2, row.fields[1]}, {3, row.fields[2]},
              {4, row.fields[3]},                  {5, row.fields[4]}, {10, row.fields[5]}};
          for (const auto& [column, text] : cells) {
            // A box that defines fewer columns simply loses those cells.
            if (column >= box->columns.size() || text.empty()) continue;
            const auto& col = box->columns[column];
            // At most the column's character count (one at least), whole code points.
            std::size_t end = 0;
            for (std::int32_t n = std::max(col.max_chars, 1); n > 0 && end < text.size(); --n)
              base::decode_utf8_at(text, end);
            draw_list_push(out, Text{std::string(text.substr(0, end)), index, text_colour,
                                     r.x + (static_cast<float>(col.pos) + 2) * fx, y + h / 2 + 0.35f * size,
                                     glyph_scale, 0});
          }
        }
        return;
      }
      // The message is centred by its measured width, so it needs a font; the rows above are
      // left-aligned and do without one.
      if (!font) return;
      const char* text = browser.source == 2   ? "No favourites yet: New Favorite adds one."
                         : browser.source == 1 ? "No games listed by the master server."
                                               : "No games on this network.";
      const float width = text_measure_utf8(*font, text, glyph_scale);
      draw_list_push(out, Text{text, index, {1, 1, 1, 0.9f}, r.x + (r.w - width) / 2, r.y + 2 * h, glyph_scale, 0});
    }
}

}  // namespace

std::uint64_t multi_value_index(const drelk::zone::generic::Multi& multi, std::string_view value) {
  // Text values match without regard to case, numeric ones within 0.0001. The result 0 means
  // either the first entry or no match, and callers can't tell which.
  if (multi.str_def) {
    for (std::size_t i = 0; i < multi.dvar_str.size(); ++i)
      if (base::iequals(multi.dvar_str[i], value)) return i;
    return 0;
  }
  // Text that isn't a number is looked up as 0, so it can match an entry whose value is 0.
  float number = expr::text_number(value).value_or(0.0f);
  for (std::size_t i = 0; i < multi.dvar_value.size(); ++i)
    if (std::fabs(multi.dvar_value[i] - number) < 1e-4f) return i;
  return 0;
}

bool menu_draw_open_menu(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         const BrowserView& browser, const OpenMenu& entry, const ScreenPlacement& placement,
                         std::vector<DrawCommand>& out, std::optional<std::size_t> hooks_at) {
  // The entry must hold a menu, as it is dereferenced without a check.
  const Menu& menu = *entry.menu;
  StateContext ctx(core, stats, content);
  // Decided before anything is added, so a hidden menu leaves the list untouched and its hooks
  // don't run. A menu with no expression is shown.
  if (!menu.visible_exp.empty() && !expr::expr_truthy(expr::evaluate(menu.visible_exp, ctx))) return false;
  const Rect& mr = menu.window.rect;
  paint_window(menu.window, ui_place_rect(placement, mr.x, mr.y, mr.w, mr.h, mr.horz_align, mr.vert_align),
               std::nullopt, menu.window.fore_color, placement.scale, out);

  // Finds the entry being edited by name once, before the items; the loop then compares menu
  // objects to decide where the edit cursor goes.
  const OpenMenu* edit_entry = nullptr;
  if (core.edit_menu)
    for (const auto& e : core.open)
      if (e.name == *core.edit_menu) {
        edit_entry = &e;
        break;
      }

  for (std::size_t u = 0; u < menu.items.size(); ++u) {
    // Comes before the visibility test, so the hooks run at this position even when the item there
    // is hidden.
    if (hooks_at == u) cac::menu_items_ownerdraw(core, stats, content, menu, placement.width, placement.scale, out);
    if (!menu_item_visible(core, stats, content, browser, entry, u)) continue;
    const Item& item = menu.items[u];
    Rect ir = menu_item_rect(core, stats, content, item);
    PlacedRect r = ui_place_rect(placement, ir.x, ir.y, ir.w, ir.h, ir.horz_align, ir.vert_align);
    float fx = axis_factor(placement, ir.horz_align, true), fy = axis_factor(placement, ir.vert_align, false);

    Colour colour = item.window.fore_color;
    // The expression replaces the alpha alone; red, green and blue stay the item's own.
    if (!item.forecolor_a_exp.empty()) colour[3] = expr::expr_to_float(expr::evaluate(item.forecolor_a_exp, ctx));
    std::optional<std::string> material;
    if (!item.material_exp.empty()) material = expr::menu_value_to_string(expr::evaluate(item.material_exp, ctx));
    // A create-a-class weapon picture (a class slot's, or the weapon list's
    // highlight) shows the gun in 3-D in its place, the picture as fallback.
    if (const auto row = frontend::stats_primary_weapon_row(item.material_exp))
      if (auto gun = frontend::cac_popup_ownerdraw(core, stats, content, *row)) {
        draw_list_push(out, Preview{std::move(gun->first), material.value_or(""), r.x, r.y, r.w, r.h, gun->second, *row});
        // The preview stands for the whole item, so its window, text and extras are all skipped.
        continue;
      }
    paint_window(item.window, r, material, colour, placement.scale, out);

    // An attachment label wins over the text expression, and that over the fixed text. The outcome
    // is then localized, whichever way it was made.
    std::string label = item.text;
    if (auto attachments = cac::cac_attachment_item_text(core, stats, content, item.text_exp))
      label = std::move(*attachments);
    else if (!item.text_exp.empty()) label = expr::menu_value_to_string(expr::evaluate(item.text_exp, ctx));
    label = localize_text(*content, label);
    // The help area of a settings page shows the focused setting's help.
    if (item.window.name == "settings_desc") label = focused_setting_help(core);
    std::string shown = label;
    // A blank label gives way to the value: "Mode" with the value "First" reads "Mode First",
    // while a label of spaces shows the value alone.
    if (auto value = value_text(core, content, browser, item))
      shown = base::trim_ascii(label).empty() ? *value : label + " " + *value;
    if (edit_entry && edit_entry->menu.get() == entry.menu.get() && core.edit_item == u) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - core.created)
                    .count();
      // Shown for 300 milliseconds, hidden for the next 300, counted from the creation of the UI
      // state. Being added before the empty check below, it also appears in an empty field.
      if ((ms / 300) % 2 == 0) shown += "_";
    }
    if (!shown.empty() && item.text_scale > 0)
      draw_item_text(core, content, menu, entry, u, item, r, fx, fy, shown, colour, placement, out);
    draw_item_extras(core, content, browser, item, r, fx, fy, colour, placement, out);
    // An attachment check item: its box, ticked when the class slot holds the attachment.
    if (u < entry.item_slots.size() && entry.item_slots[u] && entry.item_slots[u]->second != "none" &&
        !menu.window.name.starts_with("next_pick|")) {
      // The slot holds the stat number plus one, so one is taken off before the lookup.
      const auto& [stat_plus_one, key] = *entry.item_slots[u];
      const std::int32_t bits =
          cac::weapon_unlock_stat_lookup(stats, content, static_cast<std::int32_t>(stat_plus_one - 1));
      const auto bit = assets::attachment_bit(key);
      // A key with no attachment bit shows the clear box.
      const bool ticked = bit && (bits & *bit) != 0;
      // The box is 12 units square, 4 in from the left and centred vertically: at scale 2 in an
      // item 40 pixels high it is 24 pixels, 8 below the item's top.
      const float s = placement.scale;
      draw_list_push(out, Image{ticked ? "hud_checkbox_checked" : "hud_checkbox_clear", r.x + 4 * s,
                                r.y + (r.h - 12 * s) / 2, 12 * s, 12 * s, {1, 1, 1, colour[3]}});
    }
  }
  // Covers the position after the last item, which the loop never reaches; the two call sites
  // can't both run for one menu.
  if (hooks_at && *hooks_at >= menu.items.size())
    cac::menu_items_ownerdraw(core, stats, content, menu, placement.width, placement.scale, out);
  return true;
}

}  // namespace ui::draw
