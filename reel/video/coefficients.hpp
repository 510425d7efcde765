#pragma once
// Transform coefficients and residues read bit plane by bit plane, their
// dequantisation and the integer 8x8 inverse transform.
#include <array>
#include <cstdint>

#include "base/error.hpp"
#include "reel/video/bit_reader.hpp"

namespace reel {

using CoefBlock = std::array<std::int32_t, 64>;
using DequantMatrices = std::array<std::array<std::int32_t, 64>, 16>;

// Scan indices of the AC coefficients read for one block, in reading order.
struct IndexList {
  std::array<std::uint8_t, 64> items{};
  unsigned count = 0;
  void clear() { count = 0; }
  void push(std::uint8_t c) {
    if (count < 64) items[count++] = c;
  }
};

// Reads the AC coefficients of a block whose DC the caller has set; returns
// the quantiser index (0 to 15).
base::Result<unsigned> ac_from_bits(BitReader& r, CoefBlock& block, IndexList& indices);

// Reads a residue into an all-zero block; `budget` is the 7-bit value read
// before it.
void residue_from_bits(BitReader& r, CoefBlock& block, unsigned budget);

// The same two readers taking one bit at a time: the reference the readers
// above equal on every stream (values, order, errors and the position they
// leave).
base::Result<unsigned> ac_from_bits_plain(BitReader& r, CoefBlock& block, IndexList& indices);
void residue_from_bits_plain(BitReader& r, CoefBlock& block, unsigned budget);

// Dequantises the DC and the listed coefficients with the matrix for q.
void dequantise(CoefBlock& block, const DequantMatrices& matrices, unsigned q, const IndexList& indices);

// The integer 8x8 inverse transform on the widest vector path this processor
// has; the plain form is the reference it equals for every input.
void inverse_dct_8x8(CoefBlock& block);
void inverse_dct_8x8_plain(CoefBlock& block);

// The sixteen matrices of one kind from its base matrix (indexed by scan index).
DequantMatrices dequant_matrices(const std::uint8_t (&base)[64]);

}  // namespace reel
