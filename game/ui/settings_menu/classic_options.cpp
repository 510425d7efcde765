/*
 * Rewrites loaded option menus so that their rows and buttons work on the program's settings.
 * build_classic_options_menus copies the graphics warning as the model for the help area, rebuilds
 * the rows of the settings pages, then runs four passes over the option menus for the side column,
 * texts, commands and Back. The order matters: rebuilding removes the warning item, and later
 * passes look for texts that earlier ones wrote. Items are told apart mostly by position, type and
 * text.
 */
#include "game/ui/settings_menu/classic_options.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "drelk/generic/menu.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/script.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/record_set.hpp"

namespace ui::settings_menu {
namespace {

namespace gen = drelk::zone::generic;

// An item exactly at this x belongs to neither side: the row tests ask for a greater x, and the
// side column passes skip anything not smaller.
constexpr float kSideColumn = -200;
constexpr std::int32_t kButton = 1, kOwnerDraw = 8;
constexpr std::uint32_t kAutoWrapFlag = 0x800000;  // the text wraps inside the item's box

bool decoration(const Item& item) { return (item.window.static_flags & kDecorationFlag) != 0; }
float x_of(const Item& item) { return item.window.rect.x; }
float y_of(const Item& item) { return item.window.rect.y; }
// An item of type 0 takes part only through its action; a decoration does not, whatever its type
// or action.
bool takes_part(const Item& item) { return !decoration(item) && (item.item_type != 0 || !item.action.empty()); }

bool option_row(const Item& item) {
  return x_of(item) > kSideColumn && item.mouse_enter.find("ui_highlight") != std::string::npos && takes_part(item);
}

// The text of a text expression of the single-literal form (an operator, then one text).
std::optional<std::string> literal_text(const Item& item) {
  // The size test comes first, so both index reads are in range. Any other shape gives nullopt,
  // which upper_literal turns into an empty text that matches none of the names compared with it.
  if (item.text_exp.size() != 2 || !std::holds_alternative<gen::ExprOp>(item.text_exp[0])) return std::nullopt;
  const auto* s = std::get_if<gen::ExprString>(&item.text_exp[1]);
  if (!s) return std::nullopt;
  return s->value;
}
// Swaps the text and keeps the operator in front of it; an expression of another shape stays as it
// was.
void set_literal_text(Item& item, std::string text) {
  if (item.text_exp.size() == 2)
    if (auto* s = std::get_if<gen::ExprString>(&item.text_exp[1])) s->value = std::move(text);
}
std::string upper_literal(const Item& item) { return base::to_ascii_upper(literal_text(item).value_or("")); }

// Menu expressions may hold the same number as an integer or as a float, so both forms are
// compared.
bool is_number(const gen::ExprEntry& e, std::int32_t value) {
  if (const auto* i = std::get_if<gen::ExprInt>(&e)) return i->value == value;
  if (const auto* f = std::get_if<gen::ExprFloat>(&e)) return f->value == static_cast<float>(value);
  return false;
}

// Each "ui_highlight" text token makes the next number token equal to `from` become `to`.
void renumber_highlight(gen::Expression& exp, std::int32_t from, std::int32_t to) {
  // Ties a number to the name before it. With `from` 3 and `to` 101, the tokens ui_highlight,
  // operator, 3 end in 101, while a 3 with no ui_highlight ahead of it stays. A number other than
  // `from` leaves the search armed.
  bool armed = false;
  for (gen::ExprEntry& e : exp) {
    if (const auto* s = std::get_if<gen::ExprString>(&e); s && base::iequals(s->value, "ui_highlight")) {
      armed = true;
    } else if (armed && is_number(e, from)) {
      // The number keeps the type it had, integer or float.
      if (auto* i = std::get_if<gen::ExprInt>(&e))
        i->value = to;
      else
        std::get<gen::ExprFloat>(e).value = static_cast<float>(to);
      armed = false;
    }
  }
}

// Looks for the words anywhere in the plain text or in the expression's texts, ignoring ASCII
// case, so a name such as @MENU_MIC_VOLUME counts too.
bool names_a_meter(const Item& item) {
  auto meter = [](std::string_view text) {
    const std::string up = base::to_ascii_upper(text);
    return up.find("LEVEL") != std::string::npos || up.find("INDICATOR") != std::string::npos ||
           up.find("MIC") != std::string::npos;
  };
  if (meter(item.text)) return true;
  return std::any_of(item.text_exp.begin(), item.text_exp.end(), [&](const gen::ExprEntry& e) {
    const auto* s = std::get_if<gen::ExprString>(&e);
    return s && meter(s->value);
  });
}

// The map holds shared const menus, so the slot gets a fresh copy and other holders keep the
// unedited menu. The name must be in the map, since `at` throws otherwise. Another call for the
// same name replaces the copy again, so a reference from an earlier call must not be used after
// it.
Menu& writable(MenuMap& menus, const std::string& name) {
  auto& slot = menus.at(name);
  auto copy = std::make_shared<Menu>(*slot);
  Menu& m = *copy;
  slot = std::move(copy);
  return m;
}

// Takes the topmost option row as the pattern, removes the old rows and appends one copy of the
// pattern for each entry. Whatever is needed from the old rows is copied out before the erase,
// because `rows` holds indices into menu.items that no longer fit afterwards.
void rebuild_page(Menu& menu, const settings::SettingsPage& page, const std::optional<Item>& help) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < menu.items.size(); ++i)
    if (option_row(menu.items[i])) rows.push_back(i);
  // A menu without rows is left whole: its warning and apply items stay and it gets no help area.
  if (rows.empty()) {
    eng::log::warn("settings: {} has no rows to copy", page.id);
    return;
  }
  // strong_order ranks even NaN heights consistently, which the sort needs and a plain float
  // comparison does not give. Being stable, the sort leaves items of equal height in menu order,
  // so the first of them becomes the template.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return std::strong_order(y_of(menu.items[a]), y_of(menu.items[b])) < 0;
  });
  // A copy, not a reference: it is still compared against after the items it came from are erased.
  const Item templ = menu.items[rows.front()];
  const float tx = x_of(templ), top = y_of(templ), bottom = y_of(menu.items[rows.back()]);
  // The distance between the first two option items, at least 16: heights 100 and 114 give 16, 100
  // and 125 give 25. A single row has no distance to measure and gets 22.
  const float template_pitch = rows.size() == 1 ? 22.0f : std::max(y_of(menu.items[rows[1]]) - top, 16.0f);
  // A page with more rows than the base game's layout has room for above
  // its description closes them up to fit there.
  const bool name_row = frontend::settings::settings_page_has_name_row(page.id);
  const std::size_t rows_shown = page.entries.size() + (name_row ? 1 : 0);
  float pitch = template_pitch;
  // Heights compare only under the same vertical alignment. With the help at 400, the first row at
  // 100 and 20 rows, 300 / 20 closes a pitch of 22 up to 15. The clamp's bounds stay in order
  // because the template pitch is never below 16, and the row count test keeps the division from
  // zero.
  if (help && help->window.rect.vert_align == templ.window.rect.vert_align && y_of(*help) > top && rows_shown > 0)
    pitch = std::clamp((y_of(*help) - top) / static_cast<float>(rows_shown), 12.0f, template_pitch);
  // This is -1 when the hover names no number; bars that compare with an ordinary row number then
  // keep it.
  const std::int32_t highlight = highlight_number(templ.mouse_enter);

  // The pattern is whatever shares the first row's height, from 2 units left of its value item
  // rightwards: the label and highlight bar as well as the value.
  std::vector<Item> row;
  for (const Item& it : menu.items)
    if (x_of(it) >= tx - 2 && std::fabs(y_of(it) - top) < 0.5f) row.push_back(it);

  // Clears the whole band between the first and last old row, including items that were no option
  // rows themselves. The warning and apply items go wherever they stand.
  std::erase_if(menu.items, [&](const Item& it) {
    const bool in_rows = x_of(it) >= tx - 2 && y_of(it) >= top - 0.5f && y_of(it) <= bottom + 0.5f;
    return in_rows || base::iequals(it.text, "@MENU_GRAPHICS_WARNING") || base::iequals(it.text, "@MENU_APPLY");
  });

  for (std::size_t n = 0; n < page.entries.size(); ++n) {
    const settings::SettingEntry& entry = page.entries[n];
    // Row numbers start at 100. The bars below and settings_item_build must get the same number,
    // or hovering a row would not light its own bar.
    const auto index = static_cast<std::uint32_t>(n + 100);
    for (const Item& source : row) {
      Item item = source;
      item.window.rect.y = top + static_cast<float>(n) * pitch;
      // A closed-up row must not reach into the next one, so its height is capped at the pitch.
      item.window.rect.h = std::min(item.window.rect.h, pitch);
      renumber_highlight(item.visible_exp, highlight, static_cast<std::int32_t>(index));
      // The exact float comparison works because the item is a copy from the row the template came
      // from. An item that is neither the value nor a label, such as a bar, changes only in place,
      // height and number.
      if (x_of(item) == tx && item.dvar == templ.dvar && takes_part(item)) {
        settings_item_build(item, entry, index);
      } else if (item.item_type == kButton || !item.text_exp.empty()) {
        // Drops the old expression, so the entry's label is the only text left on the item.
        item.text_exp.clear();
        item.text = std::string(entry.label);
      }
      menu.items.push_back(std::move(item));
    }
  }

  // The Game page's Player Name row, as the new style's: the name typed in place.
  if (name_row) {
    // Uses the row pattern once more, one place below the last entry and with the next number:
    // after 8 entries it is row 108.
    for (const Item& source : row) {
      Item item = source;
      item.window.rect.y = top + static_cast<float>(page.entries.size()) * pitch;
      item.window.rect.h = std::min(item.window.rect.h, pitch);
      const auto index = static_cast<std::int32_t>(page.entries.size() + 100);
      renumber_highlight(item.visible_exp, highlight, index);
      // Cleared ahead of the branches, which is why the label test below asks `source` and not
      // `item` whether there was an expression.
      item.text_exp.clear();
      if (x_of(item) == tx && item.dvar == templ.dvar && takes_part(item)) {
        item.item_type = 4;
        // The label's setfocus command names the field by this text, so the two must change
        // together.
        item.window.name = "player_name";
        item.dvar = std::string(frontend::settings::kPlayerNameSetting);
        item.mouse_enter = "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" \"" + std::to_string(index) + "\"";
        item.action = "\"play\" \"mouse_click\"";
        item.text.clear();
        gen::EditField field;
        field.max_chars = 16;
        item.type_data = field;
      } else if (item.item_type == kButton || !source.text_exp.empty()) {
        // The row's name starts the typing too.
        item.text = std::string(frontend::settings::kPlayerNameLabel);
        item.action = "\"play\" \"mouse_click\" ; \"setfocus\" \"player_name\"";
      }
      menu.items.push_back(std::move(item));
    }
  }

  // Runs after the new rows are in, so it tests them too: an entry label on this page containing
  // LEVEL, INDICATOR or MIC would lose its item.
  if (page.id == "options_voice")
    std::erase_if(menu.items, [](const Item& it) {
      return x_of(it) > kSideColumn && (it.item_type == kOwnerDraw || names_a_meter(it));
    });

  if (help) {
    // Works on a copy, since the same help item serves the other pages as well.
    Item desc = *help;
    desc.window.name = "settings_desc";
    desc.text.clear();
    desc.window.static_flags |= kDecorationFlag;
    // Under the page's last row (a page may hold more rows than the base
    // game's layout left room for), wrapped inside its box: a description
    // covers no row and runs off no window.
    desc.window.static_flags |= kAutoWrapFlag;
    // Moves the text only when its place can't be compared or lies among the rows. With 30 rows
    // from 100 the pitch stops at 12 and the rows end at 460, so a description at 400 moves down
    // to 460.
    if (desc.window.rect.vert_align != templ.window.rect.vert_align ||
        y_of(desc) < top + static_cast<float>(rows_shown) * pitch) {
      desc.window.rect.y = top + static_cast<float>(rows_shown) * pitch;
      desc.window.rect.vert_align = templ.window.rect.vert_align;
    }
    menu.items.push_back(std::move(desc));
  }
}

