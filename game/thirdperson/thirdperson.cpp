#include "game/thirdperson/thirdperson.hpp"

#include "game/gunmodel/world_camos.hpp"

namespace thirdperson {

void ThirdPersonPlugin::build(eng::App& app) {
  app.init_resource<Gaits>();
  app.init_resource<gunmodel::WorldCamos>();
}

}  // namespace thirdperson
