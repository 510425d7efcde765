#pragma once
// The sounds Ostvald guns use, read once per run from Ostvald's zones and
// handed to the sound bank as alias groups ("ulkor/" + lower-cased name).
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "game/audio/bank.hpp"
#include "game/ostvald/catalog.hpp"
#include "ulkor/sound/aliases.hpp"

namespace audio {

// The alias lists of the wanted names, and of the secondary aliases they
// name, once per name (the first list of a name wins).
audio::bank::SoundAliasGroups ostvald_alias_groups(const std::vector<ulkor::UlkorAliasList>& lists,
                                                   const std::optional<ulkor::SoundDriverGlobals>& globals,
                                                   std::shared_ptr<const drelk::QzdArchiveSet> archives,
                                                   const std::set<std::string>& wanted);
// The zones' alias lists, read as above.
audio::bank::SoundAliasGroups ostvald_weapon_sounds(const std::vector<const ulkor::UlkorZone*>& zones,
                                                    const std::optional<ulkor::SoundDriverGlobals>& globals,
                                                    std::shared_ptr<const drelk::QzdArchiveSet> archives,
                                                    const std::set<std::string>& wanted);

// The alias names the catalogue's guns and attachment variants name.
std::set<std::string> ostvald_wanted_sound_names(const ostvald::OstvaldCatalog& catalog);

// Computed once per catalogue (errors are not kept); every call answers a fresh copy.
base::Result<audio::bank::SoundAliasGroups> ostvald_gun_sounds(const ostvald::OstvaldCatalog& catalog);
// Drops the stored groups, so the next call reads them again (tests that
// point the process at another Ostvald install, with forget_ostvald_catalog).
void forget_ostvald_gun_sounds();

}  // namespace audio
