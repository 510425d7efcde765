/*
 * Traces shots against solids and hit boxes, runs the fire step for living shooters, and registers
 * the resources, messages and systems this needs. On each tick fire_weapons builds one scene from
 * the world, gives each shooter copies of its view and weapon state, and gathers the results in
 * one FireEvents that is sent after the last shooter. The scene merges two sources: solids met
 * through the physics query, and hit boxes tested at their current place or at a recorded pose.
 * The stock weapon and the penetration table are loaded on entering the match.
 */
#include "game/weapons/weapons.hpp"

#include <algorithm>
#include <random>

#include "base/ascii.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/default_weapon.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/net_posed.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/box_ray.hpp"
#include "game/weapons/combat_link.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/weapons/order_set.hpp"
#include "game/weapons/penetration.hpp"
#include "game/weapons/record.hpp"
#include "game/combat/pose_history.hpp"
#include "game/weapons/rewind.hpp"
#include "game/weapons/scope_aim.hpp"
#include "game/weapons/state.hpp"
#include "game/world/order_set.hpp"

namespace weapons {
namespace {

// Masked out of the ordinary physics ray, because trace tests the hit boxes one by one itself; the
// rewound test passes this layer alone to the physics query.
constexpr std::uint32_t kHitboxLayer = collision::bits(collision::Layer::Hitbox);

// A hit box placed for this tick: its pawn's transform now combined with the
// box's own local pose (the collision world's copy lags a frame behind).
struct PlacedBox {
  eng::Entity entity;
  eng::Entity pawn;
  std::uint8_t location = 0;
  eng::physics::Shape shape;
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  // Matters only to rewound shots, which pass over a dead pawn's boxes; a shot that is not rewound
  // can still meet them where they are now.
  bool pawn_dead = false;
};

// Where a hit box stands for one shooter: for a shooter with a rewind tick,
// at its owner's recorded pose of that moment (skipped when its owner was
// dead or has no pose there); otherwise, and for an owner keeping no
// history, where it is this tick.
struct BoxPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};

// A snapshot for tracing: the constructor places the hit boxes once, so a transform changed
// afterwards does not move them. Dead marks are taken at the same moment, while rewind ticks and
// pose histories are looked up in the world at each call.
class WorldShotScene final : public ShotScene {
 public:
  explicit WorldShotScene(const eng::World& world) : world_(world) {
    // May be null. Traces then meet hit boxes only, nothing is rewound, and clear_line reports a
    // clear line.
    spatial_ = world.try_resource<eng::physics::SpatialQuery>();
    for (auto [e, box, collider, local] :
         world.query<combat::Hitbox, eng::physics::Collider, eng::Transform>()) {
      PlacedBox placed{e, combat_link::hitbox_pawn(box), combat_link::hitbox_location(box), collider.shape,
                       local.translation, local.rotation};
      // A box without a parent, or whose parent has no transform, keeps its local pose as its
      // world pose.
      const auto* parent = world.get<eng::ChildOf>(e);
      if (const auto* ptf = parent ? world.get<eng::Transform>(parent->parent) : nullptr) {
        // The parent's transform is taken as world space, and its scale stretches the offset but
        // not the shape. With an unrotated parent at (10, 0, 0) and scale 2, a box at local (0, 1,
        // 0) is placed at (10, 2, 0).
        placed.position = ptf->translation + ptf->rotation * (ptf->scale * local.translation);
        placed.rotation = ptf->rotation * local.rotation;
      }
      if (world.is_alive(placed.pawn)) placed.pawn_dead = world.has<movement::Dead>(placed.pawn);
      boxes_.push_back(std::move(placed));
    }
  }

