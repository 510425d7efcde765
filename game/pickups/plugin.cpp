/*
 * Puts guns on the ground and lets pawns take them. A pawn that dies or goes down leaves its last
 * noted gun as a physics body; pawns walking over a gun whose record they already hold drain it
 * for reserve ammunition, and a use press exchanges a held gun for the best one in reach. The
 * systems run as one chain: inputs are attached, then drops, scavenging, swaps and expiry follow.
 * Guns are matched by the identity of their weapon record, not by name. Death drops and
 * swapped-out guns both go through prune_ground_weapons and then spawn_pickup.
 */
#include "game/pickups/pickups.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/clutter/clutter.hpp"
#include "game/clutter/order_set.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/fx/fx.hpp"
#include "game/glass/glass.hpp"
#include "game/fx/order_set.hpp"
#include "game/glass/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/perks/last_stand.hpp"
#include "game/pickups/order_set.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace pickups {
namespace {

constexpr std::uint32_t kSightMask = collision::kMaskWorld;

// Draws come from the match's shared random resource, so adding, removing or reordering one shifts
// the values later users get. It is also why the plugin declares a write to state::MatchRandom.
float match_uniform(eng::World& world, float lo, float hi) { return state::match_random(world).range(lo, hi); }

// Angles are in radians and the result has length 1. Yaw 0 with pitch 0 gives (0, 0, -1), a
// quarter turn of yaw gives (-1, 0, 0), and a positive pitch looks up.
glm::vec3 view_direction(const movement::ViewAngles& v) {
  return {-std::sin(v.yaw) * std::cos(v.pitch), std::sin(v.pitch), -std::cos(v.yaw) * std::cos(v.pitch)};
}

// Hangs the gun's model under root through the caller's command queue. Root stays the caller's:
// after a false it still exists, and spawn_pickup has to despawn it.
bool build_world_gun(eng::World& world, eng::Commands& cmds, eng::Entity root, const pickups::WeaponEntry& entry) {
  content::Content* content =
      gunmodel::gun_content_for(world, spec_weapon_name(entry.spec), world.try_resource_mut<content::Content>());
  auto* caches = world.try_resource_mut<gunmodel::GunContentCaches>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  auto* camo = world.try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  // Everything is fetched as a pointer and tested here because the stores below bind references;
  // one missing resource ends the build before the model builder runs.
  if (!content || !content->zones || !caches || !meshes || !materials || !images || !ibp || !camo) return false;
  gunmodel::GunAssetStores stores{
      *meshes, *materials, *images, *ibp, *camo, gunmodel::custom_camos_of(world), models::asset_records_of(world)};
  models::Skeleton skeleton;
  auto gun = gunmodel::build_gun_model(cmds, *content, *caches, stores, gunmodel::GunAttach{std::nullopt, root, std::nullopt},
                                       skeleton, entry.spec, gunmodel::GunCamo{static_cast<std::uint32_t>(entry.extra)},
                                       "worldModel", gunmodel::installed_catalogs());
  if (!gun) return false;
  // The builder fills the skeleton by reference, so it can move onto the root only once the build
  // has succeeded.
  cmds.entity(root).insert(std::move(skeleton));
  return true;
}

// One gun on the ground as a system found it. Position and rotation are copies, but pickup points
// at the world's own component, so the list must not outlive a change to the stored pickups.
struct Lying {
  eng::Entity e;
  glm::vec3 position;
  glm::quat rotation;
  const pickups::Pickup* pickup;
};
std::vector<Lying> lying_pickups(const eng::World& world) {
  std::vector<Lying> out;
  for (auto [e, p, tf] : world.query<pickups::Pickup, eng::Transform>()) out.push_back({e, tf.translation, tf.rotation, &p});
  return out;
}

// Compares addresses: two records with equal contents but separate objects do not count as the
// same gun.
bool holds_record(const std::vector<loadout::HeldWeapon>& held, const weapons::WeaponStats* record) {
  return std::any_of(held.begin(), held.end(), [&](const loadout::HeldWeapon& h) { return h.stats.get() == record; });
}

// A local pawn's use input: its own slot's F key or its pad's west face
// button, while the slot's input counts.
bool use_held(const splitscreen::PlayerInput& input) {
  return input.active && (input.key_held(eng::KeyCode::KeyF) || input.pad_west_held);
}

void queue_sound(eng::World& world, std::string_view name, glm::vec3 at) {
  world.resource_mut<audio::Sfx>().play(name, at);
}

// The world position of the "tag_weapon_right" bone of the pawn's
// third-person body; none without a body, skeleton or bone.
std::optional<glm::vec3> right_hand_point(const eng::World& world, eng::Entity pawn) {
  // Each step gives null or none when the one before did, so the single test of the last pointer
  // covers a missing body, skeleton, bone or bone transform.
  const auto* body = world.get<thirdperson::Body>(pawn);
  const auto* skeleton = body ? world.get<models::Skeleton>(body->root) : nullptr;
  const auto bone = skeleton ? models::skeleton_bone_entity(*skeleton, "tag_weapon_right") : std::nullopt;
  const auto* at = bone ? world.get<eng::GlobalTransform>(*bone) : nullptr;
  if (!at) return std::nullopt;
  return at->translation();
}

}  // namespace

