#pragma once
// CPU decoding of block-compressed images (BC1 to BC3) to 8-bit RGBA, for
// tools and tests; the renderer takes the blocks as they are.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace drelk {

enum class BcFormat : std::uint8_t { Bc1, Bc2, Bc3 };

std::size_t bc_block_bytes(BcFormat f);

// Decodes one 4x4 block into 64 bytes of RGBA (rows top to bottom).
void bc_decode_block(BcFormat f, const std::uint8_t* block, std::uint8_t* rgba64);

// A whole width x height surface; the data must hold every block
// (ceil(w/4) * ceil(h/4) of them). Pixels past the edge are dropped.
base::Result<std::vector<std::uint8_t>> bc_decode_to_rgba(BcFormat f, std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> data);

}  // namespace drelk
