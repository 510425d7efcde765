/*
 * Runs table-driven cases through the rules for swapping guns of optional games, and through the
 * class a guest sends to its host. Whether a spec builds and what replaces it are passed in as
 * callables, so a small fake machine stands in for installed games and match content. The class
 * tests follow the guest's path: fit the class to the host's games, pack it into the lobby
 * message, then compare the guest's own view with what the host builds. The list of announced
 * specs lives as long as the process, so a spec used to check a first announcement must not have
 * been announced before.
 */
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/guest_class.hpp"

#include <set>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "game/bots/fallback.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;

// A machine with some optional games: a spec builds when its game is
// installed and its weapon name is one that game has; base-game weapons
// build when the base game has them.
struct Machine {
  std::uint8_t games = game_bit::kBase;
  // The transparent comparator lets contains() take a string_view directly, without building a
  // std::string.
  std::set<std::string, std::less<>> guns;  // bare weapon names of every game
  // Both conditions must hold. With mask 7 (base, Grenmark, Sorrel), "ulkor_m1carbine_mp" has bit
  // 8, and 7 & 8 is 0, so it does not build although its name is in the set. A spec without a
  // colon is looked up whole, because substr with npos keeps everything.
  bool builds(std::string_view spec) const {
    return (games & spec_game_bit(spec)) && guns.contains(spec.substr(0, spec.find(':')));
  }
  // The lookup handed to the fallback goes by name alone and ignores the games mask.
  std::string fallback(std::string_view spec) const {
    return bots::class_weapon_fallback_with(spec, [&](std::string_view w) { return guns.contains(w); });
  }
};

// A spec without an optional prefix returns before `builds` is asked, which is why
// "nosuchgun:acog" comes back untouched. For "peskar_mp5k_mp:irlaser+silencer" on mask 1, 1 & 2 is
// 0, the fallback gives "mp5", and only the laser is put back: "mp5:irlaser".
TEST(ResolveWeaponSpec, InstalledGamesKeepTheirGunsAndMissingOnesFallBack) {
  const std::set<std::string, std::less<>> guns = {"m4", "m16", "mp5", "beretta", "tosvik_famas_mp",
                                                   "peskar_mp5k_mp", "ulkor_m1carbine_mp"};
  struct Case {
    const char* what;
    std::uint8_t games;
    const char* spec;
    const char* want;
    bool announced;
  };
  const std::uint8_t all = games_mask_of(true, true, true);
  const Case cases[] = {
      {"a base gun", game_bit::kBase, "m16:acog", "m16:acog", false},
      {"an unknown base gun stays as it is", game_bit::kBase, "nosuchgun:acog", "nosuchgun:acog", false},
      {"Sorrel installed", all, "tosvik_famas_mp", "tosvik_famas_mp", false},
      {"Sorrel missing: the same kind of base gun", game_bit::kBase, "tosvik_famas_mp", "m16", true},
      {"the attachments are not carried over", game_bit::kBase, "tosvik_famas_mp:reflex+silencer", "m16", true},
      {"but the laser is", game_bit::kBase, "peskar_mp5k_mp:irlaser+silencer", "mp5:irlaser", true},
      {"Grenmark installed", all, "peskar_mp5k_mp:irlaser", "peskar_mp5k_mp:irlaser", false},
      {"Ostvald missing and the stand-in missing here too", games_mask_of(true, true, false), "ulkor_m1carbine_mp", "m4", true},
      {"a gun its own game lacks", all, "ulkor_nosuchgun_mp", "m4", true},
      {"a bare prefix", game_bit::kBase, "tosvik_", "m4", true},
      {"repeated prefixes", game_bit::kBase, "tosvik_tosvik_famas_mp_mp", "m16", true},
  };
  for (const Case& c : cases) {
    const Machine here{c.games, guns};
    // Counted because the expectations inside the callback check nothing when it is never called.
    int announcements = 0;
    const std::string got = resolve_weapon_spec_with(
        c.spec, [&](std::string_view s) { return here.builds(s); }, [&](std::string_view s) { return here.fallback(s); },
        [&](std::string_view spec, std::string_view fallback) {
          ++announcements;
          EXPECT_EQ(spec, c.spec) << c.what;
          EXPECT_EQ(fallback, c.want) << c.what;
        });
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(announcements, c.announced ? 1 : 0) << c.what;
  }
}

