/*
 * Writes 8x8 blocks into a plane in three ways: storing values, adding them to what is there, or
 * painting two colours from a bit pattern. The public functions choose at run time between a plain
 * loop and an AVX2 path, and both must give identical bytes. The AVX2 path handles four rows per
 * pass, packing values into one register and writing them two rows at a time. Nothing checks
 * bounds, so the caller must provide eight writable bytes in each of eight rows, stride apart.
 */
#include "reel/video/block_pixels.hpp"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards both the intrinsics and the run-time choice, so builds for other processors contain the
// plain loops alone.
#define REEL_X86 1
#endif

namespace reel {

// The cast wraps and does not clamp: 300 is stored as 44 and -1 as 255.
void store_block_8x8_plain(std::uint8_t* dst, std::size_t stride, const CoefBlock& v) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dst[y * stride + x] = static_cast<std::uint8_t>(v[y * 8 + x]);
}

// The sum is formed as an int and then cut to its low byte, so 250 + 10 gives 4 and 3 - 5 gives
// 254.
void add_block_8x8_plain(std::uint8_t* dst, std::size_t stride, const CoefBlock& v) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dst[y * stride + x] = static_cast<std::uint8_t>(dst[y * stride + x] + v[y * 8 + x]);
}

// Bit 0 is the leftmost pixel: a row byte of 0x03 paints x = 0 and x = 1 with c1 and the other six
// with c0.
void two_colour_8x8_plain(std::uint8_t* dst, std::size_t stride, const std::uint8_t (&rows)[8], std::uint8_t c0,
                          std::uint8_t c1) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dst[y * stride + x] = (rows[y] >> x) & 1 ? c1 : c0;
}

#if defined(REEL_X86)
namespace {

// The processor is queried on the first call and the answer is kept, so the check costs little per
// block.
bool cpu_has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// The low bytes of 32 values (four rows) in row order.
__attribute__((target("avx2"))) inline __m256i low_bytes_32(const std::int32_t* v) {
  // The packs below saturate, so without this mask 300 would become 255 instead of 44, and -1
  // would become 0 instead of 255. Values already within 0..255 pass through both packs unchanged.
  const __m256i mask = _mm256_set1_epi32(0xFF);
  const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)), mask);
  const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 8)), mask);
  const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 16)), mask);
  const __m256i d = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 24)), mask);
  // Per lane, four values of a, b, c and d in turn; the permute puts each
  // row's two halves together.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
  // Before this step, 32-bit groups 0 to 3 hold the left halves of the four rows and groups 4 to 7
  // the right halves. Taking 0 and 4 first completes the first row.
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Eight bytes of each of two rows, through the 64-bit moves that take any
// alignment (the rows of a plane start anywhere).
inline __m128i load_2_rows(const std::uint8_t* p, std::size_t stride) {
  const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  return _mm_unpacklo_epi64(lo, hi);
}

inline void store_2_rows(std::uint8_t* p, std::size_t stride, __m128i v) {
  // Each store writes exactly eight bytes, so pixels to the right of the block stay untouched. The
  // second row is moved into the low half first.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + stride), _mm_unpackhi_epi64(v, v));
}

template <bool kAdd>
__attribute__((target("avx2"))) void write_block_avx2(std::uint8_t* dst, std::size_t stride, const std::int32_t* v) {
  for (int quarter = 0; quarter < 2; ++quarter) {
    // Each pass takes 32 values, which are rows 0 to 3 and then rows 4 to 7.
    const __m256i bytes = low_bytes_32(v + 32 * quarter);
    std::uint8_t* p = dst + 4 * quarter * stride;
    __m128i r01 = _mm256_castsi256_si128(bytes), r23 = _mm256_extracti128_si256(bytes, 1);
    if constexpr (kAdd) {
      // Adding bytes that were already masked gives the same result as the plain loop, since both
      // work modulo 256: -5 becomes 251, and 3 + 251 wraps to 254.
      r01 = _mm_add_epi8(r01, load_2_rows(p, stride));
      r23 = _mm_add_epi8(r23, load_2_rows(p + 2 * stride, stride));
    }
    store_2_rows(p, stride, r01);
    store_2_rows(p + 2 * stride, stride, r23);
  }
}

