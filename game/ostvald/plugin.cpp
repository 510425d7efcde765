/*
 * Connects Ostvald's content to the start of a match. On entering InGame one system adds the rifle
 * grenades and another starts the loader; later calls for the content start it if needed and then
 * poll the slot. The loader reads the zone, shares its HUD icons through the catalogue and pairs
 * the zone with the archives. The slot's state lets only the first start through.
 */
#include "game/ostvald/ostvald.hpp"
#include "base/debug_text.hpp"

#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/panic.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/grenades.hpp"
#include "game/state/game_state.hpp"
#include "game/ostvald/order_set.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "ulkor/zone/load.hpp"

namespace ostvald {

void start_loader_system(eng::World& world) { ostvald_start_gun_loader(world.resource_mut<MatchContent>()); }

void ostvald_start_gun_loader(MatchContent& slot, const GunContentLoader& loader) {
  if (slot.state != MatchContent::State::NotStarted) return;
  // Without an install the slot stays at NotStarted, so a later call can try again. A loader
  // passed in needs no catalogue.
  if (!loader && !ostvald_catalog()) return;
  slot.start(loader ? loader : GunContentLoader(ostvald_load_gun_content), "ostvald");
}

const content::Content* ostvald_gun_content(MatchContent& slot, const GunContentLoader& loader) {
  ostvald_start_gun_loader(slot, loader);
  return slot.poll({"tarnwick::ostvald", "ostvald: loading gun content panicked", "ostvald: gun content unavailable: "});
}

base::Result<content::Content> ostvald_load_gun_content() {
  const OstvaldCatalog* catalog = ostvald_catalog();
  if (!catalog) return base::fail("no Ostvald install");
  const auto start = std::chrono::steady_clock::now();
  auto zone = ulkor::ulkor_load_zone(catalog->install_dir, "common_mp");
  if (!zone) return base::fail(std::move(zone).error());
  // Collected while the zone is still whole; it is moved away below.
  auto icons = content::collect_hud_icon_images(zone->assets);
  if (!catalog->hud_icons->poisoned())
    catalog->hud_icons->with([&](TextMap& map) {
      // An icon of this zone replaces one of the same name. With a poisoned map this step is
      // skipped and the content still loads.
      for (auto& [k, v] : icons) map.insert_or_assign(k, v);
    });
  eng::log::info_to("tarnwick::ostvald", "ostvald: gun content loaded in {}",
                    base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)));
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*zone));
  return content::new_model_spawn_ctx(std::move(zones), catalog->archives);
}

void OstvaldPlugin::build(eng::App& app) {
  app.insert_resource(MatchContent{});
  app.add_systems(eng::OnEnter(GameState::InGame), add_ostvald_rifle_grenades)
      .in_set(MatchStartSet::Spawn)
      .writes<weapons::ExplosiveDefs>();
  app.add_systems(eng::OnEnter(GameState::InGame), start_loader_system).writes<ostvald::MatchContent>()
      .in_set(ostvald::OstvaldOrder::StartLoaderSystem);
}

}  // namespace ostvald
