// The loadout plugin in a small world: a local player's chosen class onto
// its pawn (at once, at the next spawn, or bringing a dead pawn back), the
// loadout rebuilt at every respawn, and combat's view of the loadout.
#include "game/loadout/loadout.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/loadout/test_zone.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"

namespace loadout {
namespace {

// Each spec also serves as the label. The tests write specs as "ak47:", a name with an empty
// attachment list, which resolves to the record "ak47_mp".
PawnClass make_class(std::string name, std::vector<std::string> specs, std::vector<std::string> perks = {}) {
  PawnClass c;
  c.name = std::move(name);
  for (auto& s : specs) c.guns.push_back({s, s, std::nullopt, 0});
  c.perks = std::move(perks);
  c.special = "flash_grenade";
  return c;
}

// Runs the real plugin over the test zones, with the match started at time zero.
struct World {
  eng::App app;
  World() {
    // A fixed step keeps the tests independent of the machine's speed: four updates are always one
    // second.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
    app.add_plugin<LoadoutPlugin>();
    auto zones = std::make_shared<const std::vector<drelk::Zone>>(test_zones());
    app.world().insert_resource(content::new_model_spawn_ctx(zones, nullptr));
    // Without a match start takes_class_now always refuses, and a class change could never take
    // effect at once.
    app.world().insert_resource(combat::MatchStart{0.0f});
  }
  eng::World& w() { return app.world(); }
  // The pawn starts with no class and no WeaponInput. Lacking the latter, it is passed over by
  // run_weapon_switch unless a test adds one.
  eng::Entity pawn(std::uint64_t slot = 0) {
    return w().spawn(combat::Pawn{"p", 0, 0, 0, 1, combat::Team::Allies}, combat::Health{},
                     weapons::WeaponState{}, movement::Mover{}, splitscreen::LocalSlot{slot}, movement::LocalPlayer{});
  }
  void choose(std::size_t slot, PawnClass c) { w().resource_mut<PendingClasses>().slots[slot] = std::move(c); }
  float now() { return w().resource<eng::Time>().elapsed_secs(); }
  // Reads the live weapon state rather than the Loadout, so it shows the gun actually in hand.
  std::string held(eng::Entity e) {
    const auto* s = w().get<weapons::WeaponState>(e);
    return s && s->stats ? s->stats->name : "none";
  }
};

TEST(LoadoutPlugin, ChosenClassArmsThePawn) {
  World m;
  const eng::Entity e = m.pawn();
  m.app.update();
  // Also relies on TARNWICK_LOADOUT being unset, since that would fill every pending slot when the
  // plugin is built.
  EXPECT_FALSE(m.w().has<Loadout>(e)) << "no class yet";
  m.choose(0, make_class("rifleman", {"ak47:", "beretta:"}, {"specialty_armorvest"}));
  m.app.update();
  ASSERT_TRUE(m.w().has<Loadout>(e));
  // The choice must be used up, or it would be applied again on the next frame.
  EXPECT_FALSE(m.w().resource<PendingClasses>().slots[0]);
  EXPECT_EQ(m.held(e), "ak47_mp");
  EXPECT_EQ(m.w().get<combat::DamageScale>(e)->value, 0.75f);
  ASSERT_TRUE(m.w().has<SwitchInput>(e));
  const auto view = combat::loadout_of(m.w(), e);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->has_perk("specialty_armorvest"));
  EXPECT_EQ(view->special_grenade, "flash_grenade");
  EXPECT_EQ(view->switch_variant, kPhaseIdle);
}

// Combat, the grenades and the explosives read the loadout through
// combat::LoadoutFacts, which the loadout keeps: there with the loadout,
// following its weapon switch in the frame it starts and ends, gone with it.
TEST(LoadoutPlugin, TheFactsCombatReadsFollowTheLoadout) {
  World m;
  const eng::Entity e = m.pawn();
  // The switch system's query asks for this component; without it the request below would never be
  // acted on.
  m.w().insert(e, weapons::WeaponInput{});
  m.choose(0, make_class("rifleman", {"ak47:", "beretta:"}, {"specialty_armorvest"}));
  m.app.update();
  ASSERT_TRUE(m.w().has<Loadout>(e));
  // Reads the Loadout unchecked, so it may only be called while the pawn has one.
  const auto in_step = [&] {
    const auto* facts = m.w().get<combat::LoadoutFacts>(e);
    return facts && *facts == loadout_facts(*m.w().get<Loadout>(e));
  };
  EXPECT_TRUE(in_step());
  EXPECT_TRUE(combat::pawn_has_perk(m.w(), e, "specialty_armorvest"));
  EXPECT_EQ(combat::loadout_of(m.w(), e)->special_grenade, "flash_grenade");
  // Slot 1 is the second gun. The request is written directly, as this pawn has no PlayerInput for
  // read_switch_keys to read.
  m.w().get_mut<SwitchInput>(e)->slot = 1;
  bool switching = false;
  // Forty frames of 250 ms give the switch ten seconds to start and finish. `switching` records
  // that it did start; otherwise the idle check at the end would pass without any switch.
  for (int i = 0; i < 40; ++i) {
    m.app.update();
    EXPECT_TRUE(in_step()) << "frame " << i;
    switching |= m.w().get<Loadout>(e)->switch_phase != kPhaseIdle;
  }
  EXPECT_TRUE(switching);
  EXPECT_EQ(m.w().get<Loadout>(e)->switch_phase, kPhaseIdle);
  // No update follows the removal, so the next checks prove that the observer drops the facts
  // immediately, not some later system run.
  m.w().remove<Loadout>(e);
  EXPECT_FALSE(combat::loadout_of(m.w(), e));
  EXPECT_FALSE(combat::pawn_has_perk(m.w(), e, "specialty_armorvest"));
}

TEST(LoadoutPlugin, ClassChangeNowOrAtTheNextSpawn) {
  struct Case {
    const char* what;
    float hp;
    std::uint32_t shots;
    float start;  // match start relative to now
    bool at_once;
  };
  // Each refused case breaks just one of the conditions (time, shots, health), so a failure points
  // at the rule concerned.
  for (const Case& c : std::vector<Case>{{"early, unhurt, not fired", 100, 0, -10, true},
                                         {"too late", 100, 0, -15.5f, false},
                                         {"after a shot", 100, 1, -10, false},
                                         {"hurt", 99, 0, -10, false}}) {
    SCOPED_TRACE(c.what);
    World m;
    const eng::Entity e = m.pawn();
    m.choose(0, make_class("first", {"ak47:"}));
    m.app.update();
    ASSERT_EQ(m.held(e), "ak47_mp");
    // now() is still the last frame's time, and the coming update adds 0.25. If now() is 0.25 and
    // c.start is -10, the match start is -9.5; the system then runs at 0.5 and sees exactly 10
    // seconds.
    m.w().insert_resource(combat::MatchStart{m.now() + 0.25f + c.start});
    m.w().get_mut<combat::Health>(e)->hp = c.hp;
    m.w().get_mut<weapons::WeaponState>(e)->shots = c.shots;
    // Stood up by a round's respawn with the class menu still open.
    m.w().insert(e, player::AwaitingClass{});
    m.choose(0, make_class("second", {"m16:"}));
    m.app.update();
    EXPECT_EQ(m.w().get<PawnClass>(e)->name, "second");
    // Holds in the refused cases too: the wait ends even when the guns stay the same.
    EXPECT_FALSE(m.w().has<player::AwaitingClass>(e)) << "the choice did not end the wait";
    EXPECT_EQ(m.held(e), c.at_once ? "m16_mp" : "ak47_mp");
    // A respawn always rebuilds from the current class.
    m.w().insert(e, movement::Dead{});
    m.app.update();
    // Removing Dead puts the pawn on the respawn list, so the next update rebuilds it although it
    // still has a Loadout. The hurt case still has 99 health here, which does not matter to
    // give_loadout.
    m.w().remove<movement::Dead>(e);
    m.app.update();
    EXPECT_EQ(m.held(e), "m16_mp");
  }
}

TEST(LoadoutPlugin, DeadPawnAwaitingAClassRespawnsUnlessHeld) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    World m;
    const eng::Entity e = m.pawn();
    // A respawn time far ahead makes an untouched timer easy to tell from one set to the current
    // time.
    m.w().insert(e, movement::Dead{std::nullopt, 1000.0f, false}, player::AwaitingClass{});
    // The team number has to match the pawn's own team, which assign_pending_class casts to a
    // number for the lookup.
    combat::set_respawn_held(m.w(), 0, held);
    m.choose(0, make_class("late", {"ak47:"}));
    m.app.update();
    EXPECT_FALSE(m.w().has<player::AwaitingClass>(e));
    ASSERT_TRUE(m.w().has<PawnClass>(e));
    EXPECT_EQ(m.w().get<movement::Dead>(e)->respawn_at, held ? 1000.0f : m.now());
  }
}

