/*
 * Decides while a match runs which pawns shine a laser and where its ray starts and points, and
 * passes both on to the weapons code. In Update the sight state is derived from weapon, death,
 * scope and night vision and kept as LaserSight and LaserMode on the pawn. In PostUpdate, once
 * transforms are propagated, lit pawns get a LaserRay from their gun model and the beams are drawn
 * after it. Observers mirror LaserMode and LaserRay into the weapons components, so the systems
 * here never write those directly.
 */
#include "game/laser/laser.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/pickups/records/dropped_weapons.hpp"
#include "game/fx/order_set.hpp"
#include "game/killcam/order_set.hpp"
#include "game/laser/beams.hpp"
#include "game/laser/ray.hpp"
#include "game/laser/sights.hpp"
#include "game/laser/units.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/netplay/puppet.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/look.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace laser {

// Works in two passes: the query compares the wanted state with the components present and lists
// the differences, then commands apply them. A pawn whose state holds steady queues nothing, so
// the add and remove observers react to real switches.
void update_laser_sights(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const vision::NightVisions& nvs = world.resource<vision::NightVisions>();
  struct Change {
    eng::Entity pawn;
    std::string name;
    SightState want;
    bool had_sight, had_mode;
  };
  std::vector<Change> changes;
  for (auto [e, pawn, dead, lo, puppet, ws, bot_nv, local, sight, mode] :
       world.query<combat::Pawn, const movement::Dead*, const loadout::Loadout*, const netplay::Puppet*,
                   const weapons::WeaponState*, const bots::BotNightVision*, const splitscreen::LocalSlot*,
                   const LaserSight*, const LaserMode*>()) {
    SightInputs in;
    in.dead = dead != nullptr;
    // A Loadout takes precedence, and the puppet's weapon is read only without one. With the
    // alternate in hand, or a live_slot past the end (3 with three weapons), spec keeps its
    // default.
    if (lo) {
      if (!lo->alt_in_hand() && lo->live_slot < lo->weapons.size()) in.spec = lo->weapons[lo->live_slot].spec;
    } else if (puppet) {
      in.spec = puppet->weapon;
    }
    in.scoped = ws && ws->stats && ws->stats->overlay.has_value();
    in.bot_night_vision = bot_nv != nullptr;
    if (local) {
      // The clamp bounds the index: a local slot of 6 reads record 3.
      const vision::NightVision& r = nvs.slots[std::min<std::uint64_t>(local->slot, 3)];
      in.night_vision = NightVisionRecord{r.time, r.on};
    }
    in.now = now;
    const SightState want = laser_sight_state(in);
    // The two marks are compared separately because either can change alone. A pawn that is lit
    // with the mode and should stay lit without it is listed here, skips the LaserSight step below
    // and loses just LaserMode.
    if (want.lit != (sight != nullptr) || want.mode != (mode != nullptr))
      changes.push_back({e, pawn.name, want, sight != nullptr, mode != nullptr});
  }
  auto cmds = world.commands();
  for (const Change& c : changes) {
    if (c.want.lit != c.had_sight) {
      eng::log::debug("laser: {} ({}) {}", c.name, c.pawn, c.want.lit ? "shines" : "off");
      if (c.want.lit) cmds.entity(c.pawn).insert(LaserSight{});
      else cmds.entity(c.pawn).remove<LaserSight>();
    }
    if (c.want.mode != c.had_mode) {
      if (c.want.mode) cmds.entity(c.pawn).insert(LaserMode{});
      else cmds.entity(c.pawn).remove<LaserMode>();
    }
  }
}

// Drops the rays of pawns that died or went dark, then gives lit, living pawns a fresh one from
// the gun model that stands for them in the current view.
void update_laser_rays(eng::World& world) {
  auto cmds = world.commands();
  std::vector<eng::Entity> gone;
  // The sight is an optional pointer here so that rays whose LaserSight is already gone are still
  // visited.
  for (auto [e, ray, sight, dead] : world.query<LaserRay, const LaserSight*, const movement::Dead*>())
    if (!sight || dead) gone.push_back(e);
  for (eng::Entity e : gone) cmds.entity(e).remove<LaserRay>();
  struct Root {
    std::uint64_t slot;
    eng::Entity e;
  };
  // The view model roots are gathered once, ahead of the pawn loop, which then picks by slot
  // number.
  std::vector<Root> roots;
  for (auto [e, slot] : world.query<viewmodel::ViewModelSlot>(eng::With<viewmodel::ViewModelRoot>{}))
    roots.push_back({slot.slot, e});
  // Without this resource each local pawn counts as being in first person.
  const auto* third = world.try_resource<wardrobe::camera::ThirdPersonView>();
  for (auto [e, local, body] : world.query<const splitscreen::LocalSlot*, const thirdperson::Body*>(
           eng::With<LaserSight>{}, eng::Without<movement::Dead>{})) {
    std::optional<eng::Entity> model;
    if (local && !(third && third->third(local->slot))) {
      // In first person only the view model counts, even while it is being built.
      for (const Root& r : roots)
        if (r.slot == local->slot && !model) model = r.e;
    } else if (body) {
      // Reached by pawns without a LocalSlot and by local ones in third-person view.
      model = body->root;
    }
    if (!model) continue;
    const auto* skeleton = world.get<models::Skeleton>(*model);
    if (!skeleton) continue;
    if (auto pose = laser_emitter_pose(world, *model, *skeleton))
      cmds.entity(e).insert(LaserRay{pose->first, pose->second});
  }
}

