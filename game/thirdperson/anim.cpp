/*
 * Chooses and drives the animations of third-person bodies, once per call for all of them. The
 * world pass records hits, gathers each pawn's state into a BodyInputs and then hands every body
 * to drive_body. That function settles the gait first, then the upper-body overlay, and then lets
 * the first of mantle, prone exit and jump that applies hold the base layer before the ordinary
 * base clip gets its turn; death comes ahead of all of these. BodyAnimState is kept per pawn
 * between frames and is what turns lasting conditions, such as reloading, into single starts.
 */
#include "game/thirdperson/anim.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/content/content.hpp"
#include "game/cover/cover.hpp"
#include "game/dev/timing.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/state/match_random.hpp"
#include "game/thirdperson/body_rules.hpp"
#include "game/thirdperson/clips.hpp"
#include "game/weapons/state.hpp"

namespace thirdperson {
namespace {

// Metres in an inch; jump heights are compared in inches.
constexpr float kInch = 0.0254f;
// The end time of a held pose that is still wanted. start_actions compares with it to tell such a
// pose from one already fading out.
constexpr float kNoEnd = std::numeric_limits<float>::infinity();
// The death animation's generator, apart from the match's own sequence.
constexpr std::uint64_t kDeathPickSalt = 0x6465617468706b73ull;

// Makes `clip` the current upper-body action in place of any other; without a clip the running
// action is left alone. A one-shot lasts at least 0.55 s: a 0.3 s clip ends at 0.5 + 0.05, a 2 s
// clip at 2.05. drive_overlay adds the fade-out after that end.
void start_action(BodyAnimState& st, const models::Clip& clip, BodyAction kind, float now, float fade_in) {
  if (!clip) return;
  st.action = kind;
  st.action_clip = clip;
  st.action_start = now;
  st.action_fade_in = fade_in;
  if (kind == BodyAction::HeldPose)
    st.action_end = kNoEnd;
  else
    st.action_end = now + (clip->framerate > 0 ? std::max(clip_duration(*clip), 0.5f) + 0.05f : 0.55f);
}

void clear_overlay(models::AnimPlayer& p) {
  p.overlay.reset();
  p.overlay_phase = 0;
  p.overlay_weight = 0;
}

void clear_blend(models::AnimPlayer& p) {
  p.sync_layer.reset();
  p.sync_weight = 0;
}

// Starts a clip with a crossfade unless it plays already (or `always`).
void play(models::AnimPlayer& p, const models::Clip& clip, float fade, bool always) {
  // A missing clip leaves the body in what it was playing.
  if (!clip) return;
  if (always || clip != p.clip) models::animator_play(p, clip, fade);
  // Set even when the clip runs on, because play_base may have left a walking rate behind.
  p.speed = 1;
}

// A death clears the overlay and, once, plays a death animation `random`
// picks for the stance and movement.
void play_death(BodyAnimState& st, models::AnimPlayer& anim, const BodyInputs& in, const ClipLookup& lookup,
                std::uint32_t random) {
  // Repeated on each frame of death, while the pick below is made once.
  clear_overlay(anim);
  if (st.dead_started) return;
  // Set before the lookup, so a missing death clip is not tried again on later frames.
  st.dead_started = true;
  st.action = BodyAction::None;
  st.action_clip.reset();
  const auto names = death_anim_names(in.downed, in.stance, st.gait, st.dir);
  // `random` is new on every frame but only the first one counts: 7 with three names picks index
  // 1. The empty check also keeps the remainder from dividing by zero.
  if (!names.empty()) play(anim, lookup(names[random % names.size()]), 0.1f, true);
}

// The upper-body actions a frame starts, the later ones over the earlier: a
// grenade throw, a reload or a shot, a flinch, the pull-out pose while a
// weapon switch shows it (ended when the switch is over).
void start_actions(BodyAnimState& st, const BodyInputs& in, BodyWeaponKind kind, float now, const ClipLookup& lookup) {
  if (in.throwing) {
    // `throwing` stays true for the whole throw; the stored flag lets it start one action and is
    // cleared when the throw ends.
    if (!st.throwing) {
      start_action(st, lookup(throw_anim_name(in.stance, st.gait != kIdle)), BodyAction::OneShot, now, 0.1f);
      st.throwing = true;
    }
  } else {
    st.throwing = false;
  }

  if (in.weapon) {
    const BodyInputs::Weapon& w = *in.weapon;
    // Only the frame on which reloading begins starts the clip.
    if (w.reloading && !st.was_reloading) {
      start_action(st, lookup(reload_anim_name(w.kind, in.downed, in.stance, st.gait != kIdle)), BodyAction::OneShot,
                   now, 0.15f);
    } else if (!w.reloading && w.shots > st.last_shot_count) {
      if (auto shot = shot_anim_name(w.kind, in.downed, in.stance, st.gait != kIdle, in.aiming)) {
        const models::Clip clip = lookup(shot->name);
        start_action(st, clip, BodyAction::OneShot, now, 0.03f);
        // Automatic fire ends 0.2 s after its latest shot, and each new shot moves that end on.
        // Without a clip start_action changed nothing, so the end time still belongs to another
        // action and must not be touched.
        if (clip && shot->automatic) st.action_end = now + 0.2f;
      }
    }
    // Stored during a reload too, so shots counted then do not play late once it is over.
    st.last_shot_count = w.shots;
    st.was_reloading = w.reloading;
  }

  // A hit flinches a body standing still with nothing else playing.
  const std::uint8_t flinch = st.flinch_dir;
  // Each hit gets one chance: the direction is cleared even if the flinch cannot play, so a hit
  // taken during a reload does not show up afterwards.
  st.flinch_dir = kNone;
  if (flinch != kNone && now < st.flinch_until && st.action == BodyAction::None && st.gait == kIdle &&
      in.stance == 0)
    start_action(st, lookup(flinch_anim_name(kind, flinch)), BodyAction::OneShot, now, 0.05f);

  if (in.switching && *in.switching) {
    // Any action other than the pose is replaced while the switch lasts, including one started
    // above in this same frame.
    if (st.action != BodyAction::HeldPose) {
      static constexpr std::string_view kPoses[] = {"pt_stand_pullout_pose", "pt_crouch_pullout_pose",
                                                    "pt_prone_pullout_pose"};
      start_action(st, lookup(kPoses[std::min<std::size_t>(in.stance, 2)]), BodyAction::HeldPose, now, 0.15f);
    }
  } else if (st.action == BodyAction::HeldPose && st.action_end == kNoEnd) {
    st.action_end = now;
  }
}

// The upper-body overlay: a knife swing replaces it for the frame; else the
// action plays with its fades until its fade-out is over, and is then ended.
void drive_overlay(BodyAnimState& st, models::AnimPlayer& anim, const BodyInputs& in, float now,
                   const ClipLookup& lookup) {
  // The swing does not touch the stored action, whose clock keeps running: when the swing is over,
  // the action resumes at the point it would have reached.
  if (in.melee) {
    const models::Clip clip = lookup(in.stance == 2    ? "pt_melee_prone_pistol"
                                     : in.melee->second ? "pt_melee_pistol_2"
                                                        : "pt_melee_pistol_1");
    if (clip) {
      anim.overlay = clip;
      anim.overlay_phase = melee_phase(now, in.melee->start, in.melee->end);
      anim.overlay_weight = 1;
    }
  } else if (st.action != BodyAction::None && now < st.action_end + 0.15f) {
    anim.overlay = st.action_clip;
    // A held pose stays on its first frame. A one-shot goes by elapsed time: 0.5 s into a 2 s clip
    // is phase 0.25, and past its end it rests at 1 while it fades. The 0.001 keeps a clip of no
    // length from dividing by zero.
    anim.overlay_phase = st.action == BodyAction::HeldPose
                             ? 0.0f
                             : std::min((now - st.action_start) / std::max(clip_duration(*st.action_clip), 0.001f), 1.0f);
    anim.overlay_weight = action_overlay_weight(now, st.action_start, st.action_fade_in, st.action_end);
  } else {
    st.action = BodyAction::None;
    st.action_clip.reset();
    clear_overlay(anim);
  }
}

// Mantling plays the mantle row's up, then over animation, at the mantle's time.
void play_mantle(models::AnimPlayer& anim, const BodyInputs::Mantle& m, const ClipLookup& lookup) {
  // A mantle without an over part stays on the up clip however long it lasts.
  const bool up = m.elapsed <= m.up_duration || !m.over;
  if (const models::Clip clip = lookup(mantle_anim_name(m.kind, !up))) {
    play(anim, clip, 0.1f, false);
    // The clip's time is set from the mantle on every frame, so the two cannot drift apart. With
    // an up part of 0.4 s, 0.6 s into the mantle shows the over clip at 0.2 s.
    anim.time = up ? m.elapsed : m.elapsed - m.up_duration;
  }
}

// Leaving prone plays a transition to the crouch; true while it holds the
// base layer.
bool prone_exit_holds(BodyAnimState& st, models::AnimPlayer& anim, std::uint8_t prev_stance, bool prone, float now,
                      const ClipLookup& lookup) {
  // True only on the frame the stance leaves prone, so the transition starts once.
  if (prev_stance == 2 && !prone) {
    if (const models::Clip clip = lookup(st.gait != kIdle ? "pb_prone2crouchrun" : "pb_prone2crouch")) {
      play(anim, clip, 0.2f, true);
      st.transition_until = now + clip_duration(*clip) + 0.05f;
    }
  }
  // Going prone again releases the base layer at once, even if the transition has time left.
  return !prone && now < st.transition_until;
}

// Jumps: in the air the peak is kept and a standing body plays its takeoff
// once it rises fast or has been up a moment; a fall of more than a foot
// lands. True while the jump holds the base layer (in the air, and a
// standing body's landing unless it sprints).
bool jump_holds(BodyAnimState& st, models::AnimPlayer& anim, const BodyInputs& in, BodyWeaponKind kind, float now,
                const ClipLookup& lookup) {
  // The body's height in the world, in inches, not its height above the ground; only differences
  // between such heights are used.
  const float height = in.height / kInch;
  if (!in.on_ground) {
    if (!st.air_tracking) {
      st.air_tracking = true;
      st.air_since = now;
      st.peak_height = height;
    } else {
      st.peak_height = std::max(st.peak_height, height);
    }
    // 1.524 m/s is 60 inches per second. A body that steps off a low edge neither rises that fast
    // nor stays up 0.25 s, so it plays no takeoff.
    if (in.stance == 0 && (in.velocity.y > 1.524f || now - st.air_since > 0.25f)) {
      play(anim, lookup(running_takeoff(st.gait, st.dir) ? "pb_runjump_takeoff" : "pb_standjump_takeoff"), 0.1f,
           false);
      // Records that a takeoff was called for; without it there is no landing, so a body that was
      // crouched or prone all the way down does not play one.
      st.airborne = true;
    }
    // Holds the base layer even before the takeoff starts, so the clip from the ground keeps
    // playing meanwhile.
    return true;
  }
  st.air_tracking = false;
  // Measured from the peak to the landing place: a peak of 40 landing at 20 falls 20 inches and
  // lands, while a jump onto a ledge at 32 falls only 8 and does not.
  if (st.airborne && st.peak_height - height > 12.0f) {
    if (const models::Clip clip = lookup(landing_anim_name(st.gait, kind))) {
      play(anim, clip, 0.08f, true);
      // A long landing clip holds the base layer for at most 0.35 s.
      st.land_until = now + std::min(clip_duration(*clip), 0.35f);
    }
  }
  st.airborne = false;
  return in.stance == 0 && now < st.land_until && !in.sprinting;
}

// The base clip: its crossfade and rate (a cycle at the body's speed, a turn
// at the turn's), keeping the walk cycle's phase across clip changes, and a
// blind fire played again when it is over.
void play_base(BodyAnimState& st, models::AnimPlayer& anim, const models::Clip& clip, const BodyInputs& in,
               float speed, bool turning, bool stance_changed, bool blind_fire, float now) {
  const bool moving = st.gait != kIdle;
  const float speed_rate = gait_playback_rate(*clip, speed);
  const float fade = base_crossfade(stance_changed, moving, st.was_moving);
  float rate = 1;
  if (moving)
    rate = speed_rate;
  else if (turning)
    rate = gait_playback_rate(*clip, st.turn_amount * 0.254f);

  // The old clip and its time are read before animator_play replaces them.
  if (clip != anim.clip) {
    const models::Clip old = anim.clip;
    const float old_time = anim.time;
    models::animator_play(anim, clip, fade);
    const float d = clip_duration(*clip);
    if (clip->looping && old && old->looping && st.was_moving && moving)
      anim.time = carried_cycle_time(old_time, clip_duration(*old), d);
    else if (clip->looping && moving)
      anim.time = own_cycle_time(in.entity_index, now, d);
  } else if (blind_fire && !clip->looping && anim.time >= clip_duration(*clip)) {
    models::animator_play(anim, clip, 0.1f);
  }
  // Set on every frame, also when the clip stays the same, so the steps follow a changing speed.
  anim.speed = rate;
  st.was_moving = moving;
}

}  // namespace

// Turns the push from attacker to victim into the body's own space, where forward is -z, and sorts
// its angle into quarters. With yaw 0, an attacker behind at +z gives 0 degrees and kForward, and
// one on the right at +x gives 90 and kLeft. Height plays no part.
std::uint8_t flinch_direction(glm::vec3 attacker, glm::vec3 victim, float yaw) {
  const glm::vec3 push = glm::angleAxis(-yaw, glm::vec3(0, 1, 0)) * (victim - attacker);
  float a = std::atan2(-push.x, -push.z) * 180.0f / std::numbers::pi_v<float>;
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a < 45.0f || a >= 315.0f) return kForward;
  if (a >= 135.0f && a < 225.0f) return kBack;
  if (a >= 45.0f && a < 135.0f) return kLeft;
  return kRight;
}

