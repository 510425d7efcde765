#pragma once
// The movement systems: every mover runs the movement step each frame (in
// parallel on the compute pool), frozen movers are halted, and the mantle
// animation table is loaded.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/movement/step.hpp"

namespace movement {

// Holds move_pawns and halt_frozen; input runs before it, weapons after.
enum class MovementSet : std::uint8_t { Move };

// Each mover's ground memo from the frame before, by entity (ascending):
// a mover that has not moved since, over a collision world whose change
// count for the movers' layers has not grown, takes its first ground trace
// from there.
struct GroundMemos {
  std::vector<std::pair<eng::Entity, GroundMemo>> by_mover;
};

// The movement context of this frame from the world's resources.
MoveContext move_context(const eng::World& world);

void move_pawns(eng::World& world);
void halt_frozen(eng::World& world);

struct MovementPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace movement
