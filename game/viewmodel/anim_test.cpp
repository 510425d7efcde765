// The view model's clip choice frame by frame.
#include "game/viewmodel/anim.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace viewmodel {
namespace {

// Every duration here is a different number, so a span in an expected result shows which input it
// came from: 2.5 can only be the reload, 0.7 only its end stage. The clip fields keep their
// defaults, which say that nothing is playing.
VmAnimInputs base() {
  VmAnimInputs in;
  in.magazine = 30;
  in.reload_time = 2.5f, in.reload_empty_time = 3.0f, in.reload_start_time = 0.6f, in.reload_end_time = 0.7f;
  in.rechamber_time = 0.8f, in.sprint_in_time = 0.2f, in.sprint_loop_time = 0.9f, in.sprint_out_time = 0.3f;
  return in;
}

// One state runs through the whole test, so the order of calls matters: each result depends on
// what the earlier frames recorded. The inputs do not follow the chosen clips, so the test itself
// plays the part of the clip player and sets has_clip, clip_loops and clip_ended.
TEST(ViewModelAnim, FireRechamberAndIdle) {
  VmAnim st;
  VmAnimInputs in = base();
  // Nothing playing: idle with a 0.15 s crossfade.
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kIdle, std::nullopt, 0.15f}));
  in.has_clip = true, in.clip_loops = true, in.clip_ended = false;
  EXPECT_FALSE(vm_anim_actions(st, in).play);  // idle keeps playing
  // A shot: the fire clip at rate 1, then the rechamber when it ends.
  in.shots = 1;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kFire, std::nullopt, 0}));
  // From here the inputs describe the fire clip, which does not loop, so clip_ended alone tells
  // when it gives way.
  in.clip_loops = false;
  EXPECT_FALSE(vm_anim_actions(st, in).play);  // still firing
  in.clip_ended = true;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kRechamber, 0.8f, 0.05f}));
  // The inputs are the same as in the call before, but that call used up the pending rechamber, so
  // the ended clip now leads to idle.
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kIdle, std::nullopt, 0.15f}));
  // The last shot and an aimed shot.
  in.shots = 2, in.magazine = 0;
  // The counter went from 1 to 2 with an empty magazine, which picks the last-shot clip. It leaves
  // no rechamber pending, as there is no round to chamber.
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kLastShot);
  EXPECT_FALSE(st.rechamber_pending);
  in.shots = 3, in.magazine = 5, in.aim = 0.8f, in.aim_button = true;
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kAdsFire);
}

TEST(ViewModelAnim, ReloadStagesSprintAndSwitch) {
  VmAnim st;
  VmAnimInputs in = base();
  // The stamp is 1 because a fresh state holds 0. A reload is recognised as new by its stage and
  // stamp together.
  in.reload = VmAnimInputs::Reload{ReloadStage::Whole, 1};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReload, 2.5f, 0.1f}));
  EXPECT_FALSE(vm_anim_actions(st, in).play);  // the same stage starts once
  // The stage stays Whole and only the stamp changes, which is enough to count as another reload.
  // The magazine is now empty, so both the slot and the time are those of the empty reload.
  in.reload = VmAnimInputs::Reload{ReloadStage::Whole, 2};
  in.magazine = 0;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReloadEmpty, 3.0f, 0.1f}));
  in.reload = VmAnimInputs::Reload{ReloadStage::End, 3};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReloadEnd, 0.7f, 0.05f}));
  in.reload.reset();
  in.magazine = 30;
  // Sprint in, then the loop each time the clip ends, then out.
  in.sprinting = true;
  // No clip is reported as playing yet, but the sprint still goes through its entry clip before
  // the loop.
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintIn, 0.2f, 0.1f}));
  in.has_clip = true, in.clip_ended = false;
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.clip_ended = true;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintLoop, 0.9f, 0.05f}));
  in.sprinting = false;
  // The sprint-out starts on the first frame without sprinting, ahead of the idle that an ended
  // clip would otherwise bring.
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintOut, 0.3f, 0.05f}));
  // A switch's drop by kind, once; its raise phase starts nothing here.
  in.weapon_switch = VmAnimInputs::Switch{0, 1, 0, 10.0f, 10.4f};
  // Only the quick drop has a clip, so kind 1 must resolve to exactly that slot and not to the
  // plain drop.
  in.slot_has_clip = [](std::size_t s) { return s == kQuickDrop; };
  AnimPlay drop = *vm_anim_actions(st, in).play;
  EXPECT_EQ(drop.slot, kQuickDrop);
  // The span is end minus start, 10.4 - 10.0, which is not exactly 0.4 in float, hence the
  // tolerance.
  EXPECT_NEAR(*drop.span, 0.4f, 1e-6f);
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  // A fresh state is needed because the first one has recorded this drop as started and would
  // return nothing.
  VmAnim other;
  in.slot_has_clip = [](std::size_t) { return false; };
  EXPECT_EQ(vm_anim_actions(other, in).play->slot, kDrop);  // the kind's clip missing: the plain drop
  in.weapon_switch->phase = 1;
  // Another fresh state, so that the empty result comes from the raise phase and not from a drop
  // started before. The clip inputs still report an ended clip, and even so nothing starts.
  VmAnim raising;
  EXPECT_FALSE(vm_anim_actions(raising, in).play);
}

