#pragma once
// The rows the create-a-class popups list for the optional games' guns: a
// Grenmark gun's camos and a Sorrel gun's attachments, each a text, a key
// and a "statsetusingtable" script that writes the class stat from the
// attachment table and closes the popup.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tosvik {
struct SorrelAttachment;
}

namespace ui::camos {

struct CacPopupRow {
  std::string text;    // a localized string key after "@"
  std::string action;
  std::string extra;   // the text the builder gives every row of the popup
  std::string key;     // the camo key or the attachment name
  friend bool operator==(const CacPopupRow&, const CacPopupRow&) = default;
};

struct GrenmarkCamoEntry {
  std::string name;
  std::uint64_t number = 0;
};
// Each camo writes column 11 of its "peskar_camo_<number>" row into the
// class slot's camo stat (the class's tens plus 9).
std::vector<CacPopupRow> cac_camo_popup_rows(std::span<const GrenmarkCamoEntry> camos, std::int32_t stat,
                                             std::string_view extra);

// One attachment row: column 9 of the attachment's row into stat + 1.
CacPopupRow cac_attachment_popup_row(std::string text, std::string_view name, std::int32_t stat,
                                     std::string_view extra, std::string_view extra_script);
// Each attachment named by the gun, labelled with its Sorrel record's display key (its own name without one).
std::vector<CacPopupRow> cac_attachment_popup_rows(std::span<const std::string> names,
                                                   std::span<const tosvik::SorrelAttachment> records, std::int32_t stat,
                                                   std::string_view extra, std::string_view extra_script);

}  // namespace ui::camos
