// Built with -ffp-contract=off: every path must round each multiply and add
// on its own, as the plain loop does, for the bytes to be equal.
#include "reel/video/rgba.hpp"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define REEL_X86 1
#endif

namespace reel {

namespace {

inline std::uint8_t clamp_byte(float v) {
  v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  return static_cast<std::uint8_t>(v);
}

// One pixel; every step keeps the order of the single-precision operations.
inline void convert_pixel(std::uint8_t yv, std::uint8_t cbv, std::uint8_t crv, std::uint8_t* dst) {
  const float l = (static_cast<float>(yv) - 16.0f) * 1.164f;
  const float cb = static_cast<float>(cbv) - 128.0f;
  const float cr = static_cast<float>(crv) - 128.0f;
  dst[0] = clamp_byte(cr * 1.596f + l);
  dst[1] = clamp_byte(cr * -0.813f + (cb * -0.392f + l));
  dst[2] = clamp_byte(cb * 2.017f + l);
  dst[3] = 255;
}

#if defined(__SSE2__)
// Eight pixels sharing four chroma samples, with the same operations as
// convert_pixel on four lanes at a time (SSE arithmetic is plain IEEE single
// precision, so the bytes are identical).
inline void convert_8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  std::uint32_t cb4, cr4;
  std::memcpy(&cb4, cb, 4);
  std::memcpy(&cr4, cr, 4);
  const __m128i y8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y));
  const __m128i y16 = _mm_unpacklo_epi8(y8, zero);
  const __m128i cb8 = _mm_cvtsi32_si128(static_cast<int>(cb4));
  const __m128i cr8 = _mm_cvtsi32_si128(static_cast<int>(cr4));
  const __m128i cb16 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(cb8, cb8), zero);  // each sample twice
  const __m128i cr16 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(cr8, cr8), zero);
  const __m128 k16 = _mm_set1_ps(16.0f), k128 = _mm_set1_ps(128.0f), k1164 = _mm_set1_ps(1.164f);
  const __m128 krr = _mm_set1_ps(1.596f), kgr = _mm_set1_ps(-0.813f), kgb = _mm_set1_ps(-0.392f),
               kbb = _mm_set1_ps(2.017f);
  const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.0f);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int half = 0; half < 2; ++half) {
    const __m128i yi = half ? _mm_unpackhi_epi16(y16, zero) : _mm_unpacklo_epi16(y16, zero);
    const __m128i bi = half ? _mm_unpackhi_epi16(cb16, zero) : _mm_unpacklo_epi16(cb16, zero);
    const __m128i ri = half ? _mm_unpackhi_epi16(cr16, zero) : _mm_unpacklo_epi16(cr16, zero);
    const __m128 l = _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(yi), k16), k1164);
    const __m128 fb = _mm_sub_ps(_mm_cvtepi32_ps(bi), k128);
    const __m128 fr = _mm_sub_ps(_mm_cvtepi32_ps(ri), k128);
    const __m128 r = _mm_add_ps(_mm_mul_ps(fr, krr), l);
    const __m128 g = _mm_add_ps(_mm_mul_ps(fr, kgr), _mm_add_ps(_mm_mul_ps(fb, kgb), l));
    const __m128 b = _mm_add_ps(_mm_mul_ps(fb, kbb), l);
    const __m128i r8 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(r, lo), hi));
    const __m128i g8 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(g, lo), hi));
    const __m128i b8 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(b, lo), hi));
    const __m128i px = _mm_or_si128(_mm_or_si128(r8, _mm_slli_epi32(g8, 8)), _mm_or_si128(_mm_slli_epi32(b8, 16), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * half), px);
  }
}
#endif

#if defined(REEL_X86)
// Sixteen pixels of one row as truncated 32-bit channel values, from their
// luma and the chroma products of the eight chroma samples they share. The
// operations and their order are those of convert_pixel.
struct Channels16 {
  __m256i r[2], g[2], b[2];
};

__attribute__((target("avx2"))) inline Channels16 channels_16_avx2(__m128i ys, const __m256 (&rr)[2],
                                                                   const __m256 (&rg)[2], const __m256 (&bg)[2],
                                                                   const __m256 (&bb)[2]) {
  const __m256 k16 = _mm256_set1_ps(16.0f), k1164 = _mm256_set1_ps(1.164f);
  Channels16 c;
  for (int half = 0; half < 2; ++half) {
    const __m128i y8 = half ? _mm_srli_si128(ys, 8) : ys;
    const __m256 l = _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(y8)), k16), k1164);
    c.r[half] = _mm256_cvttps_epi32(_mm256_add_ps(rr[half], l));
    c.g[half] = _mm256_cvttps_epi32(_mm256_add_ps(rg[half], _mm256_add_ps(bg[half], l)));
    c.b[half] = _mm256_cvttps_epi32(_mm256_add_ps(bb[half], l));
  }
  return c;
}

