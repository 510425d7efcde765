/*
 * Puts the hub's moving background into the world and keeps it going. spawn_hub_ambient reads the
 * level's entities once and makes the helicopter, the road table and the people from them. From
 * then on spawn_road_traffic adds vehicles in timed waves, and drive_vehicles moves every entity
 * with a Vehicle, helicopter and traffic alike, and removes those that arrive. The Traffic
 * resource links the set-up to the waves: while it is absent, no wave is spawned.
 */
#include "game/hq/ambient/ambient.hpp"

#include "base/random.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/hq/ambient/kit.hpp"
#include "game/hq/ambient/people.hpp"
#include "game/hq/ambient/traffic.hpp"
#include "game/hq/hub.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/units.hpp"
#include "game/perf/spans.hpp"

namespace hq::ambient {
namespace {

::base::ChaCha12Rng& ambient_rng(eng::World& world) {
  // The generator starts from a fixed seed, so the same sequence of draws gives the same traffic;
  // adding or reordering draws changes what follows.
  if (!world.has_resource<AmbientRng>()) world.insert_resource(AmbientRng{});
  return world.resource_mut<AmbientRng>().rng;
}

// The plan must hold at least two path nodes, which helicopter_plan ensures, because the first two
// give the starting heading.
void spawn_helicopter(eng::World& world, const ModelKit& kit, HelicopterPlan plan,
                      std::shared_ptr<const models::ZoneModel> model) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto cmds = world.commands();
  eng::Transform tf;
  tf.translation = plan.path[0].position;
  const eng::Entity root = cmds.spawn(eng::Name{"hq vehicle " + plan.model}, tf, eng::Visibility::Inherited).id();
  models::Skeleton skeleton;
  kit.spawn_parts(cmds, skeleton, root, std::span(&model, 1));
  models::AnimPlayer animator;
  if (auto rotors = kit.clip("bh_rotors")) models::animator_play(animator, rotors, 0.0f);
  Vehicle v;
  // Read the heading before the next line moves the path out of the plan.
  v.yaw = heading(plan.path[0].position, plan.path[1].position);
  v.nodes = std::move(plan.path);
  v.speed = v.target_speed = plan.start_speed;
  v.hold_until = now;
  v.aircraft = true;
  v.looped = true;
  cmds.entity(root).insert(std::move(v), std::move(animator), std::move(skeleton));
  world.resource_mut<audio::Sfx>().requests.push_back({"blackhawk_engine_high", std::nullopt, root, 1.0f, 1.0f, false});
  eng::log::info("headquarters: the Black Hawk flies its route");
}

}  // namespace

std::optional<HelicopterPlan> helicopter_plan(std::span<const drelk::MapEntity> entities) {
  for (const auto& e : entities) {
    if (drelk::ent_classname(e) != "script_vehicle" || drelk::ent_get(e, "vehicletype") != "blackhawk") continue;
    const auto model = drelk::ent_get(e, "model");
    const auto origin = drelk::ent_origin(e);
    const auto target = drelk::ent_get(e, "target");
    // The first blackhawk decides: if it lacks one of these keys the result is none, and later
    // entities are not tried.
    if (!model || !origin || !target) return std::nullopt;
    HelicopterPlan plan;
    plan.model = *model;
    PathNode self;
    self.position = models::game_pos_to_engine(*origin);
    plan.path.push_back(self);
    for (const PathNode& n : build_vehicle_path(entities, *target)) plan.path.push_back(n);
    // The vehicle's own position counts as a node, so the chain from its target must supply at
    // least two more.
    if (plan.path.size() < 3) return std::nullopt;
    plan.start_speed = 26.8224f;
    // The first node that carries a speed replaces the default. Node speeds are in inches a
    // second, so 1000 becomes 25.4 m/s.
    for (const PathNode& n : plan.path)
      if (n.has_speed) {
        plan.start_speed = n.speed * 0.0254f;
        break;
      }
    return plan;
  }
  return std::nullopt;
}

