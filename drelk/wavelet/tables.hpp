#pragma once
// Prefix-code tables of the wavelet-coded images and their 12-bit lookup
// tables. A code's bits are stored in reading order: the first bit read is
// bit 0. Every nonzero value v has a twin -v whose code adds a final sign bit.
#include <array>
#include <cstdint>
#include <span>

namespace drelk {

struct WaveletCode {
  std::uint16_t code;
  std::uint8_t length;
  std::int16_t value;
};

struct WaveletLookupEntry {
  std::int16_t value = 0;
  std::uint8_t length = 0;
};

inline constexpr std::int16_t kWaveletEscape = -32768;
inline constexpr std::size_t kWaveletLookupSize = 4096;

using WaveletLookupTable = std::array<WaveletLookupEntry, kWaveletLookupSize>;

// The three lookup tables, in the order: first channel, differences, last channel.
struct WaveletCodeTables {
  WaveletLookupTable first_channel;
  WaveletLookupTable difference;
  WaveletLookupTable last_channel;
};

// Escape widths and biases of the three tables.
inline constexpr int kFirstChannelEscapeBits = 9, kFirstChannelEscapeBias = 255;
inline constexpr int kDifferenceEscapeBits = 10, kDifferenceEscapeBias = 510;
inline constexpr int kLastChannelEscapeBits = 9, kLastChannelEscapeBias = 255;

// The static code tables, sorted by length, then by code.
std::span<const WaveletCode> first_channel_codes();
std::span<const WaveletCode> difference_codes();
std::span<const WaveletCode> last_channel_codes();

// Fills a lookup table from code records: every index whose low `length`
// bits equal the code gets the record; later records overwrite earlier ones.
WaveletLookupTable build_wavelet_lookup(std::span<const WaveletCode> codes);

WaveletCodeTables build_wavelet_code_tables();

// Built once on first use (thread-safe), then shared read-only.
const WaveletCodeTables& wavelet_code_tables();

}  // namespace drelk
