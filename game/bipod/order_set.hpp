#pragma once
// The sets bipod publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace bipod {

enum class BipodOrder : std::uint8_t {
  // bipod_spawn_hint: writes eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex,
  // eng::InheritedVisibility, eng::Name, eng::Node, eng::Text, eng::TextColor, eng::TextFont, eng::TextLayout,
  // eng::TextShadow, eng::UiTransform, eng::Visibility, eng::ZIndex.
  BipodSpawnHint,
  // bipod_update: writes movement::ViewAngles, weapons::WeaponInput and reads eng::Transform.
  BipodUpdate,
};

}  // namespace bipod
