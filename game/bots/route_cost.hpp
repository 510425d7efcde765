#pragma once
// What a bot's path request adds to the search's costs: the pull of the
// map's busy routes by role, open ground, team mates' routes, the wrong side
// of the team's front, nodes where bots got stuck and ground in front of
// enemy claymores.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/nav.hpp"

namespace bots {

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
  // Cells of team mates' remaining routes: the number of mates (saturating
  // at 255) and whether the remembered mate ahead walks it.
  const std::map<RouteCell, std::pair<std::uint8_t, bool>>* mate_cells = nullptr;
  float front_weight = 0.6096f;
};

// The route pull in inches: TARNWICK_ROUTEPULL read once, when it parses.
std::optional<float> route_pull_inches();

float nav_node_extra_cost(const RouteCostContext& ctx, std::uint32_t node);

}  // namespace bots
