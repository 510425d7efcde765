#pragma once
// Ostvald's sound assets read out of a parsed zone: alias lists (with the
// loaded sounds' bytes, shared per zone) and the driver globals' buses and
// volume falloff curves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ulkor/zone/reader.hpp"

namespace ulkor {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct UlkorSoundAlias {
  std::string source_name;
  SharedBytes data;  // a loaded sound defined in this zone, not empty
  std::optional<std::string> secondary_alias, chain_alias, subtitle;
  float vol_min = 0, vol_max = 0, pitch_min = 0, pitch_max = 0, dist_min = 0, dist_max = 0;
  std::uint32_t flags_22_27 = 0;
  std::int64_t volume_falloff_curve = 0;
  float probability = 0;
  bool flag0 = false, flag6 = false;
};

struct UlkorAliasList {
  std::string name;
  std::vector<UlkorSoundAlias> aliases;
};

struct SoundBus {
  std::string name;
  float volume_mod = 0;
  bool pausable = false, stop_on_death = false, is_music = false;
};
struct SoundCurve {
  std::string name;
  std::vector<std::pair<float, float>> points;
};
struct SoundDriverGlobals {
  std::vector<SoundBus> buses;
  std::vector<SoundCurve> curves;
};

std::vector<UlkorAliasList> ulkor_sound_aliases(const UlkorZone& zone);
std::optional<SoundDriverGlobals> ulkor_sound_driver_globals(const UlkorZone& zone);
// The first 32 bytes as text, trailing NULs removed.
std::string ulkor_fixed_name(std::span<const std::uint8_t> bytes);

}  // namespace ulkor
