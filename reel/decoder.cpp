#include "reel/decoder.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

namespace reel {

namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& d, std::uint64_t pos) {
  std::uint32_t v;
  std::memcpy(&v, d.data() + pos, 4);
  return v;
}

std::uint16_t u16_at(const std::vector<std::uint8_t>& d, std::uint64_t pos) {
  return static_cast<std::uint16_t>(d[pos] | (d[pos + 1] << 8));
}

constexpr std::uint32_t kAlphaFlag = 0x100000;
constexpr std::uint16_t kStereoFlag = 0x2000;
constexpr std::uint16_t kDctFlag = 0x1000;

}  // namespace

std::vector<AudioDecoder> track_decoders(std::span<const AudioTrack> tracks, std::span<const std::uint8_t> dct) {
  std::vector<AudioDecoder> out;
  out.reserve(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i)
    out.emplace_back(tracks[i].sample_rate, tracks[i].channels, i < dct.size() && dct[i] != 0);
  return out;
}

base::Result<Decoder> Decoder::open(std::vector<std::uint8_t> bytes) {
  const std::uint64_t len = bytes.size();
  if (len < 3 || std::memcmp(bytes.data(), "RLV", 3) != 0) return base::fail("not a Reel 1 file");
  if (len > 3 && bytes[3] > 'i') {
    // The byte shown as the character of that code point, in UTF-8.
    const std::uint8_t b = bytes[3];
    std::string shown;
    if (b < 0x80) {
      shown.push_back(static_cast<char>(b));
    } else {
      shown.push_back(static_cast<char>(0xC0 | (b >> 6)));
      shown.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
    return base::fail(fmt::format("Reel revision {} not supported", shown));
  }
  if (len < 44) return base::fail("reel header cut short");

  const std::uint32_t size_field = u32_at(bytes, 4);
  const std::uint32_t frame_count = u32_at(bytes, 8);
  const std::uint32_t width = u32_at(bytes, 20);
  const std::uint32_t height = u32_at(bytes, 24);
  const std::uint32_t rate_num = u32_at(bytes, 28);
  const std::uint32_t rate_den = u32_at(bytes, 32);
  const std::uint32_t video_flags = u32_at(bytes, 36);
  const std::uint64_t track_count = u32_at(bytes, 40);

  const std::uint64_t track_table = 44 + 4 * track_count;
  if (track_table + 4 * track_count > len) return base::fail("reel header cut short");

  // The index must hold every entry read before anything is allocated for it;
  // the entries are checked in order so the first fault decides the message.
  const std::uint64_t index = 44 + 12 * track_count;
  if (index + 4 > len) return base::fail("reel header cut short");
  const std::uint64_t data_end = std::min<std::uint64_t>(len, std::uint64_t{size_field} + 8) & ~std::uint64_t{1};
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    const std::uint64_t start = u32_at(bytes, index + 4 * i) & ~1u;
    std::uint64_t end;
    if (i + 1 < frame_count) {
      if (index + 4 * (i + 1) + 4 > len) return base::fail("reel header cut short");
      end = u32_at(bytes, index + 4 * (i + 1)) & ~1u;
    } else {
      end = data_end;
    }
    if (end <= start || end > len) return base::fail(fmt::format("bad frame index at {}", i));
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return base::fail(fmt::format("reel picture {}x{} too large", width, height));
  if (track_count > kMaxTracks) return base::fail(fmt::format("reel track count {} not supported", track_count));

  Decoder d;
  d.frames_.reserve(frame_count);
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    const std::uint32_t entry = u32_at(bytes, index + 4 * i);
    const std::uint64_t start = entry & ~1u;
    const std::uint64_t end = i + 1 < frame_count ? (u32_at(bytes, index + 4 * (i + 1)) & ~1u) : data_end;
    d.frames_.push_back(FrameEntry{start, end - start, (entry & 1) != 0});
  }
  std::vector<std::uint8_t> dct_flags;
  for (std::uint64_t t = 0; t < track_count; ++t) {
    const std::uint16_t rate = u16_at(bytes, track_table + 4 * t);
    const std::uint16_t flags = u16_at(bytes, track_table + 4 * t + 2);
    d.tracks_.push_back(AudioTrack{(flags & kStereoFlag) ? 2u : 1u, rate});
    dct_flags.push_back((flags & kDctFlag) != 0 ? 1 : 0);
  }
  d.audio_ = track_decoders(d.tracks_, dct_flags);
  d.video_ = std::make_unique<VideoDecoder>(width, height, (video_flags & kAlphaFlag) != 0);
  d.width_ = width;
  d.height_ = height;
  d.fps_ = static_cast<double>(rate_num) / static_cast<double>(rate_den == 0 ? 1 : rate_den);
  d.revision_ = len > 3 ? bytes[3] : 0;
  d.bytes_ = std::move(bytes);
  d.next_ = 0;
  return d;
}

base::Result<std::optional<DecodedFrame>> Decoder::next_frame() {
  if (next_ >= frames_.size()) return std::nullopt;
  const FrameEntry entry = frames_[next_];
  DecodedFrame out;
  out.index = next_;
  ++next_;
  const std::span<const std::uint8_t> frame(bytes_.data() + entry.offset, entry.size);
  out.audio.resize(tracks_.size());
  std::uint64_t pos = 0;
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    std::uint64_t s = 0;
    if (pos + 4 <= frame.size()) {
      std::uint32_t v;
      std::memcpy(&v, frame.data() + pos, 4);
      s = v;
    }
    const std::uint64_t packet_start = pos + 4;
    pos += 4 + s;
    if (s < 4 || pos > frame.size()) continue;
    TW_TRY_VOID(audio_[t].decode_packet(frame.subspan(packet_start, s), out.audio[t]));
  }
  if (pos < frame.size()) TW_TRY_VOID(video_->decode_frame(frame.subspan(pos)));
  return out;
}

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

}  // namespace

void Decoder::to_rgba(std::vector<std::uint8_t>& out) const {
  const std::size_t w = width_, h = height_;
  out.resize(w * h * 4);
  const PlaneSet& planes = video_->current();
  const Plane& py = planes[0];
  const Plane& pb = planes[1];
  const Plane& pr = planes[2];
  std::uint8_t* dst = out.data();
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* ry = py.data.data() + y * py.stride;
    const std::uint8_t* rb = pb.data.data() + (y / 2) * pb.stride;
    const std::uint8_t* rr = pr.data.data() + (y / 2) * pr.stride;
    std::size_t x = 0;
#if defined(__SSE2__)
    // The chroma rows are padded well past w / 2 + 4, so whole groups of
    // eight read inside the planes.
    for (; x + 8 <= w; x += 8, dst += 32) convert_8(ry + x, rb + x / 2, rr + x / 2, dst);
#endif
    for (; x < w; ++x, dst += 4) convert_pixel(ry[x], rb[x / 2], rr[x / 2], dst);
  }
}

}  // namespace reel
