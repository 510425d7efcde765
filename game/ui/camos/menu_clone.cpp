/*
 * Copies and edits menu records, their script texts and string tables by value. The script
 * operations search for a fixed text and work on what follows its first match, leaving the rest as
 * it was. The table operations treat the cells as one flat array, row after row, so a row's first
 * cell is at row * column_count.
 */
#include "game/ui/camos/menu_clone.hpp"

#include <algorithm>

#include "base/utf8.hpp"

#include "drelk/generic/menu.hpp"

#include "drelk/generic/ui_zone.hpp"

namespace ui::camos {

Menu menu_def_clone(const Menu& menu) { return menu; }  // the records hold values only
Item menu_item_copy(const Item& item) { return item; }

// Both ends of the band count: with y0 = 100 an item at y 220 or 260 goes, one at 261 stays.
void items_remove_band(std::vector<Item>& items, float y0) {
  std::erase_if(items, [&](const Item& it) {
    const auto& r = it.window.rect;
    return r.x >= 0 && r.x <= 220 && r.y >= y0 + 120 && r.y <= y0 + 160 && r.h <= 18;
  });
}

std::string script_set_highlight_index(std::string_view script, std::int32_t n) {
  constexpr std::string_view kMark = "\"ui_highlight\" ";
  const auto at = script.find(kMark);
  if (at == std::string_view::npos) return std::string(script);
  const std::size_t start = at + kMark.size();
  std::size_t end = start;
  while (end < script.size() && script[end] >= '0' && script[end] <= '9') ++end;
  // With n = 12, `"ui_highlight" 7 ;` becomes `"ui_highlight" 12 ;`. When no digit follows the
  // mark, n is inserted there.
  return std::string(script.substr(0, start)) + std::to_string(n) + std::string(script.substr(end));
}

std::optional<std::string> script_set_value(const Menu& menu, std::string_view name) {
  // The trailing space keeps a name from matching a longer one that starts with it.
  const std::string pattern = "set " + std::string(name) + " ";
  for (const Item& item : menu.items) {
    const auto at = item.on_focus.find(pattern);
    if (at == std::string::npos) continue;
    std::string_view rest = std::string_view(item.on_focus).substr(at + pattern.size());
    std::size_t end = 0;
    while (end < rest.size()) {
      if (rest[end] == '"' || rest[end] == ';') break;
      // White space of any kind, multi-byte Unicode spaces included.
      std::size_t next = end;
      const char32_t cp = base::decode_utf8_at(rest, next);
      if (base::is_unicode_whitespace(cp)) break;
      // Moves on by at least one byte, so the loop ends even if decoding does not advance.
      end = next > end ? next : end + 1;
    }
    return std::string(rest.substr(0, end));
  }
  return std::nullopt;
}

std::optional<std::int32_t> table_row_int(const StringTable& table, std::uint64_t row) {
  // Bounding row first keeps the product on the next line from overflowing.
  if (table.column_count == 0 || row >= table.values.size() / table.column_count + 1) return std::nullopt;
  if (row * table.column_count >= table.values.size()) return std::nullopt;
  std::string_view cell = table.values[row * table.column_count];
  const bool negative = cell.starts_with('-');
  if (negative || cell.starts_with('+')) cell.remove_prefix(1);
  if (cell.empty() || !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t v = 0;
  for (char c : cell) {
    v = v * 10 + (c - '0');
    // One more than the largest positive value passes here because -2147483648 is valid; stopping
    // at once also keeps long digit strings from overflowing v.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  // Rejects 2147483648 without a minus sign.
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::uint64_t table_append_blank_row(StringTable& table) {
  const std::uint64_t row = table.row_count;
  // A table of 3 rows and 2 columns grows from 6 cells to 8, and the new row's index is 3.
  table.values.resize(table.values.size() + table.column_count);
  ++table.row_count;
  return row;
}

}  // namespace ui::camos
