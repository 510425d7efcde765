// What the sample install gives the screens to show: the texts the screens
// look up in its string tables, a picture for every objective icon the HUD
// asks for in domination, search and destroy and headquarters, and one for
// every icon the kill feed shows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drelk/qzd/archive.hpp"
#include "drelk/zone/reader.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/record.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/weapons.hpp"
#include "game/modes/objectives.hpp"
#include "game/ui/hud/objectives.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace ui::hud {
namespace {

TEST(SampleInstallTexts, KeysTheScreensLookUpHaveTheirTexts) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  struct Row {
    const char* key;
    const char* text;
  } const rows[] = {
      // The class menu's default classes.
      {"@CLASS_CLASS1", "Assault"},
      {"@CLASS_CLASS5", "Sniper"},
      // The weapons' display names, as their files give them (pickup hint, HUD).
      {"@WEAPON_m16_mp", "M16A4"},
      {"@WEAPON_ak47_mp", "AK-47"},
      {"@WEAPON_beretta_mp", "M9"},
      // The match summary's breadcrumb names the map.
      {"@MPUI_DRILLYARD", "Drill Yard"},
      {"@MPUI_WARREN", "Warren"},
  };
  for (const Row& row : rows) EXPECT_EQ(localize_text(*content, row.key), row.text) << row.key;
}

// Every icon name the HUD can ask for in a mode's usual states.
std::set<std::string> icon_names() {
  std::set<std::string> names;
  auto add = [&](const match::Objectives& o) {
    for (std::uint8_t team : {match::kAllies, match::kAxis}) {
      for (const ObjectiveIcon& i : objective_minimap_icons(o, team)) names.insert(i.name);
      for (const ObjectiveIcon& i : objective_waypoints(o, team)) names.insert(i.name);
    }
  };
  match::Objectives dom;
  for (std::uint32_t label : {'A', 'B', 'C'}) {
    match::Flag f;
    f.label = label;
    f.owner = label == 'A' ? match::kAllies : label == 'B' ? match::kAxis : match::kNone;
    dom.flags.push_back(f);
  }
  add(dom);
  match::Objectives sd;
  sd.attacking_team = match::kAllies;
  for (std::uint32_t label : {'A', 'B'}) {
    match::BombSite s;
    s.label = label;
    sd.sites.push_back(s);
  }
  sd.bomb_state = 0;  // lying on the ground
  add(sd);
  sd.bomb_state = 1;  // planted at A
  sd.planted_site = 0;
  add(sd);
  match::Objectives hq;
  hq.hq_state = 0;
  add(hq);
  hq.hq_state = 1;
  hq.hq_owner = match::kAxis;
  add(hq);
  return names;
}

void expect_pictures(const UiContent& content, const std::set<std::string>& names, std::string_view what) {
  for (const std::string& name : names) {
    if (content.materials.contains(name)) continue;
    auto file = drelk::qzd_read_file(*content.archives, "images/" + name + ".qzi");
    ASSERT_TRUE(file) << name;
    EXPECT_TRUE(file->has_value()) << "no picture for the " << what << " " << name;
  }
}

TEST(SampleInstallTexts, EveryObjectiveIconHasAPicture) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content && content->archives);
  const std::set<std::string> names = icon_names();
  ASSERT_GE(names.size(), 20u);
  expect_pictures(*content, names, "objective icon");
}

// The kill feed's icons: each weapon's own (its definition's kill icon), the
// headshot, melee, suicide and fall icons, the grenades' and the kill streaks'.
// Without a picture the feed keeps the icon's room empty between the names.
TEST(SampleInstallTexts, EveryKillFeedIconHasAPicture) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content && content->archives);
  std::set<std::string> names = {"killiconheadshot", "killiconmelee",      "killiconsuicide",    "killiconfalling",
                                 "hud_us_grenade",   "hud_us_flashgrenade", "hud_us_stungrenade", "hud_us_smokegrenade"};
  for (const char* streak : {"sentry_minigun_mp", "care_package", "cobra_20mm_mp", "artillery_mp"})
    if (auto cause = killstreaks::streak_death_cause(streak)) names.insert(std::string(cause->key));
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const std::string& weapon : sample_install::sample_weapon_names()) {
    auto found = weapons::find_weapon_def(std::span(&*zone, 1), weapon);
    ASSERT_TRUE(found) << weapon;
    const std::string icon = weapons::weapon_stats_from_def(*zone, *found->def).kill_icon;
    EXPECT_FALSE(icon.empty()) << weapon << " has no kill icon";
    if (!icon.empty()) names.insert(icon);
  }
  expect_pictures(*content, names, "kill icon");
}

// The scoreboard counts a block's players alive; the dead ones it marks, so
// a count like [3/4] shows which player is down.
TEST(SampleInstallTexts, TheScoreboardsDeadMarkHasAPicture) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content && content->archives);
  expect_pictures(*content, {"hud_status_dead"}, "scoreboard mark");
}

}  // namespace
}  // namespace ui::hud
