#pragma once
// How deep bullets of each penetration class go through each surface type,
// from the base game's "info/bullet_penetration_mp" text.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace eng {
class World;
}

namespace weapons {

// Indexed by the surface types of terrain::kSurfaceNames.
inline constexpr std::size_t kSurfaceCount = 29;

// Resource: inches a bullet of class 1, 2, 3 (rows 0, 1, 2) passes through
// in each surface before its damage is spent; 0 stops it there.
struct Penetration {
  std::array<std::array<float, kSurfaceCount>, 3> depth{};
  // The depth for a weapon's penetration class (0 for class 0 or out of range).
  float depth_for(std::uint8_t penetrate_type, std::size_t surface) const;
  friend bool operator==(const Penetration&, const Penetration&) = default;
};

// The table of an info string ("\small_wood\2\medium_wood\5"); every cell
// not named is 0, malformed pairs are skipped.
Penetration parse_penetration_table(std::string_view text);

// Match-start system: refills the resource from the loaded zones' asset, or
// warns and keeps the previous table when the zones lack it.
void load_penetration_table(eng::World& world);

}  // namespace weapons
