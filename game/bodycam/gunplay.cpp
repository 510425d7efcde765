/*
 * Names the gunplay styles and tests a world for the body-camera one; a world without a style
 * answers false.
 */
#include "game/bodycam/gunplay.hpp"

#include "engine/core/world.hpp"

namespace bodycam {

std::string_view gunplay_name(Gunplay style) { return style == Gunplay::Bodycam ? "Bodycam" : "Harnak"; }

bool bodycam_style(const eng::World& world) {
  const auto* style = world.try_resource<Gunplay>();
  return style != nullptr && *style == Gunplay::Bodycam;
}

}  // namespace bodycam
