// Weapon switching on loadouts built from the test zone (rifle ak47, pistol
// beretta; drop 0.4 s, raise 0.5 s, first raise 0.9 s, quick drop 0.25 s,
// empty drop 0.3 s, empty raise 0.7 s; the pistol's quick raise 0.2 s):
// drop and raise times by kind, retargeting mid-switch, the launcher's
// quick toggle, the claymore's return, blocked requests, the keys and the
// last stand's pistol.
#include "game/loadout/switch.hpp"

#include <gtest/gtest.h>

#include "game/loadout/test_zone.hpp"

namespace loadout {
namespace {

// Each spec is a weapon name, a colon and an optional attachment, so "m16:gl" builds the rifle
// with its launcher. The inventory weapon is given by its full record name instead, such as
// "rpg_mp".
PawnClass make_class(std::vector<std::string> specs, std::vector<std::string> perks = {},
                     std::optional<std::string> inventory = std::nullopt) {
  PawnClass c;
  c.name = "switch";
  for (auto& s : specs) c.guns.push_back({s, s, std::nullopt, 0});
  c.perks = std::move(perks);
  c.inventory = std::move(inventory);
  return c;
}

// One player's switch state, kept between steps. The request lives here rather than in step(), so
// a test can see whether weapon_switch_step took it away.
struct Pawn {
  Loadout l;
  weapons::WeaponState live;
  weapons::WeaponInput input;
  SwitchInput request;
  bool offhand = false, downed = false;

