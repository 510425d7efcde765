// The view model's clip choice frame by frame.
#include "game/viewmodel/anim.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace viewmodel {
namespace {

VmAnimInputs base() {
  VmAnimInputs in;
  in.magazine = 30;
  in.reload_time = 2.5f, in.reload_empty_time = 3.0f, in.reload_start_time = 0.6f, in.reload_end_time = 0.7f;
  in.rechamber_time = 0.8f, in.sprint_in_time = 0.2f, in.sprint_loop_time = 0.9f, in.sprint_out_time = 0.3f;
  return in;
}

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
  in.clip_loops = false;
  EXPECT_FALSE(vm_anim_actions(st, in).play);  // still firing
  in.clip_ended = true;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kRechamber, 0.8f, 0.05f}));
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kIdle, std::nullopt, 0.15f}));
  // The last shot and an aimed shot.
  in.shots = 2, in.magazine = 0;
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kLastShot);
  EXPECT_FALSE(st.rechamber_pending);
  in.shots = 3, in.magazine = 5, in.aim = 0.8f, in.aim_button = true;
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kAdsFire);
}

TEST(ViewModelAnim, ReloadStagesSprintAndSwitch) {
  VmAnim st;
  VmAnimInputs in = base();
  in.reload = VmAnimInputs::Reload{ReloadStage::Whole, 1};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReload, 2.5f, 0.1f}));
  EXPECT_FALSE(vm_anim_actions(st, in).play);  // the same stage starts once
  in.reload = VmAnimInputs::Reload{ReloadStage::Whole, 2};
  in.magazine = 0;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReloadEmpty, 3.0f, 0.1f}));
  in.reload = VmAnimInputs::Reload{ReloadStage::End, 3};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kReloadEnd, 0.7f, 0.05f}));
  in.reload.reset();
  in.magazine = 30;
  // Sprint in, then the loop each time the clip ends, then out.
  in.sprinting = true;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintIn, 0.2f, 0.1f}));
  in.has_clip = true, in.clip_ended = false;
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.clip_ended = true;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintLoop, 0.9f, 0.05f}));
  in.sprinting = false;
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kSprintOut, 0.3f, 0.05f}));
  // A switch's drop by kind, once; its raise phase starts nothing here.
  in.weapon_switch = VmAnimInputs::Switch{0, 1, 0, 10.0f, 10.4f};
  in.slot_has_clip = [](std::size_t s) { return s == kQuickDrop; };
  AnimPlay drop = *vm_anim_actions(st, in).play;
  EXPECT_EQ(drop.slot, kQuickDrop);
  EXPECT_NEAR(*drop.span, 0.4f, 1e-6f);
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  VmAnim other;
  in.slot_has_clip = [](std::size_t) { return false; };
  EXPECT_EQ(vm_anim_actions(other, in).play->slot, kDrop);  // the kind's clip missing: the plain drop
  in.weapon_switch->phase = 1;
  VmAnim raising;
  EXPECT_FALSE(vm_anim_actions(raising, in).play);
}

TEST(ViewModelAnim, GrenadeKnifeAndInspect) {
  VmAnim st;
  VmAnimInputs in = base();
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Pin, 4.0f, 4.5f};
  EXPECT_EQ(vm_anim_actions(st, in).play, (AnimPlay{kGrenadeHold, 0.5f, 0}));
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Hold, 4.5f, 6.0f};
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.offhand = VmAnimInputs::Offhand{OffhandPhase::Throw, 6.0f, 6.3f};
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kFire);
  in.offhand.reset();
  in.melee = VmAnimInputs::Melee{8.0f, 8.6f, 1};
  EXPECT_EQ(vm_anim_actions(st, in).play->slot, kMelee + 1u);
  EXPECT_FALSE(vm_anim_actions(st, in).play);
  in.melee.reset();

  // The inspect starts only from idle, and any button or aim stops it.
  VmAnim idle;
  VmAnimInputs q = base();
  q.inspect_button = true;
  VmAnimFrame f = vm_anim_actions(idle, q);
  EXPECT_TRUE(vm_inspect_request(false, q, f, idle));
  q.has_clip = true, q.clip_loops = true;
  f = vm_anim_actions(idle, q);
  q.inspect_button = false;
  EXPECT_TRUE(vm_inspect_request(true, q, f, idle));
  q.fire_button = true;
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
  q.fire_button = false;
  q.aim = 0.1f;
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
  q.aim = 0;
  q.sprinting = true;
  f = vm_anim_actions(idle, q);
  EXPECT_FALSE(vm_inspect_request(true, q, f, idle));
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
    std::vector<std::size_t> v(slots);
    return [v](std::size_t s) { return std::find(v.begin(), v.end(), s) != v.end(); };
  };
  FirstClipInputs in;
  in.first_raise_time = 1.2f;
  in.slot_has_clip = have({1, 4, 13, 14, 16, 18});
  EXPECT_EQ(first_clip(in), (AnimPlay{14, 1.2f, 0}));
  in.grenade_shown = true;
  in.offhand_span = 0.5f;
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
  in.weapon_switch->variant = 1;
  EXPECT_EQ(first_clip(in)->slot, 16u);
  // A switch still dropping: the first raise.
  in.weapon_switch->phase = 0;
  EXPECT_EQ(first_clip(in)->slot, 14u);
  // No raise clip: idle at rate 1; no idle either: nothing.
  in.slot_has_clip = have({1});
  EXPECT_EQ(first_clip(in), (AnimPlay{1, std::nullopt, 0}));
  in.slot_has_clip = have({});
  EXPECT_FALSE(first_clip(in));
}

}  // namespace
}  // namespace viewmodel
