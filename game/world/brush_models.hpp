#pragma once
// Brush-model placements from the map entities and the clip map's dynamic
// entities, and the set of brush models that keep an entity of their own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "drelk/entity/entity.hpp"
#include "drelk/zone/zone.hpp"
#include "game/content/map_entities.hpp"

namespace world {

using BrushPlacement = content::ScriptBrush;  // number, engine position, rotation
using BrushModelSet = std::unordered_set<std::uint64_t>;

// False for game objects and for exploder pieces named "exploder" or "exploderchunk".
bool brush_model_is_kept(const drelk::MapEntity& e);
// "*" followed by a decimal number (one leading "+" allowed, no overflow) that is not 0.
std::optional<std::uint64_t> brush_model_number(std::string_view model);
void collect_script_brush_models(std::span<const drelk::MapEntity> entities, BrushModelSet& set);
// The headquarters hub's scripted brush models: its hangar door and clip
// and rifle range door (by targetname), its deck, range and ship targets (by
// script_noteworthy) and the brush model two "target" steps down each
// target's chain.
BrushModelSet scripted_brush_models(std::span<const drelk::MapEntity> entities);
// Who moves brush models of the map: a campaign mission's scripts, or the
// headquarters hub.
struct BrushModelOwners {
  bool campaign = false;
  bool hub = false;
};
// The brush models that keep an entity of their own: the hub's selection
// while the hub runs, else in a campaign mission its kept script brush
// models; empty otherwise and with TARNWICK_STATIC_BRUSHES set.
BrushModelSet static_brush_models(std::span<const drelk::Zone> zones, BrushModelOwners owners);

// A dynamic entity's pose quaternion (x, y, z, w) in engine axes; a zero
// quaternion turns nothing.
glm::quat dyn_entity_rotation(const std::array<float, 4>& quat);
std::vector<BrushPlacement> dyn_entity_brush_placements(const drelk::ClipMapAsset& clip);
std::vector<BrushPlacement> brush_model_placements_from_map(const drelk::ClipMapAsset& clip,
                                                            std::span<const drelk::MapEntity> entities);

// The first asset of a kind in a zone.
template <class T>
const T* first_asset(const drelk::Zone& zone) {
  for (const auto& a : zone.assets)
    if (const T* v = ::drelk::asset_if<T>(&a.value)) return v;
  return nullptr;
}
// The map-entity list of a map zone (empty without a map-entity asset).
std::vector<drelk::MapEntity> map_entities(const drelk::Zone& zone);

}  // namespace world
