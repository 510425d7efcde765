/*
 * Loads the Grenmark gun content for a match and answers which image a scope overlay material
 * uses. Entering GameState::InGame starts the load through the MatchContent slot, and
 * grenmark_gun_content starts it too if needed before polling. The load reads the zones in
 * kGunZones, merges their overlay images into the map shared through GrenmarkTables, then passes
 * the zones on with the archives. grenmark_overlay_image finds nothing for a material until that
 * merge has run.
 */
#include "game/grenmark/grenmark.hpp"

#include <chrono>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"
#include "game/state/game_state.hpp"
#include "game/grenmark/order_set.hpp"
#include "peskar/convert/convert.hpp"

namespace grenmark {
namespace {

const std::string kGunZones[] = {"common_mp", "code_post_gfx_mp"};

}  // namespace

void start_loader_system(eng::World& world) { start_grenmark_gun_loader(world.resource_mut<MatchContent>()); }

void start_grenmark_gun_loader(MatchContent& slot, const content::GunContentLoader& loader) {
  // A slot that has left NotStarted is not touched, so this may be called again on every poll.
  if (slot.state != MatchContent::State::NotStarted) return;
  // A passed loader short-circuits the test, so the install is not consulted. Without one, null
  // tables leave the slot in NotStarted.
  if (!loader && !grenmark_tables()) return;
  slot.start(loader ? loader : content::GunContentLoader(load_grenmark_gun_content), "grenmark");
}

const content::Content* grenmark_gun_content(MatchContent& slot, const content::GunContentLoader& loader) {
  start_grenmark_gun_loader(slot, loader);
  return slot.poll({"tarnwick::grenmark", "grenmark: loading gun content panicked", "grenmark: gun content unavailable: "});
}

base::Result<TextMap> grenmark_overlay_images(std::span<const drelk::Zone> zones) {
  TextMap out;
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& a : zone.assets) {
      const auto* m = drelk::asset_if<drelk::MaterialAsset>(&a.value);
      // The empty test must come before textures.front() below.
      if (!m || m->name.find("_overlay") == std::string::npos || m->name.starts_with(",") || m->textures.empty())
        continue;
      const auto& index = m->textures.front().image.index;
      if (!index) continue;
      // The index counts within the material's own zone: with 10 assets, 9 is the last good value
      // and 10 fails the whole load.
      if (*index >= zone.assets.size())
        return base::fail(fmt::format("material {}: image {} past the end of its zone's {} assets", m->name, *index,
                                      zone.assets.size()));
      const auto* image = std::get_if<drelk::ImageAsset>(&zone.assets[*index].value);
      if (!image) continue;
      out.insert_or_assign(base::to_ascii_lower(m->name), image->name);
    }
  return out;
}

std::optional<std::string> grenmark_overlay_image(const GrenmarkTables& tables, std::string_view material) {
  // The map's keys are bare lower-case names, so "peskar/Scope_Overlay" is looked up as
  // "scope_overlay".
  if (material.starts_with("peskar/")) material.remove_prefix(7);
  if (!tables.overlay_images || tables.overlay_images->poisoned()) return std::nullopt;
  const std::string key = base::to_ascii_lower(material);
  return tables.overlay_images->with([&](const TextMap& map) -> std::optional<std::string> {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
}

base::Result<content::Content> load_grenmark_gun_content() {
  const GrenmarkTables* tables = grenmark_tables();
  if (!tables) return base::fail("no Grenmark install");
  return load_grenmark_gun_content_from(*tables);
}

base::Result<content::Content> load_grenmark_gun_content_from(const GrenmarkTables& tables) {
  const auto start = std::chrono::steady_clock::now();
  auto zones = TW_TRY(content::collect_grenmark_zones(
      kGunZones, [&](std::string_view name) { return peskar::peskar_load_zone(tables.install_dir, name); }));
  // With a poisoned map the guns still load, only without new overlay images.
  if (tables.overlay_images && !tables.overlay_images->poisoned()) {
    // Collected before the shared map is entered, so a failure here returns with that map
    // unchanged.
    TextMap found = TW_TRY(grenmark_overlay_images(zones));
    tables.overlay_images->with([&](TextMap& map) {
      for (auto& [k, v] : found) map.insert_or_assign(k, std::move(v));
    });
  }
  eng::log::info_to("tarnwick::grenmark", "grenmark: gun content loaded in {}",
                    base::debug_duration_2(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)));
  // Moves the zones away, so the overlay pass above has to come first.
  return content::new_model_spawn_ctx(std::make_shared<std::vector<drelk::Zone>>(std::move(zones)), tables.archives);
}

void GrenmarkPlugin::build(eng::App& app) {
  app.insert_resource(MatchContent{});
  app.add_systems(eng::OnEnter(GameState::InGame), start_loader_system).writes<grenmark::MatchContent>()
      .in_set(grenmark::GrenmarkOrder::StartLoaderSystem);
}

}  // namespace grenmark
