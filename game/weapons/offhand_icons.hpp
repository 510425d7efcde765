#pragma once
// The HUD's offhand row: grenade icons with the counts held, and the
// equipment item's count and icon, laid out right to left from the
// ammunition counter on the 640x480 virtual screen (coordinates measured
// from the right and bottom edges; the HUD draws the items).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/stats.hpp"

namespace weapons {

// The icon material of a grenade by its display name (exact); none otherwise.
std::optional<std::string_view> grenade_hud_icon(std::string_view display_name);

// The width of the ammunition counter the row sits left of.
float ammo_counter_width(const WeaponStats& held);

struct OffhandItem {
  enum class Kind : std::uint8_t { Image, Text } kind = Kind::Image;
  std::string content;  // material name, or the text
  float x = 0.0f, y = 0.0f;
  float size = 0.0f;  // the image's width and height, or the text's size
  float alpha = 1.0f;
  friend bool operator==(const OffhandItem&, const OffhandItem&) = default;
};

struct OffhandCounts {
  std::uint32_t frags = 0;
  std::uint32_t specials = 0;
  std::uint8_t special_kind = 255;  // 1 flash, 2 stun, 3 smoke; 255 none
};

// The row's items in drawing order.
std::vector<OffhandItem> offhand_icons(const WeaponStats& held, const OffhandCounts& counts,
                                       const WeaponStats* inventory, std::uint32_t inventory_rounds);

// The grenade test's screenshot file name: "grenade_<shot>_<label>.png".
std::string grenade_screenshot_name(std::uint32_t shot, std::string_view label);

}  // namespace weapons
