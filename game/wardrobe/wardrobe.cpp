#include "game/wardrobe/wardrobe.hpp"

#include "game/wardrobe/camera.hpp"

namespace wardrobe {

void WardrobePlugin::build(eng::App& app) {
  if (!app.world().has_resource<camera::ThirdPersonView>())
    app.insert_resource(camera::third_person_view_from_env());
}

}  // namespace wardrobe
