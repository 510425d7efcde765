#pragma once
// Writes reel files from per-frame audio and video packets.
#include <cstdint>
#include <vector>

namespace testing::reel_enc {

struct TrackSpec {
  std::uint16_t sample_rate = 22050;
  std::uint16_t flags = 0;  // 0x2000 stereo, 0x1000 DCT variant
};

struct FrameSpec {
  std::vector<std::vector<std::uint8_t>> audio;  // one packet per track, written with its size
  std::vector<std::uint8_t> video;
  bool keyframe = false;
};

struct FileSpec {
  std::uint8_t revision = 'i';
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::uint32_t rate_num = 30;
  std::uint32_t rate_den = 1;
  std::uint32_t video_flags = 0;
  std::vector<TrackSpec> tracks;
  std::vector<FrameSpec> frames;
};

std::vector<std::uint8_t> write_file(const FileSpec& spec);

}  // namespace testing::reel_enc
