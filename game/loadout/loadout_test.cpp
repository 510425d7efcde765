// Classes into loadouts over a small zone of weapon definitions: slots,
// labels, camos, the sidearm rule, alternate and inventory weapons, the
// ammunition rules and the perks' effects; the developer class and the
// laser spec rule.
#include "game/loadout/loadout.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "game/loadout/stats.hpp"
#include "game/loadout/test_zone.hpp"
#include "game/loadout/variants.hpp"

namespace loadout {
namespace {

ClassGun gun(std::string spec, std::string label = "G", std::uint64_t camo = 0) {
  return {std::move(spec), std::move(label), std::nullopt, camo};
}

PawnClass make_class(std::vector<ClassGun> guns, std::vector<std::string> perks = {},
                     std::optional<std::string> inventory = std::nullopt, std::uint64_t inv_camo = 0) {
  PawnClass c;
  c.name = "test";
  c.guns = std::move(guns);
  c.perks = std::move(perks);
  c.inventory = std::move(inventory);
  c.inventory_camo = inv_camo;
  return c;
}

// What one slot should hold right after the build, before a shot is fired.
struct SlotWant {
  std::string spec, label;
  std::uint64_t camo;
  std::uint32_t clip, reserve;
};

// Each case gives a class and the slots it should become, in slot order: the guns that resolved,
// then the launcher or inventory item, if there is one.
TEST(ClassLoadout, ClassesBecomeSlots) {
  struct Case {
    const char* what;
    PawnClass cls;
    std::vector<SlotWant> slots;
    std::uint32_t alt_kind;
    // Compared just for cases that have an alternate weapon.
    float alt_raise;
  };
  // Some results are easy to miss. The claymore asks for camo 4 and ends with 0, while the RPG
  // keeps its 3. The M16 replaced by the pistol loses its camo 2 along with its spec and label.
  // Extra ammunition raises the reserve and leaves the clip alone: 90 becomes 120 for the AK and
  // 30 becomes 45 for the M9. When the first gun does not resolve, the pistol moves up to slot 0
  // and is the weapon in the hands.
  const std::vector<Case> cases = {
      {"launcher on the primary",
       make_class({gun("m16:gl", "M16"), gun("beretta:", "M9")}),
       {{"m16:gl", "M16", 0, 30, 60}, {"beretta:", "M9", 0, 15, 30}, {"gl_m16:", "M203", 0, 1, 0}},
       kAltUnderBarrel,
       0.6f},
      {"the other launcher name",
       make_class({gun("ak47:gl", "AK"), gun("beretta:", "M9")}),
       {{"ak47:gl", "AK", 0, 30, 90}, {"beretta:", "M9", 0, 15, 30}, {"gl_ak47:", "GP-25", 0, 1, 1}},
       kAltUnderBarrel,
       0.6f},
      {"an inventory item wins over the launcher",
       make_class({gun("m16:gl", "M16"), gun("beretta:", "M9")}, {}, "claymore_mp", 4),
       {{"m16:gl", "M16", 0, 30, 60}, {"beretta:", "M9", 0, 15, 30}, {"claymore:", "Claymore", 0, 1, 1}},
       kAltInventory,
       0.0f},
      {"the launcher keeps its camo",
       make_class({gun("ak47:", "AK", 5), gun("beretta:", "M9")}, {}, "rpg_mp", 3),
       {{"ak47:", "AK", 5, 30, 90}, {"beretta:", "M9", 0, 15, 30}, {"rpg:", "RPG-7", 3, 1, 2}},
       kAltInventory,
       0.0f},
      {"a second rifle becomes the pistol",
       make_class({gun("ak47:", "AK"), gun("m16:", "M16", 2)}),
       {{"ak47:", "AK", 0, 30, 90}, {"beretta:", "M9", 0, 15, 30}},
       kAltNone,
       0.0f},
      {"two rifles with the perk",
       make_class({gun("ak47:", "AK"), gun("m16:", "M16", 2)}, {"specialty_twoprimaries"}),
       {{"ak47:", "AK", 0, 30, 90}, {"m16:", "M16", 2, 30, 60}},
       kAltNone,
       0.0f},
      {"extra ammunition",
       make_class({gun("ak47:", "AK"), gun("beretta:", "M9")}, {"specialty_extraammo"}),
       {{"ak47:", "AK", 0, 30, 120}, {"beretta:", "M9", 0, 15, 45}},
       kAltNone,
       0.0f},
      {"a gun that does not resolve is dropped",
       make_class({gun("nosuch:", "X"), gun("beretta:", "M9")}),
       {{"beretta:", "M9", 0, 15, 30}},
       kAltNone,
       0.0f},
      {"an optional game's second gun is never replaced, and drops when absent",
       make_class({gun("ak47:", "AK"), gun("ulkor_m4:", "M4")}),
       {{"ak47:", "AK", 0, 30, 90}},
       kAltNone,
       0.0f},
  };
  const auto& zones = test_zones();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto built = build_loadout(zones, c.cls, false);
    ASSERT_TRUE(built);
    const Loadout& l = built->loadout;
    // The three vectors run in parallel, one entry per slot. Their sizes are asserted first
    // because a failed ASSERT leaves the test before the loop can index past an end.
    ASSERT_EQ(l.weapons.size(), c.slots.size());
    ASSERT_EQ(l.stats.size(), c.slots.size());
    ASSERT_EQ(l.stored.size(), c.slots.size());
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(l.weapons[i].spec, c.slots[i].spec);
      EXPECT_EQ(l.weapons[i].label, c.slots[i].label);
      EXPECT_EQ(l.weapons[i].camo, c.slots[i].camo);
      // A new loadout starts with slot 0 in the hands, so that slot's state is in `live` and the
      // others are in `stored`.
      const weapons::WeaponState& s = i == 0 ? built->live : *l.stored[i];
      // State and slot must share one record, not hold equal copies: lookups such as
      // `loadout_slot_of_def` take a pointer to the record.
      EXPECT_EQ(s.stats, l.stats[i]);
      EXPECT_EQ(s.clip, c.slots[i].clip);
      EXPECT_EQ(s.reserve, c.slots[i].reserve);
    }
    EXPECT_FALSE(l.stored[0]) << "the live slot's entry is empty";
    EXPECT_EQ(l.alt_kind, c.alt_kind);
    if (c.alt_kind != kAltNone) {
      // The alternate weapon comes after the guns, so its slot index depends on how many guns
      // resolved.
      EXPECT_EQ(l.alt_slot, c.slots.size() - 1);
      EXPECT_FLOAT_EQ(l.alt_raise_time, c.alt_raise);
    }
    EXPECT_EQ(l.live_slot, 0u);
    EXPECT_EQ(l.raised_slots, 1u);
    EXPECT_EQ(l.switch_phase, kPhaseIdle);
    // The class copy holds only the guns that became slots.
    EXPECT_EQ(l.cls.guns.size(), l.gun_count());
  }
}

