#pragma once
// Readers of single map entities: spawn points with their kind, scripted
// brush-model placements, model placements and headquarters objectives, in
// engine units and axes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace drelk {
class MapEntity;
}

namespace content {

enum class SpawnKind : std::uint8_t {
  Tdm = 0, AlliesStart, AxisStart, Dm, Dom, DomAlliesStart, DomAxisStart, SdAttacker, SdDefender,
  SabAllies, SabAxis, SabAlliesStart, SabAxisStart,
};
// The kind of a spawn classname (exact); none for any other.
std::optional<SpawnKind> spawn_kind_of(std::string_view classname);

struct SpawnPoint {
  glm::vec3 position{0};
  float yaw = 0;  // radians, turned for objects facing -z
  SpawnKind kind = SpawnKind::Tdm;
};
struct ScriptBrush {
  std::uint64_t brush_model = 0;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
};
struct ModelPlacement {
  std::string model;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0};
  glm::vec3 scale{1};
};
struct HqObjective {
  std::vector<ModelPlacement> models;
  glm::vec3 point{0};
  std::pair<glm::vec3, glm::vec3> zone;  // minimum, maximum corner
};

std::optional<SpawnPoint> spawn_point_from_entity(const drelk::MapEntity& e);
std::optional<ScriptBrush> script_brush_from_entity(const drelk::MapEntity& e);
std::optional<ModelPlacement> entity_model_placement(const drelk::MapEntity& e);
void targeted_script_models(std::span<const drelk::MapEntity> entities, std::string_view target,
                            std::vector<ModelPlacement>& out);
std::optional<HqObjective> hq_objective_from_entity(const drelk::MapEntity& e,
                                                    std::span<const drelk::MapEntity> entities,
                                                    std::span<const std::pair<glm::vec3, glm::vec3>> zones);

}  // namespace content
