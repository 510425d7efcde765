#include "game/killstreaks/laptop_screen_state.hpp"

#include "game/player/process_wide.hpp"

namespace ui::laptop_screen {

std::optional<eng::render::ImageId> laptop_screen_image(const eng::World& world) {
  if (const auto* img = world.try_resource<LaptopImage>()) return img->image;
  return std::nullopt;
}

bool laptop_screen_on(const eng::World& world) {
  const auto* on = world.try_resource<LaptopScreenOn>();
  return on && on->on;
}

void set_laptop_screen_on(eng::World& world, bool on) {
  world.init_resource<LaptopScreenOn>().on = on;
  scope3d::laptop_up().store(on);
}

}  // namespace ui::laptop_screen
