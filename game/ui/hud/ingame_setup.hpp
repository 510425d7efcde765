#pragma once
// What the in-game HUD and menus need from the menus' content once a match
// runs: the pads' D-pad pictures under their UI names, the match zones' menus
// (once per run), the "scoreboard" entry of the HUD's menus, and at every
// map change the match zones' materials and six fixed material aliases.
#include <array>
#include <string_view>
#include <utility>

namespace eng {
class World;
}

namespace ui::hud {

// The UI names of the two pad families' D-pad pictures (family 0, 1).
inline constexpr std::array<std::string_view, 2> kPadDpadImages = {"tarnwick_pad_xbox_dpad", "tarnwick_pad_ps_dpad"};

// Material name to the image shown for it, added at every map change.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMaterialAliases = {{
    {"faction_128_usmc", "faction_128_usmc_silver"},
    {"faction_128_dez", "faction_128_dez_black"},
    {"faction_128_arab", "faction_128_arab_gold"},
    {"faction_128_ussr", "faction_128_russia_red"},
    {"map_artillery_selector", "artilleryarea"},
    {"nightvision_overlay_goggles", "nightvision_overlay_goggles"},
}};

// The system; runs every frame of a match, before the HUD is drawn.
void hud_ingame_ui_setup(eng::World& world);

}  // namespace ui::hud
