#pragma once
// The classic-style supply menus: the two rows added to the base game's main
// menu ("Character" and the supply-drop count), the two variant rows added to
// its create-a-class popups, both cloned from rows the menus already have,
// and the overlay drawn over the supply screens and those popups (drop
// counts, timer, collection counts, the three boxes, the variant and
// character details, check marks on what is equipped or worn).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace loadout {
struct WeaponVariant;
}

namespace ui::supply {

using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

// The four rarity tiers, indexed by a variant's or character's tier.
struct SupplyTier {
  std::string_view name;
  std::array<float, 3> colour;
  std::uint32_t chance;
  std::string_view contents;
  float flash;
};
extern const std::array<SupplyTier, 4> SUPPLY_TIERS;
// A tier's row; tiers past the last count as the last.
const SupplyTier& supply_tier(std::uint8_t tier);
// "HARNAK", "GRENMARK" or "OSTVALD" for a source game 0, 1 or 2.
std::string_view supply_source_label(std::uint8_t game);

// Copies of the left-aligned items with x below 230 whose y lies within 0.5 of `height`.
std::vector<Item> supply_column_items(const std::vector<Item>& items, float height);
// 1 plus the largest number the items' visible-when expressions compare
// with ui_highlight, or 1 without any.
std::int32_t supply_items_scan(const std::vector<Item>& items);
// One new row from the template items: each copied to y, unnamed, its
// highlight test set to `highlight`; buttons get the text and the action,
// and their mouse-enter highlight number.
std::vector<Item> supply_row_clone(const std::vector<Item>& row, float y, std::int32_t highlight,
                                   const drelk::zone::generic::Expression& text, std::string_view action);
// The main menu with "Character" and the supply-drop row; none without a
// left-column button at height 250.
std::optional<Menu> supply_hub_items(const Menu& menu);
// A create-a-class popup with "Primary Variant" and "Secondary Variant";
// none without "statgetindvar" in its open script or a left-column button at height 198.
std::optional<Menu> supply_variant_items(const Menu& menu);
// The number after the first "statgetindvar " of the menu's open script
// (compared in lower case); none without digits or when they do not fit 32 bits.
std::optional<std::int32_t> menu_statgetindvar_index(const Menu& menu);
// The variant a script's "supplyEquip" command names (its second quoted argument).
std::optional<std::string> script_supply_equip_args(std::string_view script);

// A setting read as a signed 32-bit decimal (a leading "+" allowed); none otherwise.
std::optional<std::int32_t> supply_setting_int(const MenuCore& core, std::string_view name);
// The weapon a class slot stat holds: column 4 of the stats table row whose column 0 is the stat's value.
std::string supply_slot_weapon(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t slot);
// A camo's localized name: column 3 of the attachment table's row whose column 11 is the camo number.
std::string supply_camo_name(const assets::ContentHandle& content, std::uint64_t camo);
// A variant's modifier lines: the sign repeated by the amount, then the
// attribute's name; the flag tells an improvement.
std::vector<std::pair<std::string, bool>> variant_modifier_lines(const loadout::WeaponVariant& v);

// "Next drop in " text: the time still needed as m:ss, rounded up to the
// next whole second and not below 0.
std::string supply_time_left(float seconds);
// "No supply drops to open", "1 supply drop to open", "N supply drops to open".
std::string supply_drop_count_text(std::uint32_t drops);

// What one slot of the three boxes shows at `now` (ms): the revealed card's
// age, or a closed box (pulsing while an opening runs).
struct SupplySlotShow {
  bool box = true;
  bool pulsing = false;
  std::int64_t card_age = 0;  // when not a box
  friend bool operator==(const SupplySlotShow&, const SupplySlotShow&) = default;
};
SupplySlotShow supply_slot_show(bool has_item, std::optional<std::int64_t> opened_at, std::int64_t now,
                                std::uint32_t slot);

// The drawing context of the overlays: positions on the 640 x 480 virtual
// screen, x from the left (alignment 1) or from the right (3), y plus the offset.
struct SupplyDrawContext {
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  const BrowserView& browser;
  const FrontEndView& front_end;
  const draw::ScreenPlacement& placement;
  std::vector<draw::DrawCommand>& commands;
  float y_offset = 0;
  std::uint8_t horz_align = 1;
};
// Text anchored left (0), centred (1) or right (2); returns its width in virtual units.
float supply_draw_text(SupplyDrawContext& c, float x, float y, std::uint8_t anchor, float scale, std::string_view text,
                       const draw::Colour& colour);
float supply_text_width(const SupplyDrawContext& c, float scale, std::string_view text);
void supply_draw_fill(SupplyDrawContext& c, float x, float y, float w, float h, const draw::Colour& colour);
void supply_draw_frame(SupplyDrawContext& c, float x, float y, float w, float h, const draw::Colour& colour);
void supply_box_draw(SupplyDrawContext& c, float x, std::int64_t t, bool pulsing);

// The overlay of one open menu: "supply_drops", "supply_variants",
// "supply_character" and the create-a-class popups; nothing for others.
// `now` is the menu clock in milliseconds.
void supply_menu_draw(ConstMenuRecords state, const OpenMenu& entry, const draw::ScreenPlacement& placement,
                      std::vector<draw::DrawCommand>& commands, std::int64_t now);

}  // namespace ui::supply
