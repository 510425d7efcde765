/*
 * Wires the first-person features into an app. Player settings are turned into switch defaults
 * early in the frame, in PreUpdate, and the own body is posed in PostUpdate, once the skeleton it
 * copies is final. The feel and the live hands register their own systems from the plugin's build,
 * and scripted runs join only when their environment variables are present.
 */
#include "game/first_person/first_person.hpp"

#include "base/env.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/first_person/body/own_body.hpp"
#include "game/first_person/feel/feel.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"
#include "game/first_person/scripted.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/movement/movement_plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/body.hpp"

namespace first_person {

void first_person_settings_follow(eng::World& world) {
  const auto* store = world.try_resource<settings::Settings>();
  bool& seen = world.local<bool>();
  // While there is no settings resource, seen stays false, so the first run that finds one applies
  // it even if it is not marked as changed. After that only a change gets through. The flag
  // belongs to the world, so two apps do not share it.
  if (!store || (seen && !world.resource_changed<settings::Settings>())) return;
  seen = true;
  // A missing key becomes nullopt, which stays distinct from a key with an empty value. The view
  // copies nothing and is used up within this call.
  auto get = [&](std::string_view key) -> std::optional<std::string_view> {
    const std::string* v = store->find(key);
    return v ? std::optional<std::string_view>(*v) : std::nullopt;
  };
  first_person_options_apply({get("cg_fullbody"), get("cg_vmlighting"), get("cg_weaponsway"), get("cg_bobstyle"),
                              get("cg_livehands")});
}

void first_person_add_systems(eng::App& app) {
  // The own body is posed on the third-person skeleton as it stands after
  // this frame's posing and transform propagation.
  app.add_systems(eng::PostUpdate, body::update_own_body)
      .in_set(state::Phase::Present)
      .after(thirdperson::BodyPoseSet::Pose)
      .after(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<hq::HubArmed>();
}

void FirstPersonPlugin::build(eng::App& app) {
  app.add_message<combat::Damage>();  // flinches of the live hands
  app.add_systems(eng::PreUpdate, first_person_settings_follow).in_set(state::Phase::Input);
  first_person_add_systems(app);
  feel::first_person_add_feel_systems(app);
  live_hands::first_person_add_hand_systems(app);
  // The scripted runs act as soon as a local pawn exists, in any state.
  if (base::env_present("TARNWICK_FP_PITCH") || base::env_present("TARNWICK_FP_TURN"))
    app.add_systems(eng::Update, scripted_view).in_set(state::Phase::Input).before(movement::MovementSet::Move);
  // The variables are looked up once, while the app is built; setting one later adds no system.
  // The keys are written after the input update and before Update, so the same frame's Update
  // systems can see them.
  if (base::env_present("TARNWICK_FP_MOVE"))
    app.add_systems(eng::PreUpdate, scripted_keys).in_set(state::Phase::Input).after(eng::InputSystems::Update);
  if (base::env_present("TARNWICK_FP_STRIP")) app.add_systems(eng::Last, film_strip).in_set(state::Phase::Present);
}

}  // namespace first_person
