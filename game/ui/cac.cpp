#include "game/ui/cac.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/assets/ostvald_rows.hpp"

namespace ui::cac {
namespace {

constexpr std::string_view kAttachmentTable = "mp/attachmenttable.csv";

std::int32_t cell_int(std::string_view text) {
  auto v = base::parse_i64(base::trim_ascii(text));
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<std::int32_t>(*v) : 0;
}

void set_stat(StatsStore& store, std::int32_t index, std::int32_t value) {
  auto [it, inserted] = store.stats.try_emplace(index, value);
  if (!inserted && it->second == value) return;
  it->second = value;
  store.changed = true;
}

std::int32_t single_choice(std::int32_t bits, std::string_view key) {
  const auto bit = assets::attachment_bit(key);
  if (!bit) return 0;
  return (bits & *bit) != 0 ? 0 : *bit;
}
std::int32_t toggle(std::int32_t bits, std::string_view key) {
  const auto bit = assets::attachment_bit(key);
  return bit ? bits ^ *bit : 0;
}

}  // namespace

std::int32_t weapon_unlock_stat_lookup(const UiState& state, std::int32_t v) {
  if (stat_get(state.stats, v) > 399) return stat_get(state.stats, v + 4000);
  const std::string row = std::to_string(stat_get(state.stats, v + 1));
  return cell_int(ui_table_lookup(state, kAttachmentTable, 9, row, 10));
}

std::int32_t cac_custom_class_ownerdraw(std::int32_t bits, std::string_view key) {
  if (base::iequals(key, "gl")) return 32;
  return single_choice(bits, key);
}
std::int32_t cac_camo_popup_open(std::int32_t bits, std::string_view key) { return single_choice(bits, key); }
std::int32_t cac_attachment_label(std::int32_t bits, std::string_view key) { return toggle(bits, key); }
std::int32_t cac_camo_item_name(std::int32_t bits, std::string_view key) { return toggle(bits, key); }

std::int32_t toggle_for_weapon(std::int32_t w, std::int32_t bits, std::string_view key) {
  if (w < 400) return cac_custom_class_ownerdraw(bits, key);
  if (w >= 600 && w <= 799) return cac_camo_popup_open(bits, key);
  if (w >= 800 && w <= 999) return cac_camo_item_name(bits, key);
  return cac_attachment_label(bits, key);
}

void cac_ownerdraw_dispatch(UiState& state, std::int32_t v, std::int32_t bits) {
  set_stat(state.stats, v + 4000, bits);
  if (stat_get(state.stats, v) > 399) return;
  std::int32_t row = 0;
  if (bits != 0) row = cell_int(ui_table_lookup(state, kAttachmentTable, 10, std::to_string(bits), 9));
  set_stat(state.stats, v + 1, row);
}

}  // namespace ui::cac