TEST(LoadoutPlugin, RespawnRefillsAndForgetsPickups) {
  World m;
  const eng::Entity e = m.pawn();
  m.choose(0, make_class("c", {"ak47:", "beretta:"}));
  m.app.update();
  auto* live = m.w().get_mut<weapons::WeaponState>(e);
  // Values a fresh build would not give, so the checks below can tell a rebuilt state (clip 30,
  // shots 0) from the old one.
  live->clip = 2;
  live->shots = 9;
  m.w().insert(e, movement::Dead{});
  // The pawn is dead but has not lost Dead yet, so it is not on the respawn list and keeps its
  // Loadout.
  m.app.update();
  EXPECT_EQ(m.w().get<weapons::WeaponState>(e)->clip, 2u) << "no rebuild while dead";
  m.w().remove<movement::Dead>(e);
  m.app.update();
  EXPECT_EQ(m.w().get<weapons::WeaponState>(e)->clip, 30u);
  EXPECT_EQ(m.w().get<weapons::WeaponState>(e)->shots, 0u);
}

TEST(LoadoutPlugin, IssueGivesASpawnedPawnItsClass) {
  World m;
  const eng::Entity bot = m.w().spawn(combat::Pawn{}, combat::Health{}, weapons::WeaponState{}, movement::Mover{});
  // No update runs in this test: the build happens inside the call. The pawn has no LocalPlayer,
  // so it takes the path of a pawn that is not local.
  EXPECT_TRUE(issue_loadout(m.w(), bot, make_class("bot", {"m16:", "beretta:"}, {"specialty_longersprint"})));
  EXPECT_EQ(m.held(bot), "m16_mp");
  EXPECT_EQ(m.w().get<movement::Mover>(bot)->sprint_scale, 2.0f);
  // Lacks both WeaponState and Mover, so the class is stored but nothing is built.
  const eng::Entity bare = m.w().spawn(combat::Pawn{});
  EXPECT_FALSE(issue_loadout(m.w(), bare, make_class("bot", {"m16:"})));
  EXPECT_TRUE(m.w().has<PawnClass>(bare));
  // The bot still has its m16 loadout from the first call; a class with no gun that resolves must
  // take it away.
  EXPECT_FALSE(issue_loadout(m.w(), bot, make_class("none", {"nosuch:"})));
  EXPECT_FALSE(m.w().has<Loadout>(bot));
}