// Without the perks both scales are exactly 1. The last check uses a class in which neither gun
// resolves: the build then returns nothing instead of a loadout without weapons.
TEST(ClassLoadout, PerkEffectsAndNoGuns) {
  const auto& zones = test_zones();
  auto plain = build_loadout(zones, make_class({gun("ak47:")}), false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->sprint_scale, 1.0f);
  EXPECT_EQ(plain->damage_scale, 1.0f);
  auto perks = build_loadout(zones, make_class({gun("ak47:")}, {"specialty_longersprint", "specialty_armorvest"}), false);
  ASSERT_TRUE(perks);
  EXPECT_EQ(perks->sprint_scale, 2.0f);
  EXPECT_EQ(perks->damage_scale, 0.75f);
  EXPECT_FALSE(build_loadout(zones, make_class({gun("nosuch:"), gun("ulkor_m4:")}), false));
}

TEST(ClassLoadout, LaserIsAddedOnce) {
  const auto& zones = test_zones();
  // One gun already has the laser and the other has no colon at all, so this covers both not
  // doubling the attachment and completing a bare name.
  auto built = build_loadout(zones, make_class({gun("ak47:irlaser"), gun("beretta")}), true);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->loadout.weapons[0].spec, "ak47:irlaser");
  EXPECT_EQ(built->loadout.weapons[1].spec, "beretta:irlaser");
  // The laser changes no stat: the record is the plain weapon's.
  EXPECT_EQ(built->loadout.stats[0]->name, "ak47_mp");
}

TEST(ClassLoadout, SpecWithLaser) {
  struct Case {
    const char* spec;
    bool add;
    const char* want;
  };
  // Existing lasers are dropped before one is added, so "irlaser+acog" comes out as
  // "acog+irlaser", with the laser moved to the end. "irlaser++acog+irlaser" splits into four
  // pieces, of which just "acog" survives. A bare "m16" gains its colon even when nothing is
  // added.
  for (const Case& c : std::vector<Case>{{"m16", false, "m16:"},
                                         {"m16", true, "m16:irlaser"},
                                         {"m16:acog", true, "m16:acog+irlaser"},
                                         {"m16:irlaser+acog", true, "m16:acog+irlaser"},
                                         {"m16:irlaser++acog+irlaser", false, "m16:acog"},
                                         {"m16:", false, "m16:"}})
    EXPECT_EQ(weapon_spec_with_irlaser(c.spec, c.add), c.want) << c.spec;
}

