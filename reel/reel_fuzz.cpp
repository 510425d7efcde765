// Fuzz entry for the container and the frame decoders. The first byte picks
// what the rest feeds: a whole file, a video packet wrapped in a small
// picture, an audio packet of a track chosen by the next bytes, or a valid
// generated file (seeded by the input) with bytes flipped where the input says.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "reel/decoder.hpp"
#include "testing/reel/audio_writer.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/synthetic.hpp"

namespace {

void run_file(std::vector<std::uint8_t> bytes) {
  auto d = reel::Decoder::open(std::move(bytes));
  if (!d) return;
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 16; ++i) {
    auto f = d->next_frame();
    if (!f || !*f) break;
    if (d->width() * d->height() <= 256 * 256) d->to_rgba(rgba);
  }
}

std::vector<std::uint8_t> generated_file(std::uint32_t seed) {
  namespace enc = testing::reel_enc;
  std::mt19937 rng(seed);
  enc::FileSpec spec;
  spec.width = 1 + rng() % 40;
  spec.height = 1 + rng() % 40;
  spec.video_flags = rng() % 4 == 0 ? 0x100000 : 0;
  const bool audio = rng() % 2 == 0;
  const bool stereo = rng() % 2 == 0, dct = rng() % 2 == 0;
  // Audio packets are encoded once per layout: the forward transform is slow.
  static std::vector<std::vector<std::uint8_t>> cached[4];
  std::vector<std::vector<std::uint8_t>>& packets = cached[(stereo ? 2 : 0) + (dct ? 1 : 0)];
  if (audio) {
    spec.tracks = {{11025, static_cast<std::uint16_t>((stereo ? 0x2000 : 0) | (dct ? 0x1000 : 0))}};
    if (packets.empty()) {
      enc::AudioEncoder a(11025, stereo ? 2 : 1, dct);
      std::vector<float> tone(a.values_per_block() * 2);
      for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
      packets = a.encode(tone, 1);
    }
  }
  const auto planes = reel::frame_planes(spec.width, spec.height, spec.video_flags != 0);
  const unsigned frames = 1 + rng() % 3;
  for (unsigned f = 0; f < frames; ++f) {
    auto make = [&](int p, bool chroma) {
      return enc::random_blocks(rng, enc::block_columns(spec.width, chroma), enc::block_rows(spec.height, chroma),
                                planes[static_cast<std::size_t>(p)].stride, enc::BlockMix{});
    };
    enc::FramePlanes fp;
    if (spec.video_flags) fp.alpha = make(3, false);
    fp.luma = make(0, false);
    fp.cr = make(2, true);
    fp.cb = make(1, true);
    enc::FrameSpec fs;
    fs.video = enc::write_video_packet(fp, spec.width, spec.height, f);
    if (audio) fs.audio = {packets[f % packets.size()]};
    spec.frames.push_back(std::move(fs));
  }
  return enc::write_file(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t mode = data[0] % 4;
  if (mode == 3 && size >= 5) {
    std::uint32_t seed;
    std::memcpy(&seed, data + 1, 4);
    auto file = generated_file(seed);
    for (std::size_t k = 5; k + 2 < size && !file.empty(); k += 3)
      file[(data[k] | (data[k + 1] << 8)) % file.size()] ^= data[k + 2];
    run_file(std::move(file));
    return 0;
  }
  if (mode == 0 || mode == 3) {
    run_file(std::vector<std::uint8_t>(data + 1, data + size));
    return 0;
  }
  if (mode == 1) {
    // Picture up to 64 x 64, alpha by a bit, then several frames sharing the
    // rest of the input as their packets so frame-to-frame state is reached.
    const std::uint32_t w = data[1] % 65, h = data[2] % 65;
    const bool alpha = (data[3] & 1) != 0;
    reel::VideoDecoder video(w, h, alpha);
    const std::span<const std::uint8_t> rest(data + 4, size - 4);
    const std::size_t parts = 1 + (data[3] >> 1) % 4;
    const std::size_t step = rest.size() / parts;
    for (std::size_t p = 0; p < parts; ++p) {
      const auto packet = rest.subspan(p * step, p + 1 == parts ? rest.size() - p * step : step);
      if (!video.decode_frame(packet)) break;
    }
    return 0;
  }
  static constexpr std::uint32_t kRates[] = {0, 100, 8000, 11025, 21999, 22050, 44100, 48000, 65535};
  const std::uint32_t rate = kRates[data[1] % 9];
  const unsigned channels = (data[2] & 1) ? 2 : 1;
  const bool dct = (data[2] & 2) != 0;
  reel::AudioDecoder audio(rate, channels, dct);
  std::vector<float> out;
  const std::span<const std::uint8_t> rest(data + 3, size - 3);
  (void)audio.decode_packet(rest, out);
  (void)audio.decode_packet(rest, out);
  return 0;
}