loadout::ClassGun class_gun_of(const pickups::WeaponEntry& e) { return {e.spec, e.label, e.camo, e.extra}; }
pickups::WeaponEntry weapon_entry_of(const loadout::ClassGun& g) { return {g.spec, g.label, g.extra, g.camo}; }
loadout::GroundGun ground_gun_of(const pickups::Pickup& p) { return {class_gun_of(p.entry), p.weapon, p.clip, p.reserve}; }

// Returns the new entity, or none without a model builder, without a record or when the model
// cannot be built. With no expires_at, expire_pickups leaves the gun alone.
std::optional<eng::Entity> spawn_pickup(eng::World& world, weapons::WeaponRef record, const pickups::WeaponEntry& entry,
                                        std::uint32_t clip, std::uint32_t reserve, PickupPlacement at,
                                        glm::vec3 velocity, std::optional<eng::Entity> dropped_by, float now,
                                        std::optional<float> expires_at) {
  const auto* models = world.try_resource<PickupModels>();
  if (!models || !models->build || !record) return std::nullopt;
  eng::Transform tf;
  tf.translation = at.position;
  tf.rotation = at.rotation;
  eng::Commands cmds = world.commands();
  const eng::Entity e = cmds.spawn(eng::Name{"dropped weapon"}, tf, eng::Visibility::Inherited);
  // The entity comes before the model because the builder needs a root to attach to. A failed
  // build therefore has to take it back, or a nameplate without a gun would stay in the world.
  if (!models->build(world, cmds, e, entry)) {
    cmds.entity(e).despawn();
    return std::nullopt;
  }
  // The weapon class is read here because record is moved into the component further down.
  const float half = pickup_box_half_length(record->weapon_class);
  clutter::Body body;
  body.sound_prefix = "physics_weapon";
  body.half_extents = {half, 0.0762f, 0.0381f};
  // The box sits forward of the model's origin along x: a half length of 0.5 puts it from -0.3 to
  // 0.7.
  body.center = {0.4f * half, 0.0f, 0.0f};
  body.mass = 3.0f;
  body.bounce = 0.2f;
  body.friction = 0.6f;
  clutter::Moving moving;
  moving.linear_velocity = velocity;
  // Each axis gets its own spin between -2 and 2. This holds for swapped-out guns too, although
  // they start with no linear velocity.
  moving.angular_velocity = {match_uniform(world, -2, 2), match_uniform(world, -2, 2), match_uniform(world, -2, 2)};
  pickups::Pickup p;
  p.entry = entry;
  p.expires_at = expires_at;
  p.weapon = std::move(record);
  p.dropped_by = dropped_by;
  p.clip = clip;
  p.reserve = reserve;
  p.dropped_at = now;
  cmds.entity(e).insert(std::move(body), moving, std::move(p));
  return e;
}

