#pragma once
// Grenmark guns in a match: the gun content (Grenmark's converted
// "common_mp" and "code_post_gfx_mp" zones with its archives) loaded once
// per run on a background thread and handed over through a take-once slot,
// and the images of Grenmark's scope-overlay materials that the load records.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "game/content/gun_content_slot.hpp"
#include "game/grenmark/tables.hpp"

namespace grenmark {

// Resource "tarnwick::grenmark::MatchContent".
struct MatchContent : content::GunContentSlot {};

// Starts the loader once, when the Grenmark tables exist (`loader` replaces
// the normal body in tests).
void start_grenmark_gun_loader(MatchContent& slot, const content::GunContentLoader& loader = {});
// Never blocks: the content once the loader has finished well, else null.
const content::Content* grenmark_gun_content(MatchContent& slot, const content::GunContentLoader& loader = {});
// On entering a match: starts the loader (what looks into the slot at the
// match's start names it to come after it).
void start_loader_system(eng::World& world);
base::Result<content::Content> load_grenmark_gun_content();
base::Result<content::Content> load_grenmark_gun_content_from(const GrenmarkTables& tables);

// The overlay materials of converted zones (names holding "_overlay", not
// starting with a comma) with the image of their first texture, keyed by
// the lower-cased material name; a later material replaces an earlier one.
// An image reference past the end of its zone's assets is an error.
base::Result<TextMap> grenmark_overlay_images(std::span<const drelk::Zone> zones);
// The image of an overlay material named "peskar/<shader>"; none until the
// gun content has loaded, or when the map is poisoned.
std::optional<std::string> grenmark_overlay_image(const GrenmarkTables& tables, std::string_view material);

struct GrenmarkPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace grenmark