  explicit Pawn(const PawnClass& c) {
    auto built = build_loadout(test_zones(), c, false);
    // A fatal assertion returns from its function, which a constructor does not permit. A failed
    // build is therefore only recorded, and the members stay at their defaults.
    EXPECT_TRUE(built);
    if (built) {
      l = std::move(built->loadout);
      live = std::move(built->live);
    }
  }
  // Without a slot the earlier request is left as it stands. Time is passed in by the caller, so a
  // phase advances only as far as the `now` given here.
  void step(float now, std::optional<std::size_t> slot = std::nullopt) {
    if (slot) request.slot = slot;
    weapon_switch_step(l, live, input, request, {now, offhand, downed});
  }
  std::string held() const { return live.stats ? live.stats->name : "none"; }
};

TEST(WeaponSwitch, RifleToPistolAndBack) {
  Pawn p(make_class({"ak47:", "beretta:"}));
  struct Step {
    float now;
    std::optional<std::size_t> request;
    std::uint8_t phase;
    bool raising;
    float end;
    std::uint8_t kind;
    const char* held;
  };
  // Each end is the step's time plus the phase's length: the quick drop ends at 0.25, the pistol's
  // first raise at 0.25 + 0.9 = 1.15, and its later quick raise at 3.25 + 0.2 = 3.45. Rows that
  // are idle keep the values of the raise that just finished.
  const std::vector<Step> steps = {
      {0.0f, 1, kPhaseSwitching, false, 0.25f, kRaiseQuick, "ak47_mp"},  // quick drop toward a pistol
      {0.2f, {}, kPhaseSwitching, false, 0.25f, kRaiseQuick, "ak47_mp"},
      {0.25f, {}, kPhaseSwitching, true, 1.15f, kRaiseFirst, "beretta_mp"},  // its first raise
      {1.15f, {}, kPhaseIdle, true, 1.15f, kRaiseFirst, "beretta_mp"},
      {2.0f, 0, kPhaseSwitching, false, 2.4f, kRaiseNormal, "beretta_mp"},
      {2.4f, {}, kPhaseSwitching, true, 2.9f, kRaiseNormal, "ak47_mp"},
      {2.9f, {}, kPhaseIdle, true, 2.9f, kRaiseNormal, "ak47_mp"},
      {3.0f, 1, kPhaseSwitching, false, 3.25f, kRaiseQuick, "ak47_mp"},
      {3.25f, {}, kPhaseSwitching, true, 3.45f, kRaiseQuick, "beretta_mp"},  // now its quick raise
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    // Pressed anew before each step, because the step clears it. The rows that end idle expect it
    // cleared too, so the frame that finishes a raise still holds the trigger back.
    p.input.fire = true;
    p.step(s.now, s.request);
    EXPECT_EQ(p.l.switch_phase, s.phase);
    EXPECT_EQ(p.l.raising, s.raising);
    EXPECT_FLOAT_EQ(p.l.phase_end, s.end);
    EXPECT_EQ(p.l.raise_kind, s.kind);
    EXPECT_EQ(p.held(), s.held);
    EXPECT_FALSE(p.input.fire) << "the trigger is held back while a switch runs";
  }
  // This step finishes the raise that ended at 3.45. The step at 4.1 is then the first one with no
  // switch running, and it must leave the trigger alone.
  p.step(4.0f);
  p.input.fire = true;
  p.step(4.1f);
  EXPECT_TRUE(p.input.fire);
  // The rifle's state came back as it was stored; the pistol's entry is the live one.
  EXPECT_FALSE(p.l.stored[1]);
  ASSERT_TRUE(p.l.stored[0]);
  EXPECT_EQ(p.l.stored[0]->clip, 30u);
  EXPECT_EQ(p.l.previous_slot, 0u);
}

TEST(WeaponSwitch, RequestsDuringASwitch) {
  {
    SCOPED_TRACE("a request during a raise drops from the reached height");
    Pawn p(make_class({"ak47:", "beretta:"}));
    // The raise is set up by hand with a length of 1 s, so the time 0.3 is also the height
    // reached, 30 %.
    p.l.switch_phase = kPhaseSwitching;
    p.l.raising = true;
    p.l.phase_start = 0.0f;
    p.l.phase_end = 1.0f;
    p.step(0.3f, 1);
    EXPECT_FALSE(p.l.raising);
    EXPECT_EQ(p.l.switch_target, 1u);
    // The quick drop toward the pistol takes 0.25 s from full height, so 30 % of the height needs
    // 0.075 s and ends at 0.375. The start is moved back to 0.125, before the request, so that the
    // phase still spans a full 0.25 s.
    EXPECT_FLOAT_EQ(p.l.phase_end, 0.3f + 0.3f * 0.25f);
    EXPECT_FLOAT_EQ(p.l.phase_start, 0.3f - 0.7f * 0.25f);
  }
  {
    SCOPED_TRACE("back to the weapon being put away: it rises from where it is");
    Pawn p(make_class({"ak47:", "beretta:"}));
    p.step(0.0f, 1);
    p.step(0.15f, 0);  // 60 % of the 0.25 s drop
    EXPECT_TRUE(p.l.raising);
    EXPECT_EQ(p.l.raise_kind, kRaiseNormal);
    // The share already dropped is the share to raise again: 0.6 of the 0.5 s normal raise is 0.3
    // s, which ends at 0.45. The next step at 0.46 is just past it.
    EXPECT_FLOAT_EQ(p.l.phase_end, 0.15f + 0.6f * 0.5f);
    p.step(0.46f);
    EXPECT_EQ(p.l.switch_phase, kPhaseIdle);
    EXPECT_EQ(p.held(), "ak47_mp");
    EXPECT_EQ(p.l.raised_slots, 1u) << "the pistol was never raised";
  }
  {
    SCOPED_TRACE("retarget while dropping keeps the times");
    Pawn p(make_class({"ak47:", "beretta:"}, {}, "rpg_mp"));
    p.step(0.0f, 1);
    // Slot 2 is the inventory weapon, after the two guns. Only the target changes; the end stays
    // that of the quick drop begun toward the pistol.
    p.step(0.1f, 2);
    EXPECT_EQ(p.l.switch_target, 2u);
    EXPECT_FLOAT_EQ(p.l.phase_end, 0.25f);
    p.step(0.25f);
    EXPECT_EQ(p.held(), "rpg_mp");
  }
}

TEST(WeaponSwitch, EmptyWeaponsUseTheirEmptyTimes) {
  Pawn p(make_class({"ak47:", "beretta:"}));
  // Both clips are emptied since the drop looks at the weapon in the hands and the raise at the
  // stored one.
  p.live.clip = 0;
  p.l.stored[1]->clip = 0;
  p.step(0.0f, 1);
  EXPECT_EQ(p.l.raise_kind, kRaiseEmpty);
  // The empty drop of 0.3 s wins over the quick drop of 0.25 s, although the target is a pistol.
  EXPECT_FLOAT_EQ(p.l.phase_end, 0.3f);
  p.step(0.3f);
  EXPECT_EQ(p.l.raise_kind, kRaiseEmpty);
  // 0.3 + 0.7 = 1.0: the empty raise also wins over the first raise, which would have ended at
  // 1.2.
  EXPECT_FLOAT_EQ(p.l.phase_end, 1.0f);
}

TEST(WeaponSwitch, LauncherToggleAndInventory) {
  Pawn p(make_class({"m16:gl", "beretta:"}));
  // The launcher takes slot 2, after the rifle in 0 and the pistol in 1.
  ASSERT_EQ(p.l.alt_kind, kAltUnderBarrel);
  const SwitchKeys key3{true, false, false, true, 0.0f};
  ASSERT_EQ(switch_request_from_keys(p.l, key3), 2u);
  p.step(0.0f, 2);
  EXPECT_EQ(p.l.switch_phase, kPhaseToggle);
  EXPECT_FLOAT_EQ(p.l.phase_end, 0.05f);
  p.step(0.05f);
  EXPECT_EQ(p.held(), "gl_m16_mp");
  EXPECT_FLOAT_EQ(p.l.phase_end, 0.65f);  // the launcher's raise time
  p.step(0.66f);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle);
  // Key 3 again goes back to the previous slot the same way.
  ASSERT_EQ(switch_request_from_keys(p.l, key3), 0u);
  p.step(1.0f, 0);
  EXPECT_EQ(p.l.switch_phase, kPhaseToggle);
  p.step(1.05f);
  EXPECT_EQ(p.held(), "m16_gl_mp");
  // 1.05 + 0.6 = 1.65: coming back, the rifle rises over the toggle's 0.6 s and not over its own
  // 0.5 s raise time.
  EXPECT_FLOAT_EQ(p.l.phase_end, 1.65f);
  p.step(1.66f);
  // From the pistol the launcher is a normal switch.
  p.step(2.0f, 1);
  p.step(2.25f);
  // The pistol's first raise ends at 2.25 + 0.9 = 3.15, so this step leaves it idle in the hands.
  p.step(3.2f);
  ASSERT_EQ(p.held(), "beretta_mp");
  p.step(4.0f, 2);
  EXPECT_EQ(p.l.switch_phase, kPhaseSwitching);
  // From the pistol the ordinary 0.4 s drop applies instead of the 0.05 s toggle.
  EXPECT_FLOAT_EQ(p.l.phase_end, 4.4f);
}

TEST(WeaponSwitch, SpentClaymoreReturnsByItself) {
  Pawn p(make_class({"ak47:", "beretta:"}, {}, "claymore_mp"));
  p.step(0.0f, 2);
  p.step(0.4f);
  // The 0.4 s drop and the 0.9 s first raise end here, so the claymore is idle before its rounds
  // are taken away.
  p.step(1.3f);
  ASSERT_EQ(p.held(), "claymore_mp");
  ASSERT_EQ(p.l.switch_phase, kPhaseIdle);
  // With clip and reserve both at zero the claymore counts as spent, and next_shot_at sets the
  // earliest moment of the return.
  p.live.clip = 0;
  p.live.reserve = 0;
  p.live.next_shot_at = 2.0f;
  p.step(1.5f);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle) << "not before it may fire again";
  p.step(2.0f);
  EXPECT_EQ(p.l.switch_phase, kPhaseSwitching);
  // No slot was requested; the target is the one held before the claymore.
  EXPECT_EQ(p.l.switch_target, 0u);
}

