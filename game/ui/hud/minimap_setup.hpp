#pragma once
// How the loaded map lies on its minimap image, worked out at every match
// start: the image the level script names, the area between the two
// "minimap_corner" entities made square, and north from the world entity's
// "northyaw". Kept as the resource ui::hud::Minimap; a map without exactly
// two corners (or with an area of no extent) has no minimap.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "game/ui/hud/hud_state.hpp"

namespace drelk {
struct ZoneAsset;
}
namespace eng {
class World;
}

namespace ui::hud {

// The record in debug form, for the log.
std::string minimap_debug_text(const Minimap& m);

// The (x, y) origins of the entities whose "targetname" is "minimap_corner", in entity order.
std::vector<std::array<float, 2>> minimap_corners(std::span<const drelk::MapEntity> entities);

// The "northyaw" of the first "worldspawn", in radians; 0 when missing or not a number.
float minimap_north_yaw(std::span<const drelk::MapEntity> entities);

// The image name quoted after "setupMiniMap(" in the raw script file `script`
// (name compared without ASCII case), or none.
std::optional<std::string> level_script_minimap_parse(std::string_view script, const drelk::ZoneAsset& asset);

// The geometry of two opposite corners and a north yaw; none when the
// squared area has no extent (the map place of a point would be undefined).
std::optional<Minimap> minimap_from_corners(std::array<float, 2> p1, std::array<float, 2> p2, float yaw,
                                            std::string material);

// System, once per match start: replaces the resource (or removes it).
void hud_minimap_update(eng::World& world);

}  // namespace ui::hud