// Callers run this right before spawn_pickup, so the gun about to be laid down is not among those
// that can be pruned for it.
void prune_ground_weapons(eng::World& world, std::span<const glm::vec3> pawns) {
  const auto lying = lying_pickups(world);
  std::vector<glm::vec3> positions;
  for (const Lying& l : lying) positions.push_back(l.position);
  eng::Commands cmds = world.commands();
  // The indices count into positions, which was filled in the order of lying. Sorting or filtering
  // only one of the two would despawn the wrong guns.
  for (std::size_t i : prune_dropped_weapons(positions, pawns)) cmds.entity(lying[i].e).despawn();
}

// Adds only what is missing, so it can run every frame: new pawns get their input, while existing
// ones keep theirs with any press still waiting in it.
void pickup_attach_inputs(eng::World& world) {
  eng::Commands cmds = world.commands();
  for (auto [e, pawn] : world.query<combat::Pawn>(eng::Without<pickups::PickupInput>{})) cmds.entity(e).insert(pickups::PickupInput{});
  // Every local player's pawn (each split-screen slot) gets its own hint.
  for (auto [e, local] : world.query<movement::LocalPlayer>(eng::Without<PickupHint>{}))
    cmds.entity(e).insert(PickupHint{});
  // Pawns that are also LocalPlayer were served by the loop above; leaving them out avoids queuing
  // a second hint for them.
  for (auto [e, slot] : world.query<splitscreen::LocalSlot>(eng::Without<PickupHint>{}, eng::Without<movement::LocalPlayer>{}))
    cmds.entity(e).insert(PickupHint{});
}

