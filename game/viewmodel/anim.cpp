/*
 * Picks the first-person weapon clip for each frame and starts it on the animation player.
 * vm_anim_actions and vm_streak_action compare the game's inputs with the phases, stamps and mode
 * kept in VmAnim and return a play only when something new begins, so both must run on the same
 * state. A play names a slot, a time span and a crossfade; play_weapon_anim turns it into a clip
 * from WeaponAnims at a fitted speed. Aiming is a separate pose layer over that clip, chosen by
 * aim_layer and blended by set_pose_layer.
 */
#include "game/viewmodel/anim.hpp"

#include <algorithm>
#include <cstring>

#include "base/ascii.hpp"
#include "game/melee/melee.hpp"
#include "game/models/anim_player.hpp"

namespace viewmodel {

namespace {
// Stamps are compared by bit pattern, so a NaN stamp equals itself. With == it would never match
// and the clip would restart every frame.
std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
// Indexed by the kind of weapon switch, 0 to 3; callers limit larger kinds to 3.
constexpr std::size_t kDropByKind[4] = {kDrop, kQuickDrop, kDrop, kEmptyDrop};
}  // namespace

std::string_view reload_stage_name(ReloadStage stage) {
  switch (stage) {
    case ReloadStage::Whole: return "Whole";
    case ReloadStage::Start: return "Start";
    case ReloadStage::Loop: return "Loop";
    case ReloadStage::End: return "End";
  }
  return "Whole";
}

// A 2 s clip in a 1 s span plays at 2. The limits win over the span: 3 s in 0.5 s would need 6 but
// plays at 4, so it does not finish in time. Spans under 0.05 s count as 0.05, which also avoids
// dividing by zero.
float fitted_rate(float length, float span) { return std::clamp(length / std::max(span, 0.05f), 0.25f, 4.0f); }

std::optional<StreakPlay> vm_streak_action(VmAnim& st, const StreakHands& hands, std::uint32_t shots,
                                           bool phone_mocap) {
  // Per phase: gun down, item up, held, pressed, item away, gun up, gun kept down.
  constexpr std::size_t kSlots[7] = {kDrop, kRaise, kIdle, 25, kDrop, kRaise, kIdle};
  constexpr float kCrossfades[7] = {0.1f, 0.0f, 0.15f, 0.05f, 0.1f, 0.0f, 0.0f};
  std::optional<StreakPlay> out;
  // Plays once per phase: the same phase with the same start is already running. Phases of 7 and
  // above play nothing and would overrun the tables.
  if (hands.phase < 7 && !(hands.phase == st.streak_phase && bits(hands.start) == bits(st.streak_stamp))) {
    st.streak_phase = hands.phase;
    st.streak_stamp = hands.start;
    StreakPlay p;
    p.play.slot = kSlots[hands.phase];
    p.play.crossfade = kCrossfades[hands.phase];
    // The held phase gets no span, so its clip runs at its own speed.
    if (hands.phase != 2) p.play.span = hands.end - hands.start;
    p.phone_clip = hands.phone && phone_mocap && (hands.phase == 1 || hands.phase == 3 || hands.phase == 4);
    out = p;
  }
  // Shots are marked as seen and the mode leaves idle even when nothing new plays. Otherwise a
  // shot counted meanwhile would play its fire clip afterwards, and idle would not be started
  // again.
  st.shots_seen = shots;
  st.mode = 1;
  return out;
}

VmAnimInputs::Melee vm_melee_input(const melee::Melee& swing) {
  return VmAnimInputs::Melee{swing.started_at, swing.ends_at, swing.kind};
}

VmAnimFrame vm_anim_actions(VmAnim& st, const VmAnimInputs& in) {
  VmAnimFrame out;
  // The count is stored before any early return, so a shot that arrives during a grenade, knife,
  // switch, reload or sprint is not played late. The order of the blocks below is their priority.
  // Modes: 0 idle, 1 single action, 2 reload, 3 sprint, 4 weapon put away.
  const std::uint32_t old_shots = st.shots_seen;
  st.shots_seen = in.shots;
  st.aim = in.aim;
  // Grenade.
  if (in.offhand) {
    const auto phase = static_cast<std::uint8_t>(in.offhand->phase);
    if (phase != st.offhand_phase || bits(in.offhand->start) != bits(st.offhand_stamp)) {
      st.offhand_phase = phase;
      st.offhand_stamp = in.offhand->start;
      const float span = in.offhand->end - in.offhand->start;
      switch (in.offhand->phase) {
        case OffhandPhase::Drop: out.play = AnimPlay{kQuickDrop, span, 0.05f}; break;
        case OffhandPhase::Pin: out.play = AnimPlay{kGrenadeHold, span, 0}; break;
        // Holding starts no clip, so the one from the pin phase stays.
        case OffhandPhase::Hold: break;
        case OffhandPhase::Throw: out.play = AnimPlay{kFire, span, 0}; break;
        case OffhandPhase::Raise: out.play = AnimPlay{kQuickRaise, span, 0}; break;
      }
    }
    st.mode = 1;
    return out;
  }
  // 255 matches no phase, so the next grenade starts its clip even with an equal start time.
  st.offhand_phase = 255;
  // Knife.
  if (in.melee) {
    if (!(st.melee_playing && bits(st.melee_stamp) == bits(in.melee->start))) {
      st.melee_playing = true;
      st.melee_stamp = in.melee->start;
      out.play = AnimPlay{static_cast<std::size_t>(kMelee + in.melee->variant), in.melee->end - in.melee->start, 0.05f};
    }
    st.mode = 1;
    return out;
  }
  st.melee_playing = false;
  // Weapon switch.
  if (in.weapon_switch && in.weapon_switch->variant <= 1) {
    const auto& sw = *in.weapon_switch;
    // Phase 1 is the raise, whose clip first_clip chooses. Mode 4 means that the drop has already
    // been started.
    if (sw.phase == 1 || st.mode == 4) return out;
    std::size_t slot = kAltDrop;
    if (sw.variant == 0) {
      slot = kDropByKind[std::min<std::uint8_t>(sw.kind, 3)];
      // A weapon without a clip for this kind of drop uses the ordinary one.
      if (!in.slot_has_clip(slot)) slot = kDrop;
    }
    out.play = AnimPlay{slot, sw.end - sw.start, 0.1f};
    st.mode = 4;
    return out;
  }
  // Reload in progress.
  if (in.reload) {
    const auto stage = static_cast<std::uint8_t>(in.reload->stage);
    // The mode is part of the test, so a reload cut into by another action starts its clip again.
    // A new stamp restarts the same stage, as when the loop repeats.
    if (!(st.mode == 2 && st.reload_stage == stage && st.reload_stamp == in.reload->stamp)) {
      switch (in.reload->stage) {
        case ReloadStage::Whole:
          out.play = in.magazine == 0 ? AnimPlay{kReloadEmpty, in.reload_empty_time, 0.1f}
                                      : AnimPlay{kReload, in.reload_time, 0.1f};
          break;
        case ReloadStage::Start: out.play = AnimPlay{kReloadStart, in.reload_start_time, 0.1f}; break;
        case ReloadStage::Loop: out.play = AnimPlay{kReload, in.reload_time, 0.05f}; break;
        case ReloadStage::End: out.play = AnimPlay{kReloadEnd, in.reload_end_time, 0.05f}; break;
      }
      st.mode = 2;
      st.reload_stage = stage;
      st.reload_stamp = in.reload->stamp;
    }
    return out;
  }
  // Sprint.
  if (in.sprinting) {
    if (st.mode == 3) {
      // The loop waits for the sprint-in clip to end, or starts at once when no clip is playing.
      if (in.clip_ended || !in.has_clip) out.play = AnimPlay{kSprintLoop, in.sprint_loop_time, 0.05f};
    } else {
      out.play = AnimPlay{kSprintIn, in.sprint_in_time, 0.1f};
      st.mode = 3;
    }
    return out;
  }
  // Still in sprint mode without sprinting, so the run has just ended. Mode 1 then keeps the
  // sprint-out from repeating.
  if (st.mode == 3) {
    out.play = AnimPlay{kSprintOut, in.sprint_out_time, 0.05f};
    st.mode = 1;
    return out;
  }
  // A new shot.
  if (in.shots != old_shots) {
    // Aimed fire comes first, so the last round fired while aiming uses kAdsFire and not
    // kLastShot.
    const std::size_t slot = in.aim > 0.5f && in.aim_button ? kAdsFire : in.magazine == 0 ? kLastShot : kFire;
    out.play = AnimPlay{slot, std::nullopt, 0};
    st.mode = 1;
    // Only noted here; the rechamber clip starts once the fire clip has ended. An empty magazine
    // has no round to chamber.
    st.rechamber_pending = in.magazine != 0 && in.rechamber_time > 0;
    return out;
  }
  // No new shot.
  out.idle_action = true;
  // A clip that loops or has not ended is left alone, which lets single actions play out before
  // idle.
  if (in.has_clip && (in.clip_loops || !in.clip_ended)) return out;
  if (st.rechamber_pending) {
    st.rechamber_pending = false;
    out.play = AnimPlay{kRechamber, in.rechamber_time, 0.05f};
    st.mode = 1;
    return out;
  }
  if (!(st.mode == 0 && in.has_clip)) {
    out.play = AnimPlay{kIdle, std::nullopt, 0.15f};
    st.mode = 0;
  }
  return out;
}

bool vm_inspect_request(bool was_on, const VmAnimInputs& in, const VmAnimFrame& frame, const VmAnim& state) {
  if (!frame.idle_action) return false;
  if (in.dead || in.fire_button || in.aim_button || in.aim > 0) return false;
  // Once on, inspecting goes on without the button until an action, aiming, firing or death stops
  // it. Starting it also needs mode 0, so a clip still playing out blocks it.
  if (was_on) return true;
  return in.inspect_button && state.mode == 0;
}

}  // namespace viewmodel