// Works on the real process-wide list, so the order matters: the flood comes last, since a full
// list refuses new specs and the earlier checks would then fail.
TEST(ResolveWeaponSpec, AReplacedSpecIsAnnouncedOncePerProcess) {
  eng::log::Capture log;
  // No content and no such Sorrel gun: nothing builds, the fallback is "m4".
  for (int i = 0; i < 3; ++i) EXPECT_EQ(resolve_weapon_spec(nullptr, "tosvik_announce_once_mp:irlaser"), "m4:irlaser");
  const auto lines = log.lines();
  // Three identical resolutions return the same spec each time, but only the first may log.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("online: drawing tosvik_announce_once_mp:irlaser as m4:irlaser (no Sorrel here)") !=
                                   std::string::npos;
                          }),
            1);
  EXPECT_TRUE(announce_replaced_spec("peskar_announce_twice_mp"));
  EXPECT_FALSE(announce_replaced_spec("peskar_announce_twice_mp"));
  // Peers choose the specs: the list stops growing at its cap.
  int taken = 0;
  // Each accepted spec adds 1. The list holds at most 256 and already has the two specs above, so
  // at most 254 of the 1000 get in. The bounds below stay loose so that the exact cap can change.
  for (int i = 0; i < 1000; ++i) taken += announce_replaced_spec("ulkor_flood_" + std::to_string(i));
  EXPECT_LT(taken, 1000);
  EXPECT_GT(taken, 100);
}

// Prefixes are stripped in one fixed pass: tosvik_, then peskar_, then ulkor_, each as often as it
// repeats. "tosvik_peskar_ulkor_x:" therefore loses all three, while "peskar_tosvik_ak_mp" keeps
// "tosvik_", whose turn has passed by the time it reaches the front.
TEST(WeaponDisplayName, UnbuiltSpecsShowTheirBareNameInCapitals) {
  struct Case {
    const char* spec;
    const char* want;
  };
  for (Case c : {Case{"ulkor_m1carbine_mp:acog+gl", "M1CARBINE_MP"}, Case{"tosvik_tosvik_famas_mp", "FAMAS_MP"},
                 Case{"peskar_tosvik_ak_mp", "TOSVIK_AK_MP"}, Case{"tosvik_peskar_ulkor_x:", "X"},
                 Case{"m16:acog", "M16"}, Case{"", ""}})
    EXPECT_EQ(weapon_display_name(nullptr, c.spec), c.want) << c.spec;
}

