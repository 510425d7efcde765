#pragma once
// The picture's planes as RGBA bytes: 8 bits per channel, rows top to bottom,
// pixels left to right, no padding, alpha 255.
#include <cstdint>
#include <vector>

#include "reel/video/video_decoder.hpp"

namespace reel {

// Fastest takes the widest vector path this processor has; Plain is the
// per-pixel loop, kept as the reference the vector paths equal byte for byte.
enum class ConvertPath { Fastest, Plain };

// Writes planes 0 to 2 of a `width` x `height` picture into `out`, which
// becomes exactly width * height * 4 bytes.
void planes_to_rgba(const PlaneSet& planes, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& out,
                    ConvertPath path = ConvertPath::Fastest);

}  // namespace reel
