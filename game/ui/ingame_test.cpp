// In-match class and team menus: each answer of the base game's menus
// (team, back, change team, change class, a class choice) and what it does
// to the open menus, the team request and the chosen class; the next-spawn
// notice's conditions; autoassign's team; split-screen answers handled in
// the answering player's own context; and the systems in a match.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/ingame.hpp"
#include "game/match/records/role.hpp"
#include "game/netplay/session.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <unistd.h>

#include "drelk/generic/ui_zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "game/campaign/campaign.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/loadout/variants.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/state.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/split_menus.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/world/load_data.hpp"

namespace ui::ingame {
namespace {

using match::Team;

using drelk::zone::generic::Item;

std::shared_ptr<Menu> menu_named(std::string name, std::string response = "custom1,0",
                                 std::string on_esc = "close self") {
  auto m = std::make_shared<Menu>();
  m->window.name = name;
  m->on_esc = std::move(on_esc);
  Item i;
  i.window.name = "pick";
  i.window.dynamic_flags = 4;
  i.window.rect = {270, 100, 100, 20, 0, 0};
  i.item_type = 1;
  i.action = "scriptMenuResponse \"" + response + "\"";
  m->items = {i};
  return m;
}

UiRecords state_with_menus() {
  auto content = std::make_shared<UiContent>();
  for (const char* n : {"changeclass", "team_marinesopfor", "class"}) content->menus[n] = menu_named(n);
  return ui_records_new(content, {}, {});
}

std::vector<std::string> open_names(const MenuCore& core) {
  std::vector<std::string> out;
  for (const OpenMenu& m : core.open) out.push_back(m.name);
  return out;
}

ClassResolver stub_resolver() {
  return [](const MenuCore&, const StatsStore&, const assets::ContentHandle&,
            std::string_view name) -> std::optional<loadout::PawnClass> {
    if (name != "custom1" && name != "assault_mp") return std::nullopt;
    loadout::PawnClass c;
    c.name = std::string(name);
    c.guns.push_back({"m16", "M16", std::nullopt, 0});
    return c;
  };
}

TEST(IngameMenus, ClassGunsCarryTheirEquippedVariant) {
  auto content = std::make_shared<UiContent>();
  drelk::zone::generic::StringTable stats;
  stats.column_count = 5;
  for (const char* cells : {"0", "31"}) {
    const std::vector<std::string> row = {cells, "", "", "", std::string(cells) == "0" ? "none" : "m16"};
    stats.values.insert(stats.values.end(), row.begin(), row.end());
    ++stats.row_count;
  }
  content->string_tables["mp/statstable.csv"] = stats;
  UiRecords s = ui_records_new(content, {}, {});
  s.stats.stats[201] = 31;
  const loadout::WeaponVariant* variant = nullptr;
  for (const auto& v : loadout::weapon_catalog())
    if (v.weapon == "m16") variant = &v;
  ASSERT_TRUE(variant);
  const auto resolve = state_class_resolver();
  EXPECT_FALSE(resolve(s.core, s.stats, s.content.content, "custom1")->guns[0].extra);
  s.core.supply.with([&](::supply::SupplyState& st) {
    st.equip[201] = variant->id;
    st.owned_variants[variant->id] = 1;
  });
  const auto cls = resolve(s.core, s.stats, s.content.content, "custom1");
  s.core.supply.with([&](::supply::SupplyState& st) {
    st.equip.erase(201);
    st.owned_variants.erase(variant->id);
  });
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->guns[0].extra, variant->id);
  EXPECT_EQ(cls->guns[0].spec, "m16:");
}

TEST(IngameMenus, Responses) {
  struct Case {
    const char* what;
    std::vector<const char*> open;  // before, bottom first
    const char* menu;               // the answering menu
    const char* response;
    PlayerFacts facts;
    std::vector<std::string> open_after;
    std::optional<std::string> team_request;
    std::optional<std::string> chosen;
    std::string ui_team = "marines";
  };
  const Case cases[] = {
      {"a team closes its menu and waits for the switch", {"team_marinesopfor"}, "team_marinesopfor", "Axis", {},
       {}, "Axis", {}},
      {"autoassign too", {"team_marinesopfor"}, "team_marinesopfor", "autoassign", {}, {}, "autoassign", {}},
      {"back closes", {"class", "changeclass"}, "changeclass", "back", {}, {"class"}, {}, {}},
      {"back while the class must be chosen stays", {"changeclass"}, "changeclass", "back", {true, true, false},
       {"changeclass"}, {}, {}},
      {"spectator closes", {"team_marinesopfor"}, "team_marinesopfor", "spectator", {}, {}, {}, {}},
      {"changeteam opens the team menu", {"class"}, "class", "changeteam", {}, {"team_marinesopfor"}, {}, {}},
      {"changeclass_opfor sets the team and opens the class menu", {"class"}, "class", "changeclass_opfor", {},
       {"changeclass"}, {}, {}, "opfor"},
      {"a class choice closes every menu", {"class", "changeclass"}, "changeclass", "custom1,0", {}, {}, {},
       "custom1"},
      {"a default class resolves too", {"changeclass"}, "changeclass", "assault_mp,0", {}, {}, {}, "assault_mp"},
      {"an unknown class is dropped", {"changeclass"}, "changeclass", "nosuch,0", {}, {"changeclass"}, {}, {}},
      {"one character is never handled", {"changeclass"}, "changeclass", "x", {}, {"changeclass"}, {}, {}},
      {"others are logged and dropped", {"changeclass"}, "changeclass", "dance", {}, {"changeclass"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiRecords s = state_with_menus();
    for (const char* m : c.open) menu_open(s, m);
    s.core.menu_responses.emplace_back(c.menu, c.response);
    const ResponseEffects fx = menu_responses_apply(s, 0, c.facts, {}, stub_resolver());
    EXPECT_TRUE(s.core.menu_responses.empty());
    EXPECT_EQ(open_names(s.core), c.open_after);
    if (c.team_request) {
      ASSERT_TRUE(s.core.pending_team);
      EXPECT_EQ(s.core.pending_team->second, *c.team_request);
    } else {
      EXPECT_FALSE(s.core.pending_team);
    }
    EXPECT_EQ(fx.chosen ? std::optional(fx.chosen->name) : std::nullopt, c.chosen);
    EXPECT_EQ(dvar_get(s.core, "ui_team").empty() ? "marines" : dvar_get(s.core, "ui_team"), c.ui_team);
  }
}

TEST(IngameMenus, NextSpawnNotice) {
  struct Case {
    float now;
    PlayerFacts facts;
    bool hub;
    bool notice;
  };
  const Case cases[] = {
      {10, {false, false, true}, false, false},  // under 15 seconds in
      {20, {false, false, true}, false, true},   // playing: the class waits for the next spawn
      {20, {false, true, true}, false, false},   // dead: it applies at the respawn
      {20, {false, false, false}, false, false}, // not yet equipped
      {20, {false, false, true}, true, false},   // never in the hub
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.now << " hub " << c.hub);
    UiRecords s = state_with_menus();
    menu_open(s, "changeclass");
    s.core.menu_responses.emplace_back("changeclass", "custom1,0");
    ResponseContext ctx;
    ctx.now = c.now;
    ctx.match_start = 0.0f;
    ctx.hub = c.hub;
    const ResponseEffects fx = menu_responses_apply(s, 0, c.facts, ctx, stub_resolver());
    EXPECT_TRUE(fx.chosen);
    EXPECT_EQ(fx.notice.has_value(), c.notice);
  }
  // Without a match start there is no notice.
  UiRecords s = state_with_menus();
  s.core.menu_responses.emplace_back("changeclass", "custom1,0");
  ResponseContext ctx;
  ctx.now = 100;
  EXPECT_FALSE(menu_responses_apply(s, 0, {false, false, true}, ctx, stub_resolver()).notice);
}

TEST(IngameMenus, HigherSlotsPickWithoutAClassSlot) {
  UiRecords s = state_with_menus();
  s.core.menu_responses.emplace_back("changeclass", "custom1,0");
  ResponseContext ctx;
  ctx.players = 4;
  EXPECT_TRUE(menu_responses_apply(s, 3, {}, ctx, stub_resolver()).chosen);
  s.core.menu_responses.emplace_back("changeclass", "custom1,0");
  EXPECT_FALSE(menu_responses_apply(s, 4, {}, ctx, stub_resolver()).chosen);
}

TEST(IngameMenus, TeamSwitchChoice) {
  struct Case {
    const char* request;
    Team current;
    std::uint32_t allies, axis;
    Team want;
  };
  const Case cases[] = {
      {"axis", Team::Allies, 1, 5, Team::Axis},       {"ALLIES", Team::Axis, 5, 1, Team::Allies},
      {"autoassign", Team::Allies, 3, 2, Team::Axis}, {"autoassign", Team::Axis, 2, 3, Team::Allies},
      {"autoassign", Team::Axis, 2, 2, Team::Axis},   {"autoassign", Team::Allies, 2, 2, Team::Allies},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(team_switch_choice(c.request, c.current, c.allies, c.axis), c.want);
  }
}

// Two to four players: an answer in one player's menus comes back with that
// player's slot, and the other players' menus stay as they were.
TEST(IngameMenus, SplitScreenAnswersPerSlot) {
  for (std::uint32_t players = 2; players <= 4; ++players) {
    SCOPED_TRACE(testing::Message() << players << " players");
    UiRecords s = state_with_menus();
    for (std::uint32_t slot = 0; slot < players; ++slot) set_local_player_team(s, slot, "changeclass", slot % 2);
    const std::uint32_t answering = players - 1;
    std::vector<split_menus::SlotInput> inputs;
    for (std::uint32_t slot = 0; slot < players; ++slot) {
      split_menus::SlotInput in;
      in.slot = slot;
      in.own_pad = true;
      in.enter = slot == answering;
      in.nav.present = slot == answering;
      inputs.push_back(in);
    }
    draw::WindowView window;
    window.physical_width = 1280;
    window.physical_height = 960;
    std::vector<std::pair<std::uint32_t, ResponseEffects>> got;
    const auto logic = [&](MenuRecords live, const split_menus::SlotInput& in) {
      ResponseContext ctx;
      ctx.players = players;
      got.emplace_back(in.slot, menu_responses_apply(live, in.slot, {}, ctx, stub_resolver()));
    };
    // The menus come on top with their default item focused, which Enter presses;
    // a second frame finds the answering player's menus closed.
    split_menus::split_menu_step(s, window, players, inputs, logic);
    split_menus::split_menu_step(s, window, players, inputs, logic);
    std::uint32_t chosen = 0;
    for (auto& [slot, fx] : got)
      if (fx.chosen) {
        ++chosen;
        EXPECT_EQ(slot, answering);
      }
    EXPECT_EQ(chosen, 1u);
    for (std::uint32_t slot = 0; slot < players; ++slot)
      EXPECT_EQ(s.local.local_player_uis[slot].open.empty(), slot == answering) << "slot " << slot;
    EXPECT_TRUE(s.core.open.empty());  // the main context is untouched
  }
}

TEST(IngameMenus, HudCopyIsLeftAlone) {
  UiRecords s = state_with_menus();
  s.core.hud_copy = true;
  split_menus::SlotInput in;
  in.slot = 1;
  in.escape = true;
  const split_menus::SlotInput inputs[] = {in};
  split_menus::split_menu_step(s, {}, 2, inputs);
  EXPECT_TRUE(s.local.local_player_uis.empty());
}

// Leaving a match saves the split-screen players' own stats and forgets their
// contexts and the split-screen menus' flags: a cursor flag kept from a match
// left with player 1's menus open would keep the next match's menus from
// freeing the cursor.
TEST(IngameMenus, DroppingTheContextsForgetsTheSplitScreenFlags) {
  const auto dir = std::filesystem::temp_directory_path() / ("drop_contexts_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  UiRecords s = state_with_menus();
  ensure_local_player_ui(s.core, s.stats, s.content.content, s.lobby.lobby, s.local, 1);
  ensure_local_player_ui(s.core, s.stats, s.content.content, s.lobby.lobby, s.local, 1);
  StatsStore profile;
  profile.save_path = dir / "stats.txt";
  profile.stats[201] = 412;
  profile.changed = true;
  s.local.local_player_uis[1].stats = std::move(profile);
  s.local.local_menus_have_mouse = true;
  s.local.local_menus_took_cursor = true;
  s.local.active_slot = 1;
  drop_local_player_uis(s.local);
  EXPECT_TRUE(s.local.local_player_uis.empty());
  EXPECT_FALSE(s.local.local_menus_have_mouse);
  EXPECT_FALSE(s.local.local_menus_took_cursor);
  EXPECT_EQ(s.local.active_slot, 0u);
  EXPECT_TRUE(std::filesystem::exists(dir / "stats.txt")) << "the profile's changed stats were not saved";
  std::filesystem::remove_all(dir);
}

// The systems in a match: the class menu at the local player's spawn and the
// wait for a class, the cases that open nothing, the pause menu on Escape, a
// class choice reaching the slot's pending class, and the team switch.
struct Rig {
  eng::App app;
  std::vector<eng::Entity> pawns;
  std::optional<UiRecords> coming;  // the menus of a match whose read is still on its way
  // `loading`: the menus are read as the match starts (arrive() ends the read).
  explicit Rig(bool class_menus = true, bool class_table = true, bool loading = false) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.init_resource<loadout::PendingClasses>();
    app.init_resource<hud::HudState>();
    auto content = std::make_shared<UiContent>();
    if (class_menus) {
      content->menus["changeclass"] = menu_named("changeclass", "assault_mp,0", "scriptMenuResponse back");
      content->menus["team_marinesopfor"] = menu_named("team_marinesopfor", "axis", "scriptMenuResponse back");
    }
    content->menus["class"] = menu_named("class", "changeteam", "scriptMenuResponse back");
    // The assault class's two guns (stat 201 and 203 in column 1, the gun in column 4).
    drelk::zone::generic::StringTable classes;
    classes.name = "mp/classtable.csv";
    classes.column_count = 5;
    classes.row_count = 2;
    classes.values = {"", "201", "", "", "m16", "", "203", "", "", "beretta"};
    if (class_table) content->string_tables["mp/classtable.csv"] = std::move(classes);
    if (loading) {
      coming = ui_records_new(content, {}, {});
      app.insert_resource(MatchMenusLoading{});
    } else {
      ui_records_insert(app.world(), ui_records_new(content, {}, {}));
    }
    ingame_menus_register(app);
  }
  // The read ends, giving the menus or (`read_ok` false) nothing.
  void arrive(bool read_ok) {
    app.world().resource_mut<MatchMenusLoading>().over = true;
    if (read_ok) ui_records_insert(app.world(), std::move(*coming));
    coming.reset();
  }
  eng::Entity local(std::uint64_t slot, Team team, bool marker) {
    eng::Entity e = app.world().spawn(splitscreen::LocalSlot{slot}, combat::Pawn{"p", 0, 0, 0, 0, team});
    if (marker) app.world().insert(e, movement::LocalPlayer{});
    pawns.push_back(e);
    return e;
  }
  MenuRecords ui() { return menu_records_mut(app.world()); }
  std::vector<std::string> open() {
    std::vector<std::string> out;
    for (const OpenMenu& m : menu_records(app.world()).core.open) out.push_back(m.name);
    return out;
  }
  bool waiting(eng::Entity e) {
    const eng::World& w = app.world();
    return w.has<player::AwaitingClass>(e) && w.has<movement::Dead>(e) && w.has<movement::Frozen>(e);
  }
  void escape() {
    app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::Escape);
    app.update();
    auto& keys = app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>();
    keys.release(eng::KeyCode::Escape);
    keys.clear();
  }
};

TEST(IngameMenuSystems, TheSpawnOpensTheClassMenuAndTheWait) {
  struct Case {
    const char* what;
    bool class_menus, campaign, second_marker;
    std::vector<std::string> open;
    bool waiting;
  };
  const Case cases[] = {
      {"a pawn appears", true, false, false, {"changeclass"}, true},
      {"a campaign mission opens nothing", true, true, false, {}, false},
      {"two pawns marked in one frame open nothing", true, false, true, {}, false},
      {"no class menu to open: no wait either", false, false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.class_menus);
    r.app.insert_resource(world::CampaignLevelRunning{c.campaign});
    const eng::Entity me = r.local(0, Team::Axis, true);
    if (c.second_marker) r.local(1, Team::Allies, true);
    r.app.update();
    EXPECT_EQ(r.open(), c.open);
    EXPECT_EQ(r.waiting(me), c.waiting);
    if (!c.second_marker) {
      EXPECT_EQ(dvar_get((r.ui()).core, "ui_team"), "opfor");
      EXPECT_EQ(dvar_get((r.ui()).core, "onlinegame"), "1");
    }
  }
}

// The hub's player appearing starts the read-ahead of the shared multiplayer
// zone (the hub is left for a match); a match's player does not.
TEST(IngameMenuSystems, TheHubReadsTheSharedZoneAhead) {
  ::unsetenv("TARNWICK_NOPREFETCH");
  for (const bool hub : {false, true}) {
    SCOPED_TRACE(hub ? "in the hub" : "in a match");
    if (auto held = common_zone::take_common_mp_prefetch()) held->join();
    Rig r(true);
    if (hub) r.app.insert_resource(hq::HubActive{true});
    r.local(0, Team::Allies, true);
    r.app.update();
    auto handle = common_zone::take_common_mp_prefetch();
    EXPECT_EQ(handle.has_value(), hub);
    if (handle) handle->join();
  }
}

// A local player with no class menu to answer starts with the first default
// class the class menu offers (a fixed rifle and pistol without the class
// table): every slot, on the keyboard or a pad, in a match and in the hub. A
// player the class menu waits for gets nothing yet, the campaign's player
// gets his mission's guns, and a class already pending (the developer
// class) stays.
TEST(IngameMenuSystems, APlayerWithNoClassMenuStartsWithTheDefaultClass) {
  constexpr std::uint8_t kb = splitscreen::kKeyboardMouse, pad = 0;
  struct Case {
    const char* what;
    bool class_menus, class_table, hub, campaign, developer_class;
    std::vector<std::uint8_t> devices;  // one per local player, slot order
    std::vector<std::string> first_gun;  // of each slot's pending class; "" none
  };
  const Case cases[] = {
      {"one player, no class menu", false, true, false, false, false, {kb}, {"m16:"}},
      {"one player on a pad, no class menu", false, true, false, false, false, {pad}, {"m16:"}},
      {"keyboard and pad, no class menus", false, true, false, false, false, {kb, pad}, {"m16:", "m16:"}},
      {"pad and keyboard, no class menus", false, true, false, false, false, {pad, kb}, {"m16:", "m16:"}},
      {"four pads, no class menus", false, true, false, false, false, {pad, pad, pad, pad},
       {"m16:", "m16:", "m16:", "m16:"}},
      {"three players, no class table either", false, false, false, false, false, {kb, pad, pad}, {"ak47", "ak47", "ak47"}},
      {"the hub opens no class menu", true, true, true, false, false, {kb}, {"m16:"}},
      {"the hub with two players", true, true, true, false, false, {pad, kb}, {"m16:", "m16:"}},
      {"the class menu waits for its answer", true, true, false, false, false, {kb}, {""}},
      {"every split-screen class menu waits", true, true, false, false, false, {kb, pad}, {"", ""}},
      {"a campaign mission arms its player itself", false, true, false, true, false, {kb}, {""}},
      {"the developer class stays", false, true, false, false, true, {kb, pad}, {"ak47", "m16:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.class_menus, c.class_table);
    r.app.insert_resource(world::CampaignLevelRunning{c.campaign});
    r.app.insert_resource(splitscreen::LocalPlayerCount{static_cast<std::uint32_t>(c.devices.size())});
    if (c.hub) r.app.insert_resource(hq::HubActive{true});
    if (c.developer_class) {
      loadout::PawnClass debug;
      debug.name = "Debug";
      debug.guns = {loadout::ClassGun{"ak47", "AK47", std::nullopt, 0}};
      r.app.world().resource_mut<loadout::PendingClasses>().slots[0] = debug;
    }
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
      const eng::Entity e = r.local(i, Team::Allies, i == 0);
      splitscreen::PlayerInput input;
      input.device = c.devices[i];
      r.app.world().insert(e, input);
    }
    r.app.update();
    const auto& pending = r.app.world().resource<loadout::PendingClasses>();
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const std::string want = i < c.first_gun.size() ? c.first_gun[i] : "";
      ASSERT_EQ(pending.slots[i].has_value(), !want.empty());
      if (!want.empty()) {
        ASSERT_FALSE(pending.slots[i]->guns.empty());
        EXPECT_EQ(pending.slots[i]->guns[0].spec, want);
      }
      if (i < c.devices.size()) {
        EXPECT_EQ(r.waiting(r.pawns[i]), c.class_menus && !c.hub && !c.campaign);
      }
    }
  }
}

// A local player that spawns while the match's menus are still being read
// is held, with no class given, whatever the slot and the device: the class
// menu greets every slot once the menus come, as when they were there at the
// spawn; menus without a class menu give the starting class and end the hold
// where the player stands, and a failed read ends it with no class, as a
// match without menus plays. A mission and the hub hold nobody.
TEST(IngameMenuSystems, APlayerSpawningBeforeTheMenusWaitsForThem) {
  constexpr std::uint8_t kb = splitscreen::kKeyboardMouse, pad = 0;
  enum class Read { ClassMenus, NoClassMenus, Failed };
  struct Case {
    const char* what;
    Read read;
    bool hub, campaign;
    std::vector<std::uint8_t> devices;  // one per local player, slot order
    bool held;                          // while the menus load
    bool waiting;                       // once they came
    std::vector<std::string> first_gun;  // of each slot's pending class once they came; "" none
  };
  const Case cases[] = {
      {"one player", Read::ClassMenus, false, false, {kb}, true, true, {""}},
      {"one player on a pad", Read::ClassMenus, false, false, {pad}, true, true, {""}},
      {"keyboard and pad", Read::ClassMenus, false, false, {kb, pad}, true, true, {"", ""}},
      {"four slots", Read::ClassMenus, false, false, {pad, kb, pad, pad}, true, true, {"", "", "", ""}},
      {"menus without a class menu", Read::NoClassMenus, false, false, {kb}, true, false, {"m16:"}},
      {"four slots, no class menus", Read::NoClassMenus, false, false, {kb, pad, pad, pad}, true, false,
       {"m16:", "m16:", "m16:", "m16:"}},
      {"a failed read", Read::Failed, false, false, {kb, pad}, true, false, {"", ""}},
      {"the hub", Read::ClassMenus, true, false, {kb}, false, false, {"m16:"}},
      {"a mission", Read::ClassMenus, false, true, {kb}, false, false, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.read == Read::ClassMenus, true, true);
    campaign::set_campaign_active(r.app.world(), c.campaign);
    r.app.insert_resource(splitscreen::LocalPlayerCount{static_cast<std::uint32_t>(c.devices.size())});
    if (c.hub) r.app.insert_resource(hq::HubActive{true});
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
      const eng::Entity e = r.local(i, Team::Axis, i == 0);
      splitscreen::PlayerInput input;
      input.device = c.devices[i];
      r.app.world().insert(e, input);
    }
    const auto no_class = [&] {
      const auto& pending = r.app.world().resource<loadout::PendingClasses>();
      return std::none_of(pending.slots.begin(), pending.slots.end(), [](const auto& p) { return p.has_value(); });
    };
    // Frames go by while the read runs.
    for (int frame = 0; frame < 3; ++frame) {
      r.app.update();
      for (std::size_t i = 0; i < c.devices.size(); ++i) EXPECT_EQ(r.waiting(r.pawns[i]), c.held) << "slot " << i;
      EXPECT_TRUE(no_class()) << "no class while the menus load";
    }
    r.arrive(c.read != Read::Failed);
    r.app.update();
    if (c.read != Read::Failed && !c.campaign && !c.hub) {
      if (c.devices.size() < 2) {
        EXPECT_EQ(r.open(), (c.read == Read::ClassMenus ? std::vector<std::string>{"changeclass"}
                                                         : std::vector<std::string>{}));
      } else {
        for (std::size_t i = 0; i < c.devices.size(); ++i) {
          const auto& uis = r.ui().local.local_player_uis;
          const auto is_class_menu = [](const OpenMenu& m) { return m.name == "changeclass"; };
          const bool open = i < uis.size() && std::any_of(uis[i].open.begin(), uis[i].open.end(), is_class_menu);
          EXPECT_EQ(open, c.read == Read::ClassMenus) << "slot " << i;
        }
      }
    }
    if (c.read != Read::Failed) {
      EXPECT_EQ(dvar_get((r.ui()).core, "ui_team"), "opfor") << "the spawn was answered";
    }
    const auto& pending = r.app.world().resource<loadout::PendingClasses>();
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(r.waiting(r.pawns[i]), c.waiting);
      if (!c.waiting) {
        EXPECT_FALSE(r.app.world().has<player::AwaitingClass>(r.pawns[i]));
        EXPECT_FALSE(r.app.world().has<movement::Dead>(r.pawns[i])) << "the hold ends where the player stands";
      }
      ASSERT_EQ(pending.slots[i].has_value(), !c.first_gun[i].empty());
      if (pending.slots[i]) {
        EXPECT_EQ(pending.slots[i]->guns.at(0).spec, c.first_gun[i]);
      }
    }
    EXPECT_FALSE(r.app.world().has_resource<MatchMenusLoading>());
  }
}

