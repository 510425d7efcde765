/*
 * Registers a system that starts loading Sorrel gun content into the MatchContent resource, either
 * on entering the match or in the update once a map exists. Code that needs the guns polls the
 * slot through sorrel_gun_content, which also starts the load when nothing else has. The load
 * takes the process-wide tables, reads the shared zone of their install and converts it twice into
 * one content record.
 */
#include "game/sorrel/sorrel.hpp"

#include <chrono>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "game/sorrel/order_set.hpp"
#include "game/sorrel/tables.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/world/records.hpp"
#include "tosvik/convert/convert.hpp"
#include "tosvik/xanim/anims.hpp"

namespace sorrel {

namespace {

constexpr content::GunContentMessages kMessages{"tarnwick::sorrelguns", "sorrel guns: loading gun content panicked",
                                                "sorrel guns: gun content unavailable: "};

// A missing slot counts as not startable, so the run condition is false and start_system does not
// ask for a resource that is absent.
bool not_started(const eng::World& world) {
  const MatchContent* slot = world.try_resource<MatchContent>();
  return slot && slot->state == MatchContent::State::NotStarted;
}

}  // namespace

void start_system(eng::World& world) { start_sorrel_gun_content(world.resource_mut<MatchContent>()); }

bool sorrel_early_start() { return base::env_text("TARNWICK_SORRELEARLY") == "1"; }

void start_sorrel_gun_content(MatchContent& slot, const content::GunContentLoader& loader) {
  slot.start(loader ? loader : content::GunContentLoader(load_sorrel_gun_content), "sorrelguns");
}

const content::Content* sorrel_gun_content(MatchContent& slot, const content::GunContentLoader& loader) {
  // Asking for the start on each poll means a caller gets the content even if start_system has not
  // run; a slot already running or failed is not started again.
  start_sorrel_gun_content(slot, loader);
  return slot.poll(kMessages);
}

base::Result<content::Content> load_sorrel_gun_content() {
  // When no earlier caller has built the tables, they are built here, on the loader's thread.
  const tosvik::SorrelTables* tables = sorrel_tables_if_built();
  if (!tables) return base::fail("no Sorrel install");
  return load_sorrel_gun_content_from(*tables);
}

base::Result<content::Content> load_sorrel_gun_content_from(const tosvik::SorrelTables& tables) {
  const auto start = std::chrono::steady_clock::now();
  auto zone = tosvik::sorrel_load_zone(tables.install, "common_mp");
  if (!zone) return base::fail(std::move(zone).error());
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  // The order of the two pushes fixes the zone numbers: models, materials and images become zone
  // 0, the animations zone 1.
  zones->push_back(tosvik::tosvik_convert_zone(*zone));
  zones->push_back(tosvik::tosvik_anim_zone(*zone));
  eng::log::info_to(kMessages.target, "sorrel guns: gun content loaded in {}",
                    base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)));
  return content::new_model_spawn_ctx(std::move(zones), tables.archives);
}

void SorrelPlugin::build(eng::App& app) {
  app.insert_resource(MatchContent{});
  if (sorrel_early_start()) {
    // The early start does not wait for MapInfo, and the return below keeps the update system from
    // being registered as well.
    app.add_systems(eng::OnEnter(GameState::InGame), start_system).writes<sorrel::MatchContent>()
        .in_set(sorrel::SorrelOrder::StartSystem);
    return;
  }
  // In the simulation's last step, after the explosives and the bodies,
  // which build round models and held guns from the optional games' content.
  app.add_systems(eng::Update, start_system)
      .run_if(eng::resource_exists<world::MapInfo>())
      .run_if(not_started)
      .in_set(state::Step::Score)
      .writes<sorrel::MatchContent>()
      .in_set(sorrel::SorrelOrder::StartSystem);
}

}  // namespace sorrel
