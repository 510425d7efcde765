#pragma once
// What a map load publishes for the rest of the match: the spawn points, the
// reflection probes with their cube textures, the sky cube, and a few
// process-wide values the texture loader, lighting and collision read.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/content/map_entities.hpp"

namespace world {

// The map's spawn points in map-entity order (engine metres, facing yaw).
struct MapInfo {
  std::vector<content::SpawnPoint> spawn_points;
};

// A reflection probe that has a cube texture.
struct MapProbe {
  eng::Handle<eng::Image> texture;
  glm::vec3 origin{0};  // engine metres
  float last_mip = 0;   // mip-level count - 1; 0 when the image is not in the store
};
struct MapProbes {
  std::vector<MapProbe> probes;
};

// The map's sky cube, present only when the map has one.
struct MapSkyCube {
  eng::Handle<eng::Image> texture;
};
// The sky cubes are stored with the outside game's axes (z up): this quarter
// turn about x, a camera's skybox rotation, takes an engine direction (x, y, z)
// to the cube's (x, -z, y), so that the cube's top face is overhead.
inline const glm::quat kSkyTurn{0.7071f, 0.7071f, 0.0f, 0.0f};

// TARNWICK_SUNMODEL equals "harnak" ignoring ASCII case.
bool sun_model_is_harnak_value(std::optional<std::string_view> value);

// Resource: TARNWICK_SUNMODEL, read as the world plugin is built (one
// inserted before is kept) and handed to each load.
struct SunModelSwitch {
  std::optional<std::string> model;
  bool harnak() const { return sun_model_is_harnak_value(model); }
  static SunModelSwitch from_env();
};

}  // namespace world