TEST(ViewModelAnim, GrenadeKnifeAndInspect) {
  VmAnim st;
  VmAnimInputs in = base();
  // The pin phase plays the hold slot over the phase's own length, 4.5 - 4.0 = 0.5 s.
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Pin, 4.0f, 4.5f};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kGrenadeHold, 0.5f, 0}));
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Hold, 4.5f, 6.0f};
  // The hold phase is a new phase with a new start time, yet it starts nothing, so the clip from
  // the pin phase stays on.
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Throw, 6.0f, 6.3f};
  // A throw uses the same slot as a shot, although the shot counter has not moved.
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kFire);
  in.offhand.reset();
  in.melee = VmAnimInputs::Melee{8.0f, 8.6f, 1};
  // The variant is added to the first melee slot: variant 1 gives 7 + 1 = 8, a slot that has no
  // name of its own in the enum.
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kMelee + 1u);
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.melee.reset();

  // The inspect starts only from idle, and any button or aim stops it.
  VmAnim idle;
  VmAnimInputs q = base();
  q.inspect_button = true;
  // The request is decided from the frame's result, so vm_anim_actions has to run before
  // vm_inspect_request with the same inputs.
  VmAnimFrame f = vm_anim_actions(idle, q);
  EXPECT_TRUE(vm_inspect_request(false, q, f, idle));
  q.has_clip = true, q.clip_loops = true;
  f = vm_anim_actions(idle, q);
  // Releasing the button does not end a running inspect; it only matters for starting one.
  q.inspect_button = false;
  EXPECT_TRUE(vm_inspect_request(true, q, f, idle));
  q.fire_button = true;
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
  q.fire_button = false;
  // The aim button is up here: an aim value above zero is enough to stop the inspect, as while the
  // sights are still coming down.
  q.aim = 0.1f;
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
  q.aim = 0;
  q.sprinting = true;
  // The frame is computed again because sprinting shows only through the frame and the state. All
  // buttons are up and the aim is 0, so the sprint alone ends the inspect.
  f = vm_anim_actions(idle, q);
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
  // The rate is length over span, held between 0.25 and 4: 1 / 0.5 = 2, while 1 / 10 = 0.1 is
  // raised to 0.25. A zero length gives the lower limit and a zero span the upper one, without a
  // division by zero reaching the player.
  EXPECT_EQ(fitted_rate(1.0f, 0.5f), 2.0f);
  EXPECT_EQ(fitted_rate(1.0f, 10.0f), 0.25f);
  EXPECT_EQ(fitted_rate(0.0f, 1.0f), 0.25f);
  EXPECT_EQ(fitted_rate(1.0f, 0.0f), 4.0f);
}

}  // namespace
}  // namespace viewmodel

