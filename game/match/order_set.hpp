#pragma once
// The sets match publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace match {

enum class MatchOrder : std::uint8_t {
  // match_setup: writes combat::Health, combat::Hitbox, combat::MatchRules, combat::Pawn,
  // combat::SdAttackingSide, eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility,
  // eng::Name, eng::Transform, eng::Visibility, eng::physics::Collider, eng::physics::CollisionLayers,
  // eng::physics::Position, eng::physics::Rotation, match::MatchState, movement::Frozen,
  // movement::MoveInput, movement::Mover, movement::ViewAngles, weapons::WeaponState.
  MatchSetup,
};

}  // namespace match
