#pragma once
// Writing an 8x8 block's values into a plane: transform output stored or
// added with 8-bit wrapping, and the two-colour pattern. Each has a plain
// per-pixel form, the reference the vector path equals byte for byte.
#include <cstddef>
#include <cstdint>

#include "reel/video/coefficients.hpp"

namespace reel {

// dst[y * stride + x] = the low byte of v[y * 8 + x].
void store_block_8x8(std::uint8_t* dst, std::size_t stride, const CoefBlock& v);
void store_block_8x8_plain(std::uint8_t* dst, std::size_t stride, const CoefBlock& v);

// dst[y * stride + x] += v[y * 8 + x], modulo 256.
void add_block_8x8(std::uint8_t* dst, std::size_t stride, const CoefBlock& v);
void add_block_8x8_plain(std::uint8_t* dst, std::size_t stride, const CoefBlock& v);

// Row y takes c1 where bit x of rows[y] is set and c0 elsewhere.
void two_colour_8x8(std::uint8_t* dst, std::size_t stride, const std::uint8_t (&rows)[8], std::uint8_t c0,
                    std::uint8_t c1);
void two_colour_8x8_plain(std::uint8_t* dst, std::size_t stride, const std::uint8_t (&rows)[8], std::uint8_t c0,
                          std::uint8_t c1);

}  // namespace reel
