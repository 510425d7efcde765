// Built with -fwrapv: the inverse transform is specified on wrapping 32-bit
// integers; and with -fno-tree-loop-distribute-patterns, so the short copies
// of the coefficient list stay inline loops.
#include "reel/video/coefficients.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "reel/tables/tables.hpp"

namespace reel {

namespace {

// The list of coefficient groups still to be refined, walked once per bit
// plane. Mode 0: twenty coefficients from the index; mode 1: sixteen; mode 2:
// four; mode 3: one. Index 0 with mode 0 marks an empty entry.
struct CoefList {
  // No initial values: only the entries from start to end are ever read,
  // and each is written before that.
  struct Entry {
    std::uint8_t index;
    std::uint8_t mode;
    bool empty() const { return index == 0 && mode == 0; }
  };
  std::array<Entry, 128> e;
  unsigned start = 64;
  unsigned end = 64;

  void append(std::uint8_t index, std::uint8_t mode) {
    if (end < e.size()) e[end++] = Entry{index, mode};
  }
  void insert_before_start(std::uint8_t index) {
    if (start > 0) e[--start] = Entry{index, 3};
  }
};

// Walks the list for one bit plane; `on_value(c)` reads or places the value
// of scan index c and returns false to stop the whole reading.
template <class OnValue>
bool walk_plane(BitReader& r, CoefList& list, OnValue&& on_value) {
  auto four = [&](unsigned k) {
    for (unsigned c = k; c < k + 4; ++c) {
      if (r.bit())
        list.insert_before_start(static_cast<std::uint8_t>(c));
      else if (!on_value(c))
        return false;
    }
    return true;
  };
  unsigned p = list.start;
  while (p < list.end) {
    CoefList::Entry& entry = list.e[p];
    if (entry.empty() || !r.bit()) {
      ++p;
      continue;
    }
    const unsigned k = entry.index;
    switch (entry.mode) {
      case 0:
        entry = {static_cast<std::uint8_t>(k + 4), 1};
        if (!four(k)) return false;
        break;
      case 1:
        entry.mode = 2;
        list.append(static_cast<std::uint8_t>(k + 4), 2);
        list.append(static_cast<std::uint8_t>(k + 8), 2);
        list.append(static_cast<std::uint8_t>(k + 12), 2);
        break;
      case 2:
        entry = {};
        ++p;
        if (!four(k)) return false;
        break;
      default:
        entry = {};
        ++p;
        if (!on_value(k)) return false;
        break;
    }
  }
  return true;
}

// Walks the list for one bit plane as walk_plane does, reading from a word of
// look-ahead and keeping the list free of empty entries: every entry between
// the walk and the end is live, so a run of zero bits skips as many entries
// at once (count of trailing zeros), and the entries emptied this plane are
// closed up behind the walk.
//
// `four(k)` reads the group of four coefficients from k; `on_value(c)` reads
// or places the value of scan index c; either returns false to stop the
// whole reading.
template <class Four, class OnValue>
[[gnu::always_inline]] inline bool walk_plane_words(WordReader& r, CoefList& list, Four&& four, OnValue&& on_value) {
  unsigned p = list.start, kept = list.start;  // entries before `kept` (from start) stay for the next plane
  while (p < list.end) {
    r.ensure(33);
    const unsigned left = list.end - p;
    const auto zeros = static_cast<unsigned>(std::countr_zero(r.word() | (std::uint64_t{1} << 32)));
    const unsigned skip = zeros < left ? zeros : left;
    r.consume(skip);
    // Runs are short: a plain loop (this file is built without turning
    // loops into library calls) costs less than a call to memmove.
    if (kept != p)
      for (unsigned i = 0; i < skip; ++i) list.e[kept + i] = list.e[p + i];
    p += skip;
    kept += skip;
    if (zeros >= left || zeros == 32) continue;
    r.consume(1);  // the entry's one bit
    CoefList::Entry& entry = list.e[p];
    const unsigned k = entry.index;
    switch (entry.mode) {
      case 0:
        // Becomes a mode-1 entry read again at once.
        entry = {static_cast<std::uint8_t>(k + 4), 1};
        if (!four(k)) return false;
        break;
      case 1:
        entry.mode = 2;
        list.append(static_cast<std::uint8_t>(k + 4), 2);
        list.append(static_cast<std::uint8_t>(k + 8), 2);
        list.append(static_cast<std::uint8_t>(k + 12), 2);
        break;
      case 2:
        ++p;
        if (!four(k)) return false;
        break;
      default:
        ++p;
        if (!on_value(k)) return false;
        break;
    }
  }
  list.end = kept;
  return true;
}

}  // namespace

base::Result<unsigned> ac_from_bits(BitReader& stream, CoefBlock& block, IndexList& indices) {
  WordScope local(stream);
  WordReader& r = local.r;
  CoefList list;
  for (std::uint8_t k : {4, 24, 44}) list.append(k, 0);
  for (std::uint8_t k : {1, 2, 3}) list.append(k, 3);
  r.ensure(4);
  const unsigned planes = r.take(4);
  bool past_block = false;
  for (int n = static_cast<int>(planes) - 1; n >= 0; --n) {
    const auto bits = static_cast<unsigned>(n);
    const std::int32_t top = 1 << n;
    auto read_value = [&](unsigned c) {
      if (c > 63) {
        past_block = true;
        return false;
      }
      // n magnitude bits below the top one, then the sign.
      r.ensure(bits + 1);
      std::int32_t v = static_cast<std::int32_t>(r.take(bits)) + top;
      if (r.take_bit()) v = -v;
      block[tables::kCoefficientScan[c]] = v;
      indices.push(static_cast<std::uint8_t>(c));
      return true;
    };
    // The four coefficients of a group without a branch on their bits: a 1
    // bit defers the coefficient to the next plane, a 0 bit reads its value
    // at once, and which one the stream takes is as good as random. The
    // entry is written before the start either way and kept only for a 1;
    // the value is stored either way, 0 for a deferred one (the position
    // still holds 0: every scan index is read once at most), and the index
    // list takes it only for a 0 (its slot past the end keeps its byte). At most the 60 scan indices 4 to 63 are
    // ever deferred, so the start stays above 0, and the groups' scan
    // indices never pass 63.
    const std::uint64_t magnitude_mask = (std::uint64_t{1} << bits) - 1;
    auto four = [&](unsigned k) __attribute__((always_inline)) {
      for (unsigned c = k; c < k + 4; ++c) {
        r.ensure(bits + 2);
        const std::uint64_t w = r.word();
        const auto deferred = static_cast<unsigned>(w & 1);
        const unsigned read = deferred ^ 1;
        list.e[list.start - 1] = CoefList::Entry{static_cast<std::uint8_t>(c), 3};
        list.start -= deferred;
        const auto m = static_cast<std::int32_t>((w >> 1) & magnitude_mask) + top;
        const auto neg = -static_cast<std::int32_t>((w >> (bits + 1)) & 1);
        const std::int32_t v = (m ^ neg) - neg;
        block[tables::kCoefficientScan[c]] = v & -static_cast<std::int32_t>(read);
        std::uint8_t& slot = indices.items[indices.count];
        slot = static_cast<std::uint8_t>(slot ^ ((slot ^ c) & -read));
        indices.count += read;
        r.consume(1 + ((bits + 1) & -read));
      }
      return true;
    };
    walk_plane_words(r, list, four, read_value);
    if (past_block) return base::fail("coefficient past the block");
  }
  r.ensure(4);
  return r.take(4);
}

void residue_from_bits(BitReader& stream, CoefBlock& block, unsigned budget) {
  WordScope local(stream);
  WordReader& r = local.r;
  CoefList list;
  for (std::uint8_t k : {4, 24, 44}) list.append(k, 0);
  list.append(0, 2);
  std::array<std::uint8_t, 64> touched{};
  unsigned touched_count = 0;
  // Returns false once the budget was already spent: the residue ends there.
  auto spend = [&] {
    if (budget == 0) return false;
    --budget;
    return true;
  };
  r.ensure(3);
  for (std::int32_t mask = 1 << r.take(3); mask != 0; mask >>= 1) {
    // The refinement bits of the values placed so far, up to 32 at a time;
    // only their ones cost anything.
    const unsigned refine = touched_count;
    for (unsigned i = 0; i < refine;) {
      const unsigned n = std::min(refine - i, 32u);
      r.ensure(n);
      for (std::uint64_t ones = r.word() & ((std::uint64_t{1} << n) - 1); ones != 0; ones &= ones - 1) {
        const auto t = static_cast<unsigned>(std::countr_zero(ones));
        std::int32_t& v = block[touched[i + t]];
        v += v >= 0 ? mask : -mask;
        if (!spend()) {
          r.consume(t + 1);
          return;
        }
      }
      r.consume(n);
      i += n;
    }
    auto place = [&](unsigned c) {
      if (c > 63) return false;
      const std::uint8_t pos = tables::kCoefficientScan[c];
      if (touched_count < 64) touched[touched_count++] = pos;
      r.ensure(1);
      block[pos] = r.take_bit() ? -mask : mask;
      return spend();
    };
    auto four = [&](unsigned k) __attribute__((always_inline)) {
      for (unsigned c = k; c < k + 4; ++c) {
        r.ensure(1);
        if (r.take_bit())
          list.insert_before_start(static_cast<std::uint8_t>(c));
        else if (!place(c))
          return false;
      }
      return true;
    };
    if (!walk_plane_words(r, list, four, place)) return;
  }
}

namespace {

// The caller's reader copied for one block: the bit position stays in a
// register through the walk instead of going through memory at every bit,
// and the caller gets it back on every way out.
struct LocalReader {
  explicit LocalReader(BitReader& stream) : stream(stream), r(stream) {}
  LocalReader(const LocalReader&) = delete;
  LocalReader& operator=(const LocalReader&) = delete;
  ~LocalReader() { stream = r; }
  BitReader& stream;
  BitReader r;
};

}  // namespace

base::Result<unsigned> ac_from_bits_plain(BitReader& stream, CoefBlock& block, IndexList& indices) {
  LocalReader local(stream);
  BitReader& r = local.r;
  CoefList list;
  for (std::uint8_t k : {4, 24, 44}) list.append(k, 0);
  for (std::uint8_t k : {1, 2, 3}) list.append(k, 3);
  const unsigned planes = r.bits(4);
  bool past_block = false;
  for (int n = static_cast<int>(planes) - 1; n >= 0; --n) {
    auto read_value = [&](unsigned c) {
      if (c > 63) {
        past_block = true;
        return false;
      }
      std::int32_t v;
      if (n == 0) {
        v = r.bit() ? -1 : 1;
      } else {
        v = static_cast<std::int32_t>(r.bits(static_cast<unsigned>(n))) + (1 << n);
        if (r.bit()) v = -v;
      }
      block[tables::kCoefficientScan[c]] = v;
      indices.push(static_cast<std::uint8_t>(c));
      return true;
    };
    walk_plane(r, list, read_value);
    if (past_block) return base::fail("coefficient past the block");
  }
  return r.bits(4);
}

void residue_from_bits_plain(BitReader& stream, CoefBlock& block, unsigned budget) {
  LocalReader local(stream);
  BitReader& r = local.r;
  CoefList list;
  for (std::uint8_t k : {4, 24, 44}) list.append(k, 0);
  list.append(0, 2);
  std::array<std::uint8_t, 64> touched{};
  unsigned touched_count = 0;
  // Returns false once the budget was already spent: the residue ends there.
  auto spend = [&] {
    if (budget == 0) return false;
    --budget;
    return true;
  };
  for (std::int32_t mask = 1 << r.bits(3); mask != 0; mask >>= 1) {
    const unsigned refine = touched_count;
    for (unsigned i = 0; i < refine; ++i) {
      if (!r.bit()) continue;
      std::int32_t& v = block[touched[i]];
      v += v >= 0 ? mask : -mask;
      if (!spend()) return;
    }
    auto place = [&](unsigned c) {
      if (c > 63) return false;
      const std::uint8_t pos = tables::kCoefficientScan[c];
      if (touched_count < 64) touched[touched_count++] = pos;
      block[pos] = r.bit() ? -mask : mask;
      return spend();
    };
    if (!walk_plane(r, list, place)) return;
  }
}

void dequantise(CoefBlock& block, const DequantMatrices& matrices, unsigned q, const IndexList& indices) {
  const auto& m = matrices[q > 15 ? 15 : q];
  block[0] = static_cast<std::int32_t>((static_cast<std::int64_t>(block[0]) * m[0]) >> 11);
  for (unsigned i = 0; i < indices.count; ++i) {
    const unsigned c = indices.items[i];
    std::int32_t& v = block[tables::kCoefficientScan[c]];
    v = static_cast<std::int32_t>((static_cast<std::int64_t>(v) * m[c]) >> 11);
  }
}

namespace {

inline std::int32_t k_mul(std::int32_t v, std::int32_t c) { return (v * c) >> 11; }

// One eight-point pass; `in` and `out` step by their own strides.
template <int kShift>
inline void idct_pass(const std::int32_t* in, int in_step, std::int32_t* out, int out_step) {
  const std::int32_t x0 = in[0], x1 = in[in_step], x2 = in[2 * in_step], x3 = in[3 * in_step];
  const std::int32_t x4 = in[4 * in_step], x5 = in[5 * in_step], x6 = in[6 * in_step], x7 = in[7 * in_step];
  const std::int32_t e0 = x0 + x4, e1 = x0 - x4, e2 = x2 + x6, e3 = k_mul(x2 - x6, 2896);
  const std::int32_t s = x1 + x3 + x5 + x7;
  const std::int32_t r1 = k_mul(x1 + x5 - x3 - x7, 3784);
  const std::int32_t r2 = k_mul(x5 - x3, -5352) + r1 - s;
  const std::int32_t r3 = k_mul(x1 + x7 - x3 - x5, 2896) - r2;
  const std::int32_t r4 = k_mul(x1 - x7, 2217) + r3 - r1;
  const std::int32_t u = e1 + e3 - e2, v = e1 - e3 + e2;
  std::int32_t y[8] = {e0 + e2 + s, u + r2, v + r3, e0 - e2 - r4, e0 - e2 + r4, v - r3, u - r2, e0 + e2 - s};
  for (int i = 0; i < 8; ++i) {
    if constexpr (kShift)
      out[i * out_step] = (y[i] + 127) >> 8;
    else
      out[i * out_step] = y[i];
  }
}

}  // namespace

void inverse_dct_8x8_plain(CoefBlock& block) {
  std::int32_t tmp[64];
  for (int col = 0; col < 8; ++col) {
    const std::int32_t* c = block.data() + col;
    if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
      for (int row = 0; row < 8; ++row) tmp[row * 8 + col] = c[0];
      continue;
    }
    idct_pass<0>(c, 8, tmp + col, 8);
  }
  for (int row = 0; row < 8; ++row) idct_pass<1>(tmp + row * 8, 1, block.data() + row * 8, 1);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Eight 32-bit rows of an 8x8 block transposed in place.
__attribute__((target("avx2"))) inline void transpose_8x8(__m256i (&m)[8]) {
  const __m256i a0 = _mm256_unpacklo_epi32(m[0], m[1]), a1 = _mm256_unpackhi_epi32(m[0], m[1]);
  const __m256i a2 = _mm256_unpacklo_epi32(m[2], m[3]), a3 = _mm256_unpackhi_epi32(m[2], m[3]);
  const __m256i a4 = _mm256_unpacklo_epi32(m[4], m[5]), a5 = _mm256_unpackhi_epi32(m[4], m[5]);
  const __m256i a6 = _mm256_unpacklo_epi32(m[6], m[7]), a7 = _mm256_unpackhi_epi32(m[6], m[7]);
  const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
  m[0] = _mm256_permute2x128_si256(b0, b4, 0x20);
  m[1] = _mm256_permute2x128_si256(b1, b5, 0x20);
  m[2] = _mm256_permute2x128_si256(b2, b6, 0x20);
  m[3] = _mm256_permute2x128_si256(b3, b7, 0x20);
  m[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
  m[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
  m[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
  m[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}

__attribute__((target("avx2"))) inline __m256i k_mul8(__m256i v, std::int32_t c) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(c)), 11);
}

// idct_pass on eight lanes at once: x[k] holds input k of every lane.
template <bool kShift>
__attribute__((target("avx2"))) inline void idct_pass8(__m256i (&x)[8]) {
  const __m256i e0 = _mm256_add_epi32(x[0], x[4]), e1 = _mm256_sub_epi32(x[0], x[4]);
  const __m256i e2 = _mm256_add_epi32(x[2], x[6]), e3 = k_mul8(_mm256_sub_epi32(x[2], x[6]), 2896);
  const __m256i s = _mm256_add_epi32(_mm256_add_epi32(x[1], x[3]), _mm256_add_epi32(x[5], x[7]));
  // x1 + x5 - x3 - x7, evaluated left to right as the scalar pass does (wrapping, so the order is free).
  const __m256i r1 = k_mul8(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(x[1], x[5]), x[3]), x[7]), 3784);
  const __m256i r2 = _mm256_sub_epi32(_mm256_add_epi32(k_mul8(_mm256_sub_epi32(x[5], x[3]), -5352), r1), s);
  const __m256i r3 =
      _mm256_sub_epi32(k_mul8(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(x[1], x[7]), x[3]), x[5]), 2896), r2);
  const __m256i r4 = _mm256_sub_epi32(_mm256_add_epi32(k_mul8(_mm256_sub_epi32(x[1], x[7]), 2217), r3), r1);
  const __m256i u = _mm256_sub_epi32(_mm256_add_epi32(e1, e3), e2), v = _mm256_add_epi32(_mm256_sub_epi32(e1, e3), e2);
  const __m256i e02 = _mm256_add_epi32(e0, e2), d02 = _mm256_sub_epi32(e0, e2);
  x[0] = _mm256_add_epi32(e02, s);
  x[1] = _mm256_add_epi32(u, r2);
  x[2] = _mm256_add_epi32(v, r3);
  x[3] = _mm256_sub_epi32(d02, r4);
  x[4] = _mm256_add_epi32(d02, r4);
  x[5] = _mm256_sub_epi32(v, r3);
  x[6] = _mm256_sub_epi32(u, r2);
  x[7] = _mm256_sub_epi32(e02, s);
  if constexpr (kShift) {
    const __m256i bias = _mm256_set1_epi32(127);
    for (auto& y : x) y = _mm256_srai_epi32(_mm256_add_epi32(y, bias), 8);
  }
}

