/*
 * Builds the supply menus in code instead of reading them from menu data. supply_menus_build picks
 * a builder by name: the drops and character menus start from cac_frame_menu, which copies the
 * class menu's frame and a pattern row that the builders clone for each line, while the variants
 * popup is assembled item by item. The finished items act through command strings, which call
 * uiScript commands or set variables that other items and later builds read.
 * supply_open_menu_build works on a finished menu and lifts out the button whose action holds
 * supplyOpen, so that text ties it to supply_drops_menu.
 */
#include "game/ui/supply/supply_menus.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::supply {
namespace {

namespace gen = drelk::zone::generic;
using expr::Op;
using Colour4 = std::array<float, 4>;

constexpr Colour4 kGrey{0.69f, 0.69f, 0.69f, 1};
constexpr std::uint32_t kDecoration = 0x100000, kVisible = 4;
// Rows on a page are numbered 1..13, and the More row takes 14. A change here must move that
// number and its place too.
constexpr std::size_t kPageRows = 13;
// Ends with a separator so that further commands can follow it.
constexpr const char* kCloseSelf = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ";

// Wraps fixed text in the token form that text_exp holds: an opening parenthesis followed by the
// string.
gen::Expression literal_text(std::string_view text) {
  return {gen::ExprOp{Op::OP_LEFTPAREN}, gen::ExprString{std::string(text)}};
}

Rect rect(float x, float y, float w, float h) { return Rect{x, y, w, h, 1, 1}; }

Colour4 tier_colour(std::uint8_t tier, float alpha) {
  const auto& c = supply_tier(tier).colour;
  return {c[0], c[1], c[2], alpha};
}

void append(Menu& menu, std::vector<Item> items) {
  for (Item& i : items) menu.items.push_back(std::move(i));
}

Menu supply_drops_menu(CacFrame frame) {
  std::vector<Item> row = supply_row_clone(frame.row, 34, 1, literal_text("Open Supply Drop"),
                                           "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyOpen\" ; ");
  // The button can be used only while a drop waits.
  for (Item& i : row)
    if (i.item_type == 1) {
      i.dvar_test = "ui_supply_can_open";
      i.enable_dvar = "1";
      i.dvar_flags = 1;
    }
  append(frame.menu, std::move(row));
  // The frame is a by-value parameter and the menu only a member of it, so without std::move the
  // return would copy the whole item list.
  return std::move(frame.menu);
}

Menu supply_character_menu(const MenuCore& core, CacFrame frame) {
  // The roster is collected into a local vector inside the state's access callback, and the menu
  // is built from it after that access has ended.
  const std::vector<::supply::CharacterRow> roster = core.supply.with(
      [](::supply::SupplyState& s) { return ::supply::character_roster(s, ::supply::character_catalogue()); });
  // The page comes from a text variable and may be stale or malformed; character_paging brings it
  // into range. With 30 entries page 2 starts at entry 26 and shows four rows.
  const CharacterPaging paging = character_paging(roster.size(), dvar_get(core, "ui_character_page"));
  const std::size_t first = static_cast<std::size_t>(paging.page) * kPageRows;
  std::size_t rows = 0;
  for (std::size_t k = 0; k < kPageRows && first + k < roster.size(); ++k, ++rows) {
    const ::supply::CharacterRow& c = roster[first + k];
    std::vector<Item> row =
        supply_row_clone(frame.row, 34 + 24.0f * static_cast<float>(k), static_cast<std::int32_t>(k + 1),
                         literal_text(c.display_name),
                         fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" \"supplyWear\" \"{}\" ; ", c.key));
    for (Item& i : row)
      if (i.item_type == 1) {
        // Only the row's button takes the tier colour and the highlight command; its decoration
        // stays as cloned.
        i.window.fore_color = tier_colour(c.tier, 0.9f);
        i.text_scale = 0.33f;
        // Appended, not assigned, so the focus commands from the clone still run; the leading
        // separator keeps the two apart.
        i.on_focus += fmt::format(" ; \"setdvar\" \"ui_character_highlighted\" \"{}\" ; ", c.key);
      }
    append(frame.menu, std::move(row));
  }
  // Placed 10 units under the last row in use: four rows put it at 34 + 96 + 10 = 140, a full page
  // at 356. The page number is shown counting from 1.
  if (paging.pages >= 2)
    append(frame.menu, supply_row_clone(frame.row, 34 + 24.0f * static_cast<float>(rows) + 10, 14,
                                        literal_text(fmt::format("More ({}/{})", paging.page + 1, paging.shown_pages)),
                                        "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyCharPage\" ; "));
  return std::move(frame.menu);
}