// Folds heights within 0.5 of the last kept one into it: 100, 100.4 and 120 give 100 and 120.
std::vector<float> distinct_sorted(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  std::vector<float> out;
  for (float y : v)
    if (out.empty() || !(std::fabs(y - out.back()) <= 0.5f)) out.push_back(y);
  return out;
}

// Collects the heights first, then erases, then shifts. The buttons about to go are counted in the
// spacing, so the gap they leave doesn't distort it.
void close_up_side_column(Menu& menu) {
  std::vector<float> removed, buttons;
  for (const Item& it : menu.items) {
    if (x_of(it) >= kSideColumn) continue;
    const std::string text = upper_literal(it);
    if (text == "@MENU_MULTIPLAYER_OPTIONS" || text == "@MENU_CHEATS_LOWCASE") removed.push_back(y_of(it));
    if (it.item_type == kButton) buttons.push_back(y_of(it));
  }
  removed = distinct_sorted(std::move(removed));
  buttons = distinct_sorted(std::move(buttons));
  std::optional<float> pitch;
  for (std::size_t i = 1; i < buttons.size(); ++i) {
    const float gap = buttons[i] - buttons[i - 1];
    // The smallest gap wins, so wider spaces between groups of buttons don't pass for the normal
    // spacing.
    if (gap > 1 && (!pitch || gap < *pitch)) pitch = gap;
  }
  const auto near_removed = [&](float y) {
    return std::any_of(removed.begin(), removed.end(), [&](float h) { return std::fabs(y - h) <= 0.5f; });
  };
  // Everything in the column at a removed button's height goes with it, such as a bar or a text
  // beside it.
  std::erase_if(menu.items, [&](const Item& it) { return x_of(it) < kSideColumn && near_removed(y_of(it)); });
  // With fewer than two button heights there is no pitch; the items are gone by now, but nothing
  // moves up.
  if (removed.empty() || !pitch) return;
  for (Item& it : menu.items) {
    if (x_of(it) >= kSideColumn) continue;
    const float y = y_of(it);
    // Counts the removed heights above this item. With 100 and 120 removed and a pitch of 20, an
    // item at 160 moves up by 40 to 120.
    const auto below = std::count_if(removed.begin(), removed.end(), [&](float h) { return h < y - 0.5f; });
    it.window.rect.y = y - *pitch * static_cast<float>(below);
  }
}