__attribute__((target("avx2"))) void inverse_dct_8x8_avx2(std::int32_t* block) {
  __m256i m[8];
  for (int r = 0; r < 8; ++r) m[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * r));
  idct_pass8<false>(m);  // the column pass: lane c is column c
  transpose_8x8(m);
  idct_pass8<true>(m);  // the row pass: lane r is row r
  transpose_8x8(m);
  for (int r = 0; r < 8; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r), m[r]);
}

bool cpu_has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace
#endif

void inverse_dct_8x8(CoefBlock& block) {
#if defined(__x86_64__) || defined(__i386__)
  if (cpu_has_avx2()) {
    inverse_dct_8x8_avx2(block.data());
    return;
  }
#endif
  inverse_dct_8x8_plain(block);
}

DequantMatrices dequant_matrices(const std::uint8_t (&base)[64]) {
  DequantMatrices out{};
  for (int q = 0; q < 16; ++q) {
    const double num = tables::kQuantRatios[q].num, den = tables::kQuantRatios[q].den;
    for (int j = 0; j < 64; ++j) {
      const int x = tables::kCoefficientScan[j] % 8, y = tables::kCoefficientScan[j] / 8;
      double g = base[j] * 0.0625;
      if (x != 0) g = (std::cos(x * std::numbers::pi * 0.0625) * std::numbers::sqrt2) * g;
      if (y != 0) g = g * (std::cos(y * std::numbers::pi * 0.0625) * std::numbers::sqrt2);
      const double v = std::round(g * 65536.0 * num / den);
      const double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
      out[q][j] = static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
    }
  }
  return out;
}

}  // namespace reel
