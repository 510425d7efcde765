#pragma once
// Lightmap texel atlases: for every texel of a lightmap page, the point of
// the world surface under its centre (or, within 0.75 texel of a chart, the
// nearest point of the triangle) with its normals, tangent frame, distance
// from the triangle and the texel's size in world units.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "drelk/zone/kinds.hpp"
#include "game/bake/sampling.hpp"

namespace bake {

struct TexelSample {
  Vec3 position{0.0f}, normal{0.0f}, face_normal{0.0f}, tangent{0.0f}, bitangent{0.0f};
  float distance = 0.0f;
  float texel_size = 0.0f;
  std::uint32_t surface = 0;
};

struct TexelAtlas {
  std::vector<std::optional<TexelSample>> texels;  // width * height, row-major
  std::vector<std::pair<std::size_t, TexelSample>> extras;
  std::size_t width = 0, height = 0;
  std::size_t covered() const;
};

TexelAtlas build_texel_atlas(const drelk::GfxWorldAsset& world, std::uint8_t page, std::size_t width, std::size_t height);

// The nearest point of each of three edges of `corners` to `point`.
std::array<glm::vec2, 3> closest_points_on_edges(const std::array<std::pair<int, int>, 3>& edges, glm::vec2 point,
                                                 const std::array<glm::vec2, 3>& corners);

}  // namespace bake
