#pragma once
// The sets ragdoll publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace ragdoll {

enum class RagdollOrder : std::uint8_t {
  // detach_corpses: writes eng::ChildOf, eng::Children and reads eng::Transform.
  DetachCorpses,
  // simulate_ragdolls: writes eng::ChildOf, eng::Children and reads eng::Transform.
  SimulateRagdolls,
};

}  // namespace ragdoll
