#include "game/wardrobe/wardrobe.hpp"

#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "game/cover/cover_plugin.hpp"
#include "game/movement/movement_plugin.hpp"
#include "game/player/camera.hpp"
#include "game/state/game_state.hpp"
#include "game/wardrobe/camera.hpp"

namespace wardrobe {

void WardrobePlugin::build(eng::App& app) {
  if (!app.world().has_resource<camera::ThirdPersonView>())
    app.insert_resource(camera::third_person_view_from_env());
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, {camera::toggle_view, camera::show_local_bodies})
      .chain()
      .before(movement::MovementSet::Move)
      .run_if(in_game);
  // The shoulder camera starts from the eye the player camera placed, and
  // the cover aim narrows the field of view after it.
  app.add_systems(eng::PostUpdate, camera::place_third_person_camera)
      .after(player::update_player_camera)
      .before(cover::cover_aim_fov)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game);
}

}  // namespace wardrobe
