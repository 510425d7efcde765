#pragma once
// The game's side of the package's modern water: adds the package's water
// plugin, marks the main camera and the brightest light for it, hands every
// water surface of the loaded map over with a tint and a murkiness from the
// map's own water material, and every frame feeds the package's weather,
// its light at the camera (from the map's light grid) and its water settings
// from the game's climate and per-map tunables, and points the package's
// reflections at the game's own SSR source image. On the showcase map that
// has the ocean the map's water is left to the ocean.
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace model_lighting {
struct LightGrid;
}
namespace ssr {
struct SsrImages;
}

namespace atmos_water {

// Resource: the greatest murkiness (0..1) among the water surfaces handed
// over so far; it only grows.
struct Muddy {
  float value = 0.0f;
};

// The tint a water colour (sRGB r, g, b; a 1 for water, above 1 murky)
// gives, linear and darkened; none for a material that is not water.
std::optional<glm::vec4> water_tint(glm::vec4 water_color);
// Muddy after a surface with this water colour.
float raise_muddy(float muddy, glm::vec4 water_color);
// The package's `water.absorption` for the murkiness and the map's clarity.
float water_absorption(float muddy, float clarity);

// The host's light on the water: the light grid at the camera, each
// channel at least 0.02.
glm::vec3 water_ambient(const model_lighting::LightGrid& grid, glm::vec3 camera);

// The image the package's reflections read instead of a copy of their own:
// none while the game's set-once slot is empty, else this app's own source
// image. The slot keeps the first app's image for the whole process, which
// names another store's image in any later app; an app without images of
// its own gets none.
std::optional<eng::Handle<eng::Image>> package_ssr_source(const std::optional<eng::Handle<eng::Image>>& slot,
                                                          const ssr::SsrImages* own);

// The map on which the package's water is off unless the tuning file says
// otherwise (none known: empty never names a map).
inline constexpr std::string_view kClassicWaterMap = "";

void bridge_map_water(eng::World& world);
void feed_water_settings(eng::World& world);

struct AtmosWaterPlugin : eng::Plugin {
  void build(eng::App& app) override;
  void finish(eng::App& app) override;
};

}  // namespace atmos_water