// Clamping each channel to 0..255 before truncation, as convert_pixel does,
// gives the same byte as truncating first and then saturating: a value in
// (-1, 0) truncates to 0, and every sum here lies far inside the 32-bit
// range. So the saturating packs clamp, and the unpacks interleave the
// channels into RGBA order for pixels 0 to 15.
__attribute__((target("avx2"))) inline void store_16_avx2(const Channels16& c, std::uint8_t* dst) {
  const __m256i alpha = _mm256_set1_epi16(255);
  // Lane 0 holds pixels 0-3 and 8-11, lane 1 pixels 4-7 and 12-15.
  const __m256i r16 = _mm256_packs_epi32(c.r[0], c.r[1]);
  const __m256i g16 = _mm256_packs_epi32(c.g[0], c.g[1]);
  const __m256i b16 = _mm256_packs_epi32(c.b[0], c.b[1]);
  const __m256i rb = _mm256_packus_epi16(r16, b16);    // per lane: r x8, b x8
  const __m256i ga = _mm256_packus_epi16(g16, alpha);  // per lane: g x8, a x8
  const __m256i rg = _mm256_unpacklo_epi8(rb, ga);     // r g pairs
  const __m256i ba = _mm256_unpackhi_epi8(rb, ga);     // b a pairs
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_unpacklo_epi16(rg, ba));       // pixels 0-7
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_unpackhi_epi16(rg, ba));  // pixels 8-15
}

// Sixteen pixels of two rows that share one chroma row: the chroma products
// are formed once for both rows.
__attribute__((target("avx2"))) inline void convert_16x2_avx2(const std::uint8_t* y0, const std::uint8_t* y1,
                                                              const std::uint8_t* cb, const std::uint8_t* cr,
                                                              std::uint8_t* dst0, std::uint8_t* dst1) {
  const __m128i cb8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb));
  const __m128i cr8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr));
  const __m128i cb16 = _mm_unpacklo_epi8(cb8, cb8);  // each sample twice
  const __m128i cr16 = _mm_unpacklo_epi8(cr8, cr8);
  const __m256 k128 = _mm256_set1_ps(128.0f);
  const __m256 krr = _mm256_set1_ps(1.596f), kgr = _mm256_set1_ps(-0.813f), kgb = _mm256_set1_ps(-0.392f),
               kbb = _mm256_set1_ps(2.017f);
  __m256 rr[2], rg[2], bg[2], bb[2];
  for (int half = 0; half < 2; ++half) {
    const __m128i bs = half ? _mm_srli_si128(cb16, 8) : cb16;
    const __m128i rs = half ? _mm_srli_si128(cr16, 8) : cr16;
    const __m256 fb = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bs)), k128);
    const __m256 fr = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(rs)), k128);
    rr[half] = _mm256_mul_ps(fr, krr);
    rg[half] = _mm256_mul_ps(fr, kgr);
    bg[half] = _mm256_mul_ps(fb, kgb);
    bb[half] = _mm256_mul_ps(fb, kbb);
  }
  const __m128i ya = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0));
  const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1));
  store_16_avx2(channels_16_avx2(ya, rr, rg, bg, bb), dst0);
  store_16_avx2(channels_16_avx2(yb, rr, rg, bg, bb), dst1);
}

bool cpu_has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

void planes_to_rgba(const PlaneSet& planes, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& out,
                    ConvertPath path) {
  const std::size_t w = width, h = height;
  out.resize(w * h * 4);
  const Plane& py = planes[0];
  const Plane& pb = planes[1];
  const Plane& pr = planes[2];
#if defined(REEL_X86)
  const bool avx2 = path == ConvertPath::Fastest && cpu_has_avx2();
#endif
  // The chroma rows are padded well past w / 2 + 8, so whole groups read
  // inside the planes.
  auto rest_of_row = [&](std::size_t y, std::size_t x) {
    const std::uint8_t* ry = py.data.data() + y * py.stride;
    const std::uint8_t* rb = pb.data.data() + (y / 2) * pb.stride;
    const std::uint8_t* rr = pr.data.data() + (y / 2) * pr.stride;
    std::uint8_t* dst = out.data() + (y * w + x) * 4;
#if defined(__SSE2__)
    if (path == ConvertPath::Fastest)
      for (; x + 8 <= w; x += 8, dst += 32) convert_8(ry + x, rb + x / 2, rr + x / 2, dst);
#endif
    for (; x < w; ++x, dst += 4) convert_pixel(ry[x], rb[x / 2], rr[x / 2], dst);
  };
  std::size_t y = 0;
#if defined(REEL_X86)
  // Two rows at a time share their chroma row.
  if (avx2) {
    for (; y + 2 <= h; y += 2) {
      const std::uint8_t* ry0 = py.data.data() + y * py.stride;
      const std::uint8_t* ry1 = ry0 + py.stride;
      const std::uint8_t* rb = pb.data.data() + (y / 2) * pb.stride;
      const std::uint8_t* rr = pr.data.data() + (y / 2) * pr.stride;
      std::uint8_t* dst0 = out.data() + y * w * 4;
      std::uint8_t* dst1 = dst0 + w * 4;
      std::size_t x = 0;
      for (; x + 16 <= w; x += 16)
        convert_16x2_avx2(ry0 + x, ry1 + x, rb + x / 2, rr + x / 2, dst0 + 4 * x, dst1 + 4 * x);
      rest_of_row(y, x);
      rest_of_row(y + 1, x);
    }
  }
#endif
  for (; y < h; ++y) rest_of_row(y, 0);
}

}  // namespace reel