std::optional<Menu> supply_variants_menu(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content) {
  // Without a chosen slot there is nothing to list, and supply_menus_build then returns null.
  const std::optional<std::int32_t> slot = supply_setting_int(core, "ui_supply_slot");
  if (!slot) return std::nullopt;
  const std::string weapon = supply_slot_weapon(stats, content, *slot);
  const std::vector<loadout::WeaponVariant> owned = core.supply.with(
      [&](::supply::SupplyState& s) { return ::supply::supply_owned_variants(s, weapon, loadout::weapon_catalog()); });

  // Defaults for when no class menu is open. The loop walks the open list from its end, so the
  // popup takes its colours from the class menu opened last.
  Colour4 focus{1, 0.8f, 0.4f, 1}, disable{0.5f, 0.5f, 0.5f, 1};
  for (auto it = core.open.rbegin(); it != core.open.rend(); ++it)
    if (it->name.size() >= 9 && it->name.starts_with("menu_cac_") && it->menu) {
      focus = it->menu->focus_color;
      disable = it->menu->disable_color;
      break;
    }
  Menu m = blank_menu_record();
  m.window.name = "supply_variants";
  m.window.rect = rect(0, 128, 224, 168);
  m.on_esc = kCloseSelf;
  m.focus_color = focus;
  m.disable_color = disable;

  // A click outside the panel closes it; one on the panel does nothing.
  m.items.push_back(popup_button_item(rect(-598, -670, 2000, 2000), {}, kCloseSelf, "", kGrey));
  // Spans -2..502 by 104..298, enough to cover the header and both panel boxes. It follows the
  // full-screen closing button in the item list, and its action is an empty command.
  m.items.push_back(popup_button_item(rect(-2, 104, 504, 194), {}, "; ", "", kGrey));
  m.items.push_back(decor_image_item(rect(0, 128, 224, 168), "white", {0.2f, 0.2f, 0.22f, 1}));
  m.items.push_back(decor_image_item(rect(222, 128, 280, 168), "white", {0.4f, 0.4f, 0.42f, 1}));
  m.items.push_back(decor_image_item(rect(220, 130, 280, 164), "white", {0.2f, 0.2f, 0.225f, 1}));
  m.items.push_back(decor_image_item(rect(2, 106, 220, 22), "white", {0.15f, 0.15f, 0.17f, 1}));
  // The slot's last digit picks the caption: 21 gives Primary Variant, 22 gives Secondary Variant.
  Item header = popup_button_item(rect(-22, 106, 220, 22),
                                  literal_text(*slot % 10 == 1 ? "Primary Variant" : "Secondary Variant"), "", "", kGrey);
  // The button helper supplies the text layout; type 0 and the decoration flag then make it a
  // plain caption that cannot be pressed.
  header.item_type = 0;
  header.text_scale = 0.375f;
  header.window.static_flags = kDecoration;
  m.items.push_back(std::move(header));
  m.items.push_back(decor_image_item(rect(202, 114, 16, 8), "hitech_arrow_right", {0.55f, 0.95f, 0.55f, 0.7f}));

  struct Entry {
    std::string key, text;
    Colour4 colour;
  };
  // The first entry stands for the weapon without a variant and is present even when none is
  // owned. Its key "none" goes to supplyEquip like a variant id.
  std::vector<Entry> entries{{"none", "Standard Issue", kGrey}};
  for (const loadout::WeaponVariant& v : owned) entries.push_back({v.id, v.display_name, tier_colour(v.tier, 0.9f)});
  // Row numbers start at 1 and rows step by 20 units, so the third entry is row 3 at y 174. The
  // number r must be the same in the highlight expression and the focus command.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float y = 134 + 20.0f * static_cast<float>(i);
    const auto r = static_cast<std::int32_t>(i + 1);
    const Entry& e = entries[i];
    // The strip is two images, 211.5 and 4.5 wide, which together match the 216 of the button.
    // This faint pair is there for every row, and the brighter pair below appears only for the
    // highlighted one.
    m.items.push_back(decor_image_item(rect(4, y, 211.5f, 18), "gradient_fadein", {0.9f, 0.9f, 1, 0.07f}));
    m.items.push_back(decor_image_item(rect(215.5f, y, 4.5f, 18), "button_highlight_end", {0.9f, 0.9f, 1, 0.07f}));
    for (auto [x, w, material] : {std::tuple{4.0f, 211.5f, "gradient_fadein"}, {215.5f, 4.5f, "button_highlight_end"}}) {
      Item lit = decor_image_item(rect(x, y, w, 18), material, {0.9f, 0.95f, 1, 0.25f});
      lit.visible_exp = popup_highlight_expr(r, "popmenu");
      m.items.push_back(std::move(lit));
    }
    // Focus sets ui_highlight to this row and ui_choicegroup to popmenu, the two values the bright
    // strip tests. It also records the entry's key in ui_variant_highlighted.
    m.items.push_back(popup_button_item(
        rect(4, y, 216, 18), literal_text(e.text),
        fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" \"supplyEquip\" \"{}\" \"{}\" ; \"close\" \"self\" ; ", *slot,
                    e.key),
        fmt::format("\"play\" \"mouse_submenu_over\" ; \"setLocalVarInt\" \"ui_highlight\" {} ; \"setLocalVarString\" "
                    "\"ui_choicegroup\" \"popmenu\" ; \"setdvar\" \"ui_variant_highlighted\" \"{}\" ; ",
                    r, e.key),
        e.colour));
  }
  return m;
}

}  // namespace

