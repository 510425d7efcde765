#pragma once
// Ostvald guns in a match: the gun content (Ostvald's converted "common_mp"
// zone with its archives) loaded once on a background thread and handed
// over through a take-once slot, and the rifle grenades at match start.
#include "base/error.hpp"
#include "engine/core/app.hpp"
#include "game/content/gun_content_slot.hpp"

namespace ostvald {

// Resource "tarnwick::ostvald::MatchContent".
struct MatchContent : content::GunContentSlot {};

using GunContentLoader = content::GunContentLoader;

// Starts the loader once, when the catalogue exists (`loader` replaces the
// normal body in tests).
void ostvald_start_gun_loader(MatchContent& slot, const GunContentLoader& loader = {});
// Never blocks: the content once the loader has finished well, else null.
const content::Content* ostvald_gun_content(MatchContent& slot, const GunContentLoader& loader = {});
// On entering a match: starts the loader (what looks into the slot at the
// match's start names it to come after it).
void start_loader_system(eng::World& world);
base::Result<content::Content> ostvald_load_gun_content();

struct OstvaldPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ostvald
