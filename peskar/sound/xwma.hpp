#pragma once
// xWMA: the packets of a WMA version 2 stream back to back, one packet per
// block. Decoded into interleaved signed 16-bit samples.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace peskar {

// The standard xWMA byte rates, bytes per second.
inline constexpr std::uint32_t kXwmaByteRates[] = {2500, 4000, 6000, 8000, 12000, 16000, 20000, 24000};

// The standard rate nearest to (rate x block size) >> 14; ties go to the smaller.
std::uint32_t xwma_nearest_byte_rate(std::uint32_t sample_rate, std::uint32_t block_size);

// WAVEFORMATEX bytes: the 18-byte head (with the extension's size) and the extension.
std::vector<std::uint8_t> wave_format_ex_bytes(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t rate,
                                               std::uint32_t byte_rate, std::uint16_t block_align,
                                               std::span<const std::uint8_t> extension);

// The encode options of xWMA streams (bit reservoir, variable block length
// and the rest), given to the decoder with 2048 samples per block.
inline constexpr std::uint16_t kXwmaEncodeOptions = 0x001F;

// Errors read "{step} failed ({code:#010x})".
base::Result<std::vector<std::int16_t>> xwma_decode(std::span<const std::uint8_t> data, std::uint32_t sample_rate,
                                                    std::uint16_t channels, std::uint32_t block_size,
                                                    std::uint32_t byte_rate);
// The same for a WMA version 2 stream written with other encode options
// (encoders without a bit reservoir write 0x0001).
base::Result<std::vector<std::int16_t>> xwma_decode_with_options(std::span<const std::uint8_t> data,
                                                                 std::uint32_t sample_rate, std::uint16_t channels,
                                                                 std::uint32_t block_size, std::uint32_t byte_rate,
                                                                 std::uint16_t encode_options);
base::Result<std::vector<std::int16_t>> xwma_decode_nearest_rate(std::span<const std::uint8_t> data,
                                                                 std::uint32_t sample_rate, std::uint16_t channels,
                                                                 std::uint32_t block_size);

}  // namespace peskar