Menu blank_menu_record() { return Menu{}; }

// A picture that takes no input: type 0 with the decoration flag, and no action or text.
Item decor_image_item(const Rect& r, std::string_view material, const std::array<float, 4>& colour) {
  Item it;
  it.item_type = 0;
  it.window.rect = r;
  it.window.style = 3;
  it.window.background = std::string(material);
  it.window.fore_color = colour;
  it.window.static_flags = kDecoration;
  it.window.dynamic_flags = kVisible;
  return it;
}

// The text may be an empty expression, as for the two click areas behind the variants panel.
Item popup_button_item(const Rect& r, Expression text, std::string_view action, std::string_view on_focus,
                       const std::array<float, 4>& colour) {
  Item it;
  it.item_type = 1;
  it.window.rect = r;
  it.window.fore_color = colour;
  it.window.dynamic_flags = kVisible;
  it.window.style = 0;
  it.text_exp = std::move(text);
  it.action = std::string(action);
  it.on_focus = std::string(on_focus);
  it.font_enum = 1;
  it.text_align_mode = 10;
  it.text_align_x = -6;
  it.text_align_y = 0;
  it.text_scale = 0.4f;
  it.text_style = 6;
  return it;
}

// True while both the highlighted row and the choice group match. The group test keeps a list from
// lighting up when another list sets the same row number.
Expression popup_highlight_expr(std::int32_t row, std::string_view group) {
  return {gen::ExprOp{Op::OP_LEFTPAREN},    gen::ExprOp{Op::OP_LOCALVARINT},    gen::ExprString{"ui_highlight"},
          gen::ExprOp{Op::OP_RIGHTPAREN},   gen::ExprOp{Op::OP_EQUALS},         gen::ExprInt{row},
          gen::ExprOp{Op::OP_AND},          gen::ExprOp{Op::OP_LOCALVARSTRING}, gen::ExprString{"ui_choicegroup"},
          gen::ExprOp{Op::OP_RIGHTPAREN},   gen::ExprOp{Op::OP_EQUALS},         gen::ExprString{std::string(group)}};
}

// Gives nothing when there is no content or the class menu is not in it. The source menu is only
// read; whatever is changed here is a copy.
std::optional<CacFrame> cac_frame_menu(const assets::ContentHandle& content, std::string_view name,
                                       std::string_view caption) {
  if (!content) return std::nullopt;
  const auto source = ui_menu_find(*content, "menu_cac_assault");
  if (!source) return std::nullopt;
  CacFrame f;
  f.menu.window = source->window;
  f.menu.window.name = std::string(name);
  f.menu.font = source->font;
  f.menu.focus_color = source->focus_color;
  f.menu.on_esc = kCloseSelf;
  f.menu.disable_color = {0.5f, 0.5f, 0.5f, 0.6f};
  f.menu.blur_radius = 0;
  f.menu.full_screen = true;
  for (const Item& it : source->items) {
    const std::uint8_t h = it.window.rect.horz_align;
    // Items aligned 1 or 3 are left out of the frame.
    if (h == 1 || h == 3) continue;
    Item kept = camos::menu_item_copy(it);
    // The caption is matched without regard to case in any string token of the expression, and the
    // whole expression is then replaced.
    const bool caption_key = std::any_of(kept.text_exp.begin(), kept.text_exp.end(), [](const gen::ExprEntry& e) {
      const auto* s = std::get_if<gen::ExprString>(&e);
      return s && base::iequals(s->value, "@MPUI_CREATE_A_CLASS_CAP");
    });
    if (caption_key) kept.text_exp = literal_text(caption);
    // Menus read from a zone may carry the caption as the item's plain text.
    if (base::iequals(kept.text, "@MPUI_CREATE_A_CLASS_CAP")) kept.text = std::string(caption);
    f.menu.items.push_back(std::move(kept));
  }
  // Taken from the source's full item list, so items the alignment test left out of the frame can
  // still serve as the pattern row.
  f.row = supply_column_items(source->items, 34);
  return f;
}

