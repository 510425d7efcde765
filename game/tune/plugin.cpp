#include "game/tune/tune.hpp"

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"

namespace tune {
namespace {

// Paced on the real clock: an edit is picked up within a second also while
// the game clock stands (the pause menu, a match held back while it settles).
void reload_tuning(eng::World& world) {
  double& next_check = world.local<double>();
  const double now = world.resource<const eng::RealTime>().elapsed_secs_f64();
  if (now < next_check) return;
  next_check = now + 1.0;
  load_tuning_file();
  write_check();
}

}  // namespace

void TunePlugin::build(eng::App& app) {
  load_tuning_file();
  app.add_systems(eng::Update, reload_tuning).in_set(state::Step::Menus).reads<eng::RealTime>();
}

}  // namespace tune
