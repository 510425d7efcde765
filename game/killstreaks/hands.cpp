/*
 * Times two things for a called-in streak: the hands on screen, a phase machine kept in
 * HardpointHands, and the hold on the caller's inputs, kept in CallingIn. Both size the item's
 * phases with hardpoint_phase_duration, so they agree on how long each lasts. In a match,
 * end_calling_in runs before the streak input; after the call-ins, a selection, a notice or a
 * carried sentry starts a sequence, and advance_hardpoint_hands steps it in the same frame. They
 * share the item definitions in HardpointDefs, which are looked up on entering the match.
 */
#include "game/killstreaks/hands.hpp"
#include "game/bots/spectate.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/sentry.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/killstreaks/laptop_pose.hpp"
#include "game/killstreaks/mocap.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/tunables.hpp"
#include "game/loadout/stats.hpp"
#include "game/models/anim_player.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/models/order_set.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/order_set.hpp"
#include "game/tune/store.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/state.hpp"
#include "game/world/order_set.hpp"

namespace killstreaks::hands {

namespace {

float now_of(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// The pointer is borrowed from the pawn's weapon state, so use it within the call and do not store
// it. It is null for a pawn without a weapon state or without stats.
const weapons::WeaponStats* gun_of(const eng::World& world, eng::Entity e) {
  const auto* ws = world.get<weapons::WeaponState>(e);
  return ws ? ws->stats.get() : nullptr;
}

// A missing gun counts as 0 seconds here; the callers' floor of 0.05 s then keeps the phase from
// being empty.
float drop_of(const weapons::WeaponStats* w) { return w ? w->drop_time : 0.0f; }
float raise_of(const weapons::WeaponStats* w) { return w ? w->raise_time : 0.0f; }

// The new phase starts at the current frame's time and not at the old phase's end. A phase due at
// 1.40 s but noticed at 1.45 s starts the next at 1.45 s, so a sequence can run slightly longer
// than the sum of its phases.
void change(HardpointHands& h, HandsPhase p, float u, float now) {
  h.phase = p;
  h.phase_start = now;
  h.phase_end = now + hardpoint_phase_duration(h.weapon.get(), p, u);
}

void fill_hardpoint_defs(eng::World& world) {
  auto& defs = world.resource_mut<HardpointDefs>();
  // A found radar marks the definitions as filled, and later matches keep them. While it is
  // missing, the lookup and the warning repeat at each match start.
  if (defs.radar) return;
  const auto* content = world.try_resource<content::Content>();
  defs.radar = find_hardpoint_weapon(content, "radar");
  defs.laptop = find_hardpoint_weapon(content, "briefcase_bomb");
  if (!defs.laptop) defs.laptop = find_hardpoint_weapon(content, "airstrike");
  defs.helicopter = find_hardpoint_weapon(content, "helicopter");
  if (!defs.radar) eng::log::warn("hardpoint hands: no radar_mp weapon file; calling in shows no hands");
}

// Selecting is compared with the pawn remembered from the last run, so only a change acts. An
// airstrike that is called in sends both signals: the end of the selection drops hold, and the
// notice sets press, which takes the laptop from Hold to Press.
void start_hands_from_selection_and_notices(eng::World& world) {
  const float now = now_of(world);
  const HardpointDefs defs = world.resource<HardpointDefs>();
  std::optional<eng::Entity>& remembered = world.local<std::optional<eng::Entity>>();
  const auto* selecting = world.try_resource<airstrike::Selecting>();
  if (selecting && (!remembered || *remembered != selecting->pawn)) {
    const eng::Entity p = selecting->pawn;
    const weapons::WeaponStats* gun = world.is_alive(p) ? gun_of(world, p) : nullptr;
    if (defs.laptop && gun && !world.has<HardpointHands>(p)) {
      HardpointHands h = start_hands(defs.laptop, gun, now);
      h.hold = true;
      world.insert(p, std::move(h));
    }
    // Remembered even when no hands were started, so a pawn without a gun is not tried again on
    // every frame of the same selection.
    remembered = p;
  } else if (!selecting && remembered) {
    if (world.is_alive(*remembered))
      if (auto* h = world.get_mut<HardpointHands>(*remembered)) {
        // The sequence is not ended here. The release time opens a wait of 0.2 s in Hold, during
        // which a notice can still turn the put-away into a press.
        h->hold = false;
        h->released_at = now;
      }
    remembered.reset();
  }
  std::vector<StreakNotice::CalledIn> calls;
  for (const StreakNotice& n : world.read<StreakNotice>())
    if (const auto* c = std::get_if<StreakNotice::CalledIn>(&n.value)) calls.push_back(*c);
  for (const StreakNotice::CalledIn& c : calls) {
    weapons::WeaponRef item = c.kind == killstreaks::StreakKind::Uav          ? defs.radar
                              : c.kind == killstreaks::StreakKind::Airstrike  ? defs.laptop
                              : c.kind == killstreaks::StreakKind::Helicopter ? defs.helicopter
                                                                 : nullptr;
    // Care packages and sentries have no item, and a definition that was not found is null too;
    // such calls show no hands.
    if (!item) continue;
    // The notice names its caller by text, so every pawn with that name matches. They are gathered
    // first because the inserts below would change the components while the query is being walked.
    std::vector<eng::Entity> callers;
    for (auto [e, pawn] : world.query<combat::Pawn>())
      if (pawn.name == c.name) callers.push_back(e);
    for (eng::Entity e : callers) {
      if (auto* h = world.get_mut<HardpointHands>(e)) {
        // A notice for the item already in hand only updates the running sequence, which keeps its
        // phase and times. With another item up, the notice is passed over.
        if (h->weapon && h->weapon->name == item->name) {
          h->press = true;
          h->hold = false;
        }
        continue;
      }
      // The hands lower the gun in hand first: a pawn without one gets none.
      const weapons::WeaponStats* gun = gun_of(world, e);
      if (!gun) continue;
      HardpointHands h = start_hands(item, gun, now);
      // With press set from the start, RaiseItem leads straight to Press and skips Hold.
      h.press = true;
      world.insert(e, std::move(h));
    }
  }
}

// Pawns that already have hands are left out, so a carry is not restarted each frame and a running
// call-in is not cut short. If that call-in ends while the sentry is still carried, the gun is
// lowered on the next run.
void lower_gun_while_carrying(eng::World& world) {
  const float now = now_of(world);
  std::vector<eng::Entity> carriers;
  for (auto [e] : world.query<>(eng::With<sentry::Carrying>{}, eng::Without<HardpointHands>{})) carriers.push_back(e);
  for (eng::Entity e : carriers) {
    const auto* ws = world.get<weapons::WeaponState>(e);
    // The gun itself fills the item's place, since gun_only skips the item phases. A null gun
    // works too and gives the shortest drop, 0.05 s.
    HardpointHands h = start_hands(ws ? ws->stats : nullptr, ws ? ws->stats.get() : nullptr, now);
    h.gun_only = true;
    world.insert(e, std::move(h));
  }
}

}  // namespace

void end_calling_in(eng::World& world) {
  const float now = now_of(world);
  const HardpointDefs& defs = world.resource<HardpointDefs>();
  std::vector<eng::Entity> ended;
  for (auto [e, call, ws, remote, input, grenade, melee, sw] :
       world.query<hands::CallingIn, const weapons::WeaponState*, const netplay::RemotePlayer*,
                   eng::Mut<weapons::WeaponInput>*, eng::Mut<grenades::GrenadeInput>*, eng::Mut<melee::MeleeInput>*,
                   eng::Mut<loadout::SwitchInput>*>()) {
    // Worked out anew each frame, so a change of step or gun moves the end. A remote player's hold
    // is 0.15 s shorter. A call without an item has length 0 and ends at the first check.
    const float length = calling_in_length(call, defs, ws ? ws->stats.get() : nullptr) - (remote ? 0.15f : 0.0f);
    if (now >= call.started + length) {
      ended.push_back(e);
      continue;
    }
    // The fire and grenade inputs are replaced whole, while the knife loses only its held flag and
    // the switch only its slot. This has to happen every frame, as new input may arrive in
    // between.
    if (input) *input = weapons::WeaponInput{};
    if (grenade) *grenade = grenades::GrenadeInput{};
    if (melee) melee->held = false;
    if (sw) sw->slot.reset();
  }
  for (eng::Entity e : ended) world.remove<hands::CallingIn>(e);
}

namespace {

bool in_match(const eng::World& world) {
  const auto* s = world.try_resource<eng::State<GameState>>();
  return s && s->get() == GameState::InGame;
}

}  // namespace

void advance_hardpoint_hands(eng::World& world) {
  const float now = now_of(world);
  std::vector<eng::Entity> done;
  for (auto [e, h, ws, dead, carrying] :
       world.query<eng::Mut<HardpointHands>, const weapons::WeaponState*, const movement::Dead*, const sentry::Carrying*>()) {
    // Death is tested first, so a dead pawn's sequence goes at once, whatever its phase. Removal
    // waits until the query is done.
    if (dead || !advance_hands(h, ws ? ws->stats.get() : nullptr, carrying != nullptr, now)) done.push_back(e);
  }
  for (eng::Entity e : done) world.remove<HardpointHands>(e);
}

weapons::WeaponRef find_hardpoint_weapon(const content::Content* content, std::string_view base) {
  weapons::WeaponRef w = loadout::weapon_from_spec(content, std::string(base) + ":");
  // The name is checked so that a spec which resolves to some other weapon is refused: "radar"
  // accepts "radar_mp" and nothing else.
  if (!w || w->name != std::string(base) + "_mp") return nullptr;
  return w;
}

bool is_laptop(std::string_view weapon_name) {
  return weapon_name == "airstrike_mp" || weapon_name == "briefcase_bomb_mp";
}

// A null weapon is timed like a phone. With no clip and a speed of 1.8, a raise of 1.2 s takes
// 0.67 s, while a laptop takes the full 1.2 s.
float hardpoint_phase_duration(const weapons::WeaponStats* weapon, HandsPhase phase, float u) {
  const bool phone_phase = phase == HandsPhase::RaiseItem || phase == HandsPhase::Press || phase == HandsPhase::PutAway;
  if ((weapon && is_laptop(weapon->name)) || !phone_phase) return std::max(u, 0.05f);
  // The phone: its motion-captured clip sets the length, unless switched off.
  if (!(tune::get(tunable::kHandsPhoneMocap) < 0.5f)) {
    const PhoneClips& clips = phone_clips();
    const MocapClip& clip = phase == HandsPhase::RaiseItem ? clips.raise
                            : phase == HandsPhase::Press   ? clips.press
                                                           : clips.put_away;
    // The clip's length replaces u altogether, including the caps the callers put on it; without a
    // clip u stands.
    if (clip) u = mocap_clip_seconds(*clip);
  }
  const float speed = tune::get(tunable::kHandsPhoneSpeed);
  // NaN would pass through clamp unchanged, so it is caught first. The lower bound also keeps the
  // division below away from zero.
  const float s = std::isnan(speed) ? 0.1f : std::clamp(speed, 0.1f, 5.0f);
  return std::max(u / s, 0.05f);
}

HardpointHands start_hands(weapons::WeaponRef item, const weapons::WeaponStats* gun, float now) {
  HardpointHands h;
  h.weapon = std::move(item);
  h.phase = HandsPhase::LowerGun;
  h.phase_start = now;
  h.phase_end = now + std::max(drop_of(gun), 0.05f);
  // With an infinite release time, now minus released_at can never exceed 0.2, so Hold does not
  // put the item away before a real release is recorded.
  h.released_at = std::numeric_limits<float>::infinity();
  return h;
}

// Makes at most one phase change per call. Hold and GunDown end on an event and are handled before
// the time check; the other phases wait for phase_end.
bool advance_hands(HardpointHands& h, const weapons::WeaponStats* gun, bool carrying, float now) {
  const weapons::WeaponStats* item = h.weapon.get();
  switch (h.phase) {
    case HandsPhase::Hold:
      if (h.hold) return true;
      // Press is tested before the release time, so a call-in noticed late still gets its press.
      // The wait is strict: released at 3.0 s, the item goes away only after 3.2 s.
      if (h.press) change(h, HandsPhase::Press, 0.6f, now);
      else if (now - h.released_at > 0.2f) change(h, HandsPhase::PutAway, std::min(drop_of(item), 1.0f), now);
      return true;
    case HandsPhase::GunDown:
      if (!carrying) change(h, HandsPhase::RaiseGun, raise_of(gun), now);
      return true;
    default: break;
  }
  if (now < h.phase_end) return true;
  switch (h.phase) {
    case HandsPhase::LowerGun:
      if (h.gun_only) change(h, HandsPhase::GunDown, 0.0f, now);
      else change(h, HandsPhase::RaiseItem, std::min(raise_of(item), 1.4f), now);
      return true;
    case HandsPhase::RaiseItem:
      // Hold outranks press here. A selection dropped during the raise still passes through Hold,
      // which then puts the item away once the 0.2 s are over.
      if (h.hold || !h.press) change(h, HandsPhase::Hold, 0.0f, now);
      else change(h, HandsPhase::Press, 0.6f, now);
      return true;
    case HandsPhase::Press: change(h, HandsPhase::PutAway, std::min(drop_of(item), 1.0f), now); return true;
    case HandsPhase::PutAway: change(h, HandsPhase::RaiseGun, raise_of(gun), now); return true;
    case HandsPhase::RaiseGun: return false;
    default: return true;
  }
}

// Adds up the phases still to come, so its caps of 1.4, 0.6 and 1.0 s must match those in
// advance_hands. With a gun of 0.4 s drop and 0.5 s raise, and a phone of 1.2 s raise and 0.6 s
// drop at speed 1.8 without clips, step 0 gives 0.4 + 0.67 + 0.33 + 0.5 + 0.33, about 2.23 s. Time
// spent in Hold is not included.
float calling_in_length(const CallingIn& call, const HardpointDefs& defs, const weapons::WeaponStats* gun) {
  const weapons::WeaponStats* item = call.kind == killstreaks::StreakKind::Uav          ? defs.radar.get()
                                     : call.kind == killstreaks::StreakKind::Airstrike  ? defs.laptop.get()
                                     : call.kind == killstreaks::StreakKind::Helicopter ? defs.helicopter.get()
                                                                           : nullptr;
  if (!item) return 0.0f;
  const float s = hardpoint_phase_duration(item, HandsPhase::RaiseItem, std::min(item->raise_time, 1.4f));
  const float u = hardpoint_phase_duration(item, HandsPhase::Press, 0.6f);
  const float w = hardpoint_phase_duration(item, HandsPhase::PutAway, std::min(item->drop_time, 1.0f));
  const float r = std::max(raise_of(gun), 0.05f) + w;
  switch (call.step) {
    case 0: return std::max(drop_of(gun), 0.05f) + s + u + r;
    case 2: return u + r;
    case 3: return r;
    // Any other step has no sum of its own and holds the caller for up to 60 s, unless the step
    // changes first.
    default: return 60.0f;
  }
}

void add_hand_systems(eng::App& app) {
  app.init_resource<HardpointDefs>();
  // Read from the content once the wardrobe's characters are in it, as it was.
  app.add_systems(eng::OnEnter(GameState::InGame), fill_hardpoint_defs)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .after(wardrobe::WardrobeSet::Finish)
      .reads<content::Content>()
      .writes<HardpointDefs>();
  // The chain puts both starters ahead of the stepper, so a sequence begun this frame is also
  // stepped this frame.
  app.add_systems(eng::Update,
                  {start_hands_from_selection_and_notices, lower_gun_while_carrying, advance_hardpoint_hands})
      .in_set(state::Step::Streaks)
      .chain()
      .after(call_in_streaks)
      // An opened crate refills the gun before the hands read it.
      .after(carepackage::CarepackageOrder::UseCrates)
      .run_if(in_match)
      .reads<movement::Dead, eng::State<state::GameState>, eng::Time, airstrike::Selecting, HardpointDefs,
             sentry::Carrying, weapons::WeaponState>()
      .writes<HardpointHands>()
      .reads<combat::Pawn>()
      .reads<eng::Messages<killstreaks::StreakNotice>>()
                  .in_set(advance_hardpoint_hands, killstreaks::hands::HandsOrder::AdvanceHardpointHands)
      // The hands start only from a call-in's notice, sent by the frame's input before them; an
      // earned streak's notice, sent after the frame's kills, they pass over.
      .reads_previous<::eng::Messages<::killstreaks::StreakNotice>>();
  app.add_systems(eng::Update, end_calling_in)
      .in_set(state::Step::Streaks)
      .in_set(StreakSet::CallInGate)
      // A call-in that is over ends before this frame's streak input, so
      // the pawn's input is its own again in the frame it ends (and a guest
      // sends it so).
      .before(streak_input)
      .run_if(in_match)
      .reads<eng::State<state::GameState>, eng::Time, CallingIn, HardpointDefs, netplay::RemotePlayer,
             weapons::WeaponState>()
      .writes<grenades::GrenadeInput, loadout::SwitchInput, melee::MeleeInput, weapons::WeaponInput>()
      .writes<killstreaks::hands::CallingIn>()
      .in_set(killstreaks::hands::HandsOrder::EndCallingIn);
  // These run after the skeletons are animated, so the animation does not overwrite their
  // transforms, and before propagation, so the result reaches the same frame.
  app.add_systems(eng::PostUpdate, {follow_prop_anchors, pose_laptop_hold})
      .in_set(state::Step::Poses)
      .chain()
      .after(::models::ModelsOrder::AnimateSkeletons)
      .after(bots::spectate::SpectateSet::Place)
      .before(camera_shake::ShakeSet::Apply)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_match)
      .reads<eng::State<state::GameState>, eng::Time, eng::Transform, HardpointHands, PropAnchor>()
      .after(thirdperson::ThirdpersonOrder::TurnBodies)
      .after(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .reads<eng::ChildOf, models::Skeleton>()
      .writes<eng::Transform>()
      .in_set(follow_prop_anchors, killstreaks::hands::HandsOrder::FollowPropAnchors)
      .in_set(pose_laptop_hold, killstreaks::hands::HandsOrder::PoseLaptopHold);
}

}  // namespace killstreaks::hands