// Goes through the expressions of the whole menu, not just the side column, so titles change along
// with buttons. It has to run before side_buttons, which looks for the new texts.
void rename_texts(Menu& menu) {
  for (Item& it : menu.items)
    for (gen::ExprEntry& e : it.text_exp) {
      auto* s = std::get_if<gen::ExprString>(&e);
      if (!s) continue;
      const std::string up = base::to_ascii_upper(s->value);
      if (up == "@MENU_VOICECHAT" || up == "@MENU_VOICE_CHAT" || up == "@MENU_VOICECHAT_OPTIONS")
        s->value = "Game Folders";
      else if (up == "@MENU_TEXTURE_SETTINGS")
        s->value = "Quality...";
      else if (up == "@MENU_MULTIPLAYER_CONTROLS")
        s->value = "Controller...";
    }
}

void side_buttons(Menu& menu) {
  for (Item& it : menu.items) {
    if (x_of(it) >= kSideColumn) continue;
    const std::string text = upper_literal(it);
    const bool button = it.item_type == kButton;
    if (text == "GAME FOLDERS") {
      if (button) {
        // The match ignored case, so this brings a menu's own spelling, such as GAME FOLDERS, to
        // the same form.
        set_literal_text(it, "Game Folders");
        // Without a visibility expression the menu's old condition can no longer hide the button.
        it.visible_exp.clear();
      } else {
        // An item that is no button is emptied and shrunk to nothing but stays in the list.
        it.text_exp.clear();
        it.text.clear();
        it.window.rect.w = 0;
        it.window.rect.h = 0;
      }
    } else if (text == "CONTROLLER...") {
      it.visible_exp.clear();
    } else if (text == "@MENU_SET_DEFAULT_CONTROLS") {
      if (button) it.action = R"("play" "mouse_click" ; "settingsReset" "controls")";
    } else if (text == "@MENU_RESET_SYSTEM_DEFAULTS") {
      set_literal_text(it, "Reset Options");
      if (button) it.action = R"("play" "mouse_click" ; "settingsReset" "options")";
    }
  }
}

