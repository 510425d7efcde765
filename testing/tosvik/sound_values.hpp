#pragma once
// Sorrel sound assets as the zone reader leaves them (the alias's names in
// an anonymous struct at its start, the sound file behind a pointer with its
// union inline), built directly as generic values for the sound readers'
// tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tosvik/zone/reader.hpp"

namespace testing::tosvik {

struct SorrelVariant {
  std::optional<std::uint32_t> loaded = std::nullopt;  // asset index of a loaded sound
  std::string dir = "", file = "shot.wav";              // a streamed sound otherwise
  float vol_min = 0.5f, vol_max = 1.0f, pitch_min = 1.0f, pitch_max = 1.0f;
  float dist_min = 10.0f, dist_max = 2000.0f, probability = 0.75f;
  std::uint32_t flags = 0;
  std::int32_t start_delay = 30;
  std::optional<std::uint32_t> curve = std::nullopt;  // asset index of a curve
  std::optional<std::string> subtitle = std::nullopt, secondary = std::nullopt;
};

drelk::GenericStruct sorrel_alias_value(const SorrelVariant& v);
::tosvik::TosvikAsset sorrel_alias_list(std::string name, const std::vector<drelk::GenericStruct>& variants);
// 16-bit mono PCM at 22050 Hz holding `samples`.
::tosvik::TosvikAsset sorrel_loaded_sound(std::string name, const std::vector<std::int16_t>& samples = {1, -1});
// A curve whose knot i is (i, 1 - i/16) for all 16 slots, with `knots` counted.
::tosvik::TosvikAsset sorrel_curve(std::string name, std::uint16_t knots);
::tosvik::TosvikAsset sorrel_channel_file(std::string_view text, bool compressed);

}  // namespace testing::tosvik
