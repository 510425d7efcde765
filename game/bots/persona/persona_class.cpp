/*
 * Rewrites a rolled class record so that it fits a persona's gun, perks and throwing habits at its
 * rank. Personas below rank index 3 get a fixed starting class and keep just the gun camos. For
 * the others persona_build_class settles primary, sidearm, perks, equipment and special grenade in
 * that order, checking listed items against the unlock table. The rolled class serves as the
 * fallback for what the persona lacks, so its perks and inventory must be read before they are
 * overwritten.
 */
#include "game/bots/persona/persona_class.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii.hpp"
#include "game/loadout/perk_slots.hpp"

namespace bots::persona {
namespace {

// Item name and the 0-based rank index from which it is available: "m4" is locked at 8 and open at
// 9. Lookup is by name, so the order of entries has no effect.
constexpr std::pair<std::string_view, std::int32_t> kUnlocks[] = {
    {"m21", 6},           {"specialty_pistoldeath", 7},        {"m4", 9},
    {"specialty_gpsjammer", 10}, {"uzi", 12},                  {"specialty_detectexplosive", 13},
    {"colt45", 15},       {"specialty_grenadepulldeath", 16},  {"m60e4", 18},
    {"specialty_fastreload", 19}, {"dragunov", 21},            {"specialty_weapon_claymore", 22},
    {"g3", 24},           {"specialty_holdbreath", 25},        {"ak74u", 27},
    {"specialty_rof", 28}, {"m1014", 30},                      {"specialty_extraammo", 31},
    {"remington700", 33}, {"specialty_parabolic", 34},         {"g36c", 36},
    {"specialty_twoprimaries", 37}, {"p90", 39},               {"specialty_fraggrenade", 40},
    {"deserteagle", 42},  {"specialty_quieter", 43},           {"m14", 45},
    {"barrett", 48},      {"mp44", 51},                        {"deserteaglegold", 54},
};

using List = std::span<const std::string_view>;
// In these five lists the order matters: each opens with a gun that has no unlock entry and then
// rises by unlock rank. The fallback search runs from the back and so finds the highest gun the
// rank allows.
constexpr std::string_view kSmg[] = {"mp5", "skorpion", "uzi", "ak74u", "p90"};
constexpr std::string_view kRifle[] = {"m16", "ak47", "m4", "g3", "g36c", "m14", "mp44"};
constexpr std::string_view kLmg[] = {"saw", "rpd", "m60e4"};
constexpr std::string_view kShotgun[] = {"winchester1200", "m1014"};
constexpr std::string_view kSniper[] = {"m40a3", "m21", "dragunov", "remington700", "barrett"};
List weapons_of(GunClass g) {
  switch (g) {
    case GunClass::Smg: return kSmg;
    case GunClass::Lmg: return kLmg;
    case GunClass::Shotgun: return kShotgun;
    case GunClass::Sniper: return kSniper;
    default: return kRifle;
  }
}

// The perk tiers are the class editor's perk slots.
constexpr List kTier1 = loadout::kPerkSlot1;
constexpr List kTier2 = loadout::kPerkSlot2;
constexpr List kTier3 = loadout::kPerkSlot3;

bool in(List list, std::string_view item) { return std::find(list.begin(), list.end(), item) != list.end(); }

struct Start {
  const char* primary;
  const char* attachment;  // "" for none
  const char* sidearm;
  std::vector<std::string> perks;
  const char* inventory;  // "" for none
  const char* special;
};
// Indexed by the enum value, so the entries must stay in the order Smg, Rifle, Lmg, Shotgun,
// Sniper. The table is built once, and the returned reference stays valid after the call.
const Start& start_of(GunClass g) {
  static const Start kStarts[] = {
      {"mp5", "", "usp:silencer", {"specialty_explosivedamage", "specialty_bulletaccuracy"}, "c4_mp", "flash_grenade"},
      {"m16", "gl", "beretta", {"specialty_bulletdamage", "specialty_longersprint"}, "", "concussion_grenade"},
      {"saw", "", "usp", {"specialty_specialgrenade", "specialty_armorvest", "specialty_bulletpenetration"}, "",
       "concussion_grenade"},
      {"winchester1200", "", "beretta", {"specialty_explosivedamage", "specialty_longersprint"}, "rpg_mp",
       "smoke_grenade"},
      {"m40a3", "", "beretta:silencer", {"specialty_specialgrenade", "specialty_bulletdamage", "specialty_bulletpenetration"},
       "", "flash_grenade"},
  };
  return kStarts[static_cast<std::size_t>(g)];
}

std::string gun_text(std::string_view primary, std::string_view attachment) {
  return attachment.empty() ? std::string(primary) : std::string(primary) + ":" + std::string(attachment);
}
// Cuts the attachment off and lowers the case: "usp:silencer" gives "usp", and a text without a
// colon is kept whole.
std::string base_name(std::string_view text) { return base::to_ascii_lower(text.substr(0, text.find(':'))); }

// Follows the order of the class's own perks, whereas persona_pick_unlocked follows the order of
// the tier.
std::optional<std::string> first_of_tier(const ClassRecord& c, List tier) {
  for (const std::string& perk : c.perks)
    if (in(tier, perk)) return perk;
  return std::nullopt;
}

}  // namespace

// An unknown name counts as unlocked, so this alone does not prove that a gun exists;
// persona_build_class also looks it up in its class list.
bool unlocked(std::string_view item, std::int32_t rank) {
  for (const auto& [name, at] : kUnlocks)
    if (name == item) return rank >= at;
  return true;
}

ClassRecord persona_default_class(GunClass gun_class) {
  const Start& s = start_of(gun_class);
  ClassRecord c;
  c.name = "Bot";
  c.guns.push_back(ClassGun{gun_text(s.primary, s.attachment), s.primary, std::nullopt, 0});
  c.guns.push_back(ClassGun{s.sidearm, base_name(s.sidearm), std::nullopt, 0});
  c.perks = s.perks;
  // Left unset when the start has no equipment, so an empty optional, not an empty string, means
  // none.
  if (*s.inventory) c.inventory = s.inventory;
  c.special = s.special;
  return c;
}

// The order of `candidates` decides when the persona has several of them. The fallback is returned
// without a rank check.
std::string persona_pick_unlocked(const Persona& p, std::int32_t rank, std::span<const std::string_view> candidates,
                                  std::string_view fallback) {
  for (std::string_view c : candidates)
    if (std::find(p.perks.begin(), p.perks.end(), c) != p.perks.end() && unlocked(c, rank)) return std::string(c);
  return std::string(fallback);
}

bool is_perk1_specialty(std::string_view perk) { return in(kTier1, perk); }

// A given perk wins over the inventory. Otherwise the name is derived from the item: "c4_mp" gives
// "specialty_weapon_c4".
std::optional<std::string> perk1_specialty_for(const std::optional<std::string>& perk,
                                               const std::optional<std::string>& inventory) {
  if (perk) return perk;
  if (!inventory) return std::nullopt;
  return "specialty_weapon_" + inventory->substr(0, inventory->find("_mp"));
}

ClassRecord persona_build_class(ClassRecord c, const Persona& p, BotRng& rng) {
  const std::int32_t rank = p.rank;
  if (rank < 3) {
    const ClassRecord start = persona_default_class(p.gun_class);
    // The new ClassGun is complete before the assignment, so it still reads the old camo.
    c.guns[0] = ClassGun{start.guns[0].spec, start.guns[0].label, std::nullopt, c.guns[0].camo};
    if (c.guns.size() > 1) c.guns[1] = ClassGun{start.guns[1].spec, start.guns[1].label, std::nullopt, c.guns[1].camo};
    c.perks = start.perks;
    c.inventory = start.inventory;
    c.special = start.special;
    return c;
  }

  // Primary and attachment.
  const List list = weapons_of(p.gun_class);
  std::string primary, attachment;
  // Without a gun of its own the persona takes both gun and attachment from the starting class,
  // and its own attachment is ignored. A rifle persona thus gets "m16:gl", which also rules out a
  // tier-1 perk below.
  if (p.gun.empty() || p.gun == "none") {
    const Start& s = start_of(p.gun_class);
    primary = s.primary;
    attachment = s.attachment;
  } else {
    // Catches a locked gun as well as one from another class. An Smg persona at rank 10 with a
    // "p90" passes over p90 (39), ak74u (27) and uzi (12) and ends with "skorpion".
    if (!unlocked(p.gun, rank) || !in(list, p.gun)) {
      primary = std::string(list.front());
      for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (unlocked(*it, rank)) {
          primary = std::string(*it);
          break;
        }
    } else {
      primary = p.gun;
    }
    // Applies to a replacement gun too, which therefore carries the persona's attachment.
    if (p.attachment.empty() || p.attachment == "none") attachment.clear();
    else if ((p.attachment == "acog" || p.attachment == "silencer") && rank < 8) attachment = "reflex";
    else attachment = p.attachment;
  }
  c.guns[0] = ClassGun{gun_text(primary, attachment), base::to_ascii_lower(primary), std::nullopt, c.guns[0].camo};

  // Sidearm.
  std::string pistol = p.pistol;
  // Both texts are nine characters long, and the new one no longer contains the searched text, so
  // the loop ends. "usp_silencer" becomes "usp:silencer".
  for (std::size_t at; (at = pistol.find("_silencer")) != std::string::npos;) pistol.replace(at, 9, ":silencer");
  const std::string pistol_base = pistol.substr(0, pistol.find(':'));
  // If any test fails, the rolled sidearm stays as it is.
  if (!pistol_base.empty() && pistol_base != "none" && unlocked(pistol_base, rank) && c.guns.size() > 1) {
    c.guns[1].spec = pistol;
    c.guns[1].label = base::to_ascii_lower(pistol_base);
  }

  // Tier-1 perk, the equipment slot.
  std::optional<std::string> tier1;
  // With "gl" or "grip" tier1 stays unset, and the class ends with two perks and no inventory,
  // however high the claymore or c4 rate.
  if (attachment != "gl" && attachment != "grip") {
    const std::string picked = persona_pick_unlocked(p, rank, kTier1, "");
    // Habits come before the persona's own tier-1 perk. Only the claymore needs a rank check here,
    // since the c4 and rpg perks are not in kUnlocks.
    if (p.claymore_pm > 0.05f && unlocked("specialty_weapon_claymore", rank)) tier1 = "specialty_weapon_claymore";
    else if (p.c4_pm > 0.05f) tier1 = "specialty_weapon_c4";
    else if (p.tube_pm > 0.05f) tier1 = "specialty_weapon_rpg";
    else if (!picked.empty()) tier1 = picked;
    else if (p.flash_pm + p.stun_pm > 0.5f) tier1 = "specialty_specialgrenade";
    else if (!c.perks.empty() && is_perk1_specialty(c.perks.front())) tier1 = c.perks.front();
    else tier1 = perk1_specialty_for(std::nullopt, c.inventory);
  }
  // Both fallbacks search the rolled perks, so these two picks must come before c.perks is
  // cleared.
  const std::string tier2 =
      persona_pick_unlocked(p, rank, kTier2, first_of_tier(c, kTier2).value_or("specialty_bulletdamage"));
  const std::string tier3 = persona_pick_unlocked(
      p, rank, kTier3,
      first_of_tier(c, kTier3)
          .value_or(p.gun_class == GunClass::Sniper ? "specialty_bulletpenetration" : "specialty_bulletaccuracy"));

  // Cleared only now because the tier-1 step may derive its perk from the rolled inventory.
  c.inventory.reset();
  if (tier1 == "specialty_weapon_c4") c.inventory = "c4_mp";
  else if (tier1 == "specialty_weapon_rpg") c.inventory = "rpg_mp";
  else if (tier1 == "specialty_weapon_claymore") c.inventory = "claymore_mp";
  c.perks.clear();
  // An equipment perk is expressed by the inventory alone and left out of the list. The tier-2 and
  // tier-3 perks are thus the last two entries in either case.
  if (tier1 && !tier1->empty() && !c.inventory) c.perks.push_back(*tier1);
  c.perks.push_back(tier2);
  c.perks.push_back(tier3);

  // Special grenade: the most thrown one; smoke wins ties, then stun over flash.
  const float top = std::max({p.smoke_pm, p.flash_pm, p.stun_pm});
  // Rates up to 0.02 count as not throwing. A coin toss then picks flash or leaves the rolled
  // grenade, and this is the one place that uses `rng`.
  if (top > 0.02f) {
    if (p.smoke_pm >= p.flash_pm && p.smoke_pm >= p.stun_pm) c.special = "smoke_grenade";
    else if (p.stun_pm >= p.flash_pm) c.special = "concussion_grenade";
    else c.special = "flash_grenade";
  } else if (rng.unit() < 0.5f) {
    c.special = "flash_grenade";
  }
  return c;
}

}  // namespace bots::persona
