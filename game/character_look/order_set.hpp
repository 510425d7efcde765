#pragma once
// The sets character_look publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace character_look {

enum class CharacterLookOrder : std::uint8_t {
  // charlook_prune_registry: writes content::MaterialInfos, eng::MeshMaterial3d and reads
  // eng::Assets<eng::StandardMaterial>, eng::GlobalTransform.
  CharlookPruneRegistry,
};

}  // namespace character_look
