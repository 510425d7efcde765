#pragma once
// The sounds Sorrel's offered guns name, loaded once per process from
// Sorrel's zones into the sound bank's groups ("tosvik/" + alias name).
#include <set>
#include <string>

#include "base/error.hpp"
#include "game/audio/bank.hpp"
#include "tosvik/guns/tables.hpp"

namespace audio {

// The lower-cased alias names of every offered gun and each of its
// definitions (the gun's name and "_" starting the definition's name).
std::set<std::string> sorrel_wanted_sound_names(const tosvik::SorrelTables& tables);

// Computed once, from the tables of the first call; errors are not kept,
// so a later call tries again. Every call answers a copy of the stored
// groups.
base::Result<audio::bank::SoundAliasGroups> sorrel_gun_sounds(const tosvik::SorrelTables& tables);
// Drops the stored groups, so the next call reads them again (tests that
// point the process at another Sorrel install, with forget_sorrel_tables).
void forget_sorrel_gun_sounds();

}  // namespace audio