TEST(WeaponSwitch, BlockedRequests) {
  Pawn p(make_class({"ak47:", "beretta:"}));
  p.step(0.0f, 5);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle) << "no such slot";
  p.step(0.0f, 0);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle) << "already in the hands";
  p.offhand = true;
  p.step(0.0f, 1);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle);
  // Were the request kept, the switch would start by itself once the throw ended.
  EXPECT_FALSE(p.request.slot) << "the request is dropped";
  p.offhand = false;
  p.step(0.0f, 1);
  p.offhand = true;
  // The drop begun at 0.0 ends now, so the pistol comes up despite the throw, while the new
  // request for slot 0 has no effect.
  p.step(0.25f, 0);
  EXPECT_TRUE(p.l.raising) << "a running switch goes on";
  EXPECT_EQ(p.held(), "beretta_mp");
  p.offhand = false;
  p.downed = true;
  // The raise ended at 1.15, so this step goes idle, and being downed refuses the way back to the
  // rifle.
  p.step(2.0f, 0);
  EXPECT_EQ(p.l.switch_phase, kPhaseIdle);
  EXPECT_EQ(p.held(), "beretta_mp");
}

TEST(WeaponSwitch, KeysAndWheel) {
  Pawn three(make_class({"ak47:", "m16:", "beretta:"}, {"specialty_twoprimaries"}, "rpg_mp"));
  ASSERT_EQ(three.l.gun_count(), 3u);
  struct Case {
    const char* what;
    SwitchKeys keys;
    std::size_t live;
    std::optional<std::size_t> want;
  };
  // The keys are listed as any key, 1, 2, 3 and wheel. Key 1 wins over key 2 and the wheel. The
  // wheel moves one gun forward whatever its sign or size: -1 goes from slot 2 round to 0, and 2
  // goes from 0 to 1.
  const std::vector<Case> cases = {
      {"key 1", {true, true, true, false, 1}, 2, 0},
      {"key 2", {true, false, true, false, 0}, 0, 1},
      {"wheel from the last gun wraps", {false, false, false, false, -1}, 2, 0},
      {"wheel with another key", {true, false, false, false, 2}, 0, 1},
      {"key 3 to the inventory", {true, false, false, true, 0}, 0, 3},
      {"key 3 back", {true, false, false, true, 0}, 3, 1},
      {"wheel leaves the inventory for the previous", {false, false, false, false, 1}, 3, 1},
      {"another key only", {true, false, false, false, 0}, 0, {}},
      {"nothing", {false, false, false, false, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so that only the live slot differs; the previous slot is 1
    // throughout, which is where leaving slot 3 leads.
    Loadout l = three.l;
    l.previous_slot = 1;
    l.live_slot = c.live;
    EXPECT_EQ(switch_request_from_keys(l, c.keys), c.want) << c.what;
  }
  Pawn one(make_class({"ak47:"}));
  // With a single gun the wheel has no other slot to go to, and key 2 has no gun to pick.
  EXPECT_FALSE(switch_request_from_keys(one.l, {false, false, false, false, 1}));
  EXPECT_FALSE(switch_request_from_keys(one.l, {true, false, true, false, 0}));
}

TEST(WeaponSwitch, LastStandPistol) {
  {
    SCOPED_TRACE("two rifles: a beretta slot is added and raised loaded");
    Pawn p(make_class({"ak47:", "m16:"}, {"specialty_twoprimaries"}, "rpg_mp"));
    // A partly used clip shows that the rifle's live state is stored before the pistol replaces
    // it.
    p.live.clip = 3;
    ASSERT_TRUE(last_stand_pistol(test_zones(), p.l, p.live, 5.0f));
    ASSERT_EQ(p.l.weapons.size(), 4u);
    EXPECT_EQ(p.l.weapons[3].spec, "beretta:");
    EXPECT_EQ(p.l.live_slot, 3u);
    EXPECT_EQ(p.held(), "beretta_mp");
    EXPECT_EQ(p.live.clip, 15u);
    // The reserve is filled to the maximum of 45, not to the starting 30.
    EXPECT_EQ(p.live.reserve, 45u);
    EXPECT_EQ(p.l.stored[0]->clip, 3u);
    EXPECT_TRUE(p.l.raising);
    // 5.0 + 0.5: the pistol rises over its normal raise time, although it was never raised before.
    EXPECT_FLOAT_EQ(p.l.phase_end, 5.5f);
  }
  {
    SCOPED_TRACE("the class's own pistol");
    Pawn p(make_class({"ak47:", "beretta:"}));
    // An empty reserve shows that a pistol already owned is refilled as well, with no slot added.
    p.l.stored[1]->reserve = 0;
    ASSERT_TRUE(last_stand_pistol(test_zones(), p.l, p.live, 0.0f));
    EXPECT_EQ(p.l.weapons.size(), 2u);
    EXPECT_EQ(p.l.live_slot, 1u);
    EXPECT_EQ(p.live.reserve, 45u);
  }
}

TEST(WeaponSwitch, AltWeaponAmmo) {
  Pawn p(make_class({"ak47:", "beretta:"}, {}, "rpg_mp"));
  // The rifle's counts are passed in but not used while the rpg is stored; the 3 rounds come from
  // the stored state.
  auto a = loadout_alt_weapon_ammo(p.live.clip, p.live.reserve, p.l);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, p.l.stats[2]);
  EXPECT_EQ(a->second, 3u);
  // A slot without a stored state still yields a record, with 0 rounds.
  p.l.stored[2].reset();
  EXPECT_EQ(loadout_alt_weapon_ammo(0, 0, p.l)->second, 0u);
  p.l.live_slot = 2;
  // With the rpg itself in the hands the passed counts are the current ones: 1 + 4 = 5.
  EXPECT_EQ(loadout_alt_weapon_ammo(1, 4, p.l)->second, 5u);
  Pawn none(make_class({"ak47:"}));
  EXPECT_FALSE(loadout_alt_weapon_ammo(0, 0, none.l));
}

}  // namespace
}  // namespace loadout
