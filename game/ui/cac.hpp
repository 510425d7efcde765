#pragma once
// The create-a-class attachment choices of a class slot: the attachment mask
// a slot holds (stat S + 4000 beside the base game's single attachment in
// S + 1), the rules of each game for toggling one attachment, storing a new
// mask with the perk slot it implies, the labels of attachments, and the
// recognisers of item texts that show a slot's attachment.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::cac {

// The 27 attachment names of every game but Sorrel, and the 16 of Sorrel,
// in the order a mask is written back as names.
extern const std::array<std::string_view, 27> kDisplayOrder;
extern const std::array<std::string_view, 16> kSorrelDisplayOrder;

// The names of the mask's bits in the display order of the weapon's kind
// ("tosvik_" weapons take Sorrel's order), joined by "+".
std::string mask_attachment_names(std::string_view weapon, std::int32_t mask);

// The first of the bit table's first 27 names whose bit is in the mask, or "none".
std::string_view attachment_flag_name(std::int32_t mask);

// The attachment mask of class slot s: stat s + 4000 for an optional game's
// weapon (stat s above 399); for a base-game weapon the stored mask while its
// first attachment is the one stat s + 1 names, else that attachment's bit.
std::int32_t slot_attachment_mask(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t s);

// An attachment of an optional game as its content lists it.
struct AttachmentEntry {
  std::string name, label;
  std::optional<std::string> group;  // exclusive group, none when the attachment has none
};
using ForbiddenPairs = std::set<std::pair<std::string, std::string>>;

// The installed games' lists; none when that game's content is not loaded.
std::optional<std::vector<AttachmentEntry>> grenmark_attachment_entries();
std::optional<std::vector<AttachmentEntry>> ostvald_attachment_entries();
std::optional<std::vector<AttachmentEntry>> sorrel_attachment_entries();
const ForbiddenPairs* sorrel_forbidden_pairs();

// Whether two Sorrel attachments may be fitted together: never a name with
// itself, never a pair listed in either order.
bool sorrel_attachments_combine(const ForbiddenPairs& forbidden, std::string_view a, std::string_view b);
// The mask without the present attachments that the new one (of group
// `group`) pushes out: those of the same Grenmark group, or, for a new
// attachment without a group, those that have no Grenmark entry.
std::int32_t grenmark_group_filter(std::int32_t mask, std::span<const std::string_view> present,
                                   std::span<const AttachmentEntry> entries, const std::optional<std::string>& group);

// The toggles of one clicked attachment name: clicking a fitted attachment
// removes it; a name without a bit gives 0. Harnak keeps combinations but one
// sight, and grip or launcher; "gl" stands alone. Ostvald keeps one. Sorrel
// keeps at most one other attachment that combines with the new one;
// Grenmark drops those of the new one's exclusive group. Null content means
// the game's content is not loaded.
std::int32_t attachment_toggle_harnak(std::int32_t mask, std::string_view name);
std::int32_t attachment_toggle_ostvald(std::int32_t mask, std::string_view name);
std::int32_t attachment_toggle_sorrel(std::int32_t mask, std::string_view name, const ForbiddenPairs* forbidden);
std::int32_t attachment_toggle_grenmark(std::int32_t mask, std::string_view name,
                                        const std::vector<AttachmentEntry>* entries);
// The same with the installed content.
std::int32_t attachment_toggle_sorrel(std::int32_t mask, std::string_view name);
std::int32_t attachment_toggle_grenmark(std::int32_t mask, std::string_view name);

// The toggle of the weapon number w's game (below 400 Harnak, 600-799
// Ostvald, 800-999 Sorrel, every other number from 400 Grenmark).
std::int32_t toggle_for_weapon(std::int32_t w, std::int32_t mask, std::string_view key);
// The same rule chosen by a weapon's reference name prefix ("peskar_",
// "ulkor_", "tosvik_", else Harnak).
std::int32_t toggle_for_weapon_name(std::string_view weapon, std::int32_t mask, std::string_view key);

// Stores a class weapon slot's attachments: for an optional game's weapon
// the mask and a zero single attachment; otherwise the mask, the single
// attachment number of its first attachment, and the class's first perk slot
// re-derived (191 launcher, 192 grip on the primary, 193 either on the
// secondary, a forced value falling back to 190 once neither is fitted).
void cac_attachment_store(StatsStore& stats_store, const assets::ContentHandle& content, std::int32_t slot,
                          std::int32_t mask);

// The display label of an attachment: the attachment table's string, a
// built-in label for the base game's five attachments, else the name.
std::string attachment_label(const assets::ContentHandle& content, std::string_view name);
// The labels of attachments for drawing: an optional game's own label when
// one of its lists has the name (Grenmark, then Ostvald, then Sorrel), else
// the attachment table's string localized.
std::vector<std::string> attachment_labels(const assets::ContentHandle& content,
                                           const std::vector<AttachmentEntry>* grenmark,
                                           const std::vector<AttachmentEntry>* ostvald,
                                           const std::vector<AttachmentEntry>* sorrel,
                                           std::span<const std::string_view> names);

// An item text that shows a custom class slot's attachment (a stat 202..249
// ending in 2 or 4 read into column 3 of "mp/attachmenttable.csv"): the
// slot's weapon stat.
std::optional<std::int32_t> custom_class_stat_in_expr(const drelk::zone::generic::Expression& tokens);
// The same for the class list's highlighted class ("ui_custom_class_highlighted").
using SettingReader = std::function<std::string(std::string_view)>;
std::optional<std::int32_t> highlighted_class_stat_in_expr(const drelk::zone::generic::Expression& tokens,
                                                           const SettingReader& setting);

// The text of an item that shows a class slot's attachment (found by the two
// recognisers above) when the slot holds more than the base game's single
// attachment: the labels of all its attachments joined by " + "; none when
// the item's own text serves.
std::optional<std::string> cac_attachment_item_text(const MenuCore& core, const StatsStore& stats,
                                                    const assets::ContentHandle& content,
                                                    const drelk::zone::generic::Expression& text_exp);

// The services the menu runtime calls by their older names: the mask, the
// four rules (Harnak, Ostvald, Grenmark, Sorrel) and the store.
std::int32_t weapon_unlock_stat_lookup(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t v);
std::int32_t cac_custom_class_ownerdraw(std::int32_t bits, std::string_view key);
std::int32_t cac_camo_popup_open(std::int32_t bits, std::string_view key);
std::int32_t cac_attachment_label(std::int32_t bits, std::string_view key);
std::int32_t cac_camo_item_name(std::int32_t bits, std::string_view key);
void cac_ownerdraw_dispatch(StatsStore& stats, const assets::ContentHandle& content, std::int32_t v, std::int32_t bits);

}  // namespace ui::cac
