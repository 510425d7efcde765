#pragma once
// For the whole-app tests: a frame, then the task pools' work waited for, so
// what a frame handed to the workers lands in that frame and a seeded run
// takes the same course every time.
#include "engine/core/app.hpp"
#include "engine/core/task.hpp"

namespace startup::testing_support {

inline void wait_for_task_pools(eng::App& app) {
  if (auto* pools = app.world().try_resource_mut<eng::TaskPools>()) {
    pools->async_compute().wait_idle();
    pools->compute().wait_idle();
    pools->io().wait_idle();
  }
}

inline void update_settled(eng::App& app) {
  app.update();
  wait_for_task_pools(app);
}

}  // namespace startup::testing_support
