#pragma once
// GI points and ray links of the live lighting solve: every traced ray is
// reduced to the point it reached (one point per 24-unit cell and dominant
// axis of the surface hit there), or to the codes for sky and blocked; and
// the kernels that move light between points, texels and grid points over
// those links without tracing.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <span>

#include "game/bake/integrate.hpp"
#include "game/bake/scene.hpp"
#include "game/bake/sky.hpp"
#include "game/bake/texels.hpp"

namespace bake {

inline constexpr std::uint32_t kLinkSky = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLinkBlocked = 0xFFFFFFFEu;

enum class RayKind : std::uint8_t { Sky = 0, Blocked = 1, Surface = 2 };

struct RayHit {
  std::array<std::int32_t, 3> cell{};
  std::uint8_t face = 0;
  Vec3 position{0.0f}, normal{0.0f};
  RayKind kind = RayKind::Sky;
  Vec3 albedo{0.0f};
};

struct GiPoint {
  Vec3 position{0.0f}, normal{0.0f}, albedo{0.0f};
  std::uint32_t hits = 0;
  bool traced = false, finalised = false;
};

using GiPointKey = std::array<std::int32_t, 4>;
struct GiPointKeyHash {
  std::size_t operator()(const GiPointKey& k) const noexcept;
};
using GiPointKeys = std::unordered_map<GiPointKey, std::uint32_t, GiPointKeyHash>;

// The dominant-axis face code (0..5: +X, -X, +Y, -Y, +Z, -Z) of a normal.
std::uint8_t dominant_face(Vec3 n);
// floor(p / 24) per axis; NaN gives 0, values beyond the 32-bit range saturate.
std::array<std::int32_t, 3> gi_cell_of(Vec3 p);
// The record of a surface hit (kind Surface).
RayHit surface_hit(const BakeScene& scene, const SceneHit& hit);

// The 64-ray fan of one atlas texel, or none (absent, or inside geometry).
std::optional<std::array<RayHit, 64>> texel_ray_gather(const TexelAtlas& atlas, const BakeScene& scene, std::size_t texel);

std::uint32_t gather_hit(std::vector<GiPoint>& points, GiPointKeys& keys, const RayHit& hit);
void finalise_points(std::vector<GiPoint>& points, std::size_t first);


// ---- The live solution and its per-point kernels ----

struct GiLamp {
  Vec3 position{0.0f};
  Vec3 colour{0.0f};
  bool warm = false;
};

// What the relight reads of a live solution: points with 32 links each,
// texel fans of 64 links, grid fans of 48, the sky and the light settings.
struct GiSolution {
  std::vector<GiPoint> points;
  std::vector<std::uint32_t> point_links;         // 32 per point
  std::vector<Vec3> point_radiance;               // per point
  std::vector<std::vector<std::uint32_t>> texel_link_start;  // per page, per texel; kLinkSky for none
  std::vector<std::uint32_t> texel_links;         // 64 per texel with a fan
  std::vector<std::uint32_t> grid_links;          // 48 per grid point
  std::vector<bool> grid_valid;
  std::array<SkyFace, 6> sky{};
  std::vector<GiLamp> lamps;
  Vec3 sun_direction{0, 0, 1}, sun_colour{0.0f};
  Vec3 sky_constant{0.0f};
  float lamp_intensity = 150000.0f, lamp_range = 196.8504f;
};

// The sky texel of the kernels' cube (face, row, column of sky_cube_texel).
Vec3 kernel_sky_texel(const std::array<SkyFace, 6>& sky, Vec3 d);

Vec3 point_sky_gather(const GiSolution& s, std::size_t i);
Vec3 point_direct_light(const GiSolution& s, const BakeScene& scene, Vec3 sky_scale, std::size_t i);
Vec3 point_bounce(const GiSolution& s, std::span<const Vec3> previous, std::span<const Vec3> direct, float albedo_scale,
                  std::size_t i);

// The final gather of a texel from its stored links (zero without a fan).
TexelGather texel_final_gather(const GiSolution& s, const TexelAtlas& atlas, std::size_t page, std::size_t i, Vec3 sky_scale,
                               Vec3 floor);
// The six grid colours of a grid point from its links, or none when invalid.
std::optional<std::array<Vec3, 6>> grid_link_gather(const GiSolution& s, std::span<const Vec3> point_light, Vec3 sky_scale,
                                                    std::size_t i, Vec3 floor, float scale);
std::array<Vec3, 6> grid_finish(const std::array<Vec3, 6>& sums, Vec3 floor, float scale);

}  // namespace bake