// Rounds up: 27 entries make 3 pages. An empty list has 0 pages but 1 shown page, which keeps
// shown_pages - 1 from wrapping below zero.
CharacterPaging character_paging(std::size_t entries, std::string_view text) {
  CharacterPaging p;
  p.pages = (entries + kPageRows - 1) / kPageRows;
  p.shown_pages = std::max<std::uint64_t>(1, p.pages);
  // std::from_chars does not accept a plus sign, so a single leading one is removed first.
  std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  std::uint64_t page = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
  // Digits only: a sign of its own, a second sign or anything after the digits read as page 0.
  const bool read = !digits.empty() && digits[0] >= '0' && digits[0] <= '9' && ec == std::errc() &&
                    end == digits.data() + digits.size();
  // On overflow std::from_chars leaves page at 0, so this case needs its own branch to reach the
  // last page.
  const bool too_large = ec == std::errc::result_out_of_range;
  // With 3 pages, "+1" gives 1, "99" gives 2, and "-1" or "1x" gives 0.
  p.page = too_large ? p.shown_pages - 1 : read ? std::min(page, p.shown_pages - 1) : 0;
  return p;
}

// The name is compared exactly and must arrive in lower case. Names not handled here get the
// passed menu back unchanged; null means one of the supply menus could not be built.
std::shared_ptr<const Menu> supply_menus_build(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                                               std::string_view lower, std::shared_ptr<const Menu> menu) {
  std::optional<Menu> built;
  if (lower == "supply_drops") {
    // Runs before the frame is looked up, so the label is refreshed even if the build then fails.
    supply_label_update(core, stats);
    if (auto frame = cac_frame_menu(content, "supply_drops", "SUPPLY DROPS"))
      built = supply_drops_menu(std::move(*frame));
  } else if (lower == "supply_character") {
    if (auto frame = cac_frame_menu(content, "supply_character", "CHARACTER"))
      built = supply_character_menu(core, std::move(*frame));
  } else if (lower == "supply_variants") {
    built = supply_variants_menu(core, stats, content);
  } else {
    return menu;
  }
  if (!built) return nullptr;
  return std::make_shared<const Menu>(std::move(*built));
}

// Makes a two-item menu, the open button and a back item, from a built drops menu; none if no
// button carries supplyOpen. Canvas units shrink by 4/9, so width 584 becomes 259.556, and x 96
// becomes 42.667 less 426.667, half of an 853.333-wide screen, which is -384.
std::optional<Menu> supply_open_menu_build(const Menu& menu) {
  const auto open = std::find_if(menu.items.begin(), menu.items.end(), [](const Item& i) {
    return i.item_type == 1 && i.action.find("supplyOpen") != std::string::npos;
  });
  if (open == menu.items.end()) return std::nullopt;
  // Cloning and then clearing keeps the menu's own settings while dropping its items.
  Menu copy = camos::menu_def_clone(menu);
  copy.items.clear();
  copy.window.name = "next_drops";
  // Whatever is not reset below stays as in the found button, above all the action that opens the
  // drop.
  Item button = camos::menu_item_copy(*open);
  button.window.name = "drop_open";
  button.window.group.clear();
  button.window.background.reset();
  button.window.fore_color = button.window.back_color = button.window.border_color = button.window.outline_color = {};
  // The canvas rectangle (96, 226, 584, 64) on the virtual screen.
  button.window.rect = Rect{-384, 100.444f, 259.556f, 28.444f, 2, 1};
  button.window.style = button.window.border = 0;
  button.window.border_size = 0;
  button.window.owner_draw = button.window.owner_draw_flags = 0;
  button.window.static_flags = 0;
  button.window.dynamic_flags = kVisible;
  button.text = "Open Supply Drop";
  button.text_exp.clear();
  button.text_scale = 0;
  // Must come before the button is moved into the list, because the back item is derived from it.
  Item back = frontend::next_back_item(button, menu.on_esc);
  copy.items.push_back(std::move(button));
  copy.items.push_back(std::move(back));
  return copy;
}

}  // namespace ui::supply
