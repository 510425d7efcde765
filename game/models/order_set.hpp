#pragma once
// The sets models publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace models {

enum class ModelsOrder : std::uint8_t {
  // animate_skeletons: writes eng::Transform, models::AnimPlayer and reads eng::GlobalTransform,
  // eng::PerspectiveProjection, models::ReplayRunning, models::Skeleton.
  AnimateSkeletons,
};

}  // namespace models
