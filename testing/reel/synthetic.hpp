#pragma once
// Random but valid block layouts for round-trip tests and benchmarks.
#include <cstdint>
#include <bit>
#include <random>

#include "testing/reel/video_writer.hpp"

namespace testing::reel_enc {

struct BlockMix {
  // Relative weights of the block kinds 0 to 9 (double blocks carry a random
  // sub-kind).
  unsigned weight[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Largest AC magnitude in transform-coded blocks.
  std::int32_t ac_peak = 300;
  // How many AC coefficients a transform-coded block carries at most.
  unsigned ac_count = 12;
};

// A random layout for a plane of `bw` x `bh` blocks and row stride `stride`;
// motion sources stay inside the plane.
PlaneBlocks random_blocks(std::mt19937& rng, std::uint32_t bw, std::uint32_t bh, std::uint32_t stride,
                          const BlockMix& mix);

Block random_block(std::mt19937& rng, unsigned kind, std::size_t offset, std::size_t last_block,
                   std::uint32_t stride, const BlockMix& mix);

}  // namespace testing::reel_enc
