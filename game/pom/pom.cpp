/*
 * Reduces one slope channel to a coarse grid: pom_grid_size picks a block size and cell counts
 * from the image size, and pom_height_grid adds up the slopes inside each block.
 */
#include "game/pom/pom.hpp"

#include <algorithm>

#include "base/panic.hpp"

namespace pom {

std::vector<float> pom_height_grid(std::span<const float> slopes, std::size_t source_width, std::size_t n,
                                   std::size_t w, std::size_t h) {
  if (n == 0 || n * w > source_width || n * h * source_width > slopes.size()) base::panic("pom grid: block outside the source");
  std::vector<float> out(w * h, 0.0f);
  for (std::size_t i = 0; i < h; ++i)
    for (std::size_t j = 0; j < w; ++j) {
      float sum = 0.0f;
      for (std::size_t r = n * i; r < n * i + n; ++r)
        for (std::size_t c = n * j; c < n * j + n; ++c) sum += slopes[r * source_width + c];
      out[i * w + j] = sum / float(n);
    }
  return out;
}

GridSize pom_grid_size(std::size_t image_width, std::size_t image_height) {
  GridSize g;
  // Integer division drops remainders: 600 x 4000 gives n = 15 and 40 x 266 cells, so the last 10
  // rows belong to no block.
  g.n = std::max<std::size_t>(1, std::max(image_width, image_height) / 256);
  g.w = std::max<std::size_t>(1, image_width / g.n);
  g.h = std::max<std::size_t>(1, image_height / g.n);
  return g;
}

}  // namespace pom