namespace viewmodel {
namespace {

TEST(ViewModelAnim, FirstClipOfABuild) {
  auto have = [](std::initializer_list<std::size_t> slots) {
    // The slots are copied into a vector that the returned lambda owns, since the array behind an
    // initializer_list does not outlive the call.
    std::vector<std::size_t> v(slots);
    return [v](std::size_t s) { return std::find(v.begin(), v.end(), s) != v.end(); };
  };
  FirstClipInputs in;
  in.first_raise_time = 1.2f;
  in.slot_has_clip = have({1, 4, 13, 14, 16, 18});
  // With no grenade and no switch, slot 14 is the first raise and fills the weapon's first-raise
  // time.
  EXPECT_EQ(first_clip(in), (AnimPlay{14, 1.2f, 0}));
  in.grenade_shown = true;
  in.offhand_span = 0.5f;
  // The shown grenade comes before the first raise, and the clip fills the offhand phase's 0.5 s.
  EXPECT_EQ(first_clip(in), (AnimPlay{4, 0.5f, 0}));
  in.grenade_shown = false;
  in.offhand_raise = true;
  EXPECT_EQ(first_clip(in)->slot, 18u);
  in.offhand_raise = false;
  // A raise of kind 1 (quick raise, slot 18) and of kind 3 (the empty raise, missing here: slot 13).
  in.weapon_switch = VmAnimInputs::Switch{1, 1, 0, 2.0f, 2.5f};
  EXPECT_EQ(first_clip(in), (AnimPlay{18, 0.5f, 0}));
  in.weapon_switch->kind = 3;
  EXPECT_EQ(first_clip(in)->slot, 13u);
  // The kind is still 3, so the variant decides here: the alternate raise in slot 16 is taken
  // instead of the plain one.
  in.weapon_switch->variant = 1;
  EXPECT_EQ(first_clip(in)->slot, 16u);
  // A switch still dropping: the first raise.
  in.weapon_switch->phase = 0;
  // Kind and variant are left as they were, so the phase alone turns the choice back to slot 14.
  EXPECT_EQ(first_clip(in)->slot, 14u);
  // No raise clip: idle at rate 1; no idle either: nothing.
  in.slot_has_clip = have({1});
  EXPECT_EQ(first_clip(in), (AnimPlay{1, std::nullopt, 0}));
  in.slot_has_clip = have({});
  EXPECT_FALSE(first_clip(in));
}

}  // namespace
}  // namespace viewmodel

#include <cstdlib>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/flycam/flycam.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"

namespace viewmodel {
namespace {

// The frame rate is fixed at 30, so a clip lasts frames / 30 seconds: 75 frames are 2.5 s and 6
// frames 0.2 s. The tests' expected rates rest on this.
models::Clip clip(std::string name, std::uint16_t frames, bool loop = false) {
  auto c = std::make_shared<drelk::DecodedAnim>();
  c->name = std::move(name);
  c->numframes = frames;
  c->framerate = 30;
  c->looping = loop;
  return c;
}

// A view model with idle, fire, reload and the two aim poses, and its pawn.
class ViewModelAnimation : public ::testing::Test {
 protected:
  // The list has 33 entries so that slot 32, the lowered-sights pose, exists; slots not filled
  // here hold no clip. The gun must exist before its pawn is spawned, and the closing step starts
  // idle, so every test begins with idle playing.
  void SetUp() override {
    anims_.clips.resize(33);
    anims_.clips[kIdle] = clip("vm_idle", 60, true);
    anims_.clips[kFire] = clip("vm_fire", 6);
    anims_.clips[kReload] = clip("vm_reload", 75);
    anims_.clips[kAdsUp] = clip("vm_ads_up", 10);
    anims_.clips[kAdsDown] = clip("vm_ads_down", 10);
    gun_ = std::make_shared<weapons::WeaponStats>();
    gun_->reload_time = 2.5f;
    w_.init_resource<killcam::Killcam>();
    root_ = view_model(0);
    pawn_ = pawn(0);
    step(0.016);
  }
  eng::Entity view_model(std::uint64_t slot) {
    // The root gets a copy of anims_, so a test that adds clips later has to change the component
    // and not the fixture's list.
    return w_.spawn(ViewModelRoot{}, ViewModelSlot{slot}, models::AnimPlayer{}, anims_, eng::Visibility::Inherited,
                    WeaponMotion{}, VmAnim{});
  }
  eng::Entity pawn(std::uint64_t slot) {
    return w_.spawn(movement::LocalPlayer{}, splitscreen::LocalSlot{slot}, weapons::weapon_state_for(gun_),
                    weapons::WeaponInput{}, movement::Mover{});
  }
  // The fixture owns the clock and puts it into the world again before each run, so the animation
  // sees the advanced time. Only animate_view_models runs; nothing here moves the clips' own time
  // forward, so tests set it by hand.
  void step(double dt) {
    time_.advance_virtual(eng::from_secs(dt));
    time_.view_virtual();
    w_.insert_resource(time_);
    animate_view_models(w_);
  }
  const models::AnimPlayer& player() { return *w_.get<models::AnimPlayer>(root_); }
  weapons::WeaponState& weapon() { return *w_.get_mut<weapons::WeaponState>(pawn_); }
  // The end time also tells one reload from the next, so a test that wants a new reload must pass
  // a different value.
  void reload(float until) {
    weapon().busy = 1;
    weapon().busy_until = until;
  }

