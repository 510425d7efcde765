// The challenge test's run: its gun's challenges prepared, the scripted
// kill, the three captures and the exit, on the app's clock.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/harness/progression/scripted_runs.hpp"

#include <chrono>
#include <ostream>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/access_check.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/local_player.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/record_set.hpp"
#include "game/weapons/state.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace harness::progression {
namespace {

// Cells: 1 unlock stat, 4 the gun.
constexpr std::string_view kStats =
    "25,3025,weapon_assault,WEAPON_M16,m16\n"
    "26,x,weapon_assault,WEAPON_MP5,mp5\n";
// Cells: 2 state stat, 3 progress stat, 4 target, 6 tier count, 7 name, 8 tier name, 10 XP.
constexpr std::string_view kChallenges =
    "0,,3200,3201,25,,1,ch_marksman_m16,CH_M,,100,,,,m16\n"
    "0,,3202,3203,10,,1,ch_expert_m16,CH_E,,100,,,,m16\n"
    "0,,3204,3205,25,,1,ch_marksman_m16x,CH_X,,100,,,,m16x\n"
    "0,,3206,3207,25,,1,ch_marksman_ak47,CH_A,,100,,,,ak47\n";

std::shared_ptr<::ui::UiContent> content() {
  auto c = std::make_shared<::ui::UiContent>();
  c->string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statsTable.csv", kStats);
  c->string_tables["mp/challengetable_tier1.csv"] =
      testing::drelk::string_table_csv("mp/challengeTable_tier1.csv", kChallenges);
  return c;
}

TEST(ChallengeTest, TheGunAndItsChallenges) {
  for (const auto& [name, want] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"m16_acog_mp", "m16"}, {"m16_mp", "m16"}, {"m16", "m16"}, {"_mp", ""}, {"", ""}})
    EXPECT_EQ(challenge_test_weapon(name), want) << name;

  const auto c = content();
  ::ui::StatsStore store;
  store.stats[3025] = 9;
  EXPECT_EQ(weapon_unlock_value(*c, store, "m16"), 9);
  EXPECT_EQ(weapon_unlock_value(*c, store, "mp5"), std::nullopt);   // the row's stat is not a number
  EXPECT_EQ(weapon_unlock_value(*c, store, "ak47"), std::nullopt);  // no row

  prepare_weapon_challenges(store, ::ui::challenges::load_challenge_tables(*c), "m16");
  const std::map<std::int32_t, std::int32_t> want = {{3025, 9}, {3200, 1}, {3201, 24}, {3202, 1}, {3203, 9}};
  EXPECT_EQ(store.stats, want);
  EXPECT_TRUE(store.changed);
  EXPECT_EQ(challenge_capture_name(3, "second"), "challenge_3_second.png");
}

struct Seen {
  std::vector<std::pair<float, combat::Damage>> damage;
  std::vector<std::pair<float, std::filesystem::path>> shots;
};
void collect(eng::World& w) {
  const float now = w.resource<eng::Time>().elapsed_secs();
  std::vector<combat::Damage> damage;
  for (const combat::Damage& d : w.read<combat::Damage>()) damage.push_back(d);
  std::vector<std::filesystem::path> shots;
  for (const eng::ScreenshotRequest& r : w.read<eng::ScreenshotRequest>()) shots.push_back(r.path);
  auto& seen = w.resource_mut<Seen>();
  for (auto& d : damage) seen.damage.emplace_back(now, std::move(d));
  for (auto& s : shots) seen.shots.emplace_back(now, std::move(s));
}