// Gives the menu that Back leads to, or nullopt for anything that is not a page, main_options and
// main_controls included. Names are compared exactly, so a caller with mixed case must lower it
// first. The views point at literals and stay valid.
std::optional<std::string_view> parent_of(std::string_view name) {
  for (std::string_view c : {"options_look", "options_move", "options_misc", "options_shoot", "controls_multi",
                             "options_control_defaults"})
    if (name == c) return "main_controls";
  for (std::string_view o : {"options_game", "options_sound", "options_voice", "options_graphics", "options_defaults",
                             "options_graphics_texture", "options_graphics_defaults"})
    if (name == o) return "main_options";
  return std::nullopt;
}

// A page's side-column button that opens another page takes the page's place
// on the stack: without it, every page visited stays open under the next one
// and Back walks through them all before it reaches the options' own menu.
void side_buttons_replace_page(Menu& menu) {
  for (Item& it : menu.items) {
    if (x_of(it) >= kSideColumn || it.item_type != kButton) continue;
    bool opens_page = false, closes = false;
    // Splitting into commands reads quoted and bare scripts alike and keeps a word inside a longer
    // text from passing for a command.
    for (const ScriptCommand& command : menu_script_split_commands(it.action)) {
      if (command.empty()) continue;
      if (base::iequals(command[0], "close")) closes = true;
      if (base::iequals(command[0], "open") && command.size() > 1 && parent_of(base::to_ascii_lower(command[1])))
        opens_page = true;
    }
    // The close goes in front so the page is gone before the next one opens. A script that already
    // closes something is left alone, which also prevents a second close.
    if (opens_page && !closes) it.action = R"("close" "self" ; )" + it.action;
  }
}

