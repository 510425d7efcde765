// The record plugin puts in the record it was given (its texts and typed
// fields), and by default the default record.
#include "game/settings/plugin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/app.hpp"
#include "game/settings/settings.hpp"

namespace {

TEST(SettingsRecordPlugin, EachAppGetsTheRecordItsPluginWasGiven) {
  struct Case {
    const char* what;
    std::optional<std::string> fov;  // cg_fov in the record given; none: the default plugin
  };
  const Case cases[] = {{"the default record", std::nullopt}, {"a record of 80", "80"}, {"a record of 90", "90"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    if (c.fov) {
      settings::Settings start;
      start.values["cg_fov"] = *c.fov;
      settings::read_typed(start);
      app.add_plugin(settings::SettingsRecordPlugin{start});
    } else {
      app.add_plugin<settings::SettingsRecordPlugin>();
    }
    app.finish();
    const settings::Settings* record = app.world().try_resource<settings::Settings>();
    ASSERT_NE(record, nullptr);
    if (!c.fov) {
      EXPECT_EQ(*record, settings::Settings{});
      continue;
    }
    ASSERT_NE(record->find("cg_fov"), nullptr);
    EXPECT_EQ(*record->find("cg_fov"), *c.fov);
    EXPECT_EQ(record->fov, std::stof(*c.fov)) << "the typed fields come along";
  }
}

}  // namespace
