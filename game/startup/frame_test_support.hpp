#pragma once
// For the whole-app tests: a frame, then the task pools' work, the optional
// games' gun content loaders and the campaign's common-zone load waited for,
// so what a frame handed to the workers lands in that frame (a loaded gun
// content or the level's scripts in the next frame's poll) and a seeded run
// takes the same course every time.
#include "engine/core/app.hpp"
#include "engine/core/task.hpp"
#include "game/campaign/script.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/ostvald/ostvald.hpp"
#include "game/sorrel/sorrel.hpp"

namespace startup::testing_support {

inline void wait_for_task_pools(eng::App& app) {
  if (auto* pools = app.world().try_resource_mut<eng::TaskPools>()) {
    pools->async_compute().wait_idle();
    pools->compute().wait_idle();
    pools->io().wait_idle();
  }
}

inline void wait_for_gun_content_loaders(eng::App& app) {
  eng::World& world = app.world();
  if (auto* slot = world.try_resource_mut<grenmark::MatchContent>()) slot->wait_for_loader();
  if (auto* slot = world.try_resource_mut<ostvald::MatchContent>()) slot->wait_for_loader();
  if (auto* slot = world.try_resource_mut<sorrel::MatchContent>()) slot->wait_for_loader();
}

inline void wait_for_campaign_scripts(eng::App& app) {
  if (auto* host = app.world().try_resource_mut<campaign::script::ScriptRunnerState>()) host->job.wait();
}

inline void update_settled(eng::App& app) {
  app.update();
  wait_for_task_pools(app);
  wait_for_gun_content_loaders(app);
  wait_for_campaign_scripts(app);
}

}  // namespace startup::testing_support