// A lunge is what selects the second melee clip in drive_overlay.
BodyInputs::Melee body_melee_input(const melee::Melee& swing) {
  return BodyInputs::Melee{swing.started_at, swing.ends_at, swing.kind == melee::kLunge};
}

void drive_body(BodyAnimState& st, thirdperson::Gait& gaits, models::AnimPlayer& anim, const BodyInputs& in, float now,
                const ClipLookup& lookup, std::uint32_t random) {
  const bool prone = in.stance == 2;
  const MoveAxes move = move_axes(in.velocity, in.yaw);
  const GaitChoice choice = choose_gait(move, st.gait, st.dir, in);
  // Comes before everything else because the death, action, jump and base choices all read the
  // settled st.gait and st.dir.
  debounce_gait(st, choice, now);
  const std::optional<DiagonalBlend> blend = diagonal_blend(st.gait, prone, move);
  // A diagonal is shown by blending two clips or by a strafe angle, not by both at once.
  gaits.strafe_angle = blend ? 0.0f : choice.strafe;
  gaits.moving = st.gait != kIdle;
  const bool turning = turn_on_the_spot(st, gaits.turn_rate, prone, now);
  const BodyWeaponKind kind = body_weapon_kind(in.weapon ? in.weapon->kind : BodyWeapon{}, in.grenade_in_hand);

  if (in.dead) {
    play_death(st, anim, in, lookup, random);
    return;
  }
  // Lets a body that is alive again play a new death animation the next time.
  st.dead_started = false;
  start_actions(st, in, kind, now, lookup);
  drive_overlay(st, anim, in, now, lookup);
  if (in.mantle) {
    play_mantle(anim, *in.mantle, lookup);
    // Ends the jump in progress, so air time and peak height start afresh if the body leaves the
    // mantle in the air.
    st.air_tracking = false;
    return;
  }

  const std::uint8_t prev_stance = st.prev_stance;
  // Reached only by frames without death or mantle, so a change of stance during a mantle is
  // noticed on the first frame after it.
  st.prev_stance = in.stance;
  if (prone_exit_holds(st, anim, prev_stance, prone, now, lookup)) return;
  if (jump_holds(st, anim, in, kind, now, lookup)) return;

  const bool flinching = !prone && now < st.flinch_until;
  const BaseName base = base_anim_name(in, st, blend ? blend->first : st.dir, flinching, kind);
  const models::Clip clip = lookup(base.name);
  // Only ordinary clips have a partner for the second direction. If the partner is missing the
  // weight is 0 and the first clip plays alone.
  if (base.ordinary && blend) {
    anim.sync_layer = lookup(ordinary_anim_name(in, st, blend->second, kind));
    anim.sync_weight = anim.sync_layer ? blend->weight : 0.0f;
  } else {
    clear_blend(anim);
  }
  // Without a clip the body keeps playing its current one.
  if (!clip) return;
  play_base(st, anim, clip, in, move.speed, turning, prev_stance != in.stance, base.blind_fire, now);
}

