// The labels other players' guns carry: the kill feed, the killcam and a
// spectator's HUD show a gun by its class entry's label, so each way a class
// is made for someone else (a bot's roll, a persona's starting class, a
// guest's class on the host) must label its guns the documented way.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/draws.hpp"
#include "game/bots/persona/persona_class.hpp"
#include "game/bots/rng.hpp"
#include "game/netplay/guest_class.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;

// The short name of a bot's gun: the spec before its first colon, in lower case.
std::string short_name(const std::string& spec) { return base::to_ascii_lower(spec.substr(0, spec.find(':'))); }

// A host that builds every spec but a Sorrel rifle, which it draws as an M4
// keeping the laser.
std::string host_resolve(std::string_view spec) {
  if (spec == "tosvik_scar_mp:irlaser") return "m4:irlaser";
  return std::string(spec);
}

loadout::ClassGun guest_gun(std::string weapon, std::uint8_t camo) {
  const std::vector<mp::Gun> guns{{std::move(weapon), camo}};
  return accept_guest_class_guns(host_resolve, guns).at(0);
}

TEST(GunLabels, EachWayAnotherPlayersClassIsMadeLabelsItsGuns) {
  bots::BotRng rng(41);
  // Weapon names as a caller might spell them: the roll lower-cases them.
  const bots::ClassRecord rolled = bots::bot_class_roll("M16", 0, bots::Personality{}, 0.5f, 10, 0, rng);
  const bots::ClassRecord rifle = bots::persona::persona_default_class(bots::persona::GunClass::Rifle);
  const bots::ClassRecord sniper = bots::persona::persona_default_class(bots::persona::GunClass::Sniper);
  const loadout::PawnClass waiting = default_guest_class();
  struct Case {
    const char* what;
    loadout::ClassGun gun;
    std::string spec;
    std::string label;
    std::uint64_t camo;
  };
  const std::vector<Case> cases{
      {"bot's primary", rolled.guns.at(0), rolled.guns.at(0).spec, "m16", rolled.guns.at(0).camo},
      {"bot's pistol", rolled.guns.at(1), rolled.guns.at(1).spec, short_name(rolled.guns.at(1).spec), 0},
      {"persona's starting rifle", rifle.guns.at(0), "m16:gl", "m16", 0},
      {"persona's starting pistol with an attachment", sniper.guns.at(1), "beretta:silencer", "beretta", 0},
      {"guest's base-game gun", guest_gun("m16:acog", 3), "m16:acog", "M16:ACOG", 3},
      {"guest's optional game's gun the host has", guest_gun("ulkor_ak74_mp:gl", 2), "ulkor_ak74_mp:gl",
       "ULKOR_AK74_MP:GL", 2},
      {"guest's optional game's gun the host lacks", guest_gun("tosvik_scar_mp:irlaser", 4), "m4:irlaser", "M4:IRLASER",
       0},
      {"guest's primary before its class arrives", waiting.guns.at(0), "m4", "M4", 0},
      {"guest's pistol before its class arrives", waiting.guns.at(1), "beretta", "BERETTA", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.gun.spec, c.spec) << c.what;
    EXPECT_EQ(c.gun.label, c.label) << c.what;
    EXPECT_EQ(c.gun.camo, c.camo) << c.what;
    EXPECT_FALSE(c.gun.extra) << c.what;
  }
}

}  // namespace
}  // namespace netplay
