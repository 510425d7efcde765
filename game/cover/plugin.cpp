/*
 * Connects the cover rules to the world's pawns and schedules them. Each system gathers a pawn's
 * components, lets cover_step, the probes or the camera functions decide, and writes the outcome
 * back; components to add or remove are collected during the query and queued after it. Outside a
 * network guest, local and remote pawns go through the same cover_step, differing in where the tap
 * and the view come from; a guest updates its prompt and stills its pawn. CoverView carries the
 * shoulder side and the aim amount from cover_shoulder_side to the later camera systems.
 */
#include "game/cover/cover.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/task.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bots.hpp"
#include "game/bots/brain.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/anims.hpp"
#include "game/cover/bots.hpp"
#include "game/cover/camera.hpp"
#include "game/cover/order_set.hpp"
#include "game/cover/step.hpp"
#include "game/movement/movement.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/weapons/spread.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace cover {
namespace {

using movement::MoveInput;
using movement::Mover;
using movement::ViewAngles;

const Space& space_of(const eng::World& world) { return world.resource<eng::physics::SpatialQuery>().world(); }

// Turns one step's outcome into commands. Each insert also removes the opposite component, so that
// a pawn does not hold InCover and CoverDash together, even if the step asked for the insert
// alone.
void queue(eng::World& world, eng::Entity e, const StepChanges& c) {
  auto cmd = world.commands();
  // Plain removals are queued ahead of the inserts, so a change that asks for both ends with the
  // new component in place.
  if (c.remove_dash) cmd.remove<CoverDash>(e);
  if (c.remove_in_cover) cmd.remove<InCover>(e);
  if (c.insert_in_cover) {
    cmd.remove<CoverDash>(e);
    cmd.insert(e, *c.insert_in_cover);
  }
  if (c.insert_dash) {
    cmd.remove<InCover>(e);
    cmd.insert(e, *c.insert_dash);
  }
  if (c.insert_leaving) cmd.insert(e, *c.insert_leaving);
}

// Caps the step at 0.1 s, so a frame that took half a second moves a settling pawn or a push-away
// timer by a tenth. game_now is not capped, and deadlines such as a dash's follow the full elapsed
// time.
float frame_dt(const eng::World& world) { return std::min(world.resource<eng::Time>().delta_secs(), 0.1f); }
float game_now(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// The world camera of slot 0, the local player's.
// The world camera of a local slot (the first one holding the slot's number).
std::optional<DashView> slot_camera_view(eng::World& world, std::uint64_t slot) {
  for (auto [e, cam, tf] : world.query<const splitscreen::SlotCamera, const eng::Transform>())
    if (cam.slot == slot) return DashView{tf.rotation, tf.translation};
  // A slot without a camera gives no view; callers must allow for the empty value.
  return std::nullopt;
}

glm::quat view_rotation(float yaw, float pitch) {
  // Pitch turns first, about the pawn's own x axis, and yaw then turns the result about the
  // vertical. With yaw 90 and pitch 30 degrees the view points to (-0.87, 0.5, 0); in the other
  // order it would be (-1, 0, 0) and the pitch would be lost.
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

}  // namespace

// Sets a local pawn's prompt, adding it the first time.
void write_prompt(eng::World& world, eng::Entity pawn, CoverPrompt* prompt, bool available, bool engaged) {
  // An existing prompt is written in place and keeps its shot_blocked, which
  // cover_third_person_aim owns. A pawn without one gets it only once there is something to show.
  if (prompt) {
    prompt->available = available;
    prompt->engaged = engaged;
  } else if (available || engaged) {
    world.commands().entity(pawn).insert(CoverPrompt{available, engaged, false});
  }
}

void cover_take_local(eng::World& world) {
  // With cover off, prompts still on screen are reset, once each, since set_if_changed leaves an
  // already empty prompt alone. The entities are collected first so that the writes happen outside
  // the query.
  if (!cover_enabled(world)) {
    std::vector<eng::Entity> prompted;
    for (auto [e, prompt] : world.query<const CoverPrompt>(eng::With<movement::LocalPlayer>{})) prompted.push_back(e);
    for (eng::Entity e : prompted) world.set_if_changed(e, CoverPrompt{});
    return;
  }
  const Space& space = space_of(world);
  const float dt = frame_dt(world), now = game_now(world);
  // The camera views are copied before the main loop because that loop takes Transform for
  // writing, and the cameras' transforms are read through the same component type.
  std::vector<std::pair<std::uint64_t, std::optional<DashView>>> views;
  for (auto [e, slot] : world.query<const splitscreen::LocalSlot>())
    views.emplace_back(slot.slot, slot_camera_view(world, slot.slot));
  const auto view_of = [&](std::uint64_t slot) {
    for (const auto& [s, v] : views)
      if (s == slot) return v;
    return std::optional<DashView>();
  };
  const bool guest = netplay::net_guest(world);
  std::vector<std::pair<eng::Entity, StepChanges>> changes;
  // Every local slot's pawn takes cover by its own X; slot 0's shows the prompt.
  for (auto [e, slot, tf, mover, input, angles, weapon, in_cover, dash, keys, prompt] :
       world.query<const splitscreen::LocalSlot, eng::Mut<eng::Transform>, eng::Mut<Mover>, eng::Mut<MoveInput>,
                   const ViewAngles, const weapons::WeaponInput*, eng::Mut<InCover>*, const CoverDash*,
                   const splitscreen::PlayerInput*, eng::Mut<CoverPrompt>*>(eng::Without<movement::Dead>{})) {
    // A pawn with no key state, or an inactive one, counts as not tapped but is still stepped, so
    // a dash or a slide under way goes on.
    const bool tapped = keys && keys->active && keys->key_pressed(eng::KeyCode::KeyX);
    const std::optional<DashView> view = view_of(slot.slot);
    if (slot.slot == 0) {
      if (!in_cover) {
        // No probe is made while the pawn dashes or sprints. Sprinting also blocks the tap in
        // cover_step, so the prompt does not offer what the key would refuse.
        const bool probe = !dash && !mover.sprinting;
        write_prompt(world, e, prompt,
                     probe && find_cover_spot(space, tf.translation, look_direction(angles.yaw, angles.pitch)).has_value(),
                     dash != nullptr);
      } else {
        // Once in cover the prompt shows engaged and no longer offers a spot.
        write_prompt(world, e, prompt, false, true);
      }
    }
    // A guest leaves here, after the prompt and before the step, so its pawn's cover is not
    // decided on this machine.
    if (guest) continue;
    // The step writes position, mover, input and the InCover fields through these pointers at
    // once. Only adding or removing components waits for the loop at the end, when the query is
    // done.
    StepPawn p{angles, &tf.translation, &mover, &input, weapon && weapon->aim, in_cover, dash};
    changes.emplace_back(e, cover_step(space, dt, now, tapped, view, p));
  }
  for (const auto& [e, c] : changes) queue(world, e, c);
}

// Steps the pawns of remote players on a machine that is not a guest. The tap comes from CoverTap,
// which the query requires, so a remote pawn without that component is not stepped.
void cover_take_remote(eng::World& world) {
  if (!cover_enabled(world) || netplay::net_guest(world)) return;
  const Space& space = space_of(world);
  const float dt = frame_dt(world), now = game_now(world);
  std::vector<std::pair<eng::Entity, StepChanges>> changes;
  for (auto [e, tap, tf, mover, input, angles, weapon, in_cover, dash] :
       world.query<const CoverTap, eng::Mut<eng::Transform>, eng::Mut<Mover>, eng::Mut<MoveInput>, const ViewAngles,
                   const weapons::WeaponInput*, eng::Mut<InCover>*, const CoverDash*>(
           eng::With<netplay::RemotePlayer>{}, eng::Without<movement::Dead>{})) {
    // A remote player has no slot camera here, so the view is rebuilt from the pawn's angles at
    // eye height. A remote dash therefore aims from the pawn's eye, where a local one aims from
    // the camera.
    const DashView view{view_rotation(angles.yaw, angles.pitch), tf.translation + glm::vec3(0, mover.eye_height, 0)};
    StepPawn p{angles, &tf.translation, &mover, &input, weapon && weapon->aim, in_cover, dash};
    changes.emplace_back(e, cover_step(space, dt, now, tap.tapped, view, p));
  }
  for (const auto& [e, c] : changes) queue(world, e, c);
}

// On a guest cover_step does not run, so nothing there turns the held keys of a pawn in cover into
// sliding. This clears the movement keys instead; the stance and lean in the input are left as
// they are.
void cover_guest_hold(eng::World& world) {
  if (!cover_enabled(world) || !netplay::net_guest(world)) return;
  for (auto [e, input] : world.query<eng::Mut<MoveInput>>(eng::With<movement::LocalPlayer, InCover>{},
                                                          eng::Without<movement::Dead>{})) {
    input.forward = 0.0f;
    input.right = 0.0f;
    input.jump = false;
    input.sprint = false;
  }
}

// Drops the mark more than 0.8 s after leaving, or at once when the pawn is in cover again: one
// set at 10.0 is still there at 10.7 and goes by 10.9. It does not ask whether cover is enabled,
// so marks also run out after cover is switched off.
void cover_leaving_expire(eng::World& world) {
  const float now = game_now(world);
  std::vector<eng::Entity> done;
  for (auto [e, leaving, in_cover] : world.query<const LeavingCover, const InCover*>())
    if (in_cover || now - leaving.since > 0.8f) done.push_back(e);
  for (eng::Entity e : done) world.commands().remove<LeavingCover>(e);
}

// Works whether or not cover is enabled. The take systems skip dead pawns, so cover removed here
// is not taken again before the pawn is back.
void cover_end_at_death(eng::World& world) {
  std::vector<eng::Entity> dead;
  // Both components are optional in the query, so the test on them is what keeps dead pawns
  // without cover from being queued and logged again each frame.
  for (auto [e, in_cover, dash] : world.query<const InCover*, const CoverDash*>(eng::With<movement::Dead>{}))
    if (in_cover || dash) dead.push_back(e);
  for (eng::Entity e : dead) {
    world.commands().remove<InCover, CoverDash, bots::BotCover>(e);
    eng::log::debug("cover: a dead pawn left cover");
  }
}

void cover_prone_room(eng::World& world) {
  if (!cover_enabled(world)) return;
  const Space& space = space_of(world);
  // Covers each living local pawn, in cover or not: a wall close ahead turns a wanted prone stance
  // into a crouch.
  for (auto [e, tf, input, angles] : world.query<const eng::Transform, eng::Mut<MoveInput>, const ViewAngles>(
           eng::With<splitscreen::LocalSlot>{}, eng::Without<movement::Dead>{}))
    input.stance = prone_room_stance(space, tf.translation, angles.yaw, angles.pitch, input.stance);
}

void cover_pitch_clamp(eng::World& world) {
  if (!cover_enabled(world)) return;
  // The limits are in degrees and the pitch in radians; clamp_cover_pitch converts them. The clamp
  // holds for living local pawns outside cover too, since the query does not ask for InCover.
  const Tunables t = tunables();
  for (auto [e, angles] :
       world.query<eng::Mut<ViewAngles>>(eng::With<splitscreen::LocalSlot>{}, eng::Without<movement::Dead>{}))
    angles.pitch = clamp_cover_pitch(angles.pitch, t.pitch_up_deg, t.pitch_down_deg);
}

// Gives remote pawns firing from cover a FreeAim, so their shots start past the cover instead of
// inside it. Local pawns get theirs in cover_third_person_aim.
void cover_fire_origin(eng::World& world) {
  if (!cover_enabled(world) || netplay::net_guest(world)) return;
  std::vector<eng::Entity> drop;
  std::vector<std::pair<eng::Entity, weapons::FreeAim>> add;
  for (auto [e, tf, mover, angles, weapon, state, in_cover, aim] :
       world.query<const eng::Transform, const Mover, const ViewAngles, const weapons::WeaponInput*,
                   const weapons::WeaponState*, const InCover*, eng::Mut<weapons::FreeAim>*>(
           eng::With<netplay::RemotePlayer>{}, eng::Without<movement::Dead>{})) {
    // Out of cover, or aiming, the pawn shoots without this override. An old FreeAim must go, or
    // later shots would still start from the last cover.
    if (!in_cover || (weapon && weapon->aim)) {
      if (aim) drop.push_back(e);
      continue;
    }
    const FireOrigin o = cover_shot_origin(tf.translation + glm::vec3(0, mover.eye_height, 0), *in_cover);
    const float spread = state ? weapons::weapon_spread_now(*state, mover.stance) : 0.0f;
    // Unaimed fire from cover is wider: three times the weapon's spread plus 5, so 2 becomes 11,
    // and a pawn with no weapon state gets 5. cover_third_person_aim uses the same formula, and
    // both must change together to keep local and remote shots alike.
    const weapons::FreeAim value{view_rotation(angles.yaw, angles.pitch), o.origin, 3.0f * spread + 5.0f, 1.0f, o.held};
    // A FreeAim already present is overwritten in place; a new one changes the pawn's components
    // and waits until the query is done.
    if (aim) *aim = value;
    else add.emplace_back(e, value);
  }
  for (eng::Entity e : drop) world.commands().remove<weapons::FreeAim>(e);
  for (auto& [e, v] : add) world.commands().insert(e, v);
}

void cover_shoulder_side(eng::World& world) {
  if (!cover_enabled(world)) return;
  const Space& space = space_of(world);
  // The uncapped frame time is fine here because the blend below stays between 0 and 1 for any
  // length of frame.
  const float dt = world.resource<eng::Time>().delta_secs();
  auto& view = world.resource_mut<CoverView>();
  const Tunables t = tunables();
  for (auto [e, slot, tf, mover, angles, state, in_cover, keys] :
       world.query<const splitscreen::LocalSlot, const eng::Transform, const Mover, const ViewAngles,
                   const weapons::WeaponState*, const InCover*, const splitscreen::PlayerInput*>(
           eng::Without<movement::Dead>{})) {
    const std::size_t i = slot_index(slot.slot);
    const bool swap = keys && keys->active && keys->key_pressed(eng::KeyCode::KeyZ);
    // The flip is the player's lasting choice, kept per slot. A wall or a lean can override it for
    // a while without changing it.
    if (swap) view.flip[i] = !view.flip[i];
    // Stored for cover_aim_fov, which runs later in the frame; without a weapon state the view
    // counts as not aiming.
    view.aim[i] = state ? state->ads : 0.0f;
    float target = view.flip[i] ? -1.0f : 1.0f;
    // A clear lean in cover decides the shoulder by itself, ahead of the player's flip and the
    // wall check, so the camera looks past the same side the pawn leans to. Up to 0.2 either way
    // the usual choice applies.
    if (in_cover && std::abs(mover.lean) > 0.2f) {
      target = mover.lean > 0.0f ? 1.0f : -1.0f;
    } else {
      const glm::vec3 eye = tf.translation + glm::vec3(0, mover.eye_height, 0);
      const glm::vec3 r = view_rotation(angles.yaw, angles.pitch) * glm::vec3(1, 0, 0);
      // The wanted side is kept unless a wall is too near on it; auto_swapped remembers that the
      // change was forced, so the wanted side can return in the open.
      target = shoulder_target(space, eye, r, target, t.cam_right, view.auto_swapped[i]);
    }
    // Eases towards the target at a rate that does not depend on the frame length: a 0.016 s frame
    // covers about 15 percent of the gap and a 0.5 s one about 99, with no overshoot.
    view.side[i] += (target - view.side[i]) * (1.0f - std::exp(-10.0f * dt));
  }
}


void cover_aim_fov(eng::World& world) {
  if (!cover_enabled(world)) return;
  const auto& view = world.resource<CoverView>();
  const float ads_fov = tunables().ads_fov;
  // The player's own field of view: the override while it is set, else cg_fov.
  const float base = player::player_fov(world);
  for (auto [e, cam, projection] : world.query<const splitscreen::SlotCamera, eng::Mut<eng::PerspectiveProjection>>()) {
    // Clamped so that an aim amount outside 0 to 1 cannot widen the view or narrow it past
    // ads_fov.
    const float a = std::clamp(view.aim[slot_index(cam.slot)], 0.0f, 1.0f);
    // ads_fov is a fraction of the base. At 0.7 with a base of 80 degrees, a full aim gives 56 and
    // half an aim 68. Starting from the base each frame keeps the narrowing from piling up.
    projection.fov_y = glm::radians((1.0f - (1.0f - ads_fov) * a) * base);
  }
}

void cover_third_person_aim(eng::World& world) {
  if (!cover_enabled(world)) return;
  // The body camera aims its own shots: no free aim from here, no held shot shown.
  if (player::bodycam_style(world)) {
    std::vector<eng::Entity> shown;
    for (auto [e, slot, prompt] : world.query<const splitscreen::LocalSlot, const CoverPrompt>())
      if (slot.slot == 0 && prompt.shot_blocked) shown.push_back(e);
    // The entities came from a query that required CoverPrompt, so the pointer is valid here.
    for (eng::Entity e : shown) world.get_mut<CoverPrompt>(e)->shot_blocked = false;
    return;
  }
  const Space& space = space_of(world);
  std::vector<std::pair<std::uint64_t, std::pair<glm::vec3, glm::quat>>> cameras;
  for (auto [e, cam, tf] : world.query<const splitscreen::SlotCamera, const eng::Transform>()) {
    bool known = false;
    // Only the first camera of a slot is kept, the same choice slot_camera_view makes, so taking
    // cover and aiming use one view.
    for (const auto& c : cameras) known = known || c.first == cam.slot;
    if (!known) cameras.push_back({cam.slot, {tf.translation, tf.rotation}});
  }
  // Without cameras nothing is written, and an existing FreeAim stays as it was.
  if (cameras.empty()) return;
  // Maps each hitbox to its pawn. The camera may sit behind the shoulder with its line passing
  // through the pawn itself, and the aim needs to tell those hits from others.
  std::unordered_map<eng::Entity, eng::Entity> owner;
  for (auto [e, box] : world.query<const combat::Hitbox>()) owner.emplace(e, box.pawn);
  std::vector<std::pair<eng::Entity, weapons::FreeAim>> add;
  // Every local slot's pawn aims through its own slot's camera; a pawn whose
  // slot has no camera is skipped.
  for (auto [e, slot, tf, mover, weapon, state, in_cover, aim] :
       world.query<const splitscreen::LocalSlot, const eng::Transform, const Mover, const weapons::WeaponInput*,
                   const weapons::WeaponState*, const InCover*, eng::Mut<weapons::FreeAim>*>(
           eng::Without<movement::Dead>{})) {
    // Points into cameras, which must not grow while this loop runs.
    const std::pair<glm::vec3, glm::quat>* camera = nullptr;
    for (const auto& c : cameras)
      if (c.first == slot.slot) camera = &c.second;
    if (!camera) continue;
    const AimInputs in{tf.translation + glm::vec3(0, mover.eye_height, 0), tf.rotation, camera->first,
                       camera->second, weapon && weapon->aim, in_cover};
    // The callback answers true when the entity hit is one of this pawn's own hitboxes; one
    // without an owner, such as a wall, counts as foreign.
    const AimResult r = third_person_aim(space, in, [&](eng::Entity hit) {
      auto it = owner.find(hit);
      return it != owner.end() && it->second == e;
    });
    // Each slot records its held shot in CoverView, but the prompt belongs to slot 0 alone. A
    // prompt that does not exist yet is skipped.
    world.resource_mut<CoverView>().blocked[slot_index(slot.slot)] = r.held;
    if (slot.slot == 0)
      if (auto* prompt = world.get_mut<CoverPrompt>(e)) prompt->shot_blocked = r.held;
    float spread = state ? weapons::weapon_spread_now(*state, mover.stance) : 0.0f;
    // Only shots that start from the cover get the wide spread; others keep the weapon's own.
    if (r.from_cover) spread = 3.0f * spread + 5.0f;
    const weapons::FreeAim value{r.rotation, r.origin, spread, 1.0f, r.held};
    if (aim) *aim = value;
    else add.emplace_back(e, value);
  }
  for (auto& [e, v] : add) world.commands().insert(e, v);
}

void cover_force_third_person(eng::World& world) {
  if (!cover_enabled(world)) return;
  // Called on every frame this system runs, not just the first, and the task pools may be absent,
  // in which case a null pointer is passed.
  cover_anims_start(world.try_resource_mut<eng::TaskPools>());
  // Cover is a third-person feature: every slot looks in third person.
  using Switches = thirdperson::ThirdPersonView;
  // The flags are compared through a const view and the resource is taken for writing only when
  // one differs. Without the resource nothing happens.
  if (const auto* s = world.try_resource<Switches>(); s && s->flags != std::array<bool, 4>{true, true, true, true})
    world.resource_mut<Switches>().flags = {true, true, true, true};
}

void CoverPlugin::build(eng::App& app) {
  // Cover spots, the shoulder camera and the bots' cover are found in the collision world.
  eng::needs<CoverPlugin, eng::physics::PhysicsPlugin>(app);
  // Read once, when the plugin is built: setting the variable later has no effect, and its
  // presence counts, not its value.
  app.insert_resource(CoverSwitches{base::env_present("TARNWICK_COVER")});
  // CoverView, like CoverMap below, is added only when missing, so one inserted before this plugin
  // keeps its contents.
  if (!app.world().has_resource<CoverView>()) app.insert_resource(CoverView{});
  app.add_message<combat::Damage>();  // read by the bots' cover
  if (!app.world().has_resource<bots::CoverMap>()) app.insert_resource(bots::CoverMap{});
  // Shared by each registration below: no cover system runs outside the in-game state.
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, {bots::cover_map_build, cover_leaving_expire, cover_end_at_death})
      .in_set(state::Step::Players)
      .run_if(in_game)
      .reads<cover::CoverDash, cover::InCover, cover::LeavingCover, eng::State<state::GameState>, eng::Time>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // Before the bots' frame: both run their jobs on the task pools, and the
  // cover's animations start first.
  app.add_systems(eng::Update, {cover_force_third_person, cover_shoulder_side})
      .chain()
      .in_set(state::Step::World)
      .before(::bots::BotSet::Knowledge)
      .run_if(in_game)
      .writes<eng::TaskPools>()
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // The aim follows the final camera; the field of view narrows with the aim.
  app.add_systems(eng::PostUpdate, {cover_aim_fov, cover_third_person_aim})
      .in_set(state::Step::Poses)
      .chain()
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .reads<eng::State<state::GameState>, player::FovOverride, player::Gunplay, settings::Settings>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // Bots in cover override what their brain wrote this frame.
  app.add_systems(eng::Update, bots::bot_cover)
      .in_set(state::Step::Players)
      .run_if(in_game)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>()
      .reads<eng::Messages<combat::Damage>>()
      .in_set(cover::CoverOrder::BotCover)
      // A bot decides the frame's moves and shots before they are made: it hears a shot and feels
      // a hit in its next decision.
      .reads_previous<::eng::Messages<::combat::Damage>>();
  app.add_systems(eng::Update, cover_take_remote)
      .in_set(state::Step::Players)
      .run_if(in_game)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // Runs after cover_take_remote so that a shot starts from where this frame's step has put the
  // pawn, not from its place before it.
  app.add_systems(eng::Update, cover_fire_origin)
      .in_set(state::Step::Players)
      .after(cover_take_remote)
      .run_if(in_game)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // Placed in the Send step, apart from the Players step in which the other machines' cover
  // systems change the input.
  app.add_systems(eng::Update, cover_guest_hold)
      .in_set(state::Step::Send)
      .run_if(in_game)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>();
  // These change the angles and the input that InputSet::Read has just filled in. Run before it,
  // the clamped pitch, the crouch and the step's input would be overwritten. They are not chained,
  // so no order among the three may be relied on.
  app.add_systems(eng::Update, {cover_pitch_clamp, cover_prone_room, cover_take_local})
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .run_if(in_game)
      .reads<cover::CoverPrompt, eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<CoverSwitches>()
      .in_set(cover_take_local, cover::CoverOrder::CoverTakeLocal);
}

}  // namespace cover
