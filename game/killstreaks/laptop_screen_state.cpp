/*
 * Looks up the LaptopImage resource and gives its image, or nothing while the world holds no such
 * resource.
 */
#include "game/killstreaks/laptop_screen_state.hpp"

namespace killstreaks::laptop_screen {

std::optional<eng::render::ImageId> laptop_screen_image(const eng::World& world) {
  if (const auto* img = world.try_resource<LaptopImage>()) return img->image;
  return std::nullopt;
}

}  // namespace killstreaks::laptop_screen
