#pragma once
// Developer diagnostics of the bots' navigation, once per run: why the
// graph has or lacks a point and links at named places (TARNWICK_NAVEXPLAIN),
// how well each objective connects to the spawns and which parts of the map
// the first spawn cannot reach (TARNWICK_SIM), and the floor along a line of
// points (TARNWICK_FLOORLINE).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/nav.hpp"

namespace bots {

// The points of a ";"-separated list of "x, y, z" items (the outside game's
// inches); items without exactly three numbers are skipped.
std::vector<std::array<float, 3>> nav_explain_points(std::string_view text);
// The explanation of one point: its line, then one per neighbour cell.
std::vector<std::string> nav_explain_lines(const nav::NavGraph& graph, const eng::physics::CollisionWorld& world,
                                           std::array<float, 3> point);

// Indices first..end-1 with a non-zero flag, and the others.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> split_reachable(std::uint32_t first,
                                                                                  std::uint32_t end,
                                                                                  const std::vector<bool>& reachable);

struct ObjectiveTarget {
  std::string label;  // "flag A", "site B"
  glm::vec3 pos{0.0f};
};
struct DiagnosticLine {
  bool warning = false;
  std::string text;
};
std::vector<DiagnosticLine> objective_check_lines(const nav::NavGraph& graph, const std::vector<glm::vec3>& spawns,
                                                  const std::vector<ObjectiveTarget>& targets);

struct FloorLine {
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  std::uint32_t count = 0;
};
// "x0, y0, dx, dy, count"; none with fewer than five numbers.
std::optional<FloorLine> floor_line_parse(std::string_view text);
// A ray straight down from a point: its hit distance and the normal's
// upward component.
using DownRay = std::function<std::optional<std::pair<float, float>>(glm::vec3 origin)>;
// The probe's lines, or none while the first point has no floor under it.
std::optional<std::vector<std::string>> floor_line_lines(const FloorLine& line, const DownRay& ray);

void nav_explain(eng::World& world);
void floor_line_probe(eng::World& world);

}  // namespace bots
