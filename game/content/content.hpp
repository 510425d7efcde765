#pragma once
// The loaded-content record: the zones of the running match and what has
// been built from them. Every cache remembers failures too (a cached none is
// final); nothing is evicted; the next map load replaces the whole record.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/mesh.hpp"
#include "game/textures/image_handle.hpp"
#include "game/textures/texture_cache.hpp"

namespace drelk {
class QzdArchiveSet;
struct DecodedAnim;
}  // namespace drelk
namespace eng {
struct StandardMaterial;
}
namespace models {
struct ZoneModel;
}

namespace content {

using MaterialHandle = eng::Handle<eng::StandardMaterial>;
// A converted material and whether it draws the sky.
struct ConvertedMaterial {
  std::optional<MaterialHandle> material;
  bool is_sky = false;
};

struct Content {
  // Its writers fill the caches below with what the zones make, the same
  // values whichever fills first; a new record comes with a map load.
  using writes_commute = void;
  // Zone 0 is the map zone, zone 1 the shared multiplayer zone, for a match.
  std::shared_ptr<const std::vector<drelk::Zone>> zones;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  textures::GameTextureCache texture_cache;
  // (zone, model asset, surface)
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::optional<eng::Handle<eng::Mesh>>> mesh_cache;
  // (zone, material asset) of the defining material
  std::map<std::pair<std::size_t, std::size_t>, ConvertedMaterial> material_cache;
  // By requested name, exact bytes; null is a remembered failure.
  std::unordered_map<std::string, std::shared_ptr<const models::ZoneModel>> model_cache;
  std::unordered_map<std::string, std::shared_ptr<const drelk::DecodedAnim>> clip_cache;
  // The materials converted by the objective rule, by asset id: they go with
  // this record when the match is left.
  std::vector<eng::AssetId> objective_materials;

  std::size_t zone_count() const { return zones ? zones->size() : 0; }
  const drelk::Zone& zone(std::size_t i) const;
};

// Appends a zone at the end of the record's zone list (a new list: holders
// of the old one keep it) and answers the zone as listed. The caches stay:
// the zones before it keep their places.
std::shared_ptr<const drelk::Zone> content_append_zone(Content& c, const drelk::Zone& zone);

// A record over these zones and archives with every cache empty.
Content new_model_spawn_ctx(std::shared_ptr<const std::vector<drelk::Zone>> zones,
                            std::shared_ptr<const drelk::QzdArchiveSet> archives);

}  // namespace content
