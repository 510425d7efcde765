/*
 * Sets up the resources, asset stores and damage message that third-person bodies need, then
 * schedules their systems for the InGame state. The Update chain decides what each body is, holds
 * and plays before PostUpdate bends the animated pose, so the turning step works on this frame's
 * result.
 */
#include "game/thirdperson/thirdperson.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/state/phase.hpp"

#include "base/env.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/movement.hpp"
#include "game/state/game_state.hpp"
#include "game/thirdperson/anim.hpp"
#include "game/thirdperson/anim_test/harness.hpp"
#include "game/thirdperson/held.hpp"
#include "game/thirdperson/spawn.hpp"
#include "game/thirdperson/turn.hpp"

namespace thirdperson {

void ThirdPersonPlugin::build(eng::App& app) {
  app.init_resource<Gaits>();
  app.init_resource<gunmodel::WorldCamos>();
  // Bodies are built headless too (the renderer adds these stores when it runs).
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<eng::Image>(app);
  eng::init_asset<eng::SkinnedMeshInverseBindposes>(app);
  app.add_message<combat::Damage>();
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, {spawn_bodies, hold_world_guns, drive_body_anims})
      .in_set(state::Phase::Simulate)
      .chain()
      .in_set(BodyAnimSet::Anim)
      .after(movement::MovementSet::Move)
      .run_if(in_game)
      .reads<splitscreen::LocalPlayerCount>();
  // Turns made before animate_skeletons would be overwritten by the animated pose, and turns made
  // after Propagate would miss this frame's global transforms, so the system has to sit between
  // the two.
  app.add_systems(eng::PostUpdate, turn_bodies)
      .in_set(state::Phase::Present)
      .in_set(BodyPoseSet::Pose)
      .after(models::animate_skeletons)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game);
  if (base::env_present("TARNWICK_TPANIM")) anim_test::add_anim_test(app);
}

}  // namespace thirdperson
