#pragma once
// The rows of a create-a-class attachment list for a Grenmark or an Ostvald
// gun: a locked attachment shows the kills still missing ("Silencer  ·
// 12/25 kills") and cannot be chosen; any other row writes the attachment's
// value into the class slot and closes the popup.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/cac_popups/contents.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"

namespace ui::progression {

struct AttachmentRow {
  std::string label;   // a localized-string key, or the finished text of a locked row
  std::string action;  // empty for a locked row
  std::string key;     // the attachment name
  friend bool operator==(const AttachmentRow&, const AttachmentRow&) = default;
};

// "{text}  ·  {kills}/{needed} kills" with the kills capped at the number needed.
std::string locked_attachment_label(std::string_view text, std::uint64_t kills, std::uint64_t needed);

// One row for `name` labelled `label_key`, for the gun "peskar_"/"ulkor_" +
// the weapon's reference in class slot `stat`; `closing` follows the script
// of a Grenmark row (Ostvald rows have none).
AttachmentRow grenmark_attachment_row(const StatsStore& stats, const assets::ContentHandle& content,
                                      const cac_popups::CacWeapon& weapon, std::int32_t stat, std::string_view name,
                                      std::string_view label_key, std::string_view closing);
AttachmentRow ostvald_attachment_row(const StatsStore& stats, const assets::ContentHandle& content,
                                     const cac_popups::CacWeapon& weapon, std::int32_t stat, std::string_view name,
                                     std::string_view label_key);

// One row per attachment name, labelled "@PESKAR_"/"@ULKOR_" and the
// upper-cased label of the catalogue's entry of that name (ASCII case
// ignored), or of the name itself.
std::vector<AttachmentRow> grenmark_attachment_rows(const StatsStore& stats, const assets::ContentHandle& content,
                                                    const cac_popups::CacWeapon& weapon, std::int32_t stat,
                                                    std::span<const std::string> names,
                                                    std::span<const cac_popups::CacAttachment> catalogue,
                                                    std::string_view closing);
std::vector<AttachmentRow> ostvald_attachment_rows(const StatsStore& stats, const assets::ContentHandle& content,
                                                   const cac_popups::CacWeapon& weapon, std::int32_t stat,
                                                   std::span<const std::string> names,
                                                   std::span<const cac_popups::CacAttachment> catalogue);

}  // namespace ui::progression
