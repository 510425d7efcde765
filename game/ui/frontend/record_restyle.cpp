/*
 * Rebuilds a classic combat record menu as a new menu laid out on the 1920 x 1080 canvas, leaving
 * the classic one untouched. It first gathers the distinct heights of the left column's buttons
 * and gives each a slot under a section header, then places the buttons and edit fields by slot,
 * cell, swatch or scaled position. Item names, alignments and rectangles are the contract with the
 * painter, which finds headers and rows again through them.
 */
#include "game/ui/frontend/record_restyle.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/panel_kit.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;
// Classic widths and x offsets are divided by kSq, then multiplied by kWide to reach canvas units;
// kRow does the whole vertical step.
constexpr float kSq = 0.87142855f, kRow = 2.041885f, kWide = 2.3761904f;

// Sorts a classic height into one of three sections; a limit belongs to the band below it, so 170
// is already band 1.
std::uint8_t band_of(float y) { return y < 170 ? 0 : y < 360 ? 1 : 2; }

// The number after `word` in an action ("combatColor 5" gives 5), if any.
std::optional<std::uint64_t> number_after(std::string_view action, std::string_view word) {
  // Only the first occurrence counts. Reading stops at the first non-digit, so a trailing " ;"
  // does no harm.
  const auto at = action.find(word);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = action.substr(at + word.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  return base::parse_u64(rest.substr(0, n));
}

std::optional<std::uint64_t> pixel_cell(std::string_view name) {
  // The length test is needed because all_of is true for an empty range, which would let a bare
  // "pixel_" through.
  if (!name.starts_with("pixel_") || name.size() == 6) return std::nullopt;
  const std::string_view digits = name.substr(6);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return base::parse_u64(digits);
}

// The item drawn only by the painter: the classic look removed.
Item moved(const Item& source, const NextRect& r) {
  // A copy, so type, action and text survive: the runtime still has a button to act on and the
  // painter a label to read. The expressions are cleared so that the item carries only the fixed
  // rectangle and no visibility condition.
  Item out = source;
  out.window.rect = next_item_rect(r);
  out.window.rect.horz_align = 2;
  out.window.rect.vert_align = 1;
  out.window.style = 0;
  out.window.border = 0;
  out.window.background.reset();
  out.text_scale = 0;
  out.rect_x_exp.clear();
  out.rect_y_exp.clear();
  out.rect_w_exp.clear();
  out.rect_h_exp.clear();
  out.visible_exp.clear();
  return out;
}

}  // namespace

// Inverse of next_item_rect for items anchored to centre and top: an x of -384 becomes 96.
NextRect record_canvas_rect(const drelk::zone::generic::Rect& r) {
  return {r.x * 2.25f + 960, r.y * 2.25f, r.w * 2.25f, r.h * 2.25f};
}

