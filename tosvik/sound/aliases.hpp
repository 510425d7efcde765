#pragma once
// Sorrel's sound aliases read out of a parsed zone: the alias lists with
// their variants, the named volume falloff curves and the channel map of
// "soundaliases/channels.def", which says which channels are positional.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "drelk/generic/value.hpp"
#include "tosvik/sound/loaded.hpp"
#include "tosvik/zone/reader.hpp"

namespace tosvik {

struct SoundChannel {
  std::string name;
  bool is_3d = false;
};

struct SoundCurve {
  std::string name;
  std::vector<std::array<float, 2>> knots;  // at most 16 (x, y) pairs
};

// A sound kept in the zone, named without its leading reference comma; no
// info when the asset holds no samples (a reference or missing data).
struct LoadedSource {
  std::string name;
  std::optional<LoadedSoundInfo> info;
};
// A streamed file: "sound/<dir>/<name>" or "sound/<name>", forward slashes,
// ASCII letters lower-cased.
struct StreamedSource {
  std::string path;
};
using SoundSource = std::variant<LoadedSource, StreamedSource>;

struct SoundAlias {
  SoundSource source;
  std::optional<std::string> falloff_curve;  // without leading "," and "$"
  std::optional<std::string> secondary_alias_name, chain_alias_name, subtitle, mixer_group;
  float vol_min = 0, vol_max = 0, pitch_min = 0, pitch_max = 0, dist_min = 0, dist_max = 0;
  std::uint32_t channel = 0;  // bits 9 to 14 of the flags
  float probability = 0;
  std::int32_t start_delay = 0;
  std::uint32_t flags = 0;
  bool looping = false;
  bool is_3d = true;
};

struct AliasList {
  std::string name;  // the asset's name as listed, reference commas included
  std::vector<SoundAlias> variants;
};

inline constexpr std::uint32_t kSorrelAliasListType = 11;
inline constexpr std::uint32_t kSorrelSoundCurveType = 12;
inline constexpr std::uint32_t kSorrelLoadedSoundType = 13;
inline constexpr std::uint32_t kSorrelRawFileType = 36;

// The channel list of the zone's channel file; none without a usable one.
std::optional<std::vector<SoundChannel>> tosvik_sound_channels(const TosvikZone& zone);
// The channel file's text turned into channels (comments, blank lines and
// lines with an empty first field add nothing).
std::vector<SoundChannel> parse_sound_channels(std::string_view text);

// What one collection shares between its variants: the zone, the channel
// map and the loaded sounds already read, by asset index.
struct AliasContext {
  const TosvikZone& zone;
  const std::vector<SoundChannel>* channels = nullptr;
  std::unordered_map<std::uint32_t, LoadedSource> loaded;
};

// One variant; none when it has no usable sound file.
std::optional<SoundAlias> tosvik_sound_alias(AliasContext& context, const drelk::GenericStruct& alias);

// Walks a zone's assets of one type, turning each alias list into its
// converted variants.
struct AliasListCursor {
  AliasContext context;
  std::size_t position = 0;
  std::uint32_t type = kSorrelAliasListType;
};
std::optional<AliasList> tosvik_sound_alias_list_next(AliasListCursor& cursor);

// Every alias list of the zone in asset-list order (lists whose variants
// were all dropped included, empty).
std::vector<AliasList> tosvik_collect_sound_aliases(const TosvikZone& zone,
                                                    const std::vector<SoundChannel>* channels);

// The zone's curves by whole asset name ("$" kept); a later asset of a name
// replaces an earlier one; reference assets are skipped.
std::map<std::string, SoundCurve> tosvik_sound_curves(const TosvikZone& zone);
SoundCurve sound_curve_from_asset(const drelk::GenericStruct& curve, std::string_view name);

}  // namespace tosvik
