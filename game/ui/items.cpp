/*
 * Computes display state for menu items from const references to the current settings, stats and
 * content, keeping nothing between calls. Each expression is evaluated through a StateContext
 * built inside the call, so a changed setting shows in the next result. Items bound to a setting
 * are matched to a settings page entry by name, ignoring case, and the entry's kind decides how
 * its value is written. The focus help repeats that match against the settings module's own pages,
 * after finding the focused item through the open menus.
 */
#include "game/ui/items.hpp"

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/bindings/keys.hpp"
#include "game/ui/script.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/settings_menu/game_folders.hpp"
#include "game/ui/state_context.hpp"

#include <fmt/format.h>

namespace ui {

// Compares the setting's value, ignoring case, with each word of enable_dvar. Bits 1 and 4 pass on
// a match, 2 and 8 on a mismatch; with enable_dvar "a" and value "A", flag 4 passes and flag 8
// fails. If a mask leaves both kinds set, the match form wins.
bool menu_item_setting_test(const MenuCore& core, const Item& item, std::int32_t mask) {
  std::int32_t bits = item.dvar_flags & mask;
  if (bits == 0 || item.dvar_test.empty()) return true;
  std::string value = dvar_get(core, item.dvar_test);
  bool any = false;
  for (const auto& command : menu_script_split_commands(item.enable_dvar))
    for (const auto& word : command)
      if (base::iequals(word, value)) any = true;
  return (bits & (1 | 4)) ? any : !any;
}

bool menu_item_visible(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       const BrowserView& browser, const OpenMenu& open, std::size_t index) {
  // open.menu must not be null here. Both bounds are checked because the shown flags live in the
  // open menu while the items live in its menu.
  if (index >= open.item_visible.size() || index >= open.menu->items.size() || !open.item_visible[index]) return false;
  const Item& item = open.menu->items[index];
  StateContext ctx(core, stats, content);
  if (!item.visible_exp.empty() && !expr::expr_truthy(expr::evaluate(item.visible_exp, ctx))) return false;
  // Flags 1 and 2 mask to zero here, so a failed enabling test never hides the item.
  if (!menu_item_setting_test(core, item, 12)) return false;
  // Source 2 is the favourites view; an item carrying both flags below is never visible.
  const bool favourites = browser.source == 2;
  if ((item.window.owner_draw_flags & 4) && !favourites) return false;
  if ((item.window.owner_draw_flags & 0x1000) && favourites) return false;
  return true;
}

Rect menu_item_rect(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const Item& item) {
  Rect r = item.window.rect;
  StateContext ctx(core, stats, content);
  // An empty expression leaves the stored member alone, so the alignments and unset members come
  // through from the item unchanged.
  auto apply = [&](const drelk::zone::generic::Expression& e, float& member) {
    if (!e.empty()) member = expr::expr_to_float(expr::evaluate(e, ctx));
  };
  apply(item.rect_x_exp, r.x);
  apply(item.rect_y_exp, r.y);
  apply(item.rect_w_exp, r.w);
  apply(item.rect_h_exp, r.h);
  return r;
}

// A text expression replaces the literal text even when it yields an empty string. Localization
// runs last, so it applies to the expression's result too.
std::string menu_item_text_expr_untrimmed(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const Item& item) {
  std::string text = item.text;
  if (!item.text_exp.empty()) {
    StateContext ctx(core, stats, content);
    text = expr::menu_value_to_string(expr::evaluate(item.text_exp, ctx));
  }
  return localize_text(*content, text);
}

std::string menu_item_text_expr(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                const Item& item) {
  // Trimming after localization also removes spaces that came from the localized string.
  return std::string(base::trim_ascii(menu_item_text_expr_untrimmed(core, stats, content, item)));
}

// Takes no OpenMenu, so it reads the item's own dynamic flag 4 rather than the open menu's shown
// flags. The -200 limit is exclusive.
bool menu_item_filter_side_button(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                  const Item& item) {
  if (item.item_type != 1 || item.window.rect.horz_align != 2 || !(item.window.rect.x < -200.0f)) return false;
  if (base::iequals(item.window.name, "back") || !(item.window.dynamic_flags & 4)) return false;
  if (item.visible_exp.empty()) return true;
  StateContext ctx(core, stats, content);
  return expr::expr_truthy(expr::evaluate(item.visible_exp, ctx));
}

// The pointer refers into core.setting_pages and lasts only as long as that vector is left
// unchanged. The first matching entry wins.
const SettingDefault* menu_item_setting_entry(const MenuCore& core, const Item& item) {
  if (item.dvar.empty()) return nullptr;
  for (const auto& entry : core.setting_pages)
    if (base::iequals(entry.key, item.dvar)) return &entry;
  return nullptr;
}

std::optional<std::string> menu_item_dvar_text(const MenuCore& core, const Item& item) {
  const SettingDefault* entry = menu_item_setting_entry(core, item);
  if (!entry) return std::nullopt;
  switch (entry->kind) {
    case SettingKind::Slider: {
      // Text that is not a number counts as 0, so "bright" with two decimals shows "0.00".
      float v = expr::text_number(dvar_get(core, entry->key)).value_or(0.0f);
      return fmt::format("{:.{}f}{}", v, std::min<std::uint32_t>(entry->decimals, 9), entry->unit);
    }
    case SettingKind::KeyBinding: {
      // Only the action being captured shows the prompt; other bindings keep listing their keys.
      if (core.capture_action == entry->binding) return std::string("Press a key...");
      std::string out;
      for (const auto& b : bindings::binding_text_parse(dvar_get(core, entry->key))) {
        if (!out.empty()) out += " or ";
        out += bindings::key_binding_display_name(b);
      }
      // With no keys bound this is an empty string, which callers can tell apart from nullopt.
      return out;
    }
    case SettingKind::GameFolder: return settings_menu::game_folder_status_text(entry->game);
    default: return std::nullopt;  // toggles and choices show the item's own text
  }
}

std::string focused_setting_help(const MenuCore& core) {
  if (!core.focus_menu) return {};
  const Item* item = nullptr;
  for (const OpenMenu& open : core.open)
    if (open.menu && open.name == *core.focus_menu) {
      // focus_item may be out of range for this menu; item then stays null and the help is empty.
      if (core.focus_item < open.menu->items.size()) item = &open.menu->items[core.focus_item];
      break;
    }
  if (!item || item->dvar.empty()) return {};
  for (const settings::SettingsPage& page : settings::settings_pages())
    for (const settings::SettingEntry& entry : page.entries) {
      if (!base::iequals(settings::entry_setting_key(entry), item->dvar)) continue;
      if (entry.kind == settings::EntryKind::GameFolder) return settings_menu::game_folder_help(entry.game, entry.help);
      return std::string(entry.help);
    }
  return {};
}

}  // namespace ui