__attribute__((target("avx2"))) void two_colour_avx2(std::uint8_t* dst, std::size_t stride,
                                                     const std::uint8_t (&rows)[8], std::uint8_t c0,
                                                     std::uint8_t c1) {
  std::uint64_t packed;
  std::memcpy(&packed, rows, 8);
  // The byte shuffle below cannot cross a 128-bit lane, so both lanes need a copy of all eight row
  // bytes.
  const __m256i all = _mm256_set1_epi64x(static_cast<long long>(packed));
  // Byte x of each group of eight holds 1 << x, lowest byte first, matching bit 0 as the leftmost
  // pixel.
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  const __m256i v0 = _mm256_set1_epi8(static_cast<char>(c0)), v1 = _mm256_set1_epi8(static_cast<char>(c1));
  for (int quarter = 0; quarter < 2; ++quarter) {
    // Byte x of row r (four rows per register) is row r's pattern byte.
    const int r = 4 * quarter;
    const __m256i spread = _mm256_setr_epi8(
        static_cast<char>(r), static_cast<char>(r), static_cast<char>(r), static_cast<char>(r), static_cast<char>(r),
        static_cast<char>(r), static_cast<char>(r), static_cast<char>(r), static_cast<char>(r + 1),
        static_cast<char>(r + 1), static_cast<char>(r + 1), static_cast<char>(r + 1), static_cast<char>(r + 1),
        static_cast<char>(r + 1), static_cast<char>(r + 1), static_cast<char>(r + 1), static_cast<char>(r + 2),
        static_cast<char>(r + 2), static_cast<char>(r + 2), static_cast<char>(r + 2), static_cast<char>(r + 2),
        static_cast<char>(r + 2), static_cast<char>(r + 2), static_cast<char>(r + 2), static_cast<char>(r + 3),
        static_cast<char>(r + 3), static_cast<char>(r + 3), static_cast<char>(r + 3), static_cast<char>(r + 3),
        static_cast<char>(r + 3), static_cast<char>(r + 3), static_cast<char>(r + 3));
    const __m256i pattern = _mm256_shuffle_epi8(all, spread);
    // Comparing with the bit itself turns a set bit into 0xFF. The blend looks at the top bit of
    // each byte, which the plain AND result would have set for x = 7 alone.
    const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(pattern, bit), bit);
    const __m256i px = _mm256_blendv_epi8(v0, v1, set);
    std::uint8_t* p = dst + r * stride;
    store_2_rows(p, stride, _mm256_castsi256_si128(px));
    store_2_rows(p + 2 * stride, stride, _mm256_extracti128_si256(px, 1));
  }
}

}  // namespace
#endif

void store_block_8x8(std::uint8_t* dst, std::size_t stride, const CoefBlock& v) {
#if defined(REEL_X86)
  // The AVX2 code may run only after this check, as its instructions would fault on a processor
  // that lacks them.
  if (cpu_has_avx2()) return write_block_avx2<false>(dst, stride, v.data());
#endif
  store_block_8x8_plain(dst, stride, v);
}

void add_block_8x8(std::uint8_t* dst, std::size_t stride, const CoefBlock& v) {
#if defined(REEL_X86)
  if (cpu_has_avx2()) return write_block_avx2<true>(dst, stride, v.data());
#endif
  add_block_8x8_plain(dst, stride, v);
}

void two_colour_8x8(std::uint8_t* dst, std::size_t stride, const std::uint8_t (&rows)[8], std::uint8_t c0,
                    std::uint8_t c1) {
#if defined(REEL_X86)
  if (cpu_has_avx2()) return two_colour_avx2(dst, stride, rows, c0, c1);
#endif
  two_colour_8x8_plain(dst, stride, rows, c0, c1);
}

}  // namespace reel