  eng::World w_;
  eng::Time time_;
  WeaponAnims anims_;
  std::shared_ptr<weapons::WeaponStats> gun_;
  eng::Entity root_, pawn_;
};

TEST_F(ViewModelAnimation, ReloadFitsItsTimeAndCrossfadesFromIdle) {
  ASSERT_EQ(player().clip, anims_.at(kIdle));
  struct Case {
    float reload_time, rate;
  };
  // A 75-frame clip at 30 frames per second is 2.5 s long.
  for (const Case& c : {Case{2.5f, 1.0f}, Case{0.2f, 4.0f}, Case{20.0f, 0.25f}}) {
    // The pawn's weapon state refers to this same stats object, so the new time takes effect
    // without spawning the pawn again.
    gun_->reload_time = c.reload_time;
    reload(100.0f + c.reload_time);  // a new stage each time
    step(0.016);
    EXPECT_EQ(player().clip, anims_.at(kReload)) << c.reload_time;
    // The rates are 2.5 / 2.5 = 1, then 2.5 / 0.2 = 12.5 cut to 4, and 2.5 / 20 = 0.125 raised to
    // 0.25.
    EXPECT_FLOAT_EQ(player().speed, c.rate) << c.reload_time;
    EXPECT_FLOAT_EQ(player().blend_time, 0.1f);
  }
  EXPECT_EQ(player().prev_clip, anims_.at(kReload));  // the last case crossfaded from the one before
  // The stage ends; the reload clip runs out and idle comes back over 0.15 s.
  weapon().busy = 0;
  // A time far past the 2.5 s clip makes it count as ended; without that the reload clip would be
  // left to run on.
  w_.get_mut<models::AnimPlayer>(root_)->time = 100.0f;
  step(0.016);
  EXPECT_EQ(player().clip, anims_.at(kIdle));
  EXPECT_FLOAT_EQ(player().speed, 1.0f);
  EXPECT_FLOAT_EQ(player().blend_time, 0.15f);
}

TEST_F(ViewModelAnimation, ShotsPlayTheFireClipOncePerFrame) {
  weapon().shots += 2;  // two shots in one frame
  step(0.016);
  EXPECT_EQ(player().clip, anims_.at(kFire));
  // Halfway through the 0.2 s clip, so it has not ended, and a restart would show as a time of 0.
  w_.get_mut<models::AnimPlayer>(root_)->time = 0.1f;
  step(0.016);
  EXPECT_FLOAT_EQ(player().time, 0.1f);  // not restarted
}

TEST(ViewModelAimLayer, ChoiceByButtonModeAndClips) {
  WeaponAnims both, up_only, short_list;
  both.clips.resize(33);
  both.clips[kAdsUp] = clip("up", 10);
  both.clips[kAdsDown] = clip("down", 10);
  // 32 entries are the shortest list that is accepted: it reaches slot 31 but has no slot 32, so
  // the raised pose has to serve for lowering too. The list of 31 below falls just short.
  up_only.clips.resize(32);
  up_only.clips[kAdsUp] = clip("up", 10);
  short_list.clips.resize(31);
  struct Case {
    const WeaponAnims* anims;
    bool button;
    std::uint8_t mode;
    float aim;
    std::optional<AimLayer> want;
  };
  const Case cases[] = {
      {&both, true, 0, 0.25f, AimLayer{kAdsUp, 0.25f}},
      {&both, false, 0, 0.25f, AimLayer{kAdsDown, 0.75f}},
      {&both, true, 2, 0.25f, AimLayer{kAdsDown, 0.75f}},  // a reload lowers the sights
      {&up_only, false, 0, 0.25f, AimLayer{kAdsUp, 0.25f}},
      {&up_only, true, 0, 0.6f, AimLayer{kAdsUp, 0.6f}},
      {&short_list, true, 0, 1.0f, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(aim_layer(*c.anims, c.button, c.mode, c.aim), c.want) << c.button << " " << int(c.mode) << " " << c.aim;
}

TEST(ViewModelAimLayer, AChangedClipFadesOutOverATenthOfASecond) {
  models::AnimPlayer p;
  const models::Clip up = clip("up", 10), down = clip("down", 10);
  set_pose_layer(p, down, 0.4f, 0.016f);
  EXPECT_EQ(p.overlay, down);
  EXPECT_FALSE(p.overlay2);
  // The fade begins in the same call that changes the clip: 0.025 s of the 0.1 s are gone, which
  // leaves a weight of 0.75. The old clip keeps the position 0.4 it had.
  set_pose_layer(p, up, 0.6f, 0.025f);
  EXPECT_EQ(p.overlay, up);
  EXPECT_FLOAT_EQ(p.overlay_phase, 0.6f);
  EXPECT_EQ(p.overlay2, down);
  EXPECT_FLOAT_EQ(p.overlay2_phase, 0.4f);
  EXPECT_FLOAT_EQ(p.overlay2_weight, 0.75f);
  set_pose_layer(p, up, 0.7f, 0.05f);
  EXPECT_FLOAT_EQ(p.overlay2_weight, 0.25f);
  // The remaining 0.25 is less than the 0.5 this step takes off, so the old clip is released and
  // not kept at weight zero.
  set_pose_layer(p, up, 0.8f, 0.05f);
  EXPECT_FALSE(p.overlay2);
}

TEST_F(ViewModelAnimation, HiddenWhenDeadAndForSlotZeroDuringAKillcam) {
  const eng::Entity second_root = view_model(1);
  pawn(1);
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
  killcam::Killcam kc;
  kc.replay = killcam::Replay{};
  w_.insert_resource(std::move(kc));
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Hidden);
  EXPECT_EQ(*w_.get<eng::Visibility>(second_root), eng::Visibility::Inherited);
  // The replay is cleared first, so that the hidden view model below can only be due to the dead
  // pawn.
  w_.resource_mut<killcam::Killcam>().replay.reset();
  w_.insert(pawn_, movement::Dead{});
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Hidden);
  EXPECT_EQ(*w_.get<eng::Visibility>(second_root), eng::Visibility::Inherited);
}

// While the fly camera flies, no view model shows; after the flight they do again.
TEST_F(ViewModelAnimation, HiddenWhileTheFlyCameraFlies) {
  const eng::Entity second_root = view_model(1);
  pawn(1);
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
  flycam::Flycam fc;
  fc.flying = true;
  w_.insert_resource(fc);
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Hidden);
  EXPECT_EQ(*w_.get<eng::Visibility>(second_root), eng::Visibility::Hidden);
  w_.resource_mut<flycam::Flycam>().flying = false;
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
  EXPECT_EQ(*w_.get<eng::Visibility>(second_root), eng::Visibility::Inherited);
}

// A call-in's hands start each phase's clip once, fitted to the phase (the
// held phase at rate 1), track the shots meanwhile and hide the view model
// while the gun is kept down; without them the gun's own clips come back.
TEST_F(ViewModelAnimation, CallInHandsPlayEachPhasesClip) {
  WeaponAnims& anims = *w_.get_mut<WeaponAnims>(root_);
  anims.clips[kRaise] = clip("vm_raise", 30);  // 1 s
  anims.clips[kDrop] = clip("vm_drop", 15);    // 0.5 s
  anims.clips[25] = clip("vm_press", 30);
  // Copied after the three clips are added, because the fixture's anims_ does not have them.
  const WeaponAnims clips = anims;
  using P = killstreaks::hands::HandsPhase;
  auto phone = std::make_shared<weapons::WeaponStats>();
  phone->name = "killstreak_uav_mp";
  killstreaks::hands::HardpointHands hands;
  hands.weapon = phone;
  w_.insert(pawn_, hands);
  struct Case {
    P phase;
    float start, end;
    std::size_t slot;
    float rate, crossfade;
  };
  // Rates are clip length over phase length: the press is 1 / 0.25 = 4, putting away 0.5 / 1 = 0.5
  // and raising the gun 1 / 4 = 0.25. The hold phase has no length, so it plays idle at rate 1.
  const Case cases[] = {
      {P::LowerGun, 10.0f, 10.5f, kDrop, 1.0f, 0.1f},   {P::RaiseItem, 10.5f, 11.5f, kRaise, 1.0f, 0.0f},
      {P::Hold, 11.5f, 11.5f, kIdle, 1.0f, 0.15f},      {P::Press, 12.0f, 12.25f, 25, 4.0f, 0.05f},
      {P::PutAway, 12.25f, 13.25f, kDrop, 0.5f, 0.1f},  {P::RaiseGun, 13.25f, 17.25f, kRaise, 0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    auto& h = *w_.get_mut<killstreaks::hands::HardpointHands>(pawn_);
    h.phase = c.phase;
    h.phase_start = c.start;
    h.phase_end = c.end;
    step(0.016);
    EXPECT_EQ(player().clip, clips.at(c.slot));
    EXPECT_FLOAT_EQ(player().speed, c.rate);
    EXPECT_FLOAT_EQ(player().blend_time, c.crossfade);
    EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
    // The same phase does not start its clip again.
    w_.get_mut<models::AnimPlayer>(root_)->time = 0.1f;
    step(0.016);
    EXPECT_FLOAT_EQ(player().time, 0.1f);
  }
  // A shot while the hands are busy plays nothing, now or after them.
  weapon().shots += 1;
  step(0.016);
  EXPECT_EQ(player().clip, clips.at(kRaise));
  // This phase keeps the hands component on the pawn but has nothing to show, so the view model is
  // hidden.
  w_.get_mut<killstreaks::hands::HardpointHands>(pawn_)->phase = P::GunDown;
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Hidden);
  w_.remove<killstreaks::hands::HardpointHands>(pawn_);
  // The raise is made to end so that the gun's own rules choose again. Idle, not the fire clip,
  // must follow: the shot fired during the call-in was already counted as seen.
  w_.get_mut<models::AnimPlayer>(root_)->time = 100.0f;
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
  EXPECT_EQ(player().clip, clips.at(kIdle));
}

// The hub's supply reveal keeps the hand-held view out of its staged view.
TEST_F(ViewModelAnimation, HiddenWhileTheSupplyRevealIsStaged) {
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
  w_.insert(pawn_, PutAway{});
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Hidden);
  w_.remove<PutAway>(pawn_);
  step(0.016);
  EXPECT_EQ(*w_.get<eng::Visibility>(root_), eng::Visibility::Inherited);
}

