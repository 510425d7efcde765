/*
 * Lays out a complete file in memory: fixed header, three per-track tables, frame index, then the
 * frame bodies. The bodies are built first, since the header needs the largest one and the index
 * needs the offsets that follow from their sizes. The header size is worked out by hand, so it
 * must change together with the fields written.
 */
#include "testing/reel/container_writer.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace testing::reel_enc {

std::vector<std::uint8_t> write_file(const FileSpec& spec) {
  const std::uint32_t t = static_cast<std::uint32_t>(spec.tracks.size());
  const std::uint32_t f = static_cast<std::uint32_t>(spec.frames.size());
  std::vector<std::vector<std::uint8_t>> bodies;
  std::size_t largest = 0;
  for (const FrameSpec& fr : spec.frames) {
    base::ByteWriter w;
    for (const auto& packet : fr.audio) {
      w.u32(static_cast<std::uint32_t>(packet.size()));
      w.bytes(packet);
    }
    w.bytes(fr.video);
    largest = std::max(largest, w.size());
    bodies.push_back(w.take());
  }
  // 44 bytes of fixed fields, three 4-byte entries per track and one index entry per frame: one
  // track and one frame give 60.
  const std::uint32_t header = 44 + 12 * t + 4 * std::max<std::uint32_t>(f, 1);
  std::vector<std::uint32_t> offsets;
  std::uint32_t pos = (header + 1) & ~1u;  // offsets keep bit 0 for the keyframe flag
  for (const auto& b : bodies) {
    offsets.push_back(pos);
    pos += static_cast<std::uint32_t>((b.size() + 1) & ~std::size_t{1});
  }
  base::ByteWriter w;
  w.text("RLV").u8(spec.revision);
  // The size field leaves out the tag and itself, hence the 8. The largest body is counted without
  // its padding byte.
  w.u32(pos - 8).u32(f).u32(static_cast<std::uint32_t>(largest)).u32(0);
  w.u32(spec.width).u32(spec.height).u32(spec.rate_num).u32(spec.rate_den).u32(spec.video_flags).u32(t);
  for (std::uint32_t i = 0; i < t; ++i) w.u32(0);
  for (const TrackSpec& tr : spec.tracks) w.u16(tr.sample_rate).u16(tr.flags);
  for (std::uint32_t i = 0; i < t; ++i) w.u32(i);
  // Offsets are even, so a keyframe at 60 is stored as 61.
  for (std::uint32_t i = 0; i < f; ++i) w.u32(offsets[i] | (spec.frames[i].keyframe ? 1u : 0u));
  if (f == 0) w.u32(0);  // the index's first entry is read even without frames
  w.align(2);
  for (const auto& b : bodies) {
    w.bytes(b);
    w.align(2);
  }
  return w.take();
}

}  // namespace testing::reel_enc
