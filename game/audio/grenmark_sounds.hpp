#pragma once
// Grenmark gun sounds in the sound bank: the aliases Grenmark weapon files
// name, read from Grenmark's two multiplayer zones, each variant decoded on
// demand from its sound entry.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/error.hpp"
#include "game/audio/bank.hpp"
#include "game/grenmark/tables.hpp"
#include "peskar/sound/bank.hpp"

namespace audio::bank {
struct GrenmarkBank {
  peskar::GrenmarkSoundSet set;
};
}  // namespace audio::bank

namespace audio {

// One alias record of a Grenmark alias variant: none without sound data;
// the numbers as they are, looping from flag 1, played without position
// unless flag 2 is set, the secondary name (lower-cased) when not empty.
std::optional<audio::bank::SoundAlias> alias_record_from_grenmark(
    const std::shared_ptr<const audio::bank::GrenmarkBank>& bank, const peskar::GrenmarkAliasVariant& variant);

// The alias names the guns' weapon files (and their attachment variants) name.
std::set<std::string> grenmark_wanted_sound_names(const grenmark::GrenmarkTables& tables);
audio::bank::SoundAliasGroups grenmark_sound_groups(std::shared_ptr<const audio::bank::GrenmarkBank> bank,
                                                    const std::set<std::string>& wanted);
base::Result<audio::bank::SoundAliasGroups> grenmark_gun_sounds(const grenmark::GrenmarkTables& tables);

}  // namespace audio
