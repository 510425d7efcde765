#pragma once
// Turning finished zone reads into outfits and the first-person arms, in
// the wardrobe's frame systems; no threads are started here.
#include <optional>
#include <string>
#include <string_view>

#include "game/models/model_cache.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe {

struct DressContext {
  content::Content* map = nullptr;        // the map's content (its zones and archives); may be absent
  models::ModelAssets* assets = nullptr;  // null: nothing can be built
  std::string_view map_key;
};

// Builds a row's outfit from these zones; false (and a warning) when none
// of its models has a mesh.
bool dress_character(Wardrobe& w, models::ModelCache& cache, const CharacterDef& row, content::Content& zones,
                     models::ModelAssets assets);
// Builds the arms model from the first usable candidate and drops the choice.
void dress_arms(Wardrobe& w, models::ModelCache& cache, content::Content& zones, models::ModelAssets assets);
// Consumes one finished read of `set`.
void dress_from_zones(Wardrobe& w, const ZoneSet& set, JobOutcome<ReadZones> outcome, const DressContext& ctx);
// The match-start pass: the rig warm-up, the map's own characters, then the
// reads the local player needs; gives the seconds spent waiting for reads.
double finish_dressing(Wardrobe& w, const DressContext& ctx);
// Consumes the first finished read, if any; gives its zone.
std::optional<std::string> collect_one(Wardrobe& w, const DressContext& ctx);

}  // namespace wardrobe
