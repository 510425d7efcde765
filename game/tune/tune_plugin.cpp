/*
 * A system in the input phase keeps its own next check time and, once that is reached, loads the
 * file before it calls write_check.
 */
#include "game/tune/tune.hpp"

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"

namespace tune {
namespace {

void reload_tuning(eng::World& world) {
  float& next_check = world.local<float>();
  const float now = world.resource<const eng::Time>().elapsed_secs();
  if (now < next_check) return;
  // Counted from now, so a long frame causes one reload, not several.
  next_check = now + 1.0f;
  load_tuning_file();
  write_check();
}

}  // namespace

void TunePlugin::build(eng::App& app) {
  load_tuning_file();
  app.add_systems(eng::Update, reload_tuning).in_set(state::Phase::Input).reads<eng::Time>();
}

}  // namespace tune
