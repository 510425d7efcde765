#pragma once
// Extra detail on two maps: puddles in the dips of the ground on the first,
// and on the second small props borrowed from a companion zone (debris in
// corners and against walls, lone strays), grime and rust strips along the
// walls and the odd puddle. Placement walks a jittered 0.7 m grid over the
// spawn area and takes every random choice from a hash of the position, so a
// map is dressed the same way every time. Puddles show with the weather.
#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/render/image.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace scatter {

// The two dressed maps and the zone the second borrows its props from.
inline constexpr std::string_view kPuddleMap = "mp_ironyard";
inline constexpr std::string_view kDressedMap = "mp_fenmoor";
inline constexpr std::string_view kCompanionZone = "mp_fenmoor_strays";

enum class MapKind : std::uint8_t { Puddles, Dressed };

// Places the puddles or the strays once the match's loading is done: it
// builds their models and spawns them.
void scatter_place(eng::World& world);
// Shows the puddles in rain and hides them in the dry, each frame.
void scatter_puddle_visibility(eng::World& world);
std::optional<MapKind> scatter_map_kind(std::string_view map);

// Resource from match start until the placement has run: ready, or the
// companion zone still loading on its own thread.
struct Loading {
  MapKind map = MapKind::Puddles;
  std::optional<std::future<base::Result<std::vector<drelk::Zone>>>> zone;
};

// Marker on every puddle.
struct Puddle {};

// A row of the stray table: the model, the most copies placed together, and
// whether a copy may lie on its side.
struct StrayRow {
  const char* model;
  std::uint32_t copies;
  bool may_lie;
};
extern const std::array<StrayRow, 25> kStrayTable;

// What the placement needs of a found kind.
struct KindInfo {
  std::uint32_t copies = 1;
  bool may_lie = false;
};

// fract(sin(v) * 43758.547) in 32-bit floats.
float scatter_hash(float v);

enum class DecalKind : std::uint8_t { Puddle, Grime, Rust };
// The decal's 64x64 RGBA texture: white, its mask in alpha.
eng::Image scatter_decal_image(DecalKind kind);
// A decal's standard-material values: base colour, perceptual roughness, reflectance.
struct DecalLook {
  glm::vec4 colour;
  float roughness, reflectance;
};
DecalLook scatter_decal_look(DecalKind kind);

struct Box {
  glm::vec3 min{0}, max{0};
};
// The box of a model of bounds (inches) placed at `origin` (inches) with
// `rotation` and `scale`, in metres and engine axes, grown by 0.05 m; none
// for empty or inverted bounds.
std::optional<Box> scatter_model_bounds(glm::vec3 mins, glm::vec3 maxs, glm::vec3 origin, const glm::quat& rotation,
                                        float scale);

// Whether a small box of half-size `r` at `p` is clear of the occupied boxes
// and of the collision world (layers 1 and 2).
bool scatter_spot_free(glm::vec3 p, float r, std::span<const Box> occupied, const eng::physics::SpatialQuery& spatial);

struct Surface {
  glm::vec3 point{0}, normal{0, 1, 0};
};
// The accepted surface points under a grid point: level enough, inside the
// height band of the spawn area and with headroom above.
std::vector<Surface> scatter_surface_hits(MapKind map, float x, float z, glm::vec3 lo, glm::vec3 hi,
                                          const eng::physics::SpatialQuery& spatial);

// One thing to place.
struct Placement {
  enum class What : std::uint8_t { Puddle, Grime, Rust, Debris, Stray };
  What what = What::Puddle;
  std::size_t kind = 0;  // the ScatterKind of a model
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  friend bool operator==(const Placement&, const Placement&) = default;
};
struct Plan {
  std::vector<Placement> placed;
  std::size_t debris = 0, strips = 0, puddles = 0, strays = 0;
};
// The whole placement over the spawn area of `spawns`; empty without spawn points.
Plan scatter_plan(MapKind map, std::span<const glm::vec3> spawns, std::span<const Box> occupied,
                  std::span<const KindInfo> kinds, const eng::physics::SpatialQuery& spatial);

// Puddles show unless an active weather is dry (wetness at most 0.15) and
// they are not forced (`forced` the tunable weather.puddles above 0.5).
bool puddles_shown(bool weather_active, float wetness, bool forced);

struct ScatterPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace scatter
