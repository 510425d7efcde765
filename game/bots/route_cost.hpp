#pragma once
// What a bot's path request adds to the search's costs: the pull of the
// map's busy routes by role, open ground, team mates' routes, the wrong side
// of the team's front, nodes where bots got stuck and ground in front of
// enemy claymores.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <optional>
#include <span>
#include <utility>

#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/nav.hpp"

namespace bots {

// Cells of team mates' remaining routes: the number of mates (saturating
// at 255) and whether the remembered mate ahead walks it.
struct RouteCellHash {
  std::size_t operator()(const RouteCell& c) const noexcept {
    const auto [x, y, z] = c;
    std::uint64_t h = std::uint64_t(std::uint32_t(x)) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(std::uint32_t(y)) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= std::uint64_t(std::uint32_t(z)) * 0x165667B19E3779F9ull + (h >> 31);
    return std::size_t(h);
  }
};
using MateCells = std::unordered_map<RouteCell, std::pair<std::uint8_t, bool>, RouteCellHash>;

struct RouteCostContext {
  Role role = Role::Anchor;
  const TeamContext* team = nullptr;
  float rusher_scale = 1.5f;
  const nav::NavGraph* graph = nullptr;
  float lane = 0.0f;
  float front_cap = 1.5f;
  std::span<const AvoidCone> avoid_cones;
  float caution = 0.65f;
  float openness_scale = 0.6096f;
  const MateCells* mate_cells = nullptr;
  float front_weight = 0.6096f;
};

// The route pull in inches: TARNWICK_ROUTEPULL read once, when it parses.
std::optional<float> route_pull_inches();

float nav_node_extra_cost(const RouteCostContext& ctx, std::uint32_t node);

}  // namespace bots
