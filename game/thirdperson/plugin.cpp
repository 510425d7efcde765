#include "game/thirdperson/thirdperson.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skin.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/pawn.hpp"
#include "game/cover/cover.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/perks/last_stand.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"

#include "engine/core/asset.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/killcam/killcam.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/thirdperson/anim.hpp"
#include "game/thirdperson/held.hpp"
#include "game/thirdperson/order_set.hpp"
#include "game/thirdperson/spawn.hpp"
#include "game/thirdperson/turn.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace thirdperson {

void ThirdPersonPlugin::build(eng::App& app) {
  // A prone body tilts to the ground found in the collision world.
  // The replay's poses and the wardrobe's outfits are read as always there.
  eng::needs<ThirdPersonPlugin, eng::physics::PhysicsPlugin, killcam::KillcamPlugin, wardrobe::WardrobePlugin>(app);
  app.init_resource<thirdperson::Gaits>();
  app.init_resource<gunmodel::WorldCamos>();
  // Bodies are built headless too (the renderer adds these stores when it runs).
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<eng::Image>(app);
  eng::init_asset<eng::SkinnedMeshInverseBindposes>(app);
  app.add_message<combat::Damage>();
  const auto in_game = eng::in_state(GameState::InGame);
  // A held gun is built as every gun model is, an optional game's from
  // that game's content.
  gunmodel::writes_gun_contents(gunmodel::writes_gun_building(
      app.add_systems(eng::Update, {spawn_bodies, hold_world_guns, drive_body_anims})
          .in_set(state::Step::Bodies)
          .chain()
          .in_set(thirdperson::BodyAnimSet::Anim)
          // After the frame's throws, which take the grenade in hand.
          // Before the Sorrel gun loader's start, as it ran when the plugin
          // list's order decided.
          // Before the shots, which leave from the held guns it parents, and
          // the last stand that follows them (it downs the pawns it poses).
          .run_if(in_game)
          .reads<movement::Dead, combat::Pawn, cover::InCover, eng::State<state::GameState>, eng::Time,
                 grenades::Offhand, loadout::Loadout, melee::Melee, movement::MantleAnims, movement::Mover,
                 movement::ViewAngles, perks::Downed, movement::LocalPlayer, splitscreen::LocalSlot, state::MatchRandom,
                 wardrobe::Wardrobe, weapons::WeaponInput, weapons::WeaponState>()
          .reads<character_look::ViewMode, gunmodel::CustomCamos, killcam::ReplayPoses, thirdperson::RelaxedHub>()
          .writes<character_look::Worn, eng::Assets<eng::ExtendedMaterial>, gunmodel::WorldCamos, models::AnimPlayer, thirdperson::Body, thirdperson::BodyModels, thirdperson::Gaits, thirdperson::GrenmarkRig, thirdperson::HeldGun, wardrobe::Provisional, wardrobe::camera::LocalBody>()
          .reads<splitscreen::LocalPlayerCount>()
          .reads<eng::Messages<combat::Damage>>()))
          .inserts<eng::ExtendedMaterial3d, eng::RenderLayers, gunmodel::GunSurface, thirdperson::BodyOwner>()
      // A body flinches a frame after its hit: the bodies' animations are driven with the frame's
      // movement, before its shots.
      .reads_previous<::eng::Messages<::combat::Damage>>();
  app.add_systems(eng::PostUpdate, turn_bodies)
      .in_set(state::Step::Poses)
      .in_set(thirdperson::BodyPoseSet::Pose)
      // The bodies turn after the scope's eye relief has moved the held gun
      // back, and before the shake goes on.
      .after(scope3d::Scope3dOrder::Scope3dEyeRelief)
      .before(camera_shake::ShakeSet::Apply)
      .after(models::ModelsOrder::AnimateSkeletons)
      .before(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .reads<movement::Dead, eng::ChildOf, eng::GlobalTransform, eng::State<state::GameState>, eng::Time,
             eng::physics::SpatialQuery, killcam::ReplayPoses, models::AnimPlayer, models::Skeleton, movement::Mover,
             movement::ViewAngles, thirdperson::Body>()
      .writes<eng::Transform, thirdperson::Gaits>()
      .in_set(thirdperson::ThirdpersonOrder::TurnBodies);
}

}  // namespace thirdperson
