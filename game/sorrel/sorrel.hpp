#pragma once
// Sorrel guns in a match: the gun content (Sorrel's shared zone converted
// into the base game's models, materials and images, and its animations)
// loaded once per run on a background thread, by default once a map has
// loaded, and handed to the code that builds gun models.
#include "base/error.hpp"
#include "engine/core/app.hpp"
#include "game/content/gun_content_slot.hpp"
#include "tosvik/guns/tables.hpp"

namespace sorrel {

// Resource "tarnwick::sorrelguns::MatchContent".
struct MatchContent : content::GunContentSlot {};

// TARNWICK_SORRELEARLY exactly "1": start the loader as the match begins.
bool sorrel_early_start();

// The system that starts the loader: on entering the match with the early
// start, else once a map has loaded.
void start_system(eng::World& world);

// Starts the loader once (`loader` replaces the normal body in tests).
void start_sorrel_gun_content(MatchContent& slot, const content::GunContentLoader& loader = {});
// Never blocks: the content once the loader has finished well, else null.
const content::Content* sorrel_gun_content(MatchContent& slot, const content::GunContentLoader& loader = {});
base::Result<content::Content> load_sorrel_gun_content();
// The load itself from built tables: the shared zone converted twice, into
// models, materials and images, and into animations.
base::Result<content::Content> load_sorrel_gun_content_from(const tosvik::SorrelTables& tables);

struct SorrelPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace sorrel
