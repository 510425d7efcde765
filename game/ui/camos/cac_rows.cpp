/*
 * Turns a gun's camos or attachments into popup rows whose scripts play a click, write one class
 * stat from mp/attachmenttable.csv and close the popup; the attachment list builds its rows
 * through the single-row function.
 */
#include "game/ui/camos/cac_rows.hpp"

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::camos {
namespace {
constexpr std::string_view kClick = "\"play\" \"mouse_click\" ; ";
}

std::vector<CacPopupRow> cac_camo_popup_rows(std::span<const GrenmarkCamoEntry> camos, std::int32_t stat,
                                             std::string_view extra) {
  std::vector<CacPopupRow> out;
  // Integer division drops the slot digit, so 201 and 205 both give 209. The sum is made in 64
  // bits because 2147483647 gives 2147483649, past the 32-bit range.
  const std::int64_t camo_stat = static_cast<std::int64_t>(stat) / 10 * 10 + 9;
  for (const auto& c : camos) {
    CacPopupRow row;
    row.key = fmt::format("peskar_camo_{}", c.number);
    row.text = "@PESKAR_" + base::to_ascii_upper(c.name);
    row.action = fmt::format(
        "{}\"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/attachmenttable.csv\" , 4 , \"{}\" , \"11\" ) ) ; "
        "\"close\" \"self\" ;",
        kClick, camo_stat, row.key);
    row.extra = std::string(extra);
    out.push_back(std::move(row));
  }
  return out;
}

CacPopupRow cac_attachment_popup_row(std::string text, std::string_view name, std::int32_t stat,
                                     std::string_view extra, std::string_view extra_script) {
  CacPopupRow row;
  row.text = std::move(text);
  row.key = std::string(name);
  // Writes the stat right after the given one, 203 giving 204. extra_script follows the close
  // command, so it can open the next popup.
  row.action = fmt::format(
      "{}\"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/attachmenttable.csv\" , 4 , \"{}\" , 9 ) ) ; "
      "\"close\" \"self\" ; {}",
      kClick, static_cast<std::int64_t>(stat) + 1, name, extra_script);
  row.extra = std::string(extra);
  return row;
}

std::vector<CacPopupRow> cac_attachment_popup_rows(std::span<const std::string> names,
                                                   std::span<const tosvik::SorrelAttachment> records, std::int32_t stat,
                                                   std::string_view extra, std::string_view extra_script) {
  std::vector<CacPopupRow> out;
  for (const std::string& name : names) {
    std::string key = name;
    // The first record that matches without regard to case wins, and it changes the label only:
    // the key and the lookup keep the gun's own spelling.
    for (const auto& r : records)
      if (base::iequals(r.name, name)) {
        key = r.display_key;
        break;
      }
    out.push_back(cac_attachment_popup_row("@TOSVIK_" + base::to_ascii_upper(key), name, stat, extra, extra_script));
  }
  return out;
}

}  // namespace ui::camos