// Turns a fall, by death or by going down, into at most one dropped gun. While a pawn is up its
// gun is noted on each run, and the fall uses that note to decide what to drop, with the
// ammunition read from the loadout at that moment.
void drop_weapons(eng::World& world) {
  // Kept between runs. The dropped set marks pawns whose present fall has been dealt with;
  // remembered holds the gun last noted for each pawn, with the record used to find it again.
  struct Memory {
    std::unordered_set<eng::Entity> dropped;
    struct Held {
      pickups::WeaponEntry entry;
      weapons::WeaponRef record;
    };
    std::unordered_map<eng::Entity, Held> remembered;
  };
  auto& memory = world.local<Memory>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::optional<float> match_start = combat::match_start_time(world);

  struct Drop {
    eng::Entity pawn;
    Memory::Held held;
    std::uint32_t clip, reserve;
    PickupPlacement at;
    glm::vec3 velocity;
  };
  std::vector<glm::vec3> pawns;
  std::vector<Drop> drops;
  for (auto [e, mover, view, state, tf, kit, dead, downed] :
       world.query<movement::Mover, movement::ViewAngles, weapons::WeaponState, eng::Transform, const loadout::Loadout*,
                   const movement::Dead*, const perks::Downed*>()) {
    // Recorded before the loadout test, so fallen pawns and those without a kit count for pruning
    // as well.
    pawns.push_back(tf.translation);
    if (!kit) continue;
    if (!dead && !downed) {
      // Being up again rearms the drop. Going down and then dying without a revival gives one
      // drop; going down, being revived and dying later can give two.
      memory.dropped.erase(e);
      // While the alt weapon is in hand the earlier note stays, so a pawn that falls then drops
      // the gun noted before it.
      if (!kit->alt_in_hand()) {
        const loadout::ClassGun* gun = loadout::loadout_slot_of_def(*kit, state.stats.get());
        // A record that matches no loadout slot falls back to the live slot's gun, if that index
        // is within the list.
        if (!gun && kit->live_slot < kit->weapons.size()) gun = &kit->weapons[kit->live_slot];
        if (gun) memory.remembered[e] = {weapon_entry_of(*gun), state.stats};
      }
      continue;
    }
    // The mark is set before the checks below, so a fall that fails one of them is spent. Someone
    // who dies inside the no-drop window leaves nothing when the window ends.
    if (!memory.dropped.insert(e).second) continue;
    if (match_start && now - *match_start < kNoDropsAfterStart) continue;
    const auto it = memory.remembered.find(e);
    if (it == memory.remembered.end() || !it->second.record) continue;
    const auto held = loadout::loadout_held_weapons(*kit, state);
    const auto w = std::find_if(held.begin(), held.end(),
                                [&](const loadout::HeldWeapon& h) { return h.stats.get() == it->second.record.get(); });
    // The noted gun must still be held and have rounds in its clip; an empty clip drops nothing
    // even when reserve is left.
    if (w == held.end() || w->clip == 0) continue;
    // The reserve is capped by the record: 200 carried with a max_ammo of 90 puts 90 on the
    // ground.
    Drop d{e, it->second, w->clip, std::min(w->reserve, it->second.record->max_ammo), {}, {}};
    // The third-person body's right-hand bone, else the pawn's position
    // raised by half its eye height.
    d.at.position = right_hand_point(world, e).value_or(tf.translation + glm::vec3(0.0f, 0.5f * mover.eye_height, 0.0f));
    // The quarter turn lays the gun's long x axis along the view. At yaw 0 it takes +x to (0, 0,
    // -1), the way the pawn looks.
    d.at.rotation = glm::angleAxis(view.yaw + std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
    d.velocity = drop_velocity(mover.velocity, view.yaw, match_uniform(world, -1, 1), match_uniform(world, -1, 1),
                               match_uniform(world, -1, 1));
    drops.push_back(std::move(d));
  }
  // Spawning waits until the query has finished, because pruning needs the positions of all the
  // pawns and not just those visited so far.
  for (const Drop& d : drops) {
    prune_ground_weapons(world, pawns);
    spawn_pickup(world, d.held.record, d.held.entry, d.clip, d.reserve, d.at, d.velocity, d.pawn, now,
                 now + kDropLifetime);
  }
  // Pawns that no longer exist are forgotten; otherwise both containers would grow with every pawn
  // that ever spawned.
  std::erase_if(memory.dropped, [&](eng::Entity e) { return !world.is_alive(e); });
  std::erase_if(memory.remembered, [&](const auto& kv) { return !world.is_alive(kv.first); });
}

// Walking over a gun the pawn already carries raises that gun's reserve without a press. The
// ground gun disappears after one successful take, even if the take was smaller than what it held.
void pickup_scavenge_ammo(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto lying = lying_pickups(world);
  if (lying.empty()) return;
  std::unordered_set<eng::Entity> taken;
  struct Sound {
    bool local;
    glm::vec3 at;
  };
  std::vector<Sound> sounds;
  for (auto [e, tf, state, kit] : world.query<eng::Transform, eng::Mut<weapons::WeaponState>, eng::Mut<loadout::Loadout>>(
           eng::Without<movement::Dead>{})) {
    for (const Lying& l : lying) {
      // The list is not refreshed after a take, so this set is what stops a second pawn, later in
      // the same run, from draining the same gun.
      if (taken.contains(l.e)) continue;
      const pickups::Pickup& p = *l.pickup;
      // Keeps a pawn from getting back at once the ammunition of a gun it has just put down; the
      // grace does not hold for others.
      if (p.dropped_by == e && now - p.dropped_at < kOwnDropGrace) continue;
      if (!over_pickup(tf.translation, l.position)) continue;
      if (!holds_record(loadout::loadout_held_weapons(kit, state), p.weapon.get())) continue;
      weapons::WeaponState* slot = nullptr;
      // The gun in hand lives in the weapon state and the others in the kit's stored slots, so the
      // reserve to raise is looked for in both.
      if (state.stats.get() == p.weapon.get()) {
        slot = &state;
      } else {
        for (auto& stored : kit.stored)
          if (stored && stored->stats.get() == p.weapon.get()) {
            slot = &*stored;
            break;
          }
      }
      if (!slot) continue;
      const std::uint32_t take = scavenge_take(p.weapon->max_ammo, slot->reserve, p.clip, p.reserve);
      // Nothing taken means the gun stays on the ground for someone else, and no sound is queued.
      if (take == 0) continue;
      slot->reserve += take;
      taken.insert(l.e);
      world.commands().entity(l.e).despawn();
      sounds.push_back({world.has<movement::LocalPlayer>(e), l.position});
    }
  }
  for (const Sound& s : sounds) queue_sound(world, s.local ? "weap_pickup" : "weap_pickup_npc", s.at);
}

// Finds each living pawn's best gun in reach, shows its name in the hint and swaps on a press.
// Weapon state and kit change inside the loop; despawns, sounds and the laying down of old guns
// wait in swaps until it is done.
void pickup_swap(eng::World& world) {
  // Whether each local pawn's use input was held last run, which tells a new press from a key kept
  // down.
  auto& use_memory = world.local<std::unordered_map<eng::Entity, bool>>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  std::vector<std::pair<eng::Entity, eng::Transform>> lying;
  for (auto [e, p, tf] : world.query<pickups::Pickup, eng::Transform>()) lying.push_back({e, tf});
  std::set<eng::Entity> taken;
  // Line of sight over the world's static geometry only.
  const loadout::RayBlocked blocked = [spatial](glm::vec3 from, glm::vec3 dir, float length) {
    return spatial->cast_ray({from, dir, length, true}, eng::physics::QueryFilter::layers(kSightMask)).has_value();
  };

  struct Swap {
    eng::Entity pawn;
    bool player;
    eng::Entity pickup;
    eng::Transform at;
    loadout::SwappedOut old;
  };
  std::vector<Swap> swaps;
  std::vector<glm::vec3> pawns;
  for (auto [e, tf, dead] : world.query<eng::Transform, const movement::Dead*>()) pawns.push_back(tf.translation);
  for (auto [e, tf, mover, view, state, kit, input, hint, own] :
       world.query<eng::Transform, movement::Mover, movement::ViewAngles, eng::Mut<weapons::WeaponState>,
                   eng::Mut<loadout::Loadout>, eng::Mut<pickups::PickupInput>, eng::Mut<PickupHint>*,
                   const splitscreen::PlayerInput*>(eng::Without<movement::Dead>{})) {
    // Local players press by their own slot's use input; other controllers set the input.
    const bool player = own != nullptr;
    if (player) {
      const bool held = use_held(*own);
      bool& was = use_memory[e];
      // Only the change from up to down counts: no, yes, yes, no, yes over five runs presses in
      // the second and the fifth. Inactive input reads as not held.
      if (held && !was) input.pressed = true;
      was = held;
    }
    const bool pressed = input.pressed;
    // Cleared before any test can skip the pawn, so a press made while sprinting or with nothing
    // in reach is spent and does not cause a swap later.
    input.pressed = false;
    // Governs the hint as well as the swap, so no name is offered while a press would do nothing.
    const bool can_swap = !mover.sprinting && mover.mantle == 2 && !world.has<grenades::Offhand>(e) &&
                          !world.has<perks::Downed>(e) && loadout::loadout_allows_pickup(kit);
    const glm::vec3 eye = tf.translation + glm::vec3(0.0f, mover.eye_height, 0.0f);
    const glm::vec3 look = view_direction(view);
    std::optional<loadout::PickupCandidate> best;
    // The best candidate so far is handed in and comes back on each round, leaving the winner
    // after the loop. The set of taken guns goes along because pawns earlier in this query may
    // already have claimed some.
    for (const auto& [pe, ptf] : lying)
      if (const auto* p = world.get<pickups::Pickup>(pe))
        best = loadout::pickup_consider(std::move(best), taken, kit, state, eye, look, blocked, pe, ground_gun_of(*p),
                                       ptf);
    if (hint) {
      std::optional<std::string> name;
      if (can_swap && best && best->stats) name = best->stats->display_name;
      // Assigned even when empty, which clears the name once no gun can be taken.
      hint->name = std::move(name);
    }
    if (!can_swap || !pressed || !best) continue;
    const std::string before = state.stats ? state.stats->name : std::string("none");
    auto old = loadout::loadout_swap_in_weapon(kit, state, best->gun, best->stats, best->clip, best->reserve, now);
    if (const auto* slot = world.get<splitscreen::LocalSlot>(e))
      eng::log::info("pickup: player {} swapped {} for {}", slot->slot + 1, before,
                     state.stats ? state.stats->name : std::string("none"));
    taken.insert(best->entity);
    swaps.push_back({e, player, best->entity, best->transform, std::move(old)});
  }
  for (Swap& s : swaps) {
    world.commands().entity(s.pickup).despawn();
    queue_sound(world, s.player ? "weap_pickup" : "weap_pickup_npc", s.at.translation);
    // Widened to 64 bits so the sum cannot wrap: in 32 bits a clip of 1 and a reserve of
    // 4294967295 would add up to 0 and pass for empty. A gun without any rounds is not laid down.
    if (std::uint64_t(s.old.clip) + s.old.reserve == 0) continue;
    prune_ground_weapons(world, pawns);
    // The old gun takes the place and rotation of the one picked up and gets no expiry. Naming the
    // pawn as dropper starts its own-drop grace.
    spawn_pickup(world, s.old.stats, weapon_entry_of(s.old.gun), s.old.clip, s.old.reserve,
                 {s.at.translation, s.at.rotation}, glm::vec3(0.0f), s.pawn, now, std::nullopt);
  }
  loadout::keep_loadout_facts(world);  // a swap starts the new gun's raise
}

void expire_pickups(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  eng::Commands cmds = world.commands();
  // A time equal to now already counts as over. Death drops carry a time, guns left by a swap do
  // not.
  for (auto [e, p] : world.query<pickups::Pickup>())
    if (p.expires_at && *p.expires_at <= now) cmds.entity(e).despawn();
}

void PickupsPlugin::build(eng::App& app) {
  // Picking up looks over the world's geometry.
  eng::needs<PickupsPlugin, eng::physics::PhysicsPlugin>(app);
  // Picking up and dropping queue their sounds.
  eng::needs<PickupsPlugin, audio::SfxPlugin>(app);
  // Without this resource spawn_pickup puts nothing down. Because it holds a function pointer,
  // another builder can be used in its place.
  app.world().insert_resource(PickupModels{&build_world_gun});
  if (!app.has_plugin<clutter::ClutterPlugin>()) app.add_plugin<clutter::ClutterPlugin>();
  // The lists have to cover what the systems reach through helpers too, such as the random draws
  // and the components spawn_pickup inserts. A system that starts using another resource or
  // component needs its entry here.
  eng::SystemConfig pickups =
      app.add_systems(eng::Update,
                      {pickup_attach_inputs, drop_weapons, pickup_scavenge_ammo, pickup_swap, expire_pickups})
          .in_set(state::Step::Effects)
          .in_set(PickupSet::Take)
          .chain()
          .after(clutter::ClutterOrder::ClutterSimulate)
          .after(fx::FxOrder::FxPlaySounds)
          .run_if(eng::in_state(GameState::InGame))
          .reads<combat::MatchStart>()
          .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
                 eng::physics::SpatialQuery, movement::Mover, movement::ViewAngles, perks::Downed, pickups::Pickup,
                 movement::LocalPlayer, splitscreen::LocalSlot, splitscreen::PlayerInput>()
          .writes<loadout::Loadout, pickups::PickupHint, pickups::PickupInput, weapons::WeaponState>()
          .reads<pickups::PickupModels, thirdperson::Body>()
          .writes<state::MatchRandom>()
          // Picking up ammunition is heard.
          .writes<audio::Sfx>()
                      .in_set(pickup_attach_inputs, pickups::PickupsOrder::PickupAttachInputs)
                      .in_set(pickup_swap, pickups::PickupsOrder::PickupSwap)
          .inserts<clutter::Body, clutter::Moving, pickups::Pickup, combat::LoadoutFacts>();
  // The glass's breaks and shards move after the frame's ground weapons are
  // placed and taken (both touch the transforms).
  app.configure_sets(eng::Update, {PickupSet::Take}).before(glass::GlassOrder::GlassShotBreaks);
  // A dropped weapon is built as the world's gun model.
  gunmodel::writes_gun_building(pickups);
  gunmodel::writes_gun_contents(pickups);
}

}  // namespace pickups
