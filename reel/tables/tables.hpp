#pragma once
// Fixed tables of the video and audio decoders.
#include <cstdint>

namespace reel::tables {

// Sixteen prefix codes over the symbols 0 to 15; each code's bits are
// consumed from bit 0 upward.
extern const std::uint8_t kCodeTables[16][16];

// Sixteen block scan patterns, each stored as the rank of every position
// (row * 8 + column) in row-major order.
extern const std::uint8_t kScanPatternRanks[16][64];

// Position of each coefficient scan index within the 8x8 block.
extern const std::uint8_t kCoefficientScan[64];

// Base dequantisation matrices, indexed by scan index.
extern const std::uint8_t kIntraBase[64];
extern const std::uint8_t kInterBase[64];

struct Ratio {
  int num;
  int den;
};
// Scale of each quantiser index 0 to 15.
extern const Ratio kQuantRatios[16];

// Audio critical-band upper frequencies in hertz.
extern const int kCriticalFrequencies[24];
// Audio coefficient run lengths, indexed by a 4-bit value (times 8 in use).
extern const int kAudioRunLengths[16];

}  // namespace reel::tables