// Sorrel and Ostvald give 1 | 4 | 8 = 13. The base game is never named in the line, so mask 1
// leaves nothing after the colon.
TEST(GamesMask, BaseAlwaysThenTheGamesFound) {
  struct Case {
    bool grenmark, sorrel, ostvald;
    std::uint8_t mask;
    const char* line;
  };
  const Case cases[] = {
      {false, false, false, 1, "online: games installed: "},
      {true, false, false, 3, "online: games installed: Grenmark"},
      {false, true, true, 13, "online: games installed: Sorrel, Ostvald"},
      {true, true, true, 15, "online: games installed: Grenmark, Sorrel, Ostvald"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(games_mask_of(c.grenmark, c.sorrel, c.ostvald), c.mask) << c.line;
    EXPECT_EQ(games_installed_line(c.mask), c.line);
  }
  // The optional bits depend on the machine running the test, so only the base bit can be
  // expected.
  EXPECT_TRUE(installed_games_mask() & game_bit::kBase);
  EXPECT_EQ(installed_games_mask(), installed_games_mask());
}

// With camo 0 this equals what replaced_entry makes of the same spec, which the fitting test
// relies on to compare whole entries.
loadout::ClassGun gun(const char* spec, std::uint64_t camo = 0) {
  return {spec, base::to_ascii_upper(spec), std::nullopt, camo};
}

TEST(ClassForHost, GunsOfGamesTheHostLacksBecomeFallbacksWithOneNotice) {
  const Machine guest{games_mask_of(true, true, true), {"m4", "m16", "mp5", "tosvik_famas_mp", "peskar_mp5k_mp"}};
  struct Case {
    const char* what;
    std::uint8_t host_games;
    std::vector<loadout::ClassGun> guns;
    std::vector<std::string> sent;
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {"a Sorrel rifle to a host without Sorrel", game_bit::kBase,
       {gun("tosvik_famas_mp:reflex", 7), gun("beretta", 2)},
       {"m16", "beretta"},
       "Class changed: FAMAS_MP -> M16 (the host hasn't got Sorrel)"},
      {"two replaced guns, one notice", game_bit::kBase,
       {gun("tosvik_famas_mp"), gun("peskar_mp5k_mp:silencer")},
       {"m16", "mp5"},
       "Class changed: FAMAS_MP -> M16 (the host hasn't got Sorrel), MP5K_MP -> MP5 (the host hasn't got Grenmark)"},
      {"base-game guns only", game_bit::kBase, {gun("m16:acog"), gun("beretta")}, {"m16:acog", "beretta"}, std::nullopt},
      {"a host with the game", games_mask_of(false, true, false), {gun("tosvik_famas_mp")}, {"tosvik_famas_mp"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    loadout::PawnClass cls;
    cls.name = "custom1";
    cls.guns = c.guns;
    cls.perks = {"specialty_rof"};
    const ClassForHost got = class_for_host(
        cls, c.host_games, [&](std::string_view s) { return guest.fallback(s); }, bare_display_name);
    EXPECT_EQ(got.notice, c.notice) << c.what;
    ASSERT_EQ(got.cls.guns.size(), c.sent.size()) << c.what;
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(got.cls.guns[i].spec, c.sent[i]) << c.what;
      // A changed spec marks a replaced entry, which must be built afresh:
      // "tosvik_famas_mp:reflex" with camo 7 becomes "m16" with camo 0. A kept gun must stay equal
      // in every field, as "beretta" does with camo 2.
      if (c.sent[i] != c.guns[i].spec) {
        EXPECT_EQ(got.cls.guns[i], gun(c.sent[i].c_str())) << c.what << ": a replaced entry";
      } else {
        EXPECT_EQ(got.cls.guns[i], c.guns[i]) << c.what << ": a kept entry";
      }
    }
    EXPECT_EQ(got.cls.perks, cls.perks) << c.what;
  }
}

TEST(ClassMessage, CarriesWhatTheLobbyMessageHoldsAndOnlyItemsOfAKnownForm) {
  loadout::PawnClass cls;
  // The first gun's camo word carries a reticle above its camo number.
  cls.guns = {gun("m16:acog", 3 | 5u << 16 | 2u << 24), gun("beretta", 300), gun("mp5")};
  cls.perks = {"specialty_a", "specialty_b", "specialty_c", "specialty_d"};
  struct Case {
    std::optional<std::string> item;
    bool sent;
  };
  // The length limit is inclusive: 48 characters pass, 49 do not. A space or ';' rejects the item.
  // An empty string passes, having no bad character, and is sent as a present but empty item,
  // unlike nullopt.
  const Case cases[] = {
      {"frag_grenade_mp", true},       {"rpg_mp:camo+1", true}, {std::string(48, 'a'), true},
      {std::string(49, 'a'), false},   {"c4 mp", false},        {"claymore_mp;quit", false},
      {"", true},                      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    cls.special = c.item;
    cls.inventory = c.item;
    const mp::Class m = class_message(cls);
    ASSERT_EQ(m.guns.size(), 2u);
    EXPECT_EQ(m.guns[0], (mp::Gun{"m16:acog", 3}));
    EXPECT_EQ(m.guns[1], (mp::Gun{"beretta", 255}));
    EXPECT_EQ(m.perks.size(), 3u);
    EXPECT_EQ(m.special.has_value(), c.sent) << c.item.value_or("none");
    EXPECT_EQ(m.inventory.has_value(), c.sent) << c.item.value_or("none");
  }
}

// What the guest's soldier plays with on its own screen is what the host
// builds from its class message: the guns (their specs and no variant, which
// the message cannot carry and which changes a gun's handling), the perks,
// the special grenade and the inventory item.
TEST(ClassAsHostBuilds, TheGuestsViewIsTheHostsSoldier) {
  auto with_variant = [](const char* spec, const char* variant) {
    loadout::ClassGun g = gun(spec, 2);
    g.extra = variant;
    return g;
  };
  struct Case {
    const char* what;
    std::vector<loadout::ClassGun> guns;
    std::vector<std::string> perks;
    std::optional<std::string> special, inventory;
  };
  // The cut to three perks comes before the host's perk check, so "specialty_c" in fourth place
  // does not move up when an earlier entry is refused. The last item has only permitted characters
  // but is 40 + 12 = 52 long, so it is not sent.
  const Case cases[] = {
      {"a supply variant on each gun", {with_variant("m16:acog", "m16_v1"), with_variant("beretta", "beretta_v2")},
       {"specialty_bulletdamage"}, "flash_grenade", "rpg_mp"},
      {"three guns", {gun("m16"), gun("beretta"), gun("mp5")}, {}, std::nullopt, std::nullopt},
      {"four perks, one not a perk", {gun("ak47")}, {"specialty_a", "c4_mp", "specialty_b", "specialty_c"}, std::nullopt,
       "c4_mp"},
      {"a special of no known form", {gun("ak47")}, {}, "smoke", std::nullopt},
      {"a special that is not sent", {gun("ak47")}, {}, "flash grenade", std::nullopt},
      {"an inventory item no soldier carries", {gun("ak47")}, {}, std::nullopt, "frag_grenade_mp"},
      {"an inventory item that is not sent", {gun("ak47")}, {}, std::nullopt, std::string(40, 'c') + "_claymore_mp"},
  };
  // Returns each spec unchanged, as if the host could build every gun, so a difference can only
  // come from the rules for the class itself.
  const SpecResolver same = [](std::string_view spec) { return std::string(spec); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadout::PawnClass cls;
    cls.name = "Custom 1";
    cls.guns = c.guns;
    cls.perks = c.perks;
    cls.special = c.special;
    cls.inventory = c.inventory;
    const loadout::PawnClass mine = class_as_host_builds(cls);
    // The host's side sees only the message, while the guest's side starts from the full class;
    // agreement shows that the guest drops what the message or the host would drop.
    const std::optional<loadout::PawnClass> host = guest_class(class_message(cls), same);
    ASSERT_TRUE(host);
    ASSERT_EQ(mine.guns.size(), host->guns.size());
    for (std::size_t i = 0; i < mine.guns.size(); ++i) {
      EXPECT_EQ(mine.guns[i].spec, host->guns[i].spec);
      EXPECT_EQ(mine.guns[i].extra, host->guns[i].extra) << mine.guns[i].spec << ": the variant";
      // Compared with the original class, since labels are not in the message. The index still
      // matches because surplus guns are cut from the end.
      EXPECT_EQ(mine.guns[i].label, cls.guns[i].label) << "the label is the guest's own";
    }
    EXPECT_EQ(mine.perks, host->perks);
    EXPECT_EQ(mine.special, host->special);
    EXPECT_EQ(mine.inventory, host->inventory);
    EXPECT_EQ(mine.name, cls.name);
    // What the host builds from the fitted class is the same again.
    EXPECT_EQ(class_as_host_builds(mine), mine);
  }
}

// The host is found by peer 0 and not by position, so it is listed second here. Its 5 means base
// and Sorrel (1 | 4). Without a host the result is 0, which lacks the base bit, and
// send_class_to_host then skips fitting guns to the host's games.
TEST(HostGames, TheHostMembersProfile) {
  mp::Member host, friend_;
  host.peer = 0;
  host.profile.games = 5;
  friend_.peer = 3;
  friend_.profile.games = 15;
  EXPECT_EQ(host_games_of({friend_, host}), 5);
  EXPECT_EQ(host_games_of({friend_}), 0);
}

}  // namespace
}  // namespace netplay