// A teammate stands first in the pawn list: the kill goes to the enemy
// behind him, except in free-for-all, where the teammate is an enemy too.
TEST(ChallengeTest, TheRunFromPreparationToExit) {
  for (const std::uint8_t mode : {std::uint8_t{0}, combat::kModeFreeForAll}) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick_challenge_test_" + std::to_string(mode)) / "new";
    std::filesystem::remove_all(folder.parent_path());
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
    app.add_message<combat::Damage>();
    app.add_message<eng::ScreenshotRequest>();
    app.init_resource<Seen>();
    app.insert_resource(combat::MatchRules{mode, false});
    // Added as a start adds it, with its declared access, which the run
    // checks against what the script touches in its stages.
    ::setenv("TARNWICK_CHALLENGETEST", folder.c_str(), 1);
    app.add_plugin<ChallengeNoticeRunsPlugin>();
    ::unsetenv("TARNWICK_CHALLENGETEST");
    app.add_systems(eng::Last, collect);
    app.world().set_access_recording(true);
    ::ui::UiRecords ui;
    ui.content.content = content();
    ui.stats.stats[3025] = 7;
    ::ui::ui_records_insert(app.world(), std::move(ui));
    eng::World& w = app.world();
    const eng::Entity mate = w.spawn(combat::Pawn{"Mate", 0, 0, 0, 2, combat::Team::Allies});
    const eng::Entity enemy = w.spawn(combat::Pawn{"Enemy", 0, 0, 0, 3, combat::Team::Axis});
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = "m16_acog_mp";
    gun->label = "M16 ACOG";
    weapons::WeaponState state;
    state.stats = gun;
    const eng::Entity me = w.spawn(combat::Pawn{"Me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{}, state);

    std::optional<float> exit_at;
    for (int frame = 0; frame < 100 && !exit_at; ++frame) {
      app.update();
      if (app.exit_requested()) exit_at = w.resource<eng::Time>().elapsed_secs();
    }
    const std::string what = "mode " + std::to_string(mode);
    EXPECT_EQ(exit_at, 15.0f) << what;
    const std::string undeclared = eng::undeclared_report({&app.schedule(eng::Update)});
    EXPECT_TRUE(undeclared.empty()) << what << ": the script touches what it does not declare:" << undeclared;
    const ::ui::StatsStore& stats = ::ui::menu_records(w).stats;
    EXPECT_EQ(stats.stats.at(3200), 1) << what;
    EXPECT_EQ(stats.stats.at(3201), 24) << what;
    EXPECT_EQ(stats.stats.at(3203), 9) << what;
    EXPECT_FALSE(stats.stats.contains(3204)) << what;
    const auto& seen = w.resource<Seen>();
    ASSERT_EQ(seen.damage.size(), 1u) << what;
    const auto& [kill_at, kill] = seen.damage.front();
    EXPECT_EQ(kill_at, 5.0f) << what;
    // In free-for-all the teammate is an enemy too: either may be the one
    // shot (the world's walk order decides, and it is not the spawn order).
    if (mode == combat::kModeFreeForAll)
      EXPECT_TRUE(kill.victim == mate || kill.victim == enemy) << what;
    else
      EXPECT_EQ(kill.victim, enemy) << what;
    EXPECT_EQ(kill.attacker, me) << what;
    EXPECT_EQ(kill.weapon, "M16 ACOG") << what;
    EXPECT_EQ(kill.amount, 500.0f) << what;
    EXPECT_EQ(kill.location, combat::HitLocation::Head) << what;
    const std::vector<std::pair<float, std::filesystem::path>> shots = {
        {6.0f, folder / "challenge_2_first.png"},
        {10.0f, folder / "challenge_3_second.png"},
        {14.0f, folder / "challenge_4_promoted.png"}};
    EXPECT_EQ(seen.shots, shots) << what;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << what;
    std::filesystem::remove_all(folder.parent_path());
  }
}

// A player held at the class menu of the spawn: both scripts answer the
// menu with the first default class (once, however many frames the answer
// waits) and do nothing else until the class has come, so that the menu
// covers no capture and the challenge test names the gun played with.
TEST(ScriptedRuns, AnswerTheSpawnsClassMenuAndWaitForTheClass) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick_scripted_class_menu";
  std::filesystem::remove_all(folder);
  ::setenv("TARNWICK_NOTICETEST", folder.c_str(), 1);
  for (const bool notice : {false, true}) {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
    app.add_message<combat::Damage>();
    app.add_message<eng::ScreenshotRequest>();
    app.init_resource<Seen>();
    app.init_resource<::ui::hud::HudState>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.insert_resource(ChallengeTestFolder{folder});
    app.insert_resource(combat::MatchRules{0, false});
    app.add_systems(eng::Update, notice ? run_notice_test : run_challenge_test);
    app.add_systems(eng::Last, collect);
    ::ui::UiRecords ui;
    ui.content.content = content();
    ui.core.open.push_back(::ui::OpenMenu{std::string(::ui::ingame::kClassMenu), {}, {}, nullptr});
    ::ui::ui_records_insert(app.world(), std::move(ui));
    eng::World& w = app.world();
    w.spawn(combat::Pawn{"Enemy", 0, 0, 0, 3, combat::Team::Axis});
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = "m16_mp";
    weapons::WeaponState state;
    state.stats = gun;
    w.spawn(combat::Pawn{"Me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{}, state,
            player::AwaitingClass{});
    for (int frame = 0; frame < 60; ++frame) app.update();  // 15 s
    const std::string what = notice ? "notice test" : "challenge test";
    const auto& held = ::ui::menu_records(w);
    const std::vector<std::pair<std::string, std::string>> answer = {{"changeclass", "assault_mp,0"}};
    EXPECT_EQ(held.core.menu_responses, answer) << what;
    EXPECT_TRUE(w.resource<Seen>().shots.empty()) << what;
    EXPECT_TRUE(w.resource<Seen>().damage.empty()) << what;
    EXPECT_FALSE(held.stats.stats.contains(3200)) << what;
    EXPECT_TRUE(w.resource<::ui::hud::HudState>().awards.empty()) << what;
    EXPECT_FALSE(app.exit_requested()) << what;
    if (!notice) continue;
    // The class comes: the notice test's stages count from then.
    for (auto [e] : w.query<>(eng::With<player::AwaitingClass>{})) w.commands().remove<player::AwaitingClass>(e);
    ::ui::menu_records_mut(w).core.open.clear();
    app.update();
    const float played_from = w.resource<eng::Time>().elapsed_secs();
    for (int frame = 0; frame < 80 && !app.exit_requested(); ++frame) app.update();
    const auto& shots = w.resource<Seen>().shots;
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots.front().second.filename(), "n1.png");
    EXPECT_GE(shots.front().first, played_from + 8.8f - 0.25f);
    EXPECT_LT(shots.front().first, played_from + 8.8f + 0.5f);
    EXPECT_TRUE(app.exit_requested());
  }
  ::unsetenv("TARNWICK_NOTICETEST");
  std::filesystem::remove_all(folder);
}

