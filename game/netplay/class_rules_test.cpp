// Classes the class editor could have built and classes it could not: the
// weapon slots by the stats table's groups, the perks, the first perk's
// equipment, the special grenade and the player's installed games.
#include "game/netplay/class_rules.hpp"

#include <gtest/gtest.h>

#include "testing/drelk/zone/string_table_csv.hpp"

namespace netplay {
namespace {

// Stats table: number (0), stat (1), group (2), name key (3), name (4).
const drelk::zone::generic::StringTable& items() {
  // Built on the first call and reused for each case. class_refusal finds a row by the name in
  // column 4 and reads the group from column 2, while perk_slot reads the number from column 0.
  // The rows carry the cases: rpg's group is neither primary nor pistol, and deagle and
  // specialty_anything must stay absent to be refused.
  static const auto table = testing::drelk::string_table_rows(
      5, {{"25", "3025", "weapon_assault", "", "ak47"},
          {"26", "3026", "weapon_sniper", "", "m40a3"},
          {"2", "3002", "weapon_pistol", "", "beretta"},
          {"63", "3063", "weapon_projectile", "", "rpg"},
          {"401", "3401", "weapon_smg", "", "peskar_mp40"},
          {"150", "150", "specialty", "", "specialty_bulletdamage"},
          {"151", "151", "specialty", "", "specialty_armorvest"},
          {"152", "152", "specialty", "", "specialty_twoprimaries"},
          {"153", "153", "inventory", "", "specialty_weapon_rpg"},
          {"154", "154", "inventory", "", "specialty_weapon_c4"},
          {"155", "155", "specialty", "", "specialty_null"},
          {"156", "156", "specialty", "", "specialty_rof"},
          {"157", "157", "specialty", "", "specialty_longersprint"},
          {"158", "158", "specialty", "", "specialty_fraggrenade"},
          {"159", "159", "specialty", "", "specialty_quieter"},
          // A value the primary's grenade launcher puts in the first perk slot.
          {"191", "191", "specialty", "", "specialty_gl_slot"}});
  return table;
}

// Position in `guns` matters: the first is judged as the primary, the second as the secondary.
// Perks may stand in any order. The table is searched for the part of a gun's spec before the
// first ':', so "ak47:acog" is looked up as ak47.
loadout::PawnClass make(std::vector<std::string> guns, std::vector<std::string> perks = {},
                        std::optional<std::string> inventory = std::nullopt,
                        std::optional<std::string> special = std::nullopt) {
  loadout::PawnClass c;
  c.name = "Online";
  for (std::string& g : guns) c.guns.push_back(loadout::ClassGun{std::move(g), "", std::nullopt, 0});
  c.perks = std::move(perks);
  c.inventory = std::move(inventory);
  c.special = std::move(special);
  return c;
}

// Compares the exact reason, and class_refusal returns at the first broken rule: installed games,
// gun count, perks, inventory item, special grenade, then weapon slots. Changing that order can
// change the expected text of a class that breaks two rules.
TEST(ClassRules, AcceptedAndRefusedClasses) {
  // Masks of installed games: 1 is bit 0 alone, 3 is bits 0 and 1. The mask is ANDed with the bit
  // of the gun's game, so peskar_mp40 passes with 3 and is refused with 1.
  constexpr std::uint8_t kBase = 1, kWithGrenmark = 3;
  struct Case {
    const char* what;
    loadout::PawnClass cls;
    std::uint8_t games;
    std::optional<std::string> refused;  // none: accepted
  };
  // specialty_gl_slot is in no slot's list, so perk_slot goes by its number, 191: three
  // characters, starting with 19, the last from 0 to 3, hence the first slot. Beside one perk of
  // the second slot and one of the third, each count stays at 1 and the class passes.
  // specialty_weapon_rpg and claymore_mp both fall in the first slot, bring its count to 2 and are
  // refused. Equipment skips the table check, so claymore_mp needs no row.
  const std::vector<Case> cases = {
      {"a rifle and a pistol", make({"ak47:acog", "beretta:"}), kBase, std::nullopt},
      {"a rifle alone", make({"m40a3:"}), kBase, std::nullopt},
      {"three perks, the first with its launcher, a special grenade",
       make({"ak47:", "beretta:"}, {"specialty_weapon_rpg", "specialty_bulletdamage", "specialty_longersprint"}, "rpg_mp",
            "flash_grenade"),
       kBase, std::nullopt},
      {"one perk of each slot, in any order",
       make({"ak47:"}, {"specialty_longersprint", "specialty_fraggrenade", "specialty_rof"}, std::nullopt,
            "smoke_grenade"),
       kBase, std::nullopt},
      {"the first slot set by the primary's attachment",
       make({"ak47:"}, {"specialty_gl_slot", "specialty_rof", "specialty_longersprint"}, std::nullopt,
            "concussion_grenade"),
       kBase, std::nullopt},
      {"three perks of the second slot",
       make({"ak47:"}, {"specialty_bulletdamage", "specialty_armorvest", "specialty_rof"}), kBase,
       "two perks of the second slot"},
      {"two perks of the third slot", make({"ak47:"}, {"specialty_longersprint", "specialty_quieter"}), kBase,
       "two perks of the third slot"},
      {"a first-slot perk beside the first slot's item",
       make({"ak47:"}, {"specialty_fraggrenade", "c4_mp"}, "c4_mp"), kBase, "two perks of the first slot"},
      {"a frag grenade as the special grenade", make({"ak47:"}, {}, std::nullopt, "frag_grenade"), kBase,
       "frag_grenade is not a special grenade"},
      {"the frag grenade's weapon as the special grenade", make({"ak47:"}, {}, std::nullopt, "frag_grenade_mp"), kBase,
       "frag_grenade_mp is not a special grenade"},
      {"empty perk slots", make({"ak47:"}, {"specialty_null", "", "specialty_armorvest"}), kBase, std::nullopt},
      {"the first perk slot naming its item", make({"ak47:"}, {"c4_mp"}, "c4_mp"), kBase, std::nullopt},
      {"two primaries with the perk for it", make({"ak47:", "m40a3:"}, {"specialty_twoprimaries"}), kBase,
       std::nullopt},
      {"an installed game's gun", make({"peskar_mp40:", "beretta:"}), kWithGrenmark, std::nullopt},
      {"two launchers", make({"rpg:", "rpg:"}), kBase, "rpg is not a primary weapon"},
      {"a launcher as the secondary", make({"ak47:", "rpg:"}), kBase, "rpg is not a pistol"},
      {"two primaries without the perk", make({"ak47:", "m40a3:"}), kBase, "m40a3 is not a pistol"},
      {"a pistol as the primary", make({"beretta:", "beretta:"}), kBase, "beretta is not a primary weapon"},
      {"a weapon the table lacks", make({"ak47:", "deagle:"}), kBase, "deagle is not a pistol"},
      {"a gun of a game the player hasn't got", make({"peskar_mp40:", "beretta:"}), kBase,
       "peskar_mp40 is from Grenmark, which the player hasn't got"},
      {"four perks",
       make({"ak47:"}, {"specialty_bulletdamage", "specialty_armorvest", "specialty_twoprimaries", "specialty_weapon_c4"}),
       kBase, "more than three perks"},
      {"a perk twice", make({"ak47:"}, {"specialty_bulletdamage", "specialty_bulletdamage"}), kBase,
       "specialty_bulletdamage twice"},
      {"two first-slot perks", make({"ak47:"}, {"specialty_weapon_rpg", "specialty_weapon_c4"}), kBase,
       "two perks of the first slot"},
      {"a first-slot perk and an item", make({"ak47:"}, {"specialty_weapon_rpg", "claymore_mp"}), kBase,
       "two perks of the first slot"},
      {"any specialty_ name", make({"ak47:"}, {"specialty_anything"}), kBase, "specialty_anything is not a perk"},
      {"not a perk at all", make({"ak47:"}, {"frag_grenade_mp"}), kBase, "frag_grenade_mp is not a perk"},
      {"a launcher without its perk", make({"ak47:"}, {"specialty_bulletdamage"}, "rpg_mp"), kBase,
       "rpg_mp without its perk"},
      {"another first perk's item", make({"ak47:"}, {"specialty_weapon_c4"}, "rpg_mp"), kBase,
       "rpg_mp without its perk"},
      {"a perk as the special grenade", make({"ak47:"}, {}, std::nullopt, "specialty_bulletdamage"), kBase,
       "specialty_bulletdamage is not a special grenade"},
  };
  // A failed case does not stop the later ones, and its description tells which it was. An
  // accepted class must give an empty optional, not an empty string.
  for (const Case& c : cases) EXPECT_EQ(class_refusal(&items(), c.cls, c.games), c.refused) << c.what;
}

// A null table ends class_refusal after the special grenade check, so the guns are never matched
// to their slots.
TEST(ClassRules, WithoutTheStatsTableTheSlotsAreNotJudged) {
  // The weapons' groups are unknown: two launchers pass, the rest is still checked.
  EXPECT_EQ(class_refusal(nullptr, make({"rpg:", "rpg:"}), 1), std::nullopt);
  // The duplicate check comes before the slot count, so a repeated perk is reported as such and
  // not as two perks of one slot.
  EXPECT_EQ(class_refusal(nullptr, make({"rpg:"}, {"specialty_rof", "specialty_rof"}), 1), "specialty_rof twice");
  // The slots of listed perks come from loadout::perk_slot_of, not from the table, so the second
  // perk still raises the count to 2.
  EXPECT_EQ(class_refusal(nullptr, make({"rpg:"}, {"specialty_rof", "specialty_armorvest"}), 1),
            "two perks of the second slot");
  // Without the table an attachment's value in the first slot is not known.
  EXPECT_EQ(class_refusal(nullptr, make({"rpg:"}, {"specialty_gl_slot"}), 1), "specialty_gl_slot is not a perk");
  // With no guns the check of installed games has nothing to refuse, and the empty list itself
  // gives the reason.
  EXPECT_EQ(class_refusal(nullptr, make({}), 1), "no weapon");
}

}  // namespace
}  // namespace netplay
