// The settings watch: its three flags from the store and the snapshot marked
// changed once per real change.
#include "game/settings_engine/watch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "engine/core/time.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/settings_engine/hooks.hpp"
#include "testing/scoped_env.hpp"

namespace settings_engine {
namespace {

// Takes each row through read_typed and then flags_from, so the table pins the reading of the
// texts and the mapping to flags together. The wanted values stand in field order: lighting level,
// ragdolls, film tint.
TEST(WatchFlags, FromTheRecordsTypedFields) {
  struct Case {
    StoreMap store;
    WatchFlags want;
  };
  const Case cases[] = {
      {{}, {0, true, false}},
      {{{"r_lighting", "rt_high"}}, {2, true, false}},
      {{{"r_lighting", "RT_Low"}}, {1, true, false}},
      {{{"r_lighting", "rt_low "}}, {0, true, false}},  // the whole value, no trimming
      {{{"r_lighting", "off"}, {"ragdoll_enable", "0"}}, {0, false, false}},
      {{{"ragdoll_enable", "false"}}, {0, true, false}},  // only "0" switches them off
      {{{"ragdoll_enable", "00"}}, {0, true, false}},
      {{{"ragdoll_enable", ""}}, {0, true, false}},
      {{{"r_filmtint", "ON"}}, {0, true, true}},
      {{{"r_filmtint", "onn"}}, {0, true, false}},
  };
  for (const Case& c : cases) {
    settings::Settings record;
    record.values = c.store;
    // Needed before flags_from, which looks at the typed fields and not at the texts; without it
    // each row would give the flags of an untouched record.
    settings::read_typed(record);
    const WatchFlags got = flags_from(record);
    EXPECT_EQ(got.rt_lighting_level, c.want.rt_lighting_level);
    EXPECT_EQ(got.ragdolls_enabled, c.want.ragdolls_enabled);
    EXPECT_EQ(got.film_tint_kept, c.want.film_tint_kept);
  }
}

TEST(SettingsSnapshot, MissingValuesAreTheDefaults) {
  SettingsSnapshot snap;
  EXPECT_TRUE(snapshot_refresh(snap, {{"cg_fov", "90"}}));
  EXPECT_EQ(snap.values.at("cg_fov"), "90");
  const auto defaults = perf::settings_defaults_map();
  // Equal sizes show that cg_fov took the place of its default and that each default has one
  // entry.
  EXPECT_EQ(snap.values.size(), defaults.size());
  EXPECT_EQ(snap.values.at("r_shadows"), defaults.at("r_shadows"));
  // The refresh walks page keys only, so a stray store key is not looked at and nothing changes.
  EXPECT_FALSE(snapshot_refresh(snap, {{"cg_fov", "90"}, {"not_on_a_page", "1"}}));
  // An empty store is still a change here: cg_fov goes from "90" back to its default, which must
  // therefore be another text.
  EXPECT_TRUE(snapshot_refresh(snap, {}));
  EXPECT_EQ(snap.values.at("cg_fov"), defaults.at("cg_fov"));
}

// The in-place check says a refresh is due exactly when the refresh changes something.
TEST(SettingsSnapshot, StaleExactlyWhenARefreshChangesIt) {
  struct Row {
    const char* what;
    StoreMap store;
  };
  // The order matters, as each row starts from the snapshot the row before it left: "the same
  // again" tests a repeat only because "a value set" ran first.
  const std::vector<Row> rows{
      {"a value set", {{"cg_fov", "90"}}},
      {"the same again", {{"cg_fov", "90"}}},
      {"a key on no page beside it", {{"cg_fov", "90"}, {"not_on_a_page", "1"}}},
      {"another value", {{"cg_fov", "75"}}},
      {"back to the defaults", {}},
      {"the defaults again", {}},
      {"a default value given", {{"r_shadows", perf::settings_defaults_map().at("r_shadows")}}},
  };
  // One start holds nothing and the other a single outdated key, so both missing and differing
  // values are met.
  for (SettingsSnapshot snap : {SettingsSnapshot{}, SettingsSnapshot{{{"cg_fov", "1"}}}}) {
    for (const Row& row : rows) {
      // The refresh works on a copy, so that snapshot_stale below still sees the state before it.
      SettingsSnapshot refreshed = snap;
      const bool changes = snapshot_refresh(refreshed, row.store);
      EXPECT_EQ(snapshot_stale(snap, row.store), changes) << row.what;
      snap = std::move(refreshed);
    }
  }
}

struct Changes {
  int snapshot = 0;
};
// Adds at most one per frame, however many values changed in it. It writes only Changes, so
// counting does not mark the snapshot itself.
void count_changes(eng::World& world) {
  if (world.resource_changed<SettingsSnapshot>()) ++world.resource_mut<Changes>().snapshot;
}

struct Rig {
  eng::App app;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.insert_resource(settings::Settings{perf::settings_defaults_map()});
    app.init_resource<Changes>();
    app.add_plugin<SettingsEnginePlugin>();
    // Ordered after the watch so that a write is counted in the frame that made it.
    app.add_systems(eng::Update, count_changes).after(settings_watch);
  }
  eng::World& w() { return app.world(); }
  // Runs n frames and returns how many of them marked the snapshot changed, not the running total.
  int frames(int n) {
    const int before = w().resource<Changes>().snapshot;
    for (int i = 0; i < n; ++i) app.update();
    return w().resource<Changes>().snapshot - before;
  }
};

// A value set as the menus set theirs.
void menu_set(eng::World& w, const char* name, const char* value) { w.send(settings::Set{name, value}); }

TEST(SettingsWatch, SnapshotChangesOncePerChange) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  Rig rig;
  // The first frame inserts and fills the snapshot, which counts once; the next two find no
  // difference.
  EXPECT_EQ(rig.frames(3), 1) << "made on the first frame";
  menu_set(rig.w(), "ragdoll_enable", "0");
  EXPECT_EQ(rig.frames(3), 1);
  EXPECT_FALSE(watch_flags(rig.w()).ragdolls_enabled);
  menu_set(rig.w(), "ragdoll_enable", "0");
  EXPECT_EQ(rig.frames(2), 0) << "the same value again";
  // The key is on no settings page, so the snapshot has no entry for it to change.
  menu_set(rig.w(), "ui_not_a_page_setting", "7");
  EXPECT_EQ(rig.frames(2), 0);
  menu_set(rig.w(), "ragdoll_enable", "1");
  EXPECT_EQ(rig.frames(2), 1);
  EXPECT_TRUE(watch_flags(rig.w()).ragdolls_enabled);
}

