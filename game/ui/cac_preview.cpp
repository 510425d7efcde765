/*
 * Works out which gun a create-a-class slot should show, and queues one character-and-gun figure
 * for a menu. The slot's weapon, attachment mask and camo come from the stats store; the top open
 * menu may then replace the mask or camo with what its hovered row implies, and a camo of 0 falls
 * back to a supply variant. The result is a text spec and a packed camo word, which the drawing
 * function joins with the worn character into one preview key. The menu, stats and supply state
 * are read without being changed.
 */
#include "game/ui/cac_preview.hpp"

#include <algorithm>
#include <limits>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/cac_popups/keys.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::cac {
namespace {

std::optional<std::int32_t> integer_setting(const MenuCore& core, std::string_view name) {
  return base::parse_i32(base::trim_ascii(dvar_get(core, name)));
}

// The weapon of a class slot; the stats table's "none" row (an empty slot reads as item 0) is no weapon.
std::string slot_weapon(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t slot) {
  std::string weapon = camos::stats_table_weapon_index(stats, content, slot);
  if (weapon == "none") weapon.clear();
  return weapon;
}

// Whether the top menu edits class slot `slot`.
bool top_menu_edits(const OpenMenu& top, std::span<const OpenMenu> open, std::int32_t slot) {
  if (const auto parsed = camos::cac_popup_name_parse(top.name)) return *parsed == slot;
  // The name gives no slot here: a popup that is not for secondaries matches a primary slot such
  // as 201, a secondary popup the other slots. The class is not compared.
  return cac_popup_edits_secondary(open) != (slot % 10 == 1);
}

}  // namespace

std::optional<GunPreview> cac_slot_gun_preview(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, std::int32_t slot) {
  if (slot == 0) {
    const std::string highlighted = dvar_get(core, "ui_primary_highlighted");
    if (highlighted.empty() || highlighted == "0") return std::nullopt;
    return GunPreview{highlighted + ":", 0};
  }
  // The headroom of 5300 keeps the indexes of companion stats, such as 4201 and 5101 for slot 201,
  // within 32 bits.
  if (slot < 0 || slot > std::numeric_limits<std::int32_t>::max() - 5300) return std::nullopt;
  const bool perk = slot % 10 == 5;
  const std::string weapon = slot_weapon(stats, content, slot);
  std::int32_t mask = perk ? 0 : slot_attachment_mask(stats, content, slot);
  std::int64_t camo = camos::class_slot_camo(stats, content, slot);

  const OpenMenu* top = core.open.empty() ? nullptr : &core.open.back();
  if (top && top_menu_edits(*top, core.open, slot)) {
    if (top->name.find("attachment_popup") != std::string::npos) {
      const std::string hovered = dvar_get(core, "ui_attachment_highlighted");
      // A name without a bit, such as "none", still goes through the toggle; one whose bit is
      // already in the mask leaves the mask as it is.
      const auto bit = assets::attachment_bit(hovered);
      // The figure shows the gun as the click would leave it.
      if (!hovered.empty() && hovered != "0" && !(bit && (mask & *bit) != 0))
        mask = toggle_for_weapon_name(weapon, mask, hovered);
    } else if (top->name.find("popup_cac_camo") != std::string::npos) {
      const std::string row =
          ui_table_lookup(*content, "mp/attachmenttable.csv", 4, dvar_get(core, "ui_camo_highlighted"), 11);
      // 999 or unreadable text keeps the slot's own camo; other numbers replace it, even negative
      // ones.
      if (const auto n = base::parse_i32(base::trim_ascii(row)); n && *n != 999) camo = *n;
    }
  }
  if (weapon.empty()) return std::nullopt;

  if (camo == 0) {
    const loadout::WeaponVariant* variant = nullptr;
    const std::string hovered_variant = dvar_get(core, "ui_variant_highlighted");
    // A ui_supply_slot that does not parse equals no slot, so the equipped variant is used.
    if (top && top->name == "supply_variants" && integer_setting(core, "ui_supply_slot") == slot &&
        !hovered_variant.empty())
      variant = loadout::weapon_catalog_find(hovered_variant);
    else
      variant = core.supply.with(
          [&](const ::supply::SupplyState& s) { return camos::slot_equipped_variant(s, slot, weapon); });
    // A hovered variant of another weapon adds no camo, and the equipped one is not tried after
    // it. The cap keeps the number below bit 16, where the reticle fields start.
    if (variant && variant->weapon == weapon)
      camo = static_cast<std::int64_t>(std::min<std::uint64_t>(variant->camo, 65535));
  }

  camos::Reticle reticle;
  if (!perk) reticle = camos::reticle_stat_read(stats, slot);
  // Camo 3 with shape 5, colour 1 and size code 2 packs to 0x02150003.
  return GunPreview{weapon + ":" + mask_attachment_names(weapon, mask),
                    camos::camo_word(camo, reticle.shape, reticle.colour, reticle.size_code)};
}

bool cac_popup_edits_secondary(std::span<const OpenMenu> open) {
  if (open.empty()) return false;
  const std::string& name = open.back().name;
  std::optional<std::int32_t> slot = camos::cac_popup_name_parse(name);
  // The first parser to find a slot decides; the name's ending counts only when none does.
  if (!slot) slot = cac_popups::peskar_key_stat(name);
  if (!slot) slot = cac_popups::ulkor_key_stat(name);
  if (!slot) slot = cac_popups::tosvik_key_stat(name);
  // The remainder keeps the sign, so -203 gives -3 and still counts as a secondary.
  if (slot) return *slot % 10 == 3 || *slot % 10 == -3;
  return name.ends_with("2") || name.ends_with("secondary") || name.ends_with("pistol");
}

void menu_items_ownerdraw(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                          const Menu& menu, float width, float scale, std::vector<draw::DrawCommand>& out) {
  for (const auto& item : menu.items) {
    const auto slot = camos::class_gun_expr_match(item.material_exp);
    if (!slot || *slot % 10 != 1) continue;
    std::int32_t shown = *slot;
    if (cac_popup_edits_secondary(core.open) && !slot_weapon(stats, content, *slot + 2).empty()) shown = *slot + 2;
    const auto preview = cac_slot_gun_preview(core, stats, content, shown);
    if (!preview) return;
    const std::string character = core.supply.with([](const ::supply::SupplyState& s) {
      return std::string(wardrobe::find_character_def(s.worn_character, s.owned_characters).key);
    });
    const std::string key = "char:" + character + "|gun:" + preview->spec + "|camo:" + std::to_string(preview->camo);
    // At width 1280 and scale 1.5 the left edge is 640 - 307.5 = 332.5.
    draw::draw_list_push(out, draw::Preview{key, "", width / 2 - 205 * scale, 30 * scale, 273 * scale, 415 * scale,
                                            preview->camo, 2000});
    return;
  }
}

}  // namespace ui::cac
