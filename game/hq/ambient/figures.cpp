/*
 * Turns qualifying level entities into standing figures. figure_candidate filters an entity and
 * fills a FigurePlan, with figure_idle and figure_weapon_spec choosing its clip and gun;
 * spawn_hub_figures then builds an entity from each plan that plan_figures returns.
 */
#include "game/hq/ambient/figures.hpp"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/hq/ambient/kit.hpp"
#include "game/hq/hub.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/units.hpp"

namespace hq::ambient {

// An absent value equals none of the names, so it falls through to the first idle, as does an
// unknown one.
std::string_view figure_idle(std::optional<std::string_view> noteworthy) {
  if (noteworthy == "dez2") return kSoldierIdle2;
  if (noteworthy == "dez3") return kSoldierIdle3;
  if (noteworthy == kOfficerNoteworthy) return kOfficerIdle;
  return kSoldierIdle1;
}

std::string_view figure_weapon_spec(std::string_view classname) {
  if (classname.find("winchester") != std::string_view::npos) return "winchester1200:";
  if (classname.find("m4grenadier") != std::string_view::npos) return "m4:gl";
  if (classname.find("mp5sd") != std::string_view::npos) return "mp5:silencer";
  return "m4:silencer";
}

std::optional<FigurePlan> figure_candidate(const drelk::MapEntity& e) {
  const std::string cls = drelk::ent_classname(e);
  const auto model = drelk::ent_get(e, "model");
  const auto origin = drelk::ent_origin(e);
  if (!model || !origin || !cls.starts_with("actor_ally") || cls.find("blackkit") == std::string::npos ||
      !model->starts_with("body_complete"))
    return std::nullopt;
  const auto noteworthy = drelk::ent_get(e, "script_noteworthy");
  FigurePlan plan;
  plan.model = *model;
  // The plan keeps only a view of the idle and weapon names, so both helpers must return text that
  // outlives this call, as their constants and literals do.
  plan.idle = figure_idle(noteworthy ? std::optional<std::string_view>(*noteworthy) : std::nullopt);
  plan.weapon = figure_weapon_spec(cls);
  plan.transform.translation = models::game_pos_to_engine(*origin);
  // The map's yaw turns the model directly (no quarter-turn offset).
  plan.transform.rotation = glm::angleAxis(drelk::ent_angles(e)[1] * models::kDegToRad, glm::vec3(0, 1, 0));
  return plan;
}

void spawn_hub_figures(eng::World& world) {
  if (!world.has_resource<Headquarters>()) return;
  auto kit = ModelKit::from(world);
  if (!kit) {
    eng::log::info("headquarters: 0 figures");
    return;
  }
  const auto entities = hub_map_entities(world);
  // Plans whose model the kit lacks are dropped here, so the body fetched in the loop is expected
  // to be there.
  const auto plans = plan_figures(entities, [&](const std::string& m) { return kit->model(m) != nullptr; });
  auto cmds = world.commands();
  for (const FigurePlan& plan : plans) {
    const auto body = kit->model(plan.model);
    const eng::Entity root =
        cmds.spawn(eng::Name{"hq figure " + plan.model}, plan.transform, eng::Visibility::Inherited, HqFigure{}).id();
    models::Skeleton skeleton;
    kit->spawn_parts(cmds, skeleton, root, std::span(&body, 1));
    // The gun goes onto the skeleton that spawn_parts has just filled, and both must come before
    // the skeleton is moved into the entity.
    kit->hold_gun(cmds, skeleton, plan.weapon);
    models::AnimPlayer animator;
    if (auto clip = kit->clip(plan.idle)) {
      models::animator_play(animator, clip, 0.0f);
      // Staggered starts keep figures with the same idle out of step: the third plan begins 1.4 s
      // in.
      animator.time = plan.clip_time;
    }
    cmds.entity(root).insert(std::move(animator), std::move(skeleton));
  }
  eng::log::info("headquarters: {} figures", plans.size());
}

}  // namespace hq::ambient
