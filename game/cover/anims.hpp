#pragma once
// The cover animation library: the campaign's shared zone "common" read once
// on the io pool, keeping only the animations of soldiers in cover, for the
// third-person bodies to look up by name.
#include <memory>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"

namespace eng {
class TaskPools;
}

namespace cover {

// Names beginning "covercrouch_", "coverstand_", "cornercr", "cornerstnd",
// "corner_" or "exposed_" (bytes as they are).
bool is_cover_anim(std::string_view name);
// Leaves only the animation assets with a cover animation name, in order.
void cover_anims_keep(std::vector<drelk::ZoneAsset>& assets);

// Starts the loader once per process, on the io pool of `pools` (in place
// without pools).
void cover_anims_start(eng::TaskPools* pools);
// The loader's body: reads, filters and sets the library (or the failure mark).
void cover_anims_load();

enum class CoverAnimsState { NotLoaded, Loaded, Failed };
CoverAnimsState cover_anims_state();
// The filtered zone once loaded, else null.
std::shared_ptr<const drelk::Zone> cover_anims_zone();
// A cover animation by name, ignoring ASCII case; null while not loaded.
const drelk::GenericAsset* cover_anim_lookup(std::string_view name);

// For tests: sets the library from a zone as the loader would.
void cover_anims_set(std::shared_ptr<const drelk::Zone> zone);
// For tests: forgets the library and that its loader started.
void cover_anims_forget();

}  // namespace cover