TEST(IngameMenuSystems, EscapeAndAClassChoice) {
  Rig r;
  r.local(0, Team::Allies, true);
  r.app.update();
  ASSERT_EQ(r.open(), std::vector<std::string>{"changeclass"});
  // The class menu must be answered: its escape's "back" keeps it.
  auto asked = r.ui();
  menu_run_script(asked, asked.core.open.back().menu->on_esc, "changeclass");
  r.app.update();
  EXPECT_EQ(r.open(), std::vector<std::string>{"changeclass"});
  // A class that does not resolve is dropped; the pick fills the slot's pending class and closes every menu.
  r.ui().core.menu_responses.emplace_back("changeclass", "sniper_mp,0");
  r.app.update();
  EXPECT_EQ(r.open(), std::vector<std::string>{"changeclass"});
  EXPECT_FALSE(r.app.world().resource<loadout::PendingClasses>().slots[0]);
  r.ui().core.menu_responses.emplace_back("changeclass", "assault_mp,0");
  r.app.update();
  EXPECT_TRUE(r.open().empty());
  const auto& chosen = r.app.world().resource<loadout::PendingClasses>().slots[0];
  ASSERT_TRUE(chosen);
  ASSERT_EQ(chosen->guns.size(), 2u);
  EXPECT_EQ(chosen->guns[0].spec, "m16:");
  EXPECT_EQ(chosen->guns[1].spec, "beretta:");
  // Still waiting for a class, Escape opens nothing.
  r.escape();
  EXPECT_TRUE(r.open().empty());
  r.app.world().remove<player::AwaitingClass>(r.pawns[0]);
  r.escape();
  EXPECT_EQ(r.open(), std::vector<std::string>{"class"});
  // An Escape the menus took (closing a menu) opens no pause menu that frame.
  auto menus = r.ui();
  menu_close(menus, "class");
  r.ui().core.escape_handled = true;
  r.escape();
  EXPECT_TRUE(r.open().empty());
}