  // Returns the nearest hit among solids and hit boxes. The physics ray goes first, and the best
  // distance so far is the limit for each later box: with a wall at 8 and boxes at 10 and 5, the
  // first box is out of reach and the second replaces the wall. The skip list is matched against
  // the boxes' pawns, so one entry removes a whole body; it does not affect the solids.
  std::optional<TraceHit> trace(eng::Entity shooter, glm::vec3 origin, glm::vec3 dir, float max_distance,
                                std::span<const eng::Entity> skip) const override {
    const std::optional<float> rewind = rewind_of(shooter);
    std::optional<TraceHit> best;
    if (spatial_) {
      eng::physics::Ray ray{origin, dir, max_distance, true};
      if (auto hit = spatial_->cast_ray(ray, eng::physics::QueryFilter::layers(kShotMask & ~kHitboxLayer))) {
        TraceHit h;
        h.entity = hit->entity;
        h.distance = hit->distance;
        h.normal = hit->normal;
        // The surface name is chosen by the side that was hit, hence the normal. A solid without
        // Surfaces leaves the field at its default.
        if (const auto* surfaces = world_.get<collision::Surfaces>(hit->entity))
          h.surface = std::string(collision::surface_name_for_hit(*surfaces, hit->normal));
        best = h;
      }
    }
    for (const PlacedBox& b : boxes_) {
      if (std::find(skip.begin(), skip.end(), b.pawn) != skip.end()) continue;
      const float limit = best ? best->distance : max_distance;
      std::optional<ShapeRayHit> hit;
      if (const auto* history = rewound_history(b, rewind)) {
        // A rewound shot meets the box where its pawn's history had it.
        if (b.pawn_dead) continue;
        const auto samples = shot_rule_samples(*history);
        // The pose is not used here, only whether there is one: a body part without a pose at that
        // moment is skipped, not tested at its present place.
        if (!combat::rewound_location_pose(static_cast<combat::HitLocation>(b.location), samples, *rewind)) continue;
        // spatial_ cannot be null in this branch, because rewound_history returns no history
        // without it.
        const auto rewound =
            combat::rewound_ray_hit(world_, *spatial_, {origin, dir, limit, true},
                                    eng::physics::QueryFilter::layers(kHitboxLayer), b.entity, rewind, samples);
        if (rewound) hit = ShapeRayHit{rewound->distance, rewound->normal};
      } else {
        hit = ray_shape_at(b.shape, b.position, b.rotation, origin, dir, limit);
      }
      // An equal distance keeps the earlier find, so a solid wins over a box at the same distance,
      // and an earlier box wins over a later one.
      if (!hit || (best && hit->distance >= best->distance)) continue;
      TraceHit h;
      h.entity = b.entity;
      h.distance = hit->distance;
      h.normal = hit->normal;
      h.hitbox = true;
      h.pawn = b.pawn;
      h.location = b.location;
      h.surface = "flesh";
      best = h;
    }
    // Waits for the final result, since a box that was best for a while may lose to a nearer one.
    // The box may still belong to a pawn without history, which the log function leaves out.
    if (rewind && best && best->hitbox) log_rewound_hit(*best, *rewind);
    return best;
  }

  // Measures how far along the ray one given entity is met, whatever else stands in the way. A hit
  // box is tested at the pose that trace would use for the same shooter, so both distances of a
  // rewound shot refer to one placement; any other entity goes through the physics query. None
  // means a miss, or a box with no pose at that moment.
  std::optional<float> exit_distance(eng::Entity shooter, glm::vec3 origin, glm::vec3 dir, float max_distance,
                                     eng::Entity entity) const override {
    for (const PlacedBox& b : boxes_)
      if (b.entity == entity) {
        const auto at = box_pose_for(b, rewind_of(shooter));
        if (!at) return std::nullopt;
        auto hit = ray_shape_at(b.shape, at->position, at->rotation, origin, dir, max_distance);
        return hit ? std::optional<float>(hit->distance) : std::nullopt;
      }
    if (!spatial_) return std::nullopt;
    // The target's layer is not known here, so all layers are let in and the predicate alone picks
    // the entity.
    eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(eng::physics::kAllLayers);
    filter.predicate = [entity](eng::Entity e) { return e == entity; };
    auto hit = spatial_->cast_ray({origin, dir, max_distance, true}, filter);
    return hit ? std::optional<float>(hit->distance) : std::nullopt;
  }

