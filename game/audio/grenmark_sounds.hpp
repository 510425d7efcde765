#pragma once
// Grenmark gun sounds in the sound bank: the weapon and fly-by aliases of
// Grenmark's sound bank, read from its multiplayer zones, each variant
// decoded on demand from its sound entry.
#include <memory>
#include <optional>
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

// The weapon and fly-by aliases of a Grenmark sound bank: the names that
// begin with "wpn_" or "fly_" (as the bank writes them), in name order.
audio::bank::SoundAliasGroups grenmark_sound_groups(std::shared_ptr<const audio::bank::GrenmarkBank> bank);
base::Result<audio::bank::SoundAliasGroups> grenmark_gun_sounds(const grenmark::GrenmarkTables& tables);

}  // namespace audio
