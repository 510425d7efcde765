#pragma once
// For the whole-app tests that point the process at their own installs of
// the optional games: what the process keeps of those installs is forgotten
// on the way in and out, so each start reads its own.
#include "game/audio/ostvald_gun_sounds.hpp"
#include "game/audio/sorrel_gun_sounds.hpp"
#include "game/bipod/bipod.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/zones.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/loadout/stats.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"

namespace startup::testing_support {

// The optional games' weapon tables and zones, the Sorrel gun catalogue, the
// gun sounds, weapon records and bipod setups made from them are the
// process's, read from their install paths on first use: a start that
// points at its own installs reads them afresh, and so do the starts after
// it.
struct FreshOptionalInstalls {
  FreshOptionalInstalls() { forget(); }
  ~FreshOptionalInstalls() { forget(); }
  FreshOptionalInstalls(const FreshOptionalInstalls&) = delete;
  FreshOptionalInstalls& operator=(const FreshOptionalInstalls&) = delete;
  static void forget() {
    grenmark::forget_grenmark_tables();
    grenmark::forget_grenmark_zones();
    ostvald::forget_ostvald_catalog();
    sorrel::forget_sorrel_tables();
    gunmodel::forget_sorrel_catalog();
    audio::forget_ostvald_gun_sounds();
    audio::forget_sorrel_gun_sounds();
    loadout::forget_weapon_records();
    bipod::forget_mounted_setups();
  }
};

}  // namespace startup::testing_support
