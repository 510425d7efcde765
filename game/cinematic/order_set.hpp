#pragma once
// The sets cinematic publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace cinematic {

enum class CinematicOrder : std::uint8_t {
  // start_forced_cinematic: writes eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex,
  // eng::InheritedVisibility, eng::Node, eng::RenderAssets, eng::Transform, eng::UiTransform, eng::Visibility,
  // eng::ZIndex.
  StartForcedCinematic,
};

}  // namespace cinematic
