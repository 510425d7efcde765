#pragma once
// The sounds Sorrel's guns name, gathered from Sorrel's zones into the sound
// bank's alias groups ("tosvik/" + lower-cased alias name). Secondary aliases
// met on the way are gathered too, each name once.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "game/audio/bank.hpp"
#include "tosvik/sound/aliases.hpp"

namespace audio::bank {

// What the zones hold, by lower-cased name: curves are keyed without their
// leading "," and "$", as aliases name them.
struct SorrelSoundIndex {
  std::unordered_map<std::string, const tosvik::AliasList*> lists;
  std::unordered_map<std::string, std::vector<Knot>> curves;
  std::unordered_map<std::string, tosvik::LoadedSoundInfo> loaded;
  // WAV bytes made from a loaded sound, by its sample buffer, so variants
  // sharing a sound share one WAV file.
  std::unordered_map<const void*, std::optional<Bytes>> wav;
};

// One Sorrel variant as a bank variant; none when its loaded sound cannot
// be found or converted (the conversion's failure is logged). A streamed
// variant names a file outside the zones and gives none.
std::optional<SoundAlias> sound_alias_from_sorrel(const tosvik::SoundAlias& alias, std::string_view alias_name,
                                                  SorrelSoundIndex& index);

base::Result<SoundAliasGroups> sorrel_weapon_sounds(const std::vector<const tosvik::TosvikZone*>& zones,
                                                    const std::vector<tosvik::SoundChannel>* channels,
                                                    const std::set<std::string>& wanted);

}  // namespace audio::bank