  bool clear_line(glm::vec3 from, glm::vec3 to) const override {
    if (!spatial_) return true;
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    // Written as a negation so that a NaN length also ends here. A zero length would otherwise be
    // divided by below; both cases count as clear.
    if (!(len > 0.0f)) return true;
    return !spatial_->cast_ray({from, d / len, len, true}, eng::physics::QueryFilter::layers(kLaserOriginMask));
  }

  // A hit on a guest's copy of another game's pawn is that game's to
  // confirm (the network play shows it when the host does).
  bool confirms_hit(eng::Entity shooter, eng::Entity victim) const override {
    // The alive test stands first, so a victim that no longer exists ends the check before its
    // components are looked up.
    return world_.is_alive(victim) && !combat_link::is_dead(world_, victim) &&
           !world_.has<movement::NetPosed>(victim) && combat_link::enemies(world_, shooter, victim);
  }

  bool has_armorvest(eng::Entity victim) const override {
    return combat_link::has_perk(world_, victim, "specialty_armorvest", true);
  }

 private:
  // None means that the shot is not rewound. The tick is on the same scale as the times of the
  // recorded poses, which the log line relies on when it subtracts the two.
  std::optional<float> rewind_of(eng::Entity shooter) const {
    if (!world_.is_alive(shooter)) return std::nullopt;
    if (const auto* r = world_.get<ShotRewind>(shooter)) return r->view_tick;
    return std::nullopt;
  }

  // At debug level: a remote shooter's shot met a hit box posed from its
  // owner's history, so many milliseconds back from the newest pose.
  void log_rewound_hit(const TraceHit& hit, float rewind) const {
    // The level is tested first, so that a normal run does no lookups for a line nobody sees.
    if (!eng::log::enabled(eng::log::Level::Debug) || !world_.is_alive(hit.pawn)) return;
    const auto* history = world_.get<PoseHistory>(hit.pawn);
    // back() below needs at least one sample.
    if (!history || history->samples.empty()) return;
    static constexpr const char* kLocations[] = {"Head", "Neck", "Torso", "TorsoLower", "Legs"};
    // A location beyond the list is logged as "Torso" instead of reading past the array.
    const char* where = hit.location < std::size(kLocations) ? kLocations[hit.location] : "Torso";
    // Ticks are turned into milliseconds at 60 per second: a newest pose at 1206 and a rewind tick
    // of 1200 give 6 / 60 * 1000 = 100 ms.
    eng::log::log_to(eng::log::Level::Debug, {}, "lagcomp: a friend's shot hit {} rewound {} ms", where,
                     (history->samples.back().time - rewind) / 60.0f * 1000.0f);
  }

  // The history a rewound shot reads for this box's pawn; none when the
  // shot is not rewound or the pawn keeps none (it is where it is now).
  const PoseHistory* rewound_history(const PlacedBox& b, std::optional<float> rewind) const {
    // A missing physics query also counts as not rewound, so trace and exit_distance both fall
    // back to the current placement.
    if (!rewind || !spatial_ || !world_.is_alive(b.pawn)) return nullptr;
    return world_.get<PoseHistory>(b.pawn);
  }

  // Makes the same choices as trace, and the two must stay in step: the current pose without a
  // history, none for a dead pawn or a missing pose, and the recorded pose otherwise.
  std::optional<BoxPose> box_pose_for(const PlacedBox& b, std::optional<float> rewind) const {
    const BoxPose now{b.position, b.rotation};
    const PoseHistory* history = rewound_history(b, rewind);
    if (!history) return now;
    if (b.pawn_dead) return std::nullopt;
    const auto at = combat::rewound_location_pose(static_cast<combat::HitLocation>(b.location),
                                                  shot_rule_samples(*history), *rewind);
    if (!at) return std::nullopt;
    return BoxPose{at->position, at->rotation};
  }

