/*
 * Turns a whole file in memory into frames of audio samples and pictures. Decoder::open checks the
 * header and frame index against the file length, then builds one audio decoder per track and the
 * video decoder. next_frame slices the stored bytes by that index, handing each track its packet
 * and the rest to the video decoder. Those decoders live as long as the Decoder and are fed in
 * file order.
 */
#include "reel/decoder.hpp"

#include <algorithm>
#include <cstring>
#include <string>


#include <fmt/format.h>

#include "reel/video/rgba.hpp"

namespace reel {

namespace {

// Does no bounds check: callers must first show that pos + 4 lies within the file. The copy allows
// a pos of any alignment.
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

  // Three tables of 4 bytes per track follow the 44-byte header, and the middle one is read here.
  // With 2 tracks they start at 44, 52 and 60, and the frame index at 68. The count is 64-bit so
  // the products cannot wrap.
  const std::uint64_t track_table = 44 + 4 * track_count;
  if (track_table + 4 * track_count > len) return base::fail("reel header cut short");

  // The index must hold every entry read before anything is allocated for it;
  // the entries are checked in order so the first fault decides the message.
  const std::uint64_t index = 44 + 12 * track_count;
  if (index + 4 > len) return base::fail("reel header cut short");
  // The 64-bit sum keeps a huge size field from wrapping. The smaller limit is rounded down to
  // even, as frame offsets are: a length of 1001 gives at most 1000.
  const std::uint64_t data_end = std::min<std::uint64_t>(len, std::uint64_t{size_field} + 8) & ~std::uint64_t{1};
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    // Bit 0 is the keyframe flag, not part of the offset.
    const std::uint64_t start = u32_at(bytes, index + 4 * i) & ~1u;
    std::uint64_t end;
    if (i + 1 < frame_count) {
      if (index + 4 * (i + 1) + 4 > len) return base::fail("reel header cut short");
      end = u32_at(bytes, index + 4 * (i + 1)) & ~1u;
    } else {
      end = data_end;
    }
    // Offsets must rise strictly, so no frame is empty and each slice taken later stays inside the
    // file.
    if (end <= start || end > len) return base::fail(fmt::format("bad frame index at {}", i));
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return base::fail(fmt::format("reel picture {}x{} too large", width, height));
  if (track_count > kMaxTracks) return base::fail(fmt::format("reel track count {} not supported", track_count));

  Decoder d;
  // The loop above has shown that the file holds this many entries, which bounds the allocation.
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
  // Moved only after the last header read. Frame entries hold offsets, not pointers, so they stay
  // valid.
  d.bytes_ = std::move(bytes);
  d.next_ = 0;
  return d;
}

base::Result<std::optional<DecodedFrame>> Decoder::next_frame() {
  if (next_ >= frames_.size()) return std::nullopt;
  const FrameEntry entry = frames_[next_];
  DecodedFrame out;
  out.index = next_;
  // Advanced before decoding, so after an error the next call goes on to the following frame.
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
    // A length under 4 gives this track no samples. One past the end also leaves pos beyond the
    // frame, so later tracks stay empty and no video is decoded. With one track and a length of
    // 20, audio is bytes 4 to 23 and video starts at 24.
    if (s < 4 || pos > frame.size()) continue;
    TW_TRY_VOID(audio_[t].decode_packet(frame.subspan(packet_start, s), out.audio[t]));
  }
  if (pos < frame.size()) TW_TRY_VOID(video_->decode_frame(frame.subspan(pos)));
  return out;
}

void Decoder::to_rgba(std::vector<std::uint8_t>& out) const {
  planes_to_rgba(video_->current(), width_, height_, out);
}

}  // namespace reel
