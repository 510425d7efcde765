// Attachments of the optional games' guns earned by kills: the kills each
// needs, the bits the kills and the custom classes give, and which stats
// table rows are those guns.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/progression/attachment_unlocks.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/access_check.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/record_set.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::progression {
namespace {

TEST(AttachmentUnlocks, KillsNeededInCatalogueOrder) {
  // "laser" has no bit and needs nothing; the others count on in order.
  const std::vector<std::string> names = {"acog", "laser", "Silencer", "grip", "reflex", "gl", "xmags",
                                          "fmj",  "rof",   "eotech",   "boom"};
  const auto list = kill_unlock_list_of(names);
  std::vector<std::uint64_t> kills;
  for (const auto& u : list) kills.push_back(u.kills);
  EXPECT_EQ(kills, (std::vector<std::uint64_t>{10, 25, 50, 75, 100, 150, 200, 300, 400, 500}));
  EXPECT_EQ(list[1].attachment, "Silencer");
  EXPECT_TRUE(kill_unlock_list_of({}).empty());
}

TEST(AttachmentUnlocks, BitsFromKillsAndClasses) {
  const auto list = kill_unlock_list_of(std::vector<std::string>{"acog", "silencer", "grip", "rf"});
  struct Case {
    const char* kills;
    std::int32_t class_bits;
    std::int32_t want;
  };
  const Case cases[] = {
      {"9", 0, 0},
      {"10", 0, 0x2},
      {"+25", 0, 0x2 | 0x8},
      {"5000", 0, 0x2 | 0x8 | 0x10},  // rf's bit is 0x10000, which the kills never grant
      {"0", 0x4 | 0x1 | 0x10000, 0x4},  // a class slot's choice stays; bits 0 and 16 never come from here
  };
  for (const Case& c : cases) {
    StatsStore s;
    s.dvars["tarnwick_weapon_peskar_m4_kills"] = c.kills;
    s.stats[221] = 412;  // class 2's primary is the gun
    s.stats[4221] = c.class_bits;
    s.stats[203] = 999;  // another gun's secondary choice does not count
    s.stats[4203] = 0x20;
    EXPECT_EQ(kill_unlocked_attachment_bits(s, "peskar_m4", 412, list), c.want) << c.kills;
  }
}

TEST(AttachmentUnlocks, OptionalGunRows) {
  const StringTable t = testing::drelk::string_table_csv(
      "mp/statsTable.csv", "1,3001,weapon_smg,,mp5\n412,3412,weapon_smg,,peskar_m4\n620,3620,weapon_smg,,\n"
                           "3400,3399,weapon_smg,,edge\n630,+3630,weapon_lmg,, ulkor_pkm \n");
  EXPECT_EQ(weapon_stat_rows(t), (std::vector<std::pair<std::int32_t, std::string>>{{3412, "peskar_m4"}, {3630, "ulkor_pkm"}}));
  EXPECT_FALSE(optional_gun_entry("m16"));
  EXPECT_TRUE(kill_unlock_list("m16").empty());
}

// The watch books unlocks into the stats and queues the HUD's notices: both
// are writes its declaration must say, so the strict build orders it against
// the other writers and readers of those records.
TEST(AttachmentUnlocks, TheWatchDeclaresWhatItTouches) {
  eng::App app;
  attachment_unlocks_register(app);
  eng::World& w = app.world();
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] =
      testing::drelk::string_table_csv("mp/statsTable.csv", "412,3412,weapon_smg,,peskar_m4\n");
  w.insert_resource(assets::ContentRecord{std::move(content)});
  StatsStore stats;
  stats.dvars["tarnwick_unlocks"] = "harnak";
  stats.stats[3412] = 1;
  w.insert_resource(std::move(stats));
  w.insert_resource(hud::HudState{});
  w.insert_resource(eng::Time{});
  eng::Schedule& update = app.schedule(eng::Update);
  eng::SystemFn watch = nullptr;
  for (std::size_t i = 0; i < update.system_count(); ++i)
    if (update.node(i).describe().find("notify_attachment_unlocks") != std::string::npos) watch = update.node(i).fn;
  ASSERT_NE(watch, nullptr) << "the watch is not in the update schedule";
  const std::string undeclared = eng::run_alone_recorded(app, eng::Update, watch);
  EXPECT_TRUE(undeclared.empty()) << "the watch touches what it does not declare:" << undeclared;
}

}  // namespace
}  // namespace ui::progression
