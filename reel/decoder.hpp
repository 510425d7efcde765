#pragma once
// Version-1 reel files: the header, the audio-track table, the frame index and
// the per-frame packets, decoded in order from a whole file held in memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "reel/audio/audio_decoder.hpp"
#include "reel/video/video_decoder.hpp"

namespace reel {

struct FrameEntry {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool keyframe = false;
};

struct AudioTrack {
  unsigned channels = 1;
  std::uint32_t sample_rate = 0;
};

struct DecodedFrame {
  // One sample list per track in header order, channels interleaved.
  std::vector<std::vector<float>> audio;
  std::size_t index = 0;
};

// Largest picture side the decoder accepts; larger headers are refused
// before any plane is allocated.
inline constexpr std::uint32_t kMaxPictureSide = 4096;
// Most audio tracks the decoder accepts.
inline constexpr std::uint32_t kMaxTracks = 256;

// One audio decoder per track, in track order.
// `dct` holds, per track, whether the track uses the DCT variant.
std::vector<AudioDecoder> track_decoders(std::span<const AudioTrack> tracks, std::span<const std::uint8_t> dct);

class Decoder {
 public:
  static base::Result<Decoder> open(std::vector<std::uint8_t> bytes);

  // The next frame, std::nullopt at the end of the stream, or an error.
  base::Result<std::optional<DecodedFrame>> next_frame();

  // Writes the current picture as RGBA, rows top to bottom, no padding; `out`
  // becomes exactly width * height * 4 bytes.
  void to_rgba(std::vector<std::uint8_t>& out) const;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Frames per second: the header's numerator over its denominator (0 taken as 1).
  double fps() const { return fps_; }
  const std::vector<FrameEntry>& frames() const { return frames_; }
  const std::vector<AudioTrack>& tracks() const { return tracks_; }
  std::uint8_t revision() const { return revision_; }
  std::size_t next_index() const { return next_; }
  const VideoDecoder& video() const { return *video_; }

 private:
  Decoder() = default;

  // Read-only outside: the frame table bounds every slice of the file.
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  double fps_ = 0;
  std::vector<FrameEntry> frames_;
  std::vector<AudioTrack> tracks_;
  std::uint8_t revision_ = 0;

  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<VideoDecoder> video_;
  std::vector<AudioDecoder> audio_;
  std::size_t next_ = 0;
};

}  // namespace reel