TEST_F(ViewModelAnimation, NamedClipOverridesEveryAction) {
  ::setenv("TARNWICK_VMANIM", "VM_Reload", 1);
  // The name differs from the clip's only in case. SetUp has already run a frame without the
  // variable, so it must be read again on each frame.
  step(0.016);
  EXPECT_EQ(player().clip, anims_.at(kReload));
  EXPECT_FLOAT_EQ(player().speed, 0.3f);
  w_.get_mut<models::AnimPlayer>(root_)->time = 0.5f;
  weapon().shots += 1;
  step(0.016);
  ::unsetenv("TARNWICK_VMANIM");
  // The variable is removed before the checks so that it cannot leak into later tests of the same
  // process. An unchanged time shows that neither the shot nor the repeated name restarted the
  // clip.
  EXPECT_EQ(player().clip, anims_.at(kReload));
  EXPECT_FLOAT_EQ(player().time, 0.5f);
}

TEST_F(ViewModelAnimation, InspectStartsFromIdleAndStopsOnAim) {
  w_.get_mut<weapons::WeaponInput>(pawn_)->inspect = true;
  step(0.016);
  EXPECT_TRUE(w_.get<WeaponMotion>(root_)->inspect_requested);
  w_.get_mut<weapons::WeaponInput>(pawn_)->inspect = false;
  // Set by hand, since the step under test must neither advance the time nor reset it while the
  // request stays on.
  w_.get_mut<WeaponMotion>(root_)->inspect_time = 1.0f;  // the pose advances it
  step(0.016);
  EXPECT_TRUE(w_.get<WeaponMotion>(root_)->inspect_requested);
  EXPECT_FLOAT_EQ(w_.get<WeaponMotion>(root_)->inspect_time, 1.0f);
  w_.get_mut<weapons::WeaponInput>(pawn_)->aim = true;
  step(0.016);
  EXPECT_FALSE(w_.get<WeaponMotion>(root_)->inspect_requested);
}

}  // namespace
}  // namespace viewmodel
