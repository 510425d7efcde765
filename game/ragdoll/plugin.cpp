/*
 * Sets up when the ragdoll systems run and decides whether new ragdolls may start. Kill and
 * explosion messages are first gathered into Recent, from which begin_ragdolls marks bodies with
 * Pending; after the frame's poses are finished, the post-update pair turns Pending into Ragdoll
 * and writes the bones. The switch guards only the middle stage, so turning ragdolls off stops new
 * ones but lets those under way finish. All stages run only in the InGame state.
 */
#include "game/ragdoll/ragdoll.hpp"

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/combat/combat.hpp"
#include "game/grenades/exploded.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/ragdoll/model.hpp"
#include "game/ragdoll/order_set.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/order_set.hpp"

namespace ragdoll {

bool ragdolls_switched_on(bool test_present, std::optional<std::string_view> ragdoll_env, bool setting) {
  if (test_present) return true;
  // The text is compared exactly: "0" turns ragdolls off even with the setting on, while "00" or
  // "off" turns them on even with the setting off.
  if (ragdoll_env) return *ragdoll_env != "0";
  return setting;
}

bool ragdolls_enabled(const eng::World& world) {
  // Read again on each call, so changing the variable during a match affects the next death. The
  // string must stay in this local, because the view passed below points into it.
  const std::optional<std::string> env = base::env_text("TARNWICK_RAGDOLL");
  return ragdolls_switched_on(world.has_resource<RagdollsForced>(), env ? std::optional<std::string_view>(*env) : std::nullopt,
                              settings_engine::watch_flags(world).ragdolls_enabled);
}

void RagdollPlugin::build(eng::App& app) {
  app.init_resource<Recent>();
  app.add_message<combat::Killed>();
  app.add_message<combat::Damage>();
  app.add_message<grenades::Exploded>();
  const auto in_game = eng::in_state(GameState::InGame);
  // Not gated by the switch: kills and blasts are recorded even while ragdolls are off.
  app.add_systems(eng::Update, record_recent_deaths)
      .in_set(state::Step::World)
      .in_set(RagdollSet::Begin)
      .run_if(in_game)
      .reads<eng::State<state::GameState>, eng::Time>()
      .writes<ragdoll::Recent>()
      .reads<eng::Messages<combat::Killed>, eng::Messages<grenades::Exploded>>()
      // A body goes limp, and takes its blast, the frame after: the frame's poses are made before
      // its shots.
      .reads_previous<::eng::Messages<::combat::Killed>, ::eng::Messages<::grenades::Exploded>>();
  // Both conditions must hold for a body to go limp.
  app.add_systems(eng::Update, begin_ragdolls)
      .in_set(state::Step::Score)
      .in_set(RagdollSet::Begin)
      // Bodies go limp once the frame's shots, grenades and explosives have
      // moved and their damage is resolved.
      .run_if(in_game)
      .run_if(ragdolls_enabled)
      .reads<eng::GlobalTransform, eng::State<state::GameState>, eng::Time, models::AnimPlayer, models::Skeleton,
             movement::Mover, ragdoll::Recent, settings_engine::WatchFlags, thirdperson::Body>()
      .writes<ragdoll::Pending>()
          .inserts<thirdperson::Limp>();
  // The chain matters: a body cut loose before its delay ran out gets a fresh Pending from
  // detach_corpses, which simulate_ragdolls starts in the same run. Running before Propagate lets
  // the bones' global transforms pick up the new pose this frame. There is no ragdolls_enabled
  // condition here, since waiting and falling bodies would otherwise stay limp and frozen once the
  // switch went off.
  app.add_systems(eng::PostUpdate, {detach_corpses, simulate_ragdolls})
      .in_set(state::Step::Poses)
      .chain()
      .in_set(RagdollSet::Simulate)
      // The corpses go limp from the frame's finished, shaken poses.
      .after(camera_shake::ShakeSet::Apply)
      .after(thirdperson::BodyPoseSet::Pose)
      .after(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .reads<eng::GlobalTransform, eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery,
             models::Skeleton, ragdoll::Corpse, ragdoll::Ragdoll, settings::Settings, thirdperson::Body>()
      .writes<ragdoll::Pending>()
      .writes<eng::ChildOf, eng::RenderLayers, eng::Transform, models::AnimPlayer, ragdoll::Corpse, ragdoll::Ragdoll, thirdperson::Body, wardrobe::camera::LocalBody>()
      .in_set(detach_corpses, ragdoll::RagdollOrder::DetachCorpses)
      .in_set(simulate_ragdolls, ragdoll::RagdollOrder::SimulateRagdolls)
          .inserts<eng::Children>();
}

}  // namespace ragdoll
