/*
 * Turns three compact lists of prefix codes into direct 12-bit lookup tables for the symbol
 * reader. At compile time each list is expanded to signed records and sorted; at run time each
 * record is spread over the slots whose low bits equal its code. The finished tables are built
 * once, on first request, and shared read-only from then on. A decoder indexes a table with its
 * next 12 bits, takes the value, and moves on by the stored length.
 */
#include "drelk/wavelet/tables.hpp"

#include <algorithm>
#include <mutex>

namespace drelk {
namespace {

// One listed code: the record of +value (or of 0, or of the escape). The
// record of -value has the same length and the code plus 2^(length-1).
struct Listed {
  std::uint8_t length;
  std::int16_t value;
  // Bits arrive least significant first, so the top bit of a code is read last and acts as the
  // sign. A mirrored code must therefore be below 2^(length-1), or adding the sign bit would spill
  // past its length.
  std::uint16_t code;
};

constexpr std::int16_t E = kWaveletEscape;

// In each of the three lists the expanded records cover exactly 4096 slots in total, so any added
// code would overlap an existing one.
constexpr Listed kFirstListed[] = {
    {3, 0, 1},
    {5, 1, 7}, {5, 2, 5}, {5, 3, 10}, {5, 4, 4},
    {6, 5, 31}, {6, 6, 11}, {6, 7, 3}, {6, 8, 30}, {6, 9, 6}, {6, 10, 2}, {6, 11, 24}, {6, 12, 0}, {6, E, 60},
    {7, 13, 15}, {7, 14, 27}, {7, 15, 61}, {7, 16, 45}, {7, 17, 46}, {7, 18, 22}, {7, 19, 18}, {7, 20, 44},
    {7, 21, 40}, {7, 22, 48},
    {8, 23, 47}, {8, 24, 59}, {8, 25, 51}, {8, 26, 19}, {8, 27, 29}, {8, 28, 13}, {8, 29, 14}, {8, 30, 114},
    {8, 31, 92}, {8, 32, 76}, {8, 33, 72}, {8, 34, 8},
    {9, 35, 239}, {9, 36, 251}, {9, 37, 123}, {9, 38, 211}, {9, 39, 221}, {9, 40, 205}, {9, 41, 206},
    {9, 42, 246}, {9, 43, 118}, {9, 44, 54}, {9, 45, 50}, {9, 46, 28}, {9, 47, 12}, {9, 48, 80}, {9, 49, 144},
    {10, 50, 367}, {10, 51, 499}, {10, 52, 371}, {10, 53, 339}, {10, 54, 349}, {10, 55, 93}, {10, 56, 77},
    {10, 57, 78}, {10, 58, 438}, {10, 59, 434}, {10, 60, 412}, {10, 61, 156}, {10, 62, 140}, {10, 63, 464},
    {10, 64, 272}, {10, 65, 16},
    {11, 66, 111}, {11, 67, 755}, {11, 68, 627}, {11, 69, 115}, {11, 70, 83}, {11, 71, 845}, {11, 72, 846},
    {11, 73, 334}, {11, 74, 694}, {11, 75, 182}, {11, 76, 690}, {11, 77, 178}, {11, 78, 908}, {11, 79, 396},
    {11, 80, 720}, {11, 81, 208},
    {12, 82, 1647}, {12, 83, 623}, {12, 84, 1267}, {12, 85, 243}, {12, 86, 1619}, {12, 87, 595},
    {12, 88, 1357}, {12, 89, 333},
};

constexpr Listed kDifferenceListed[] = {
    {2, 0, 3},
    {3, 1, 2},
    {4, 2, 1},
    {5, 3, 13}, {5, 4, 4},
    {6, 5, 21}, {6, 6, 12}, {6, 7, 16},
    {7, 8, 37}, {7, 9, 28}, {7, 10, 24}, {7, 11, 32}, {7, E, 104},
    {8, 12, 69}, {8, 13, 124}, {8, 14, 56}, {8, 15, 72}, {8, 16, 64},
    {9, 17, 133}, {9, 18, 188}, {9, 19, 248}, {9, 20, 168}, {9, 21, 136}, {9, 22, 128},
    {10, 23, 261}, {10, 24, 316}, {10, 25, 60}, {10, 26, 120}, {10, 27, 296}, {10, 28, 264}, {10, 29, 256},
    {10, 30, 0},
    {11, 31, 5}, {11, 32, 888}, {11, 33, 376}, {11, 34, 552}, {11, 35, 40}, {11, 36, 520}, {11, 37, 8},
    {12, 38, 1541}, {12, 39, 517},
};

// Direct values run without a gap to 50, then only 64, 127 and 128 follow; other magnitudes need
// the escape.
constexpr Listed kLastListed[] = {
    {1, 0, 1},
    {4, 1, 2}, {4, E, 0},
    {5, 2, 12},
    {6, 3, 22}, {6, 4, 24},
    {7, 5, 46}, {7, 6, 52}, {7, 7, 4},
    {8, 8, 126}, {8, 9, 30}, {8, 10, 102}, {8, 11, 6}, {8, 12, 20}, {8, 13, 104}, {8, 14, 8}, {8, 15, 72},
    {9, 16, 222}, {9, 17, 142}, {9, 18, 198}, {9, 19, 70}, {9, 20, 84}, {9, 21, 228}, {9, 22, 164},
    {9, 23, 40}, {9, 24, 168},
    {10, 25, 318}, {10, 26, 350}, {10, 27, 462}, {10, 28, 78}, {10, 29, 14}, {10, 30, 294}, {10, 31, 38},
    {10, 32, 190}, {10, 33, 212}, {10, 34, 356}, {10, 35, 100}, {10, 36, 292}, {10, 37, 36}, {10, 127, 422},
    {10, 128, 468},
    {11, 38, 958}, {11, 39, 446}, {11, 40, 574}, {11, 41, 62}, {11, 42, 606}, {11, 43, 94}, {11, 44, 718},
    {11, 45, 846}, {11, 46, 782}, {11, 47, 678}, {11, 48, 206}, {11, 49, 270}, {11, 50, 166}, {11, 64, 334},
};

// Must use the same zero and escape test as expand, since its result sizes the array expand fills.
constexpr std::size_t record_count(std::span<const Listed> listed) {
  std::size_t n = 0;
  for (const Listed& l : listed) n += (l.value == 0 || l.value == E) ? 1 : 2;
  return n;
}

template <std::size_t N>
constexpr std::array<WaveletCode, N> expand(std::span<const Listed> listed) {
  std::array<WaveletCode, N> out{};
  std::size_t n = 0;
  for (const Listed& l : listed) {
    out[n++] = WaveletCode{l.code, l.length, l.value};
    // Zero has no negative, and the escape is a marker, so both keep a single record. Otherwise
    // {5, 1, 7} gives +1 as code 7 and -1 as code 7 + 16 = 23.
    if (l.value != 0 && l.value != E)
      out[n++] = WaveletCode{static_cast<std::uint16_t>(l.code + (1u << (l.length - 1))), l.length,
                             static_cast<std::int16_t>(-l.value)};
  }
  // Stored order: by length, then by code.
  for (std::size_t i = 1; i < N; ++i)
    for (std::size_t j = i; j > 0; --j) {
      const auto& a = out[j - 1];
      const auto& b = out[j];
      if (a.length < b.length || (a.length == b.length && a.code <= b.code)) break;
      std::swap(out[j - 1], out[j]);
    }
  return out;
}

constexpr auto kFirst = expand<record_count(kFirstListed)>(kFirstListed);
constexpr auto kDifference = expand<record_count(kDifferenceListed)>(kDifferenceListed);
constexpr auto kLast = expand<record_count(kLastListed)>(kLastListed);
// Catches entries lost or added by accident: the first list has 89 signed values, zero and the
// escape, so 2 * 89 + 2 = 180.
static_assert(kFirst.size() == 180 && kDifference.size() == 80 && kLast.size() == 108);

}  // namespace

// The spans view arrays with static storage, so they stay valid for the whole run.
std::span<const WaveletCode> first_channel_codes() { return kFirst; }
std::span<const WaveletCode> difference_codes() { return kDifference; }
std::span<const WaveletCode> last_channel_codes() { return kLast; }

WaveletLookupTable build_wavelet_lookup(std::span<const WaveletCode> codes) {
  WaveletLookupTable table{};
  for (const WaveletCode& c : codes) {
    // A length of 0 would give a step of 1 and overwrite every slot from the code upwards.
    if (c.code >= kWaveletLookupSize || c.length == 0) continue;
    // Indices code + k * 2^length below 4096; with 12 bits or more only the code itself.
    const std::size_t step = c.length >= 12 ? kWaveletLookupSize : (std::size_t{1} << c.length);
    // The bits above the code belong to later symbols, so every combination of them must find the
    // same entry. Code 7 of length 5 fills slots 7, 39, 71 and so on, 4096 / 32 = 128 in all.
    for (std::size_t i = c.code; i < kWaveletLookupSize; i += step) table[i] = {c.value, c.length};
  }
  return table;
}

WaveletCodeTables build_wavelet_code_tables() {
  WaveletCodeTables t;
  t.first_channel = build_wavelet_lookup(first_channel_codes());
  t.difference = build_wavelet_lookup(difference_codes());
  t.last_channel = build_wavelet_lookup(last_channel_codes());
  return t;
}

const WaveletCodeTables& wavelet_code_tables() {
  // Initialisation of a local static is thread-safe, so concurrent first calls build the tables
  // once and the others wait.
  static const WaveletCodeTables tables = build_wavelet_code_tables();
  return tables;
}

}  // namespace drelk
