#pragma once
// Test xWMA data: a waveform encoded as WMA version 2 packets, and the RIFF
// framing ("RIFF" ... "XWMA", "fmt ", "dpds", "data") around them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace testing {

struct XwmaStream {
  std::vector<std::uint8_t> packets;  // block_align bytes each
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint32_t block_align = 0;
  std::uint32_t byte_rate = 0;
  std::uint64_t samples = 0;  // 16-bit samples over all channels fed to the encoder
};

// Encodes interleaved samples; throws when the encoder is unavailable.
XwmaStream encode_wma(std::span<const std::int16_t> interleaved, std::uint32_t sample_rate, std::uint16_t channels,
                      std::uint32_t bit_rate);

// A sine of `hz` at `amplitude`, interleaved, the same in every channel.
std::vector<std::int16_t> sine_wave(double hz, std::uint32_t sample_rate, std::uint16_t channels, std::size_t frames,
                                    double amplitude = 12000.0);

struct XwmaRiffOptions {
  std::optional<std::uint16_t> format_tag;  // 0x0161 when unset
  bool with_dpds = true;
  bool with_data = true;
  std::size_t fmt_size = 18;  // bytes of the "fmt " chunk written (cut or padded)
};
std::vector<std::uint8_t> xwma_riff(const XwmaStream& s, const XwmaRiffOptions& o = {});

}  // namespace testing
