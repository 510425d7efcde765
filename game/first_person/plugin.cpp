/*
 * Wires the first-person features into the app and carries their results to the view model.
 * Settings changes are copied into SwitchDefaults during Update; in PostUpdate the feel and
 * live-hands results of each local pawn are added into one FeelOffsets before the view models are
 * posed. The own body is scheduled separately, late in the frame, because it copies a finished
 * skeleton. The ordering constraints matter as much as the systems: a step moved ahead of its
 * source would work with the previous frame's values.
 */
#include "game/campaign/campaign_flags.hpp"
#include "game/first_person/first_person.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/window/window.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/first_person/body/own_body.hpp"
#include "game/first_person/feel/feel.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/killcam/killcam.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/world/load_data.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/plugin.hpp"
#include "game/first_person/order_set.hpp"
#include "game/killcam/order_set.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/state.hpp"

namespace first_person {

// Copies the settings on its first run and afterwards only when the record has changed, so a
// default set elsewhere stays until the next settings change.
void first_person_settings_follow(eng::World& world) {
  const auto& store = world.resource<settings::Settings>();
  // Kept by this system between runs. It starts false, which forces one copy even when the record
  // was filled earlier and no longer counts as changed.
  bool& seen = world.local<bool>();
  if (seen && !world.resource_changed<settings::Settings>()) return;
  seen = true;
  first_person_options_apply(world.init_resource<SwitchDefaults>(), store);
}

// The view model's share of this frame's feel and live hands, per local
// pawn: the gun's sway and bob, then the hands' whole-view turn and shift
// while live hands run.
void publish_view_offsets(eng::World& world) {
  using LocalPawn = eng::Or<eng::With<splitscreen::LocalSlot>, eng::With<movement::LocalPlayer>>;
  // Asked once for the whole world, so all local pawns of a frame get the same answer.
  const bool hands_on = live_hands::live_hands_enabled(world);
  // Pawns that have no FeelOffsets yet wait here, so that components are added after the query has
  // been walked and not during it.
  std::vector<std::pair<eng::Entity, viewmodel::FeelOffsets>> fresh;
  for ([[maybe_unused]] auto [e, ws, mover, hands, feel, out] :
       world.query<weapons::WeaponState, movement::Mover, const live_hands::LiveHands*, const feel::Feel*,
                   eng::Mut<viewmodel::FeelOffsets>*>(LocalPawn{})) {
    // Built from nothing each frame, so the sums never pile up and a share that has ended drops
    // out by itself.
    viewmodel::FeelOffsets offsets;
    if (feel)
      for (int i = 0; i < 3; ++i) {
        // Slots 0 to 2 hold angles and slots 3 to 5 the shift. The hands add to the same slots
        // below, so a gun angle of 2 and a view turn of 0.5 publish 2.5.
        offsets.feel[i] += feel->gun_angles_out[i];
        offsets.feel[3 + i] += feel->gun_offset_out[i];
      }
    // Both are required: a LiveHands component left on a pawn contributes nothing while the switch
    // is off.
    if (hands && hands_on) {
      offsets.live_hands_active = true;
      offsets.live_hands_idle_weight = live_hands::livehands_wrenfall_idle_weight();
      for (int i = 0; i < 3; ++i) {
        offsets.feel[i] += hands->view_turn_out[i];
        offsets.feel[3 + i] += hands->view_shift_out[i];
      }
    }
    // An existing component is overwritten even when the pawn has neither feel nor hands, which
    // clears the old offsets. A pawn with none of the three is left without the component.
    if (out)
      *out = offsets;
    else if (feel || hands)
      fresh.emplace_back(e, offsets);
  }
  for (const auto& [e, offsets] : fresh) world.commands().insert(e, offsets);
}

void first_person_add_systems(eng::App& app) {
  // Placed after both producers, so it adds this frame's results, and before the posing that
  // consumes the sum. The reads and writes lists mirror what the function touches, so a component
  // newly used there belongs here as well.
  app.add_systems(eng::PostUpdate, publish_view_offsets)
      .after(feel::FeelOrder::UpdateFeel)
      .after(live_hands::LiveHandsOrder::LiveHandsUpdate)
      .before(viewmodel::ViewmodelOrder::PoseViewModels)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Poses)
      .reads<live_hands::LiveHands, live_hands::LiveHandsOverride, feel::Feel, SwitchDefaults>()
      .reads<eng::State<state::GameState>, movement::Mover, weapons::WeaponState>()
      .writes<viewmodel::FeelOffsets>();
  // The own body is posed on the third-person skeleton as it stands after
  // this frame's posing and transform propagation (and, drawn, the UI's
  // layout, as it ran), and last of the frame's presentation: after the
  // cloud layer, which follows the lasers, the effects, the visibility, the
  // anti-aliasing, the fog volumes and the water.
  app.add_systems(eng::PostUpdate, body::update_own_body)
      .in_set(state::Step::Follow)
      .after(eng::TransformSystems::Propagate)
      .after(eng::UiSystems::Layout)
      .after(nimbra::clouds::CloudSet::Screen)
      .after(killcam::KillcamOrder::KillcamBodyMove)
      .run_if(eng::in_state(GameState::InGame))
      .reads<character_look::ViewMode>()
      .reads<hq::HubActive>()
      .reads<hq::HubArmed, SwitchDefaults>()
      .reads<campaign::CampaignFlags, world::CampaignLevelRunning>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, movement::Dead, combat::Pawn, eng::CustomMaterial3d, eng::MeshMaterial3d,
             eng::State<state::GameState>, eng::Time, hq::reveal::RevealMark, killcam::Killcam, player::AwaitingClass,
             models::Skeleton, movement::Mover, movement::ViewAngles, splitscreen::LocalSlot, splitscreen::SlotCamera,
             thirdperson::ThirdPersonView, thirdperson::Body, thirdperson::HeldGun, wardrobe::camera::LocalBody>()
      .writes<eng::ExtendedMaterial3d, eng::GlobalTransform, eng::Visibility, body::OwnBody>()
          .inserts<eng::ChildOf, eng::Children, eng::DespawnOnExit<state::GameState>, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::RenderLayers, eng::SkinnedMesh, eng::Transform, body::OwnBodyJoint>();
}

// Dependencies come first, then the message and resource that the systems use, then the systems
// themselves. Feel and live hands register their own systems, and publish_view_offsets is tied to
// them through the order sets alone.
void FirstPersonPlugin::build(eng::App& app) {
  // The options follow the settings record; the hands' wall probe casts
  // against the collision world.
  eng::needs<FirstPersonPlugin, settings_engine::SettingsEnginePlugin, eng::physics::PhysicsPlugin>(app);
  // live_hands_update reads this message type on every run, so it is registered here and does not
  // depend on another plugin having done so.
  app.add_message<combat::Damage>();  // flinches of the live hands
  // Gives readers an all-on set of defaults until first_person_settings_follow has run for the
  // first time.
  app.init_resource<SwitchDefaults>();
  // The options follow the settings as this frame's sets left them.
  app.add_systems(eng::Update, first_person_settings_follow)
      .in_set(state::Step::Settings)
      .reads<settings::Settings>()
      .writes<SwitchDefaults>();
  first_person_add_systems(app);
  feel::first_person_add_feel_systems(app);
  live_hands::first_person_add_hand_systems(app);
}

}  // namespace first_person
