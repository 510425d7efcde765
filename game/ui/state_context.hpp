#pragma once
// The menus' records as the source of an expression's outside values.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/expr/expr.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {

struct MatchFigures;

// The menus' records as the source of an expression's outside values: the
// settings, local variables and open menus of the core, the stats, the
// content and, in a match, the match's figures. It holds the records it was made from (the world's, or a test's),
// never a copy made for the call; the content's handle it keeps itself.
class StateContext : public expr::ExprContext {
 public:
  StateContext(const MenuCore& core, const StatsStore& stats, assets::ContentHandle content)
      : core_(core), stats_(stats), content_(std::move(content)) {}
  // A record made for the call would be gone before the context is used.
  StateContext(MenuCore&&, const StatsStore&, assets::ContentHandle) = delete;
  StateContext(const MenuCore&, StatsStore&&, assets::ContentHandle) = delete;
  std::string dvar_text(std::string_view name) const override;
  std::int32_t stat_value(std::int32_t index) const override;
  std::vector<std::int32_t> stats_in_range(std::int32_t first, std::int32_t last) const override;
  std::string local_var_text(std::string_view name) const override;
  bool menu_is_open(std::string_view name) const override;
  std::string table_lookup(std::string_view table, std::int32_t key_column, std::string_view key,
                           std::int32_t value_column) const override;
  std::string localize(std::string_view text) const override;
  std::int32_t milliseconds() const override;
  std::string team_name() const override;
  // In a match, the in-match functions' answers from the match's figures;
  // none otherwise (the common definitions apply).
  std::optional<expr::ExprValue> call_function(std::uint8_t op, std::span<const expr::ExprValue> args) const override;

 private:
  // The match's figures while the menus are in a match that has written
  // them (ui::match_menu_settings), read from the world the records live in:
  // a system that evaluates the menus in a match declares that it reads
  // ui::MatchFigures. None in the front end and for records made alone.
  const MatchFigures* match_figures() const;

  const MenuCore& core_;
  const StatsStore& stats_;
  assets::ContentHandle content_;
};

}  // namespace ui
