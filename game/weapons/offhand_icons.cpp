/*
 * Builds the row by moving one running x leftwards from the ammunition counter. Frags come first,
 * then the special grenades, then the equipment item, and x drops by an icon's width before that
 * grenade icon is added. The gaps between groups are taken from the same x, so changing one shifts
 * everything after it.
 */
#include "game/weapons/offhand_icons.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace weapons {

std::optional<std::string_view> grenade_hud_icon(std::string_view name) {
  if (name == "Frag Grenade") return "hud_us_grenade";
  if (name == "Flashbang") return "hud_us_flashgrenade";
  if (name == "Stun Grenade") return "hud_us_stungrenade";
  if (name == "Smoke Grenade") return "hud_us_smokegrenade";
  return std::nullopt;
}

float ammo_counter_width(const WeaponStats& held) {
  switch (held.ammo_counter_clip) {
    case 2:
    case 3:
      return 34.0f;
    case 4:
      return 66.0f;
    case 5:
      return 60.0f;
    default:
      // Three units a round, capped at 30 rounds: a clip of 8 gives 24, a clip of 100 gives 90.
      return 3.0f * static_cast<float>(std::min<std::uint32_t>(held.clip_size, 30));
  }
}

std::vector<OffhandItem> offhand_icons(const WeaponStats& held, const OffhandCounts& counts,
                                       const WeaponStats* inventory, std::uint32_t inventory_rounds) {
  using K = OffhandItem::Kind;
  std::vector<OffhandItem> out;
  // With a width of 90 this starts at -136, so the first frag lands at -158.
  float x = -36.0f - ammo_counter_width(held) - 10.0f;
  for (std::uint32_t k = 0; k < counts.frags; ++k) {
    x -= 22.0f;
    out.push_back({K::Image, "hud_us_grenade", x, -26.0f, 22.0f, 0.8f});
  }
  x -= 6.0f;
  if (counts.special_kind != 255) {
    // A kind that is set but used up draws nothing, yet still widens the gap before the equipment
    // item.
    if (counts.specials == 0) {
      x -= 6.0f;
    } else {
      const char* icon = counts.special_kind == 1   ? "hud_us_flashgrenade"
                         : counts.special_kind == 2 ? "hud_us_stungrenade"
                         : counts.special_kind == 3 ? "hud_us_smokegrenade"
                                                    : "hud_us_grenade";
      for (std::uint32_t k = 0; k < counts.specials; ++k) {
        x -= 22.0f;
        out.push_back({K::Image, icon, x, -26.0f, 22.0f, 0.8f});
      }
      x -= 6.0f;
    }
  }
  if (!inventory) return out;
  x -= 14.0f;
  out.push_back({K::Text, fmt::format("{}", inventory_rounds), x + 12.0f, -6.0f, 14.4f, 0.75f});
  // With no rounds left the icon stays in place but is dimmed.
  out.push_back({K::Image, inventory->kill_icon, x - 22.0f, -26.0f, 22.0f, inventory_rounds != 0 ? 0.8f : 0.3f});
  return out;
}

std::string grenade_screenshot_name(std::uint32_t shot, std::string_view label) {
  return fmt::format("grenade_{}_{}.png", shot, label);
}

}  // namespace weapons
