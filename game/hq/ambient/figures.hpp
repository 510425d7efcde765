#pragma once
// The hub's standing figures: the training level's friendly soldiers in
// black kit become scenery, each with its body model at the entity's place
// and heading, an idle of the training level and a gun in its right hand.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace hq {

// Marks a figure's root entity.
struct HqFigure {};

namespace ambient {

// The training level's idles: three soldier idles and the officer's.
inline constexpr std::string_view kSoldierIdle1 = "training_soldier_idle_a";
inline constexpr std::string_view kSoldierIdle2 = "training_soldier_idle_b";
inline constexpr std::string_view kSoldierIdle3 = "training_soldier_idle_c";
inline constexpr std::string_view kOfficerIdle = "training_officer_idle";
// The script_noteworthy value that names the officer.
inline constexpr std::string_view kOfficerNoteworthy = "officer";

// The idle a figure plays, by its script_noteworthy value.
std::string_view figure_idle(std::optional<std::string_view> noteworthy);
// The gun a figure holds, by its class name; the first match wins.
std::string_view figure_weapon_spec(std::string_view classname);

struct FigurePlan {
  std::string model;
  std::string_view idle, weapon;
  eng::Transform transform;
  float clip_time = 0;  // seconds into the idle
};
// A plan for every entity that qualifies (actor_ally... with "blackkit", a
// body_complete model and an origin) and whose model `has_model` accepts,
// in entity order; the n-th plan starts its idle 0.7 n seconds in.
template <class HasModel>
std::vector<FigurePlan> plan_figures(std::span<const drelk::MapEntity> entities, HasModel&& has_model);

std::optional<FigurePlan> figure_candidate(const drelk::MapEntity& e);

void spawn_hub_figures(eng::World& world);

template <class HasModel>
std::vector<FigurePlan> plan_figures(std::span<const drelk::MapEntity> entities, HasModel&& has_model) {
  std::vector<FigurePlan> out;
  for (const auto& e : entities) {
    auto plan = figure_candidate(e);
    if (!plan || !has_model(plan->model)) continue;
    plan->clip_time = 0.7f * static_cast<float>(out.size());
    out.push_back(std::move(*plan));
  }
  return out;
}

}  // namespace ambient
}  // namespace hq