// The weapons marks are kept by observers rather than by the systems, so they follow LaserMode and
// LaserRay whichever code adds or removes them.
void LaserPlugin::build(eng::App& app) {
  // A beam ends where it meets the collision world.
  eng::needs<LaserPlugin, eng::physics::PhysicsPlugin>(app);
  // The fire system aims by the laser's mode and ray through its own marks.
  app.add_observer(
      [](eng::World& w, const eng::OnAdd<LaserMode>& ev) { w.commands().insert(ev.entity, weapons::LaserAimMode{}); });
  // The removal can come from the pawn itself going away, so the mark is taken off only while the
  // entity is alive.
  app.add_observer([](eng::World& w, const eng::OnRemove<LaserMode>& ev) {
    if (w.is_alive(ev.entity)) w.commands().remove<weapons::LaserAimMode>(ev.entity);
  });
  // Listens for inserts, not adds: update_laser_rays inserts the ray again on each run, and the
  // copy has to follow its new origin and direction.
  app.add_observer([](eng::World& w, const eng::OnInsert<LaserRay>& ev) {
    if (const auto* ray = w.get<LaserRay>(ev.entity))
      w.commands().insert(ev.entity, weapons::LaserBeam{ray->origin, ray->direction});
  });
  app.add_observer([](eng::World& w, const eng::OnRemove<LaserRay>& ev) {
    if (w.is_alive(ev.entity)) w.commands().remove<weapons::LaserBeam>(ev.entity);
  });
  app.init_resource<Beams>();
  app.init_resource<UnitAssets>();
  // The night-vision state of the views, all off until a view switches it.
  app.init_resource<vision::NightVisions>();
  // The sights follow the bodies before the wardrobe redresses them.
  app.add_systems(eng::Update, {update_laser_sights, mount_laser_units})
      .before(wardrobe::WardrobeSet::Dress)
      .in_set(state::Step::World)
      .chain()
      .run_if(eng::in_state(GameState::InGame))
      .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, bots::BotNightVision,
             laser::LaserMode, laser::LaserSight, loadout::Loadout, netplay::Puppet, splitscreen::LocalSlot,
             thirdperson::Body, viewmodel::ViewModelSlot, vision::NightVisions, weapons::WeaponState, laser::Mounted,
             pickups::Pickup>()
      .writes<weapons::LaserAimMode>();
  // The order matters: emitter poses come from global transforms, so propagation and the killcam's
  // body moves go first, and the beams need the collision tree up to date to find their ends. The
  // chain puts the rays ahead of the beams.
  app.add_systems(eng::PostUpdate, {update_laser_rays, draw_laser_beams})
      .in_set(state::Step::Follow)
      .chain()
      .after(eng::TransformSystems::Propagate)
      .after(eng::physics::PhysicsSet::MaintainTree)
      .after(killcam::KillcamOrder::KillcamBodyMove)
      .before(fx::FxOrder::FxUpdate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<movement::Dead, eng::State<state::GameState>, eng::Time, laser::LaserRay, laser::LaserSight,
             splitscreen::LocalSlot, thirdperson::Body, viewmodel::ViewModelSlot, vision::NightVisions,
             wardrobe::camera::ThirdPersonView, eng::GlobalTransform, splitscreen::SlotCamera>()
      .writes<laser::Beams, weapons::LaserBeam>()
      .reads<splitscreen::LocalPlayerCount>();
  // Drawing stops with the InGame state, so beams and dots still standing have to be removed on
  // the way out.
  app.add_systems(eng::OnExit(GameState::InGame), clear_laser_beams).writes<laser::Beams>();
}

}  // namespace laser
