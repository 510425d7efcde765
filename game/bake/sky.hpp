#pragma once
// The bake's sky: the map's sky cube reduced to six faces of 32 x 32 bins of
// linear light with its highlights clamped and blurred, and the share of a
// point's sky and sun light that objects placed by the map layout block.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/qzi/qzi.hpp"
#include "game/bake/sampling.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace bake {

struct BakeScene;

using SkyFace = std::array<Vec3, 32 * 32>;

struct SkyCube {
  std::array<SkyFace, 6> faces{};  // +X, -X, +Y, -Y, +Z, -Z; bin = row * 32 + column
  Vec3 ground{0.0f};               // mean over the cosine-weighted upper hemisphere
};

// The bin a direction falls in.
Vec3 sky_lookup(const std::array<SkyFace, 6>& faces, Vec3 d);
inline Vec3 sky_lookup(const SkyCube& sky, Vec3 d) { return sky_lookup(sky.faces, d); }

std::optional<SkyCube> sky_cube_load(const drelk::QzdArchiveSet& archives, std::string_view sky_name);
// The same from a parsed image (tests): none unless a cube whose six faces decode.
std::optional<SkyCube> sky_cube_from_image(const drelk::QziImage& image);
base::Result<SkyFace> sky_face_bins(const drelk::QziImage& image, std::size_t face);
Vec3 sky_hemisphere_mean(const std::array<SkyFace, 6>& faces);

struct SunLight {
  // From the map's sun angles; with Harnak's pitch convention (negative
  // above the horizon) it points at the sun, as every shading step uses it.
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 colour{0.0f};
};

// Share (0..1) of sky and sun light at a point that layout-placed objects
// do not block.
float placed_model_visibility(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 origin,
                              bool hemisphere, Vec3 normal, std::uint32_t seed, float sky_scale);

// That share for texel `index` of a page (a surface point above its face
// with its shading normal) and for grid point `index` at `point` (a free
// point); each kind of item seeds its rays with its own salt.
float texel_sky_visibility(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 position,
                           Vec3 face_normal, Vec3 normal, std::size_t index, float sky_scale);
float grid_sky_term(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 point, std::size_t index,
                    float sky_scale);

}  // namespace bake