// What the notice test has put up when each capture is asked for.
struct Shown {
  float at = 0;
  std::string file;
  std::size_t awards = 0;
  std::optional<std::string> swap_offer;
  std::uint32_t earned_kills = 0;
  std::uint8_t unavailable_kind = 255;
  std::optional<std::string> killer;  // the local pawn is dead
  bool tab = false;                   // held through the frame
  std::string top_menu;
  friend bool operator==(const Shown&, const Shown&) = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.at << " " << s.file << " awards " << s.awards << " swap " << s.swap_offer.value_or("-") << " earned "
      << s.earned_kills << " refused " << int(s.unavailable_kind) << " killer " << s.killer.value_or("-") << " tab "
      << s.tab << " menu " << s.top_menu;
}
// The input layer's frame start: the "just" sets last one frame.
void clear_keys(eng::World& w) { w.resource_mut<eng::ButtonInput<eng::KeyCode>>().clear(); }
struct NoticeSeen {
  std::vector<Shown> shots;
};
void collect_notice_shots(eng::World& w) {
  std::vector<std::filesystem::path> paths;
  for (const eng::ScreenshotRequest& r : w.read<eng::ScreenshotRequest>()) paths.push_back(r.path);
  const auto& hud = w.resource<::ui::hud::HudState>();
  const auto& keys = w.resource<eng::ButtonInput<eng::KeyCode>>();
  const auto& ui = ::ui::menu_records(w);
  std::optional<std::string> killer;
  for (auto [e, dead] : w.query<const movement::Dead>(eng::With<movement::LocalPlayer>{})) killer = dead.killer;
  std::vector<Shown> shown;
  for (const auto& p : paths)
    shown.push_back({w.resource<eng::Time>().elapsed_secs(), p.filename().string(), hud.awards.size(), hud.swap_offer,
                     hud.earned_kills, hud.unavailable_kind, killer,
                     keys.pressed(eng::KeyCode::Tab) || keys.just_released(eng::KeyCode::Tab),
                     ui.core.open.empty() ? std::string() : ui.core.open.back().name});
  auto& seen = w.resource_mut<NoticeSeen>().shots;
  seen.insert(seen.end(), shown.begin(), shown.end());
}

