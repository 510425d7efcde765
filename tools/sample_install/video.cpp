/*
 * Builds two short test-pattern videos as bytes and writes them out as files. Both take one path:
 * a colour ramp gives each frame a flat picture, a generated tone is encoded into audio packets,
 * and the container writer joins pictures and packets into one file. The two videos share their
 * size, frame rate and tone, and differ in frame count and colours.
 */
#include "tools/sample_install/video.hpp"

#include <array>
#include <cmath>

#include "base/fs.hpp"
#include "testing/reel/audio_writer.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/video_writer.hpp"

namespace sample_install {
namespace {

namespace enc = testing::reel_enc;

// A picture of one colour (luma y, chroma cb and cr).
std::vector<std::uint8_t> fill_packet(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
  const std::uint32_t w = kIntroVideoWidth, h = kIntroVideoHeight;
  enc::FramePlanes f;
  f.luma = enc::PlaneBlocks(enc::block_columns(w, false), enc::block_rows(h, false), enc::Block::fill(y));
  f.cr = enc::PlaneBlocks(enc::block_columns(w, true), enc::block_rows(h, true), enc::Block::fill(cr));
  f.cb = enc::PlaneBlocks(enc::block_columns(w, true), enc::block_rows(h, true), enc::Block::fill(cb));
  return enc::write_video_packet(f, w, h);
}

// `frames` frames of colour fields at 30 a second, each a step from `first`
// (luma, cb, cr) by `step`, over a second of tone.
struct Fields {
  std::uint32_t frames;
  std::array<int, 3> first, step;
};

std::vector<std::uint8_t> field_video_bytes(const Fields& fields) {
  constexpr std::uint32_t kRate = 22050;
  std::vector<float> tone(kRate);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / kRate);
  enc::AudioEncoder audio(kRate, 1, false);
  auto packets = audio.encode(tone, 1);
  enc::FileSpec spec;
  // The yard's movie has no size of its own: it is made at the intro's size too, the same one
  // fill_packet uses for its planes.
  spec.width = kIntroVideoWidth;
  spec.height = kIntroVideoHeight;
  spec.rate_num = 30;
  spec.tracks = {{static_cast<std::uint16_t>(kRate), 0}};
  // The frame count decides the length: audio packets beyond the last frame would be left out.
  for (std::uint32_t i = 0; i < fields.frames; ++i) {
    enc::FrameSpec frame;
    // The tone's blocks spread over the frames, silence once they run out.
    if (i < packets.size()) frame.audio.push_back(packets[i]);
    else frame.audio.push_back({});
    // The cast to a byte does not clamp, so first + step * (frames - 1) has to stay within 0 to
    // 255 or the colour wraps. The intro's last frame, i = 29, has luma 40 + 6 * 29 = 214, cb 90 +
    // 3 * 29 = 177 and cr 200 - 4 * 29 = 84.
    const auto at = [&](int k) { return static_cast<std::uint8_t>(fields.first[k] + fields.step[k] * static_cast<int>(i)); };
    frame.video = fill_packet(at(0), at(1), at(2));
    frame.keyframe = i == 0;
    spec.frames.push_back(std::move(frame));
  }
  return enc::write_file(spec);
}

}  // namespace

std::vector<std::uint8_t> intro_video_bytes() { return field_video_bytes({kIntroVideoFrames, {40, 90, 200}, {6, 3, -4}}); }

std::vector<std::uint8_t> yard_loading_video_bytes() {
  return field_video_bytes({kYardLoadingVideoFrames, {20, 120, 140}, {2, 0, 0}});
}

base::Result<void> write_sample_video(const std::filesystem::path& dir) {
  std::error_code ec;
  // A directory that already exists is no error here, so the install can be written over an
  // earlier one.
  std::filesystem::create_directories(dir / "main" / "video", ec);
  if (ec) return base::fail("creating " + (dir / "main" / "video").string());
  TW_TRY_VOID(base::atomic_write_file(dir / "main" / "video" / (std::string(kIntroVideo) + ".rlv"), intro_video_bytes()));
  return base::atomic_write_file(dir / "main" / "video" / (std::string(kYardLoadingVideo) + ".rlv"),
                                 yard_loading_video_bytes());
}

}  // namespace sample_install
