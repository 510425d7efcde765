#include "game/ui/state_context.hpp"

#include <chrono>

#include "base/ascii.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui {

std::string StateContext::dvar_text(std::string_view name) const {
  // The camo goal is the camo popups' own text, made from the stats each time it is read.
  if (base::iequals(name, "tarnwick_camo_goal")) return camos::camo_goal_text(core_, stats_, content_);
  return dvar_get(core_, name);
}
std::int32_t StateContext::stat_value(std::int32_t index) const { return stat_get(stats_, index); }
std::vector<std::int32_t> StateContext::stats_in_range(std::int32_t first, std::int32_t last) const {
  std::vector<std::int32_t> out;
  for (auto it = stats_.stats.lower_bound(first); it != stats_.stats.end() && it->first <= last; ++it)
    out.push_back(it->first);
  return out;
}
std::string StateContext::local_var_text(std::string_view name) const {
  auto it = core_.local_vars.find(base::to_ascii_lower(name));
  return it == core_.local_vars.end() ? std::string{} : it->second;
}
bool StateContext::menu_is_open(std::string_view name) const {
  for (const auto& open : core_.open)
    if (base::iequals(open.name, name)) return true;
  return core_.scoreboard_visible && base::iequals(name, "scoreboard");
}
std::string StateContext::table_lookup(std::string_view table, std::int32_t key_column, std::string_view key,
                                       std::int32_t value_column) const {
  // The create-a-class bars read the attribute table raised by the shown variant.
  if (key_column == 1 && base::iequals(table, "mp/attributestable.csv"))
    return supply::attribute_bar_value(core_, stats_, content_, key, value_column, loadout::weapon_catalog());
  return ui_table_lookup(*content_, table, key_column, key, value_column);
}
std::string StateContext::localize(std::string_view text) const { return localize_text(*content_, text); }
std::int32_t StateContext::milliseconds() const {
  auto elapsed = std::chrono::steady_clock::now() - core_.created;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}
std::string StateContext::team_name() const {
  return std::string(ui_team_text(core_.teams_set_up, core_.chose_axis ? 1 : 0));
}
std::optional<expr::ExprValue> StateContext::call_function(std::uint8_t, std::span<const expr::ExprValue>) const {
  // The in-match answers come with the match information; outside a match
  // the common definitions apply.
  return std::nullopt;
}

}  // namespace ui
