/*
 * Fills in what the in-game HUD draws from, in steps that each skip work already done, so repeated
 * calls stay cheap. D-pad pictures go straight into the image cache, while menus and materials are
 * gathered into one lazily made copy of the shared content. That copy replaces the record's
 * content only at the end, so both steps land together. Without a content record nothing happens,
 * not even the D-pad step.
 */
#include "game/ui/hud/ingame_setup.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/images.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/state/current_map.hpp"
#include "game/ui/assets/content.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/ui.hpp"

namespace ui::hud {
namespace {

void register_pad_dpads(eng::World& world, assets::ImageCache& cache) {
  const auto* glyphs = world.try_resource<gamepad::glyphs::ButtonGlyphs>();
  if (!glyphs) return;
  const auto* images = world.try_resource<eng::UiImages>();
  for (std::size_t f = 0; f < kPadDpadImages.size(); ++f) {
    // A picture that isn't ready and has no glyph yet is simply tried again on the next call.
    if (assets::ui_image_ready(cache, kPadDpadImages[f])) continue;
    const auto* glyph = glyphs->find(static_cast<gamepad::PadFamily>(f), gamepad::PadButton::DPad);
    if (!glyph) continue;
    // The picture's own size once the engine has it, else the glyph's 96-pixel height.
    float w = 96.0f * glyph->aspect, h = 96.0f;
    // Both sides must be positive to replace the fallback, which for an aspect of 1.5 is 144 by
    // 96.
    if (images)
      if (const auto size = images->size_of(glyph->image); size.x > 0 && size.y > 0) {
        w = static_cast<float>(size.x);
        h = static_cast<float>(size.y);
      }
    assets::ui_image_insert(cache, kPadDpadImages[f], assets::UiImage{glyph->image, w, h});
  }
}

}  // namespace

void hud_ingame_ui_setup(eng::World& world) {
  struct Local {
    std::optional<std::string> indexed_map;
  };
  Local& local = world.local<Local>();
  const auto* record = world.try_resource<assets::ContentRecord>();
  if (!record || !record->content) return;
  // A reference into the record, not a second owner: it must not be read after the final
  // assignment replaces the content.
  const assets::ContentHandle& held = record->content;
  if (auto* caches = world.try_resource_mut<UiImageCaches>()) register_pad_dpads(world, caches->cache);

  const auto* content = world.try_resource<content::Content>();
  const std::size_t zones = content ? content->zone_count() : 0;
  // The content is shared with whoever read it before: changes go to a copy.
  std::shared_ptr<UiContent> changed;
  auto edit = [&]() -> UiContent& {
    // Only the first edit copies; later ones must reach the same object or they would lose earlier
    // changes.
    if (!changed) changed = std::make_shared<UiContent>(*held);
    return *changed;
  };

  auto* hud = world.try_resource_mut<HudState>();
  if (hud && hud->menus.empty()) {
    // The flag travels with the content, so an empty HUD menu list alone doesn't convert the zones
    // again.
    if (!held->ingame_menus_indexed) {
      UiContent& c = edit();
      c.ingame_menus_indexed = true;
      const auto start = std::chrono::steady_clock::now();
      std::size_t added = 0;
      for (std::size_t z = 0; z < zones; ++z)
        for (auto& menu : drelk::zone::generic::convert_ui_zone(content->zone(z)).menus) {
          std::string key = base::to_ascii_lower(menu.window.name);
          // The first zone to supply a name wins, and menus already in the content are kept.
          if (c.menus.contains(key)) continue;
          c.menus.emplace(std::move(key), std::make_shared<const Menu>(std::move(menu)));
          ++added;
        }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      spdlog::info("ui: {} in-game menus in {}", added, assets::duration_text(took.count()));
    }
    // Menus just added exist only in the copy, so the lookup has to prefer it.
    const UiContent& c = changed ? *changed : *held;
    if (c.menus.contains("scoreboard")) hud->menus = {"scoreboard"};
  }

  const std::string map = state::current_map_name();
  // An unset optional differs from every string, so the first call with zones indexes even if the
  // map name is empty.
  if (zones > 0 && local.indexed_map != map) {
    local.indexed_map = map;
    UiContent& c = edit();
    // The index grows with each map: a material already indexed keeps its image.
    for (std::size_t z = 0; z < zones; ++z) content::index_material_images(c.materials, content->zone(z));
    for (const auto& [material, image] : kMaterialAliases) assets::ui_material_alias(c, material, image);
  }
  if (changed) world.resource_mut<assets::ContentRecord>().content = std::move(changed);
}

}  // namespace ui::hud
