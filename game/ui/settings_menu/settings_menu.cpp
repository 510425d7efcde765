/*
 * Turns settings table entries into menu items and steps their values. `settings_item_build`
 * stores the entry's key and its list or range in the item; `setting_item_step` later finds the
 * entry again by that key and works out the next value. Its writes go through
 * `setting_set_synced`, which keeps the preset name and the quality settings in agreement.
 */
#include "game/ui/settings_menu/settings_menu.hpp"

#include <cmath>
#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"

#include "drelk/generic/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::settings_menu {
namespace {

using drelk::zone::generic::Item;
using drelk::zone::generic::Multi;

bool is_quality_setting(std::string_view name) {
  for (const auto& row : settings::QUALITY_PRESETS)
    if (base::iequals(row.key, name)) return true;
  return false;
}

}  // namespace

// Values are compared as exact text, and presets are tried in table order, so the first full match
// wins.
std::string_view matching_preset(const MenuCore& core) {
  for (std::size_t p = 0; p < settings::kPresetNames.size(); ++p) {
    bool all = true;
    for (const auto& row : settings::QUALITY_PRESETS)
      if (dvar_get(core, row.key) != row.values[p]) {
        all = false;
        break;
      }
    if (all) return settings::kPresetNames[p];
  }
  return "custom";
}

// Both branches write with `dvar_set` and do not call this function again; otherwise each row of a
// preset would recompute the preset halfway through. Setting names ignore case, but a preset's
// value must match exactly, and one that matches none, such as "custom", changes no quality
// setting.
void setting_set_synced(MenuCore& core, StatsStore& stats, std::string_view name, std::string_view value) {
  dvar_set(core, stats, name, value);
  if (base::iequals(name, "r_preset")) {
    for (std::size_t p = 0; p < settings::kPresetNames.size(); ++p)
      if (value == settings::kPresetNames[p])
        for (const auto& row : settings::QUALITY_PRESETS) dvar_set(core, stats, row.key, row.values[p]);
  } else if (is_quality_setting(name)) {
    // The new value is already stored at this point, which `matching_preset` needs because it
    // reads the settings from `core`.
    dvar_set(core, stats, "r_preset", matching_preset(core));
  }
}

std::string slider_step_text(std::string_view current, float min, float max, float step, int direction) {
  float v = base::parse_f32(base::trim_ascii(current)).value_or(min);
  // Text that parses to an infinity or NaN starts from the minimum, as unreadable text does.
  if (!std::isfinite(v)) v = min;
  v = v + static_cast<float>(direction) * step;
  // Bounds from the table are ordered, but keep clamp safe for any pair.
  v = std::max(std::min(v, std::max(min, max)), std::min(min, max));
  if (step > 0) {
    // Snapping brings a value off the grid back onto it: with a step of 5, 42 goes up to 47, which
    // is 9.4 steps, rounds to 9 and gives 45. A step of zero skips this, as it would divide by
    // zero.
    const float n = std::round(v / step);
    v = std::round(n * step * 1000.0f) / 1000.0f;
  }
  return base::format_plain(v);
}

bool setting_item_step(MenuCore& core, StatsStore& stats, const Item& item, int direction) {
  if (item.dvar.empty()) return false;
  const settings::SettingEntry* entry = settings::setting_name_table_find(item.dvar);
  if (!entry) return false;
  const std::string key(settings::entry_setting_key(*entry));
  switch (entry->kind) {
    case settings::EntryKind::Toggle:
    case settings::EntryKind::Choice: {
      const auto* multi = std::get_if<Multi>(&item.type_data);
      if (!multi || multi->dvar_list.empty()) return false;
      const std::string current = dvar_get(core, key);
      // A stored value that is not in the list counts as the first entry, so +1 leads to the
      // second and -1 to the last.
      std::size_t pos = 0;
      for (std::size_t k = 0; k < multi->dvar_str.size(); ++k)
        if (base::iequals(multi->dvar_str[k], current)) {
          pos = k;
          break;
        }
      const auto n = static_cast<std::int64_t>(multi->dvar_list.size());
      // The remainder of a negative number is negative in C++, hence the added `n`. From position
      // 0 of 4, -1 gives -1, then 3, the last entry.
      const auto next = static_cast<std::size_t>(((static_cast<std::int64_t>(pos) + direction) % n + n) % n);
      // The wrap uses the length of the label list; a label without a value of its own writes an
      // empty text.
      setting_set_synced(core, stats, key, next < multi->dvar_str.size() ? multi->dvar_str[next] : std::string());
      return true;
    }
    case settings::EntryKind::Slider:
      setting_set_synced(core, stats, key,
                         slider_step_text(dvar_get(core, key), entry->min, entry->max, entry->step, direction));
      // True means the item was handled, even if the slider was already at its bound and kept its
      // value.
      return true;
    default: return false;
  }
}

// Fields not assigned here keep what the passed item had. The old expressions are cleared so that
// they cannot go on controlling the new row.
void settings_item_build(Item& item, const settings::SettingEntry& entry, std::uint32_t highlight) {
  item.dvar = std::string(settings::entry_setting_key(entry));
  item.mouse_enter = fmt::format(
      "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" \"{}\" ; \"setLocalVarString\" \"ui_choicegroup\" \"\"",
      highlight);
  item.action = "\"play\" \"mouse_click\"";
  item.text.clear();
  item.visible_exp.clear();
  item.text_exp.clear();
  switch (entry.kind) {
    case settings::EntryKind::Toggle: {
      item.item_type = 12;
      Multi m;
      m.dvar_list = {"@MENU_OFF", "@MENU_ON"};
      m.dvar_str = {"0", "1"};
      m.dvar_value = {0.0f, 1.0f};
      m.str_def = true;
      item.type_data = std::move(m);
      break;
    }
    case settings::EntryKind::Choice: {
      item.item_type = 12;
      Multi m;
      for (std::size_t i = 0; i < entry.options.size(); ++i) {
        m.dvar_list.emplace_back(entry.options[i].label);
        m.dvar_str.emplace_back(entry.options[i].value);
        m.dvar_value.push_back(static_cast<float>(i));
      }
      m.str_def = true;
      item.type_data = std::move(m);
      break;
    }
    case settings::EntryKind::Slider: {
      item.item_type = 10;
      drelk::zone::generic::EditField f;
      f.min_val = entry.min;
      f.max_val = entry.max;
      // A default that does not parse falls back to the lower bound.
      f.def_val = base::parse_f32(entry.default_text).value_or(entry.min);
      item.type_data = f;
      break;
    }
    case settings::EntryKind::KeyBinding:
    case settings::EntryKind::GameFolder:
      item.item_type = 14;
      // Drops any list or range left in the item, so the row carries no values to step through.
      item.type_data = std::monostate{};
      break;
  }
}

}  // namespace ui::settings_menu