void escape_and_back(Menu& menu, std::string_view name) {
  std::string escape;
  // The two top menus leave through settingsBack; a page closes itself and opens its parent. For
  // options_look that gives close self, then open main_controls. Other menus keep their escape
  // script and Back button.
  if (name == "main_options" || name == "main_controls")
    escape = R"("close" "self" ; "settingsBack" ; )";
  else if (auto parent = parent_of(name))
    escape = std::string(R"("close" "self" ; "open" ")") + std::string(*parent) + "\" ; ";
  else
    return;
  menu.on_esc = escape;
  // Only pages with a parent give up their place; the top menus stay open under the page they
  // open.
  if (parent_of(name)) side_buttons_replace_page(menu);
  for (Item& it : menu.items)
    if (it.item_type == kButton && (base::iequals(it.text, "@MENU_BACK") || base::iequals(literal_text(it).value_or(""), "@MENU_BACK")))
      it.action = R"("play" "mouse_click" ; )" + escape;
}

}  // namespace

std::int32_t highlight_number(std::string_view mouse_enter) {
  const std::size_t at = mouse_enter.find("ui_highlight");
  if (at == std::string_view::npos) return -1;
  // Skips anything up to the first digit after the name, so a quoted and a bare number both work.
  std::size_t i = at + std::string_view("ui_highlight").size();
  while (i < mouse_enter.size() && !(mouse_enter[i] >= '0' && mouse_enter[i] <= '9')) ++i;
  if (i == mouse_enter.size()) return -1;
  std::int64_t v = 0;
  for (; i < mouse_enter.size() && mouse_enter[i] >= '0' && mouse_enter[i] <= '9'; ++i) {
    v = v * 10 + (mouse_enter[i] - '0');
    // Checked after each digit, so `v` never grows far enough to overflow 64 bits, however long
    // the run of digits. 99999999999 gives -1.
    if (v > std::numeric_limits<std::int32_t>::max()) return -1;
  }
  return static_cast<std::int32_t>(v);
}

void build_classic_options_menus(MenuMap& menus) {
  std::optional<Item> help;
  // Copied out of the graphics menu before the loop below rebuilds that menu without it. If the
  // item is missing, no page gets a help area.
  if (auto it = menus.find("options_graphics"); it != menus.end())
    for (const Item& item : it->second->items)
      if (base::iequals(item.text, "@MENU_GRAPHICS_WARNING")) {
        help = item;
        break;
      }

  for (const settings::SettingsPage& page : settings::settings_pages()) {
    const std::string id(page.id);
    // A page whose menu was not loaded is logged and skipped, and the others are still rebuilt.
    if (!menus.contains(id)) {
      eng::log::warn("settings: no {} menu for {}", page.id, page.title);
      continue;
    }
    rebuild_page(writable(menus, id), page, help);
  }

  std::vector<std::string> names;
  for (const auto& [name, menu] : menus)
    if (name.starts_with("options_") || name == "controls_multi" || name == "main_controls" || name == "main_options")
      names.push_back(name);
  for (const std::string& name : names) {
    Menu& menu = writable(menus, name);
    // Must come first: it finds the buttons to remove by their original texts. rename_texts then
    // prepares the names side_buttons matches, and escape_and_back sees the final button scripts.
    close_up_side_column(menu);
    rename_texts(menu);
    side_buttons(menu);
    escape_and_back(menu, name);
  }
}

}  // namespace ui::settings_menu