Menu restyle_combat_record_menu(const Menu& classic, bool is_emblem, std::uint64_t tab) {
  Menu out = classic;
  out.items.clear();
  out.window.name = is_emblem ? "next_emblem" : "next_record";
  std::vector<float> ys;
  for (const Item& i : classic.items)
    if (i.item_type == 1 && i.window.rect.horz_align == 1 && !base::iequals(i.window.name, "back"))
      ys.push_back(i.window.rect.y);
  // An item placed at NaN is no row (and `<` cannot order it).
  std::erase_if(ys, [](float y) { return std::isnan(y); });
  std::sort(ys.begin(), ys.end());
  // Buttons at the same height share one slot, so they count as a single row.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // The bands present among the rows' heights.
  const float k = static_cast<float>(camos::item_columns_by_x(ys).size()), n = static_cast<float>(ys.size());
  // Takes the largest pitch whose rows, headers and gaps end by 980, above the Back button at 984.
  // With three bands, 13 rows fit at 50 (322 + 650 = 972), 14 need 46 (966), and 15 fall back to
  // 43, which is used without a check.
  float pitch = 43;
  for (float p : {50.0f, 46.0f})
    if (176 + 34 * k + 22 * std::max(k - 1, 0.0f) + n * p <= 980) {
      pitch = p;
      break;
    }
  const char* band_names[3] = {is_emblem ? "Emblem" : "Record", tab == 2 ? "Filter" : tab == 3 ? "Edit" : "Pages", "Pages"};
  std::vector<std::pair<float, NextRect>> slots;
  std::vector<Item> headers;
  // Leaves the item type at its default, which keeps headers out of the button searches below and
  // in combat_nav_rows.
  auto header = [&](std::uint8_t band, float y) {
    Item h;
    h.window.name = std::string("crsec_") + band_names[band];
    h.window.rect = next_item_rect({96, y, 560, 30});
    h.window.rect.horz_align = 2;
    h.window.rect.vert_align = 1;
    headers.push_back(std::move(h));
  };
  float y = 210;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (i == 0) {
      header(band_of(ys[0]), 176);
    } else {
      // After five rows from 210 at pitch 50, y steps to 460; a new band puts its header at 482
      // and its first row at 516.
      y += pitch;
      if (band_of(ys[i]) != band_of(ys[i - 1])) {
        const float hy = y + 22;  // the previous row's y + pitch + 22
        header(band_of(ys[i]), hy);
        y = hy + 34;
      }
    }
    slots.emplace_back(ys[i], NextRect{96, y, 560, pitch - 2});
  }
  for (Item& h : headers) out.items.push_back(std::move(h));
  for (const Item& i : classic.items) {
    if ((i.item_type != 1 && i.item_type != 4) || base::iequals(i.window.name, "back")) continue;
    const auto& r = i.window.rect;
    NextRect to;
    if (const auto cell = pixel_cell(i.window.name)) {
      // Sixteen cells to a row, 40 units apart: cell 17 lands at (866, 276).
      to = {826 + static_cast<float>(*cell % 16) * 40, 236 + static_cast<float>(*cell / 16) * 40, 40, 40};
    } else if (const auto colour = number_after(i.action, "combatColor")) {
      // Four swatches to a row, 78 units apart: colour 5 lands at (1588, 358).
      to = {1510 + static_cast<float>(*colour % 4) * 78, 280 + static_cast<float>(*colour / 4) * 78, 66, 66};
    } else {
      const float m = r.w / kSq, u = (r.x + 386) / kSq - 440, Y = (r.y - 34) * kRow + 192;
      if (r.horz_align == 1) {
        auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return std::fabs(s.first - r.y) <= 0.5f; });
        // Slots were made from buttons only, so an edit field in this column may find none and is
        // placed by scaling its classic height.
        to = slot != slots.end() ? slot->second : NextRect{96, (r.y - 34) * 1.95f + 226, 560, 42};
      } else if (r.horz_align == 3 && m >= 390) {
        // Wide content rows are stretched to the full content width, 826 to 1824. A classic width
        // of 348.57 gives m = 400 and qualifies.
        to = {826, Y, 998, r.h * kRow};
      } else {
        to = {(u + 440) * kWide + 826, Y, m * kWide, i.item_type == 4 ? 56 : r.h * kRow};
      }
    }
    out.items.push_back(moved(i, to));
  }
  const auto first_button =
      std::find_if(out.items.begin(), out.items.end(), [](const Item& i) { return i.item_type == 1; });
  if (first_button != out.items.end()) {
    // Copied from the first button so that Back is a working button too; a menu without buttons
    // gets none. The copy is complete before push_back, which may invalidate first_button.
    Item back = moved(*first_button, {96, 984, 150, 44});
    back.window.name = "cac_back";
    back.text = "Back";
    back.text_exp.clear();
    back.action = classic.on_esc;
    back.mouse_enter = "\"play\" \"mouse_over\" ;";
    out.items.push_back(std::move(back));
  }
  return out;
}

// The left column starts at 96 and content at 826, so 700 separates them. The pointers refer into
// `items` and last only while that vector is unchanged.
std::vector<const Item*> combat_nav_rows(const std::vector<Item>& items) {
  std::vector<const Item*> out;
  for (const Item& i : items)
    if (i.item_type == 1 && i.window.rect.horz_align == 2 && i.window.rect.x * 2.25f + 960 < 700 &&
        i.window.name != "cac_back")
      out.push_back(&i);
  return out;
}

}  // namespace ui::frontend
