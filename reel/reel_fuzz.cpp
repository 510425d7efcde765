// Fuzz entry for the container and the frame decoders. The first byte picks
// what the rest feeds: a whole file, a video packet wrapped in a small
// picture, or an audio packet of a track chosen by the next bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "reel/decoder.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t mode = data[0] % 3;
  if (mode == 0) {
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