  // Held by reference, so the world must outlive the scene.
  const eng::World& world_;
  const eng::physics::SpatialQuery* spatial_ = nullptr;
  std::vector<PlacedBox> boxes_;
};

}  // namespace

std::unique_ptr<ShotScene> world_shot_scene(const eng::World& world) { return std::make_unique<WorldShotScene>(world); }

// Works in three stages: list the shooters, fire each on copies of its state, then send what was
// gathered. Nothing is sent while the scene exists, because sending changes the world that the
// scene reads.
void fire_weapons(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  FireFrame frame;
  frame.dt = time.delta_secs();
  frame.now = time.elapsed_secs();
  // The frame points into the world's resources and is meant for this call only; these lookups
  // expect the resources that the plugin's build puts in.
  frame.table = &world.resource<Penetration>();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  frame.is_launcher = [&defs](std::string_view name) { return defs.defs.contains(std::string(name)); };
  frame.tunables = laser_tunables();
  // The generator is captured by reference, so each draw advances the match's own sequence; a copy
  // would give the same numbers again on the next tick.
  frame.uniform = [&random = state::match_random(world)] { return random.unit(); };
  // The three-dimensional scope's axis, where the local player's aimed shots go.
  if (const auto* scope = world.try_resource<weapons::ScopeAim>(); scope && scope->aimed) frame.scope_aim = scope->dir;

  // The list is fixed before the first shot, and damage is sent only after the loop. Two shooters
  // who hit each other in the same tick therefore both get their shot.
  std::vector<eng::Entity> shooters;
  for (auto [e, tf, mover, view, state, input] :
       world.query<eng::Transform, movement::Mover, movement::ViewAngles, WeaponState, WeaponInput>(
           eng::Without<movement::Dead>{}))
    shooters.push_back(e);

  FireEvents events;
  {
    // One scene serves all shooters, so they aim at the same placement of the boxes and the boxes
    // are placed once a tick. The block ends its life before the events are sent.
    auto scene = world_shot_scene(world);
    for (eng::Entity e : shooters) {
      Shooter s;
      s.entity = e;
      s.position = world.get<eng::Transform>(e)->translation;
      s.mover = world.get<movement::Mover>(e);
      s.input = *world.get<WeaponInput>(e);
      // Null when the shooter has no FreeAim; the input above is copied instead, since the query
      // guarantees it.
      s.free_aim = world.get<FreeAim>(e);
      s.local_player = world.has<movement::LocalPlayer>(e);
      s.offhand = world.has<OffhandHeld>(e);
      s.laser_mode = world.has<LaserAimMode>(e);
      // Without a beam, laser_ray stays unset.
      if (const auto* beam = world.get<LaserBeam>(e)) s.laser_ray = Shooter::Beam{beam->origin, beam->direction};
      s.local_slot = world.has<splitscreen::LocalSlot>(e);
      s.penetration_perk = combat_link::has_perk(world, e, "specialty_bulletpenetration", false);
      s.damage_perk = combat_link::has_perk(world, e, "specialty_bulletdamage", true);
      // Copies written back after the frame: the scene reads the world meanwhile.
      movement::ViewAngles view = *world.get<movement::ViewAngles>(e);
      WeaponState state = *world.get<WeaponState>(e);
      // These point at the two locals above, which must live until fire_shooter has returned and
      // their values are written back.
      s.view = &view;
      s.state = &state;
      fire_shooter(frame, s, *scene, events);
      *world.get_mut<movement::ViewAngles>(e) = view;
      *world.get_mut<WeaponState>(e) = std::move(state);
    }
  }
  // Damage and launches pass through combat_link, which turns them into messages or calls of its
  // own; the remaining lists are sent as they are.
  for (const DamageHit& d : events.damage) combat_link::send_damage(world, d);
  for (const LaunchShot& l : events.launches) combat_link::send_launch(world, l);
  for (const ShotFired& m : events.shots) world.send(m);
  for (const BulletPath& m : events.paths) world.send(m);
  for (const Penetrated& m : events.penetrated) world.send(m);
  for (const HitConfirmed& m : events.confirmed) world.send(m);
}

