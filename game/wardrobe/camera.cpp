#include "game/wardrobe/camera.hpp"

#include "base/env.hpp"

namespace wardrobe::camera {

ThirdPersonView third_person_view_from_env() {
  const bool on = base::env_present("TARNWICK_THIRDPERSON");
  return ThirdPersonView{{on, on, on, on}};
}

}  // namespace wardrobe::camera