TEST(IngameMenuSystems, TeamSwitch) {
  struct Case {
    const char* request;
    Team want;
    bool reopened;
  };
  const Case cases[] = {
      {"autoassign", Team::Allies, false},  // one a side: the player's own team, nothing happens
      {"allies", Team::Allies, false},      // already there
      {"axis", Team::Axis, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Rig r;
    const eng::Entity me = r.local(0, Team::Allies, false);
    r.app.world().spawn(combat::Pawn{"bot", 0, 0, 0, 0, Team::Axis});
    r.ui().core.pending_team = std::pair{0u, std::string(c.request)};
    r.app.update();
    EXPECT_FALSE(r.ui().core.pending_team);
    EXPECT_EQ(r.app.world().get<combat::Pawn>(me)->team, c.want);
    EXPECT_EQ(r.waiting(me), c.reopened);
    EXPECT_EQ(r.open(), c.reopened ? std::vector<std::string>{"changeclass"} : std::vector<std::string>{});
    if (c.reopened) {
      EXPECT_EQ(dvar_get((r.ui()).core, "ui_team"), "opfor");
    }
  }
  // A request for a slot without a pawn is dropped.
  Rig r;
  r.ui().core.pending_team = std::pair{2u, std::string("axis")};
  r.app.update();
  EXPECT_FALSE(r.ui().core.pending_team);
  EXPECT_TRUE(r.open().empty());
}

// A guest asks the host for a switch, which turns its soldier to the other
// side; the host's older word (its soldier still on the old side) arrives
// until the switch is made. A second request meanwhile for the side already
// asked sends nothing, and one back to the old side sends a second switch;
// once the host's word shows the side asked, its word counts again.
TEST(IngameMenuSystems, AGuestsTeamRequestsWhileTheHostsWordIsOld) {
  Rig r;
  r.app.insert_resource(netplay::OnlineSession{});
  r.app.insert_resource(match::NetStart{{}, 1});
  const eng::Entity me = r.local(0, Team::Axis, true);
  r.app.world().spawn(combat::Pawn{"host", 0, 0, 0, 0, Team::Allies});
  auto switches = [&] {
    std::size_t n = 0;
    for (const netplay::Outgoing& o : r.app.world().resource<netplay::OnlineSession>().outbox)
      if (const auto* l = std::get_if<netplay::outgoing::Lobby>(&o))
        n += std::holds_alternative<multiplayer::protocol::lobby::SwitchTeam>(l->message);
    return n;
  };
  struct Step {
    const char* what;
    Team hosts_word;  // the guest's soldier's side as the host last said
    const char* request;
    std::size_t switches;
  };
  const Step steps[] = {
      {"Marines", Team::Axis, "allies", 1},
      {"Marines again before the host's word", Team::Axis, "allies", 1},
      {"back to Opfor before the host's word", Team::Axis, "axis", 2},
      {"the host's word: Axis, as asked last", Team::Axis, "axis", 2},
      {"Marines once more", Team::Axis, "allies", 3},
      {"the host's word: Allies; Marines", Team::Allies, "allies", 3},
  };
  for (const Step& s : steps) {
    r.app.world().get_mut<combat::Pawn>(me)->team = s.hosts_word;
    r.ui().core.pending_team = std::pair{0u, std::string(s.request)};
    r.app.update();
    EXPECT_EQ(switches(), s.switches) << s.what;
    EXPECT_EQ(r.app.world().get<combat::Pawn>(me)->team, s.hosts_word) << s.what << ": the side is the host's to give";
  }
  EXPECT_EQ(dvar_get((r.ui()).core, "ui_team"), "marines") << "the class menu's side is the one asked last";
}

// A team switch with no class menu to answer goes through: the player waits
// on the new team with the starting class pending (the loadout then brings
// him back at once). With a class menu the wait is for its answer. Every
// slot, on the keyboard or a pad.
TEST(IngameMenuSystems, ATeamSwitchWithoutAClassMenuStartsWithTheStartingClass) {
  constexpr std::uint8_t kb = splitscreen::kKeyboardMouse, pad = 0;
  struct Case {
    const char* what;
    bool class_menus;
    std::vector<std::uint8_t> devices;  // one per local player, slot order
    std::uint32_t slot;                 // the one who switches
    bool menu_opened;
  };
  const Case cases[] = {
      {"one player, the class menu", true, {kb}, 0, true},
      {"one player, no class menu", false, {kb}, 0, false},
      {"one player on a pad, no class menu", false, {pad}, 0, false},
      {"player 2 on a pad, the class menu", true, {kb, pad}, 1, true},
      {"player 2 on a pad, no class menu", false, {kb, pad}, 1, false},
      {"player 1 of two, no class menu", false, {pad, kb}, 0, false},
      {"player 4 of four pads, no class menu", false, {pad, pad, pad, pad}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.class_menus);
    r.app.insert_resource(splitscreen::LocalPlayerCount{static_cast<std::uint32_t>(c.devices.size())});
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
      const eng::Entity e = r.local(i, Team::Allies, false);
      splitscreen::PlayerInput input;
      input.device = c.devices[i];
      r.app.world().insert(e, input);
      // Already in play with a class.
      r.app.world().insert(e, loadout::PawnClass{});
    }
    r.app.world().spawn(combat::Pawn{"bot", 0, 0, 0, 0, Team::Axis});
    r.ui().core.pending_team = std::pair{c.slot, std::string("axis")};
    r.app.update();
    const eng::Entity me = r.pawns[c.slot];
    EXPECT_EQ(r.app.world().get<combat::Pawn>(me)->team, Team::Axis);
    EXPECT_TRUE(r.waiting(me));
    const auto& pending = r.app.world().resource<loadout::PendingClasses>();
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const bool want = i == c.slot && !c.menu_opened;
      ASSERT_EQ(pending.slots[i].has_value(), want);
      if (want) {
        ASSERT_FALSE(pending.slots[i]->guns.empty());
        EXPECT_EQ(pending.slots[i]->guns[0].spec, "m16:");
      }
    }
  }
}

TEST(IngameMenuSystems, TeamSwitchForASlotWithoutAPawnIsDropped) {
  Rig r(false);
  r.ui().core.pending_team = std::pair{2u, std::string("axis")};
  r.app.update();
  EXPECT_FALSE(r.ui().core.pending_team);
  EXPECT_TRUE(r.open().empty());
  EXPECT_FALSE(r.app.world().resource<loadout::PendingClasses>().slots[2]);
}

}  // namespace
}  // namespace ui::ingame