TEST(SettingsWatch, TheSettingStoreIsRead) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  Rig rig;
  // Writes the text straight into the record without a Set message, so the frame itself has to
  // bring the typed field up to date. The flag ignores the case of "On", while the snapshot keeps
  // it as written.
  rig.w().resource_mut<settings::Settings>().values.insert_or_assign("r_filmtint", "On");
  rig.frames(1);
  EXPECT_TRUE(watch_flags(rig.w()).film_tint_kept);
  EXPECT_EQ(rig.w().resource<SettingsSnapshot>().values.at("r_filmtint"), "On");
}

// Two apps in one process with other settings: each one's flags follow its
// own store, frame after frame, whichever app watched last.
TEST(RecordsPerApp, EachAppKeepsItsOwnWatchFlags) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  const StoreMap stores[] = {
      {{"ragdoll_enable", "0"}, {"r_filmtint", "on"}, {"r_lighting", "rt_high"}},
      {{"ragdoll_enable", "1"}, {"r_filmtint", "off"}},
  };
  // The second store names no r_lighting, so its level stays 0 while the first app's is 2.
  const WatchFlags want[] = {{2, false, true}, {0, true, false}};
  std::array<Rig, 2> rigs;
  for (std::size_t i = 0; i < 2; ++i)
    for (const auto& [name, value] : stores[i]) menu_set(rigs[i].w(), name.c_str(), value.c_str());
  // The apps take turns for two rounds, so the first also watches after the second; state shared
  // between them would show up in the flags compared below.
  for (int round = 0; round < 2; ++round)
    for (Rig& rig : rigs) rig.frames(1);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(watch_flags(rigs[i].w()), want[i]) << "app " << i;
}

}  // namespace
}  // namespace settings_engine
