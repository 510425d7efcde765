#pragma once
// The ammunition counter in the lower right corner: the modern panel (clip
// over reserve, gun silhouette and name, one column per throwable or
// inventory item with its key) and the classic one (one small image per clip
// position). And the key labels the HUD shows for actions and the use button.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// The display name of the key bound to action 0..26 (the shared names, else the default binding).
std::string action_key_name(const killstreaks::KeyLabels* labels, std::uint8_t action);
// "X" on an Xbox-style pad, "Square" on a PlayStation pad, else the key bound to use.
std::string use_button_label(std::uint8_t device, std::string_view activate_key);


struct AmmoPanelEntry {
  std::string image;
  std::uint32_t count = 0;
  std::string key;
  friend bool operator==(const AmmoPanelEntry&, const AmmoPanelEntry&) = default;
};
// The inventory item's image by its internal name.
std::string inventory_item_image(const weapons::WeaponStats& item);
std::vector<AmmoPanelEntry> ammo_panel_entries(const std::optional<GrenadeCounts>& grenades,
                                               const weapons::WeaponStats* inventory, std::uint32_t inventory_total,
                                               std::uint8_t device, const killstreaks::KeyLabels* labels);

// The weapon-name record: the name shown and when it last changed.
struct WeaponName {
  std::string text;
  float time = kNever;
};

void hud_ammo_counter(HudPainter& p, const weapons::WeaponState& weapon, const WeaponName& name, float now,
                      const std::optional<GrenadeCounts>& grenades, const weapons::WeaponStats* inventory,
                      std::uint32_t inventory_total, std::uint8_t device, const killstreaks::KeyLabels* labels);
void hud_ammo_counter_classic(HudPainter& p, const weapons::WeaponState& weapon, const WeaponName& name, float now);

}  // namespace ui::hud
