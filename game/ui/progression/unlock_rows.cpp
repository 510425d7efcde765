/*
 * Builds the rows of an attachment list, each either locked with a kill count or carrying the
 * script that selects the attachment. The functions for the two games only choose the gun prefix,
 * the label prefix and the closing script; attachment_row makes the decision for both by asking
 * attachment_kill_progress_of. The stats are only read here: a choice takes effect when the menu
 * runs the row's action.
 */
#include "game/ui/progression/unlock_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/unlock_catalogue.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::progression {
namespace {

// `gun` and `gun_id` identify the weapon whose kills and bits are checked, while `stat` is the
// class slot the script writes to. An empty progress result means the row can be chosen, which
// includes attachments without a bit and other unlock modes.
AttachmentRow attachment_row(const StatsStore& stats, const assets::ContentHandle& content, std::string_view gun,
                             std::span<const std::string> gun_attachments, std::int32_t gun_id, std::int32_t stat,
                             std::string_view name, std::string_view label_key, std::string_view closing) {
  AttachmentRow row;
  row.key = std::string(name);
  if (const auto progress = attachment_kill_progress_of(stats, gun, gun_id, name, gun_attachments)) {
    // The locked text mixes the name with numbers, so it must be localized now; the row that can
    // be chosen passes its key on untouched. Without content the key itself is shown.
    const std::string text = content ? localize_text(*content, label_key) : std::string(label_key);
    row.label = locked_attachment_label(text, progress->first, progress->second);
    return row;
  }
  row.label = std::string(label_key);
  // The script writes to the stat after `stat`: slot 203 gives "204". Widening to 64 bits first
  // keeps the + 1 from overflowing. An empty `closing` leaves the script ending in " ; ".
  row.action = fmt::format(
      "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/attachmenttable.csv\" , 4 , "
      "\"{}\" , 9 ) ) ; \"close\" \"self\" ; {}",
      static_cast<std::int64_t>(stat) + 1, name, closing);
  return row;
}

// With an entry {"SCOPED", "scoped_text"}, the name "scoped" and "@ULKOR_" give
// "@ULKOR_SCOPED_TEXT"; "acog" without an entry gives "@ULKOR_ACOG". The first matching entry
// wins.
std::string label_key_of(std::string_view game_key, std::string_view name,
                         std::span<const cac_popups::CacAttachment> catalogue) {
  std::string text(name);
  for (const auto& a : catalogue)
    if (base::iequals(a.name, name)) {
      text = a.label;
      break;
    }
  return std::string(game_key) + base::to_ascii_upper(text);
}

}  // namespace

std::string locked_attachment_label(std::string_view text, std::uint64_t kills, std::uint64_t needed) {
  // Kills can pass the need before the attachment's bit is set in the gun's stat; 40 of 25 then
  // reads 25/25.
  return fmt::format("{}  \u00b7  {}/{} kills", text, std::min(kills, needed), needed);
}

AttachmentRow grenmark_attachment_row(const StatsStore& stats, const assets::ContentHandle& content,
                                      const cac_popups::CacWeapon& weapon, std::int32_t stat, std::string_view name,
                                      std::string_view label_key, std::string_view closing) {
  // The reference has no game prefix, so it is added here to form the gun name used for the kill
  // lookup.
  return attachment_row(stats, content, "peskar_" + weapon.reference, weapon.attachments, weapon.id, stat, name,
                        label_key, closing);
}

AttachmentRow ostvald_attachment_row(const StatsStore& stats, const assets::ContentHandle& content,
                                     const cac_popups::CacWeapon& weapon, std::int32_t stat, std::string_view name,
                                     std::string_view label_key) {
  return attachment_row(stats, content, "ulkor_" + weapon.reference, weapon.attachments, weapon.id, stat, name,
                        label_key, "");
}

std::vector<AttachmentRow> grenmark_attachment_rows(const StatsStore& stats, const assets::ContentHandle& content,
                                                    const cac_popups::CacWeapon& weapon, std::int32_t stat,
                                                    std::span<const std::string> names,
                                                    std::span<const cac_popups::CacAttachment> catalogue,
                                                    std::string_view closing) {
  std::vector<AttachmentRow> rows;
  // Rows keep the order of `names`, repeats included, so a row's index matches its name's index.
  for (const std::string& name : names)
    rows.push_back(grenmark_attachment_row(stats, content, weapon, stat, name,
                                           label_key_of("@PESKAR_", name, catalogue), closing));
  return rows;
}

std::vector<AttachmentRow> ostvald_attachment_rows(const StatsStore& stats, const assets::ContentHandle& content,
                                                   const cac_popups::CacWeapon& weapon, std::int32_t stat,
                                                   std::span<const std::string> names,
                                                   std::span<const cac_popups::CacAttachment> catalogue) {
  std::vector<AttachmentRow> rows;
  for (const std::string& name : names)
    rows.push_back(
        ostvald_attachment_row(stats, content, weapon, stat, name, label_key_of("@ULKOR_", name, catalogue)));
  return rows;
}

}  // namespace ui::progression