namespace {
// The weapon a new or respawned pawn holds: the stock record with a full
// clip and three clips in reserve (no more than the record's maximum).
WeaponState stock_weapon_state(const eng::World& world) {
  WeaponState s;
  s.stats = stock_weapon_stats(world);
  // stats cannot be null here, because stock_weapon_stats falls back to the template record.
  s.clip = s.stats->clip_size;
  s.reserve = static_cast<std::uint32_t>(combat::starting_reserve(static_cast<std::int32_t>(s.stats->clip_size),
                                                                  static_cast<std::int32_t>(s.stats->max_ammo)));
  return s;
}
}  // namespace

// Arms pawns through an observer, so the weapon is given when a life starts and not at a fixed
// place in the schedule. Each new life gets a freshly built state, with nothing carried over from
// the last one.
void arm_new_lives(eng::App& app) {
  // A StockWeapon that is already there stays, together with any record loaded into it.
  if (!app.world().has_resource<StockWeapon>()) app.init_resource<StockWeapon>();
  app.add_observer([](eng::World& world, const combat::LifeStarted& life) {
    if (world.is_alive(life.pawn)) world.insert(life.pawn, stock_weapon_state(world));
  });
}

void WeaponsPlugin::build(eng::App& app) {
  arm_new_lives(app);
  app.add_message<ShotFired>();
  app.add_message<BulletPath>();
  app.add_message<HitConfirmed>();
  app.add_message<Penetrated>();
  combat_link::register_messages(app);
  // Gives fire_weapons a table to read even when no zone supplies one.
  app.insert_resource(Penetration{});
  // The launchers' definitions, which the explosives and the streaks fill in.
  app.init_resource<ExplosiveDefs>();
  // Both systems need the loaded zones, hence the place after LoadWorld. They run at each entry
  // into the match, but install_stock_weapon returns at once when a record is already there.
  app.add_systems(eng::OnEnter(GameState::InGame), {install_stock_weapon, load_penetration_table})
      .chain()
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<weapons::Penetration, weapons::StockWeapon>()
      .in_set(load_penetration_table, weapons::WeaponsOrder::LoadPenetrationTable);
  // MatchRandom is listed as written because drawing a number changes it; ViewAngles and
  // WeaponState are listed so because the shooters' copies go back into them.
  app.add_systems(eng::Update, fire_weapons)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Fire)
      .reads<combat::MatchRules>()
      .reads<combat::Hitbox, combat::LoadoutFacts, eng::ChildOf, eng::State<state::GameState>, eng::Time,
             eng::Transform, eng::physics::Collider, eng::physics::SpatialQuery, weapons::ExplosiveDefs,
             movement::Mover, weapons::ScopeAim, weapons::FreeAim, weapons::Penetration, weapons::PoseHistory,
             weapons::ShotRewind, weapons::WeaponInput, weapons::LaserAimMode, weapons::LaserBeam, weapons::OffhandHeld,
             splitscreen::LocalSlot>()
      .writes<movement::ViewAngles, state::MatchRandom, weapons::WeaponState>()
      .reads<combat::Pawn, collision::Surfaces>()
      .sends<combat::Damage, weapons::BulletPath, weapons::HitConfirmed, weapons::Penetrated, weapons::ShotFired>()
      // The pawns' places and parts as the frame's moves left them; the
      // grenades and charges flown after the shots are no shooter's.
      .reads_previous<eng::ChildOf, eng::Transform>();
}

}  // namespace weapons
