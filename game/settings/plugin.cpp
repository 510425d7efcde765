#include "game/settings/plugin.hpp"

namespace settings {

// A copy, so the plugin keeps the record it was given.
void SettingsRecordPlugin::build(eng::App& app) { app.insert_resource(Settings(record)); }

}  // namespace settings
