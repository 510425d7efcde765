#pragma once
// Whole Grenmark zones for characters: the extra zones a character's models
// need, converted by name, and the player bodies' animations of "common_mp"
// (its "pb_" animations) with a cache of decoded clips. None of these logs.
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/guarded.hpp"
#include "drelk/zone/zone.hpp"
#include "game/models/anim_clip.hpp"
#include "game/content/zone_loaders.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace grenmark {

// The named zones that open, converted, in the order of the names; "common_mp"
// (loaded by its own users) and zones that do not open are left out.
std::vector<drelk::Zone> convert_grenmark_zones(std::span<const std::string> names,
                                                const std::filesystem::path& install);

// Keeps, in order, the animations (generic records of the animation type)
// whose names begin with "pb_" (case-sensitive).
void keep_pb_animations(std::vector<drelk::ZoneAsset>& assets);

struct GrenmarkRigZone {
  drelk::Zone zone;  // "common_mp" converted, only its "pb_" animations kept
  mutable base::Guarded<std::unordered_map<std::string, models::Clip>> clips;  // by requested name; null: none
};

// Built from an install's "common_mp"; none when it cannot be read.
std::unique_ptr<GrenmarkRigZone> load_grenmark_rig_zone(const std::filesystem::path& install);
// The process-wide record, built once on first use from the Grenmark
// install; null for the whole run when that fails.
const GrenmarkRigZone* grenmark_rig_zone();
// The record when its build has finished, else null; never builds nor waits
// (for systems that ask every frame).
const GrenmarkRigZone* grenmark_rig_zone_if_read();
// The kept animation named so ignoring ASCII case, decoded once per
// requested name; null without the record, without such an animation or
// when it does not decode.
models::Clip grenmark_rig_animation(const GrenmarkRigZone* rig, std::string_view name);

// Process-wide, each made once by the first thread that asks: Grenmark's
// "common_mp" converted, and its main archives mounted as one set; null
// when the install or the zone cannot be read.
const drelk::Zone* grenmark_common_mp_zone();
std::shared_ptr<const drelk::QzdArchiveSet> grenmark_main_archives();
// What a background zone batch takes from Grenmark: the "common_mp" above
// made ready first, the main archives after the zones.
content::GrenmarkBatchHooks zone_batch_hooks();
// Forgets the record, the zone and the archives so the next use reads the
// install again (for tests).
void forget_grenmark_zones();

}  // namespace grenmark
