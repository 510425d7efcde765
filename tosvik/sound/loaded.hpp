#pragma once
// Sorrel's loaded sounds (sample bytes kept inside a zone) decoded into
// 16-bit samples and wrapped in an in-memory WAV file.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "drelk/generic/value.hpp"

namespace tosvik {

struct LoadedSoundInfo {
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::uint32_t rate = 0;
  std::uint32_t samples = 0;  // frames per channel
  std::uint32_t block_size = 0;
  std::uint16_t format = 0;  // 1 PCM, 0x11 IMA ADPCM
  std::uint16_t bits = 0;
  std::uint16_t channels = 0;
};

std::optional<LoadedSoundInfo> loaded_sound_info(const drelk::GenericStruct& asset);
base::Result<std::vector<std::int16_t>> decode_loaded_sound(const LoadedSoundInfo& info);
base::Result<std::vector<std::uint8_t>> loaded_sound_to_wav(const LoadedSoundInfo& info);
std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t rate, std::span<const std::int16_t> samples);

}  // namespace tosvik