// The weapon keys and wheel are each slot's own record's, on the keyboard
// or on a pad (whose top button turns the record's wheel); the shared
// keyboard requests nothing.
TEST(LoadoutPlugin, SwitchKeysAreEachKeyboardSlotsOwn) {
  enum Press { OwnDigit2, OwnWheel, OwnDigit2OnAPad, OwnWheelOnAPad, SharedDigit2 };
  struct Case {
    const char* what;
    std::uint64_t slot;
    Press press;
    std::optional<std::size_t> request;
  };
  // Requests count from zero, so the 2 key asks for index 1. With two guns, one turn of the wheel
  // ends there as well.
  const Case cases[] = {
      {"slot 0, its 2", 0, OwnDigit2, 1},
      {"slot 1, its 2", 1, OwnDigit2, 1},
      {"slot 1, its wheel", 1, OwnWheel, 1},
      {"slot 1 on a pad, 2 in its record", 1, OwnDigit2OnAPad, 1},
      {"slot 1 on a pad, its wheel", 1, OwnWheelOnAPad, 1},
      {"slot 0 on a pad, its wheel", 0, OwnWheelOnAPad, 1},
      {"slot 1, the shared keyboard's 2", 1, SharedDigit2, std::nullopt},
  };
  for (const Case& c : cases) {
    // Only the key reader is installed. With the whole plugin the switch step would also run and
    // could act on the request before it is checked.
    eng::App app;
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_systems(eng::Update, read_switch_keys);
    // Filled in by hand, as nothing builds a loadout here. The lists run in parallel, one entry
    // per gun, so they must have equal length.
    Loadout l;
    l.cls.guns = {{"m16:", "M16", std::nullopt, 0}, {"beretta:", "M9", std::nullopt, 0}};
    l.weapons = l.cls.guns;
    l.stats = {std::make_shared<weapons::WeaponStats>(), std::make_shared<weapons::WeaponStats>()};
    l.stored = {std::nullopt, std::nullopt};
    splitscreen::PlayerInput input;
    switch (c.press) {
      case OwnDigit2: input.keys.press(eng::KeyCode::Digit2); break;
      case OwnWheel: input.scroll = 1.0f; break;
      case OwnDigit2OnAPad:
        input.keys.press(eng::KeyCode::Digit2);
        input.device = 0;
        break;
      case OwnWheelOnAPad:
        input.scroll = 1.0f;
        input.device = 1;
        break;
      case SharedDigit2: app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::Digit2); break;
    }
    const eng::Entity e = app.world().spawn(l, SwitchInput{}, splitscreen::LocalSlot{c.slot}, input);
    // Only slot 0 carries the marker, so the slot 1 cases also show that reading the keys does not
    // depend on it.
    if (c.slot == 0) app.world().insert(e, movement::LocalPlayer{});
    app.update();
    EXPECT_EQ(app.world().get<SwitchInput>(e)->slot, c.request) << c.what;
  }
}

}  // namespace
}  // namespace loadout