namespace viewmodel {

std::optional<AnimPlay> first_clip(const FirstClipInputs& in) {
  constexpr std::size_t kRaiseByKind[4] = {kRaise, kQuickRaise, 14, 20};
  std::size_t slot = 14;
  float span = in.first_raise_time;
  if (in.grenade_shown) {
    slot = kGrenadeHold;
    // A missing span becomes 0, which below means no span and so normal speed.
    span = in.offhand_span.value_or(0);
  } else if (in.offhand_raise) {
    slot = kQuickRaise;
    span = in.offhand_span.value_or(0);
  } else if (in.weapon_switch && in.weapon_switch->phase == 1 && in.weapon_switch->variant == 0) {
    slot = kRaiseByKind[std::min<std::uint8_t>(in.weapon_switch->kind, 3)];
    if (!in.slot_has_clip(slot)) slot = kRaise;
    span = in.weapon_switch->end - in.weapon_switch->start;
  } else if (in.weapon_switch && in.weapon_switch->phase == 1 && in.weapon_switch->variant == 1) {
    slot = 16;
    span = in.weapon_switch->end - in.weapon_switch->start;
  }
  // Falls back to idle at normal speed, then to nothing, when the chosen slot has no clip.
  if (in.slot_has_clip(slot)) {
    AnimPlay p{slot, std::nullopt, 0};
    if (span > 0) p.span = span;
    return p;
  }
  if (in.slot_has_clip(kIdle)) return AnimPlay{kIdle, std::nullopt, 0};
  return std::nullopt;
}

}  // namespace viewmodel