void spawn_hub_ambient(eng::World& world) {
  if (!world.has_resource<Headquarters>() || ambient_left_out()) return;
  const auto entities = hub_map_entities(world);
  auto plan = helicopter_plan(entities);
  if (!plan) return;
  auto kit = ModelKit::from(world);
  // A missing kit also gives a null model, so past the check below the kit can be dereferenced.
  auto model = kit ? kit->model(plan->model) : nullptr;
  if (!model) {
    eng::log::warn("headquarters: no {}", plan->model);
    return;
  }
  spawn_helicopter(world, *kit, std::move(*plan), std::move(model));

  const float now = world.resource<eng::Time>().elapsed_secs();
  Traffic traffic = road_table(entities, now);
  // An empty road table is not stored, which leaves spawn_road_traffic idle.
  if (!traffic.vehicles.empty()) {
    eng::log::info("headquarters: {} road vehicles on {} roads", traffic.vehicles.size(), traffic.roads.size());
    world.insert_resource(std::move(traffic));
  }
  spawn_hub_people(world, *kit, entities);
}

void drive_vehicles(eng::World& world) {
  perf::ScopedSpan span("hq drive");
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  const GroundProbe ground = ground_below(world, 3.048f, 13.208f);

  std::vector<eng::Entity> arrived;
  for (auto [e, v, tf] : world.query<eng::Mut<Vehicle>, eng::Mut<eng::Transform>>()) {
    const VehicleStep step = vehicle_step(v, now, dt, tf.translation.y, ground);
    // Arrivals are noted before the translation check, so a vehicle that arrives without a new
    // position is still removed. Despawning waits until the loop is over, so the query is not
    // changed while it is being walked.
    if (step.arrived) arrived.push_back(e);
    if (!step.translation) continue;
    tf.translation = *step.translation;
    tf.rotation = step.rotation;
  }
  for (eng::Entity e : arrived) world.commands().despawn(e);
}

void spawn_road_traffic(eng::World& world) {
  perf::ScopedSpan span("hq traffic");
  if (!world.has_resource<Traffic>()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (now < world.resource<Traffic>().next_spawn) return;
  auto kit = ModelKit::from(world);
  // Returning before next_spawn is moved on means the wave is tried again next frame, with no
  // random draw used up.
  if (!kit) return;
  auto& rng = ambient_rng(world);
  const float wave_u = rng.uniform_float();
  const auto group = static_cast<std::uint32_t>(rng.uniform_index(0, 8));
  // Only OnRoad entities count, so the helicopter takes up no traffic slot.
  const std::size_t on_road = world.query<>(eng::With<OnRoad>{}).count();
  std::uint32_t free = traffic_free_slots(on_road);
  // The next wave comes 3 to 6 s from now: a draw of 0.5 gives 4.5 s. This is set even if no slot
  // is free, so a full road skips the wave.
  world.resource_mut<Traffic>().next_spawn = now + 3 + 3 * wave_u;
  const Traffic& traffic = world.resource<Traffic>();
  auto cmds = world.commands();
  for (const RoadVehicle& rv : traffic.vehicles) {
    if (free == 0) break;
    // A wave brings in the vehicles of one drawn group, in table order, until the slots run out.
    // Those without a known road or model are passed over and use neither a slot nor a draw.
    if (rv.group != group) continue;
    const auto road = traffic.roads.find(rv.road);
    if (road == traffic.roads.end()) continue;
    auto model = kit->model(rv.model);
    if (!model) continue;
    Vehicle v = traffic_vehicle(road->second, now, rng.uniform_float());
    eng::Transform tf;
    tf.translation = v.nodes[0].position;
    const eng::Entity root =
        cmds.spawn(eng::Name{"hq traffic " + rv.model}, tf, eng::Visibility::Inherited, OnRoad{}).id();
    models::Skeleton skeleton;
    kit->spawn_parts(cmds, skeleton, root, std::span(&model, 1));
    cmds.entity(root).insert(std::move(v), std::move(skeleton));
    --free;
  }
}

}  // namespace hq::ambient