// Without a match source the salt alone is the seed, so the picks then follow one fixed sequence.
base::ChaCha12Rng death_pick_generator(const state::MatchRandom* source) {
  return base::ChaCha12Rng(source ? state::match_cosmetic_seed(*source, kDeathPickSalt) : kDeathPickSalt);
}

void drive_body_anims(eng::World& world) {
  const dev::TimingProbe probe("drive_body_anims");
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto& states = world.local<std::unordered_map<eng::Entity, BodyAnimState>>();

  // Hits.
  for (const combat::Damage& d : world.read<combat::Damage>()) {
    if (!world.has<combat::Pawn>(d.victim)) continue;
    BodyAnimState& st = states[d.victim];
    // Damage of 3 flinches for 0.3 s; 5 or more gives the full 0.5 s.
    st.flinch_until = now + std::min(d.amount * 0.1f, 0.5f);
    // The direction used when there is no attacker or a transform is missing.
    st.flinch_dir = 0;
    const auto* vt = world.get<eng::GlobalTransform>(d.victim);
    const auto* at = d.attacker ? world.get<eng::GlobalTransform>(*d.attacker) : nullptr;
    const auto* view = world.get<movement::ViewAngles>(d.victim);
    if (vt && at) st.flinch_dir = flinch_direction(at->translation(), vt->translation(), view ? view->yaw : 0.0f);
  }

  auto* content = world.try_resource_mut<content::Content>();
  const ClipLookup lookup = [content](std::string_view name) { return body_clip(content, name); };
  // Bodies on a Grenmark rig try the rig's animations first.
  const ClipLookup rig_lookup = [content, rig = body_rig(true)](std::string_view name) {
    return body_clip(content, name, rig);
  };
  const auto* mantles = world.try_resource<movement::MantleAnims>();
  // The death animation's pick: words of a generator seeded from the match's
  // random source, again whenever a new match starts, so a seeded match's
  // bodies fall the same way every time.
  struct Picks {
    std::optional<std::uint64_t> start;
    std::optional<base::ChaCha12Rng> rng;
  };
  Picks& picks = world.local<Picks>();
  {
    const auto* source = world.try_resource<state::MatchRandom>();
    // The all-ones value stands for having no match source, so gaining or losing one also makes a
    // new generator.
    const std::uint64_t start = source ? source->start() : ~std::uint64_t{0};
    if (!picks.rng || picks.start != start) {
      picks.start = start;
      picks.rng.emplace(death_pick_generator(source));
    }
  }

  auto& gaits = world.resource_mut<thirdperson::Gaits>();
  // Bodies the killcam replay poses are left to it.
  const auto& replayed = world.resource<killcam::ReplayPoses>();
  const auto* relaxed = world.try_resource<thirdperson::RelaxedHub>();
  struct Pawn {
    eng::Entity pawn, root;
    BodyInputs in;
  };
  // Inputs are copied out first and the animators fetched for writing only after the query has
  // finished.
  std::vector<Pawn> pawns;
  for (auto [e, body, mover, view, tf, input, ws, loadout, offhand, melee, cover, dead, downed] :
       world.query<thirdperson::Body, movement::Mover, movement::ViewAngles, eng::GlobalTransform, const weapons::WeaponInput*,
                   const weapons::WeaponState*, const loadout::Loadout*, const grenades::Offhand*,
                   const melee::Melee*, const cover::InCover*, const movement::Dead*, const perks::Downed*>()) {
    if (replayed.by_body.contains(body.root)) continue;
    BodyInputs in;
    in.stance = mover.stance;
    in.velocity = mover.velocity;
    in.on_ground = mover.on_ground;
    in.sprinting = mover.sprinting;
    in.lean = mover.lean;
    in.yaw = view.yaw;
    in.height = tf.translation().y;
    if (input) {
      in.aiming = input->aim;
      in.fire_held = input->fire;
    }
    if (ws) {
      const weapons::WeaponRef& stats = ws->stats;
      in.weapon = BodyInputs::Weapon{ws->reloading(), ws->shots,
                                     stats ? BodyWeapon{stats->weapon_class, stats->player_anim_type} : BodyWeapon{}};
    }
    // Stays unset for a pawn without a loadout, which start_actions treats as not switching.
    if (loadout) in.switching = loadout->switch_phase != loadout::kPhaseIdle;
    if (offhand) {
      in.grenade_in_hand = offhand->phase == grenades::Phase::Pin || offhand->phase == grenades::Phase::Hold;
      in.throwing = offhand->phase == grenades::Phase::Throw;
    }
    if (melee) in.melee = body_melee_input(*melee);
    if (cover) in.cover_high = cover->high;
    // An index beyond the mantle rows leaves in.mantle unset, and the body is then animated as if
    // it were not mantling.
    if (mover.mantling() && mantles && mover.mantle_anim < mantles->rows.size()) {
      const auto& row = mantles->rows[mover.mantle_anim];
      // A row without a climb clip has an up part of 0 s, so a mantle with an over part goes
      // straight to it.
      in.mantle = BodyInputs::Mantle{mover.mantle_anim, mover.mantle_time, mover.mantle_over,
                                     row.climb ? clip_duration(*row.climb) : 0.0f};
    }
    in.dead = dead != nullptr;
    in.downed = downed != nullptr;
    if (relaxed) in.hub_level = relaxed->level;
    in.entity_index = e.index;
    pawns.push_back({e, body.root, in});
  }
  for (Pawn& p : pawns) {
    auto* animator = world.get_mut<models::AnimPlayer>(p.root);
    if (animator == nullptr) continue;
    // State and gait belong to the pawn, while the animator and the rig mark belong to its body
    // root. One random word is drawn for each body driven, living ones included, so an added or
    // dropped draw changes the death picks that follow.
    drive_body(states[p.pawn], gaits.by_pawn[p.pawn], *animator, p.in, now,
               world.has<thirdperson::GrenmarkRig>(p.root) ? rig_lookup : lookup,
               picks.rng->next_u32());
  }

  // Pawns that are gone.
  std::erase_if(states, [&](const auto& kv) { return !world.is_alive(kv.first); });
  std::erase_if(gaits.by_pawn, [&](const auto& kv) { return !world.is_alive(kv.first); });
}

}  // namespace thirdperson
