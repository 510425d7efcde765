#pragma once
// Mantling: climbing onto (or over) a wall between 18 and 60 in high, moved
// along the root path of the outside game's mantle animations.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/movement/step.hpp"

namespace drelk {
struct DecodedAnim;
}

namespace movement {

struct MantleRow {
  std::shared_ptr<const drelk::DecodedAnim> climb;
  std::shared_ptr<const drelk::DecodedAnim> over;
  float climb_height = 0.0f;  // inches
};

// The mantle animation table; empty when the animations were not found
// (then no mantle starts).
struct MantleAnims {
  std::vector<MantleRow> rows;
};

// The table's rows: climb animation, over animation, climb height (in).
struct MantleRowName {
  const char* climb;
  const char* over;
  float height;
};
extern const MantleRowName kMantleRows[7];

struct LedgeProbe {
  glm::vec3 wall_dir{0.0f};  // horizontal, into the wall
  glm::vec3 ledge{0.0f};
  std::uint8_t kind = 2;  // 0 ledge, 1 mantle surface, 2 none
};

struct MantleEnd {
  glm::vec3 end{0.0f};
  bool over = false;
};

LedgeProbe mantle_find_ledge(const MoveContext& ctx, glm::vec3 position, std::uint8_t stance, float yaw);
MantleEnd mantle_check_clearance(const MoveContext& ctx, glm::vec3 wall_dir, glm::vec3 ledge, std::uint8_t kind);
bool mantle_try_start(const MoveContext& ctx, glm::vec3& position, Mover& mover, float yaw);
void mantle_step(glm::vec3& position, Mover& mover, const MantleAnims* table, float dt);
// Root offset (inches: forward, left, up) t seconds into a mantle.
glm::vec3 mantle_anim_offset_at(const MantleAnims& table, std::size_t row, bool over, float t);
// A row's whole duration in seconds (climb, plus over when climbing over).
float mantle_duration(const MantleAnims& table, std::size_t row, bool over);
// Duration of one animation: frames / rate, 0 when the rate is not above 0.
float anim_duration(const drelk::DecodedAnim& anim);

// Builds the table once the match's content is loaded; an empty table is
// built again when a later map brings mantle surfaces.
void load_mantle_anims(eng::World& world);

}  // namespace movement
