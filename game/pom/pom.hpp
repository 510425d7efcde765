#pragma once
// The coarse slope grid behind a world material's parallax heights: one
// slope channel of the normal map (height change per texel) summed over
// n x n blocks and divided by n, so each cell holds the height change
// across one grid cell.
#include <cstddef>
#include <span>
#include <vector>

namespace pom {

// w x h cells from a source `source_width` texels wide; every block must lie
// inside the source (n * w <= source_width, n * h rows).
std::vector<float> pom_height_grid(std::span<const float> slopes, std::size_t source_width, std::size_t n,
                                   std::size_t w, std::size_t h);

// The block size and grid size for an image: about 256 cells on the longer side.
struct GridSize {
  std::size_t n = 1, w = 1, h = 1;
  friend bool operator==(const GridSize&, const GridSize&) = default;
};
GridSize pom_grid_size(std::size_t image_width, std::size_t image_height);

}  // namespace pom