TEST(ClassLoadout, HeldWeaponsAndSlotOfDef) {
  const auto& zones = test_zones();
  auto built = build_loadout(zones, make_class({gun("ak47:"), gun("beretta:", "M9")}, {}, "rpg_mp"), false);
  ASSERT_TRUE(built);
  Loadout& l = built->loadout;
  // Differs from the full clip of 30, so `held[0]` must have been filled from the state passed in.
  built->live.clip = 7;
  const auto held = loadout_held_weapons(l, built->live);
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].clip, 7u);
  EXPECT_EQ(held[2].stats, l.stats[2]);
  l.stored[1].reset();  // an empty entry is no weapon
  EXPECT_EQ(loadout_held_weapons(l, built->live).size(), 2u);
  // Asserted before the label is read, because the lookup returns a null pointer when no slot
  // holds the record.
  ASSERT_TRUE(loadout_slot_of_def(l, l.stats[2].get()));
  EXPECT_EQ(loadout_slot_of_def(l, l.stats[2].get())->label, "RPG-7");
  EXPECT_FALSE(loadout_slot_of_def(l, nullptr));
}

// The first switch decides whether there is a class at all: without it the perks, inventory and
// camo are ignored.
TEST(DebugClass, SwitchesMakeTheDebugClass) {
  EXPECT_FALSE(debug_class(std::nullopt, "a", "b", "1"));
  // The text after "@" is the camo, and the label is the spec in upper case. A sidearm is added as
  // the second gun. Splitting the perks at commas keeps the empty piece, so ",," gives three
  // entries, and the "+7" shows that the camo accepts a leading plus.
  auto c = debug_class("ak47:acog@5", "specialty_rof,,x", "rpg_mp", "+7");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Debug");
  ASSERT_EQ(c->guns.size(), 2u);
  EXPECT_EQ(c->guns[0], (ClassGun{"ak47:acog", "AK47:ACOG", std::nullopt, 5}));
  EXPECT_EQ(c->guns[1], (ClassGun{"beretta", "BERETTA", std::nullopt, 0}));
  EXPECT_EQ(c->perks, (std::vector<std::string>{"specialty_rof", "", "x"}));
  EXPECT_EQ(c->inventory, "rpg_mp");
  EXPECT_EQ(c->inventory_camo, 7u);
  EXPECT_FALSE(c->special);
  struct Num {
    const char* text;
    std::uint64_t want;
  };
  // The last two rows sit on either side of the largest 64-bit value: the maximum is kept, and one
  // more gives 0 rather than wrapping or being clamped.
  for (const Num& n : std::vector<Num>{{"5", 5},
                                       {"+5", 5},
                                       {"", 0},
                                       {"+", 0},
                                       {"-", 0},
                                       {"-3", 0},
                                       {"x", 0},
                                       {"18446744073709551615", 18446744073709551615ull},
                                       {"18446744073709551616", 0}})
    EXPECT_EQ(switch_number(n.text), n.want) << n.text;
  // A camo that is not a number becomes 0, and the gun itself is kept.
  EXPECT_EQ(debug_class("m4@x", std::nullopt, std::nullopt, std::nullopt)->guns[0].camo, 0u);
}

// Goes past each limit at once: three guns where two are kept, an inventory item that is dropped,
// and twenty perks of 500 characters each.
TEST(ReceivedClass, CutToWhatAPlayerMayCarry) {
  PawnClass c = make_class({gun("m16:acog"), gun("beretta:"), gun("ak47:")}, {}, "airstrike_mp");
  // This id does exist, so it is refused for sitting on the wrong weapon, an M16; the id on the
  // second gun belongs to no weapon. Both guns stay and lose just the variant. Indexing with [0]
  // relies on the ak47 having at least one variant.
  c.guns[0].extra = weapon_variants_of({"ak47", {}})[0].id;  // another weapon's variant
  c.guns[1].extra = "nosuch/variant";
  for (int i = 0; i < 20; ++i) c.perks.push_back(std::string(500, 'p'));
  const PawnClass s = sanitize_received_class(c);
  ASSERT_EQ(s.guns.size(), 2u);
  EXPECT_FALSE(s.guns[0].extra);
  EXPECT_FALSE(s.guns[1].extra);
  EXPECT_FALSE(s.inventory);
  // These are upper bounds, so the test accepts a result that keeps fewer or shorter perks.
  EXPECT_LE(s.perks.size(), 8u);
  for (const auto& p : s.perks) EXPECT_LE(p.size(), 64u);
}

}  // namespace
}  // namespace loadout