// The notice test over 14 s of 100 ms frames: four captures, each showing
// what its stage put up, and the exit at 13 s.
TEST(NoticeTest, FourCapturesAndTheExit) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick_notice_test" / "new";
  std::filesystem::remove_all(folder.parent_path());
  ::setenv("TARNWICK_NOTICETEST", folder.c_str(), 1);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_message<eng::ScreenshotRequest>();
  app.init_resource<NoticeSeen>();
  app.init_resource<::ui::hud::HudState>();
  app.init_resource<eng::ButtonInput<eng::KeyCode>>();
  app.add_systems(eng::First, clear_keys);
  // Added as a start adds it, with its declared access, which the run
  // checks against what the script touches in its stages.
  app.add_plugin<ChallengeNoticeRunsPlugin>();
  app.add_systems(eng::Last, collect_notice_shots);
  app.world().set_access_recording(true);
  auto c = std::make_shared<::ui::UiContent>();
  auto class_menu = std::make_shared<drelk::zone::generic::Menu>();
  c->menus["class"] = class_menu;
  ::ui::UiRecords ui;
  ui.content.content = c;
  ::ui::ui_records_insert(app.world(), std::move(ui));
  eng::World& w = app.world();
  const eng::Entity me = w.spawn(combat::Pawn{"Me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{});

  std::optional<float> exit_at;
  for (int frame = 0; frame < 140 && !exit_at; ++frame) {
    app.update();
    if (app.exit_requested()) exit_at = w.resource<eng::Time>().elapsed_secs();
  }
  ::unsetenv("TARNWICK_NOTICETEST");
  EXPECT_EQ(exit_at, 13.0f);
  const std::string undeclared = eng::undeclared_report({&app.schedule(eng::Update)});
  EXPECT_TRUE(undeclared.empty()) << "the script touches what it does not declare:" << undeclared;
  const std::vector<Shown> want = {
      {8.8f, "n1.png", 1, "WEAPON_M16", 3, 2, std::nullopt, false, ""},
      {10.0f, "n2.png", 1, std::nullopt, 3, 2, "Sample Killer", false, ""},
      {11.2f, "n3.png", 1, std::nullopt, 3, 2, std::nullopt, true, ""},
      {12.4f, "n4.png", 1, std::nullopt, 3, 2, std::nullopt, false, "class"},
  };
  EXPECT_EQ(w.resource<NoticeSeen>().shots, want);
  const auto& hud = w.resource<::ui::hud::HudState>();
  ASSERT_EQ(hud.awards.size(), 1u);
  EXPECT_EQ(hud.awards[0].title, "Promoted!");
  EXPECT_EQ(hud.awards[0].text, "Private First Class");
  // Queued at 8.0 and held in view, a second old, until the scoreboard's
  // capture at 11.2: however long the frames between the stages take.
  EXPECT_FLOAT_EQ(hud.awards[0].start, 10.2f);
  EXPECT_EQ(hud.earned_kind, 0);
  EXPECT_EQ(hud.earned_time, 6.0f);
  EXPECT_EQ(hud.unavailable_time, 8.0f);
  EXPECT_FALSE(w.has<movement::Dead>(me));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace harness::progression