namespace viewmodel {

const models::Clip& WeaponAnims::at(std::size_t slot) const {
  // Slots past the end share this one empty clip, so the returned reference is valid for any
  // index.
  static const models::Clip none;
  return slot < clips.size() ? clips[slot] : none;
}

WeaponAnims load_weapon_anims(content::Content& zones, const std::vector<std::optional<std::string>>& names) {
  WeaponAnims out;
  // One entry is kept per name, empty ones included, because the position in the list is the slot
  // number.
  out.clips.reserve(names.size());
  for (const auto& name : names)
    out.clips.push_back(name && !name->empty() ? models::load_anim_clip(zones, *name) : models::Clip());
  return out;
}

float clip_length(const drelk::DecodedAnim& clip) {
  return clip.framerate > 0 ? static_cast<float>(clip.numframes) / clip.framerate : 0.0f;
}

bool play_weapon_anim(const WeaponAnims& anims, models::AnimPlayer& player, const AnimPlay& play) {
  const models::Clip& clip = anims.at(play.slot);
  // An empty slot leaves the player as it was, so the current clip goes on.
  if (!clip) return false;
  player.speed = play.span ? fitted_rate(clip_length(*clip), *play.span) : 1.0f;
  models::animator_play(player, clip, play.crossfade);
  return true;
}

std::optional<AimLayer> aim_layer(const WeaponAnims& anims, bool aim_button, std::uint8_t mode, float aim) {
  if (anims.clips.size() < kAdsDown) return std::nullopt;
  // Lowering reads the down clip from the other end: at aim 0.3 it stands at 0.7. Without that
  // clip the up clip is used at 0.3. A reload, mode 2, takes this path even with the button held.
  if (!aim_button || mode == 2) {
    if (anims.at(kAdsDown)) return AimLayer{kAdsDown, 1.0f - aim};
    if (anims.at(kAdsUp)) return AimLayer{kAdsUp, aim};
    return std::nullopt;
  }
  if (anims.at(kAdsUp)) return AimLayer{kAdsUp, aim};
  return std::nullopt;
}

void set_pose_layer(models::AnimPlayer& player, models::Clip clip, float position, float dt) {
  // The pose layer is the player's overlay at full weight; the fading one
  // is its second overlay, blended over it by the fade.
  if (clip && player.overlay && clip != player.overlay) {
    player.overlay2 = player.overlay;
    player.overlay2_phase = player.overlay_phase;
    player.overlay2_weight = 1.0f;
  }
  if (player.overlay2) {
    // The fade takes 0.1 s: with dt 0.02 the weight falls by 0.2 per call, starting in the call
    // that made the change.
    player.overlay2_weight -= dt / 0.1f;
    if (!(player.overlay2_weight > 0.0f)) {
      player.overlay2.reset();
      player.overlay2_weight = 0.0f;
    }
  }
  player.overlay = std::move(clip);
  player.overlay_phase = std::clamp(position, 0.0f, 1.0f);
  // Without a clip the layer gets weight 0 and disappears at once; only a change from one clip to
  // another fades.
  player.overlay_weight = player.overlay ? 1.0f : 0.0f;
}

bool show_named_clip(const WeaponAnims& anims, models::AnimPlayer& player, std::string_view name) {
  // A clip that is already playing only has its speed set again, so calling this every frame does
  // not restart it. Names are compared without regard to case.
  if (player.clip && base::iequals(player.clip->name, name)) {
    player.speed = 0.3f;
    return true;
  }
  for (const models::Clip& clip : anims.clips)
    if (clip && base::iequals(clip->name, name)) {
      models::animator_play(player, clip, 0);
      player.speed = 0.3f;
      return true;
    }
  return false;
}

}  // namespace viewmodel
