#pragma once
// The plugin that puts the player's settings record in the app. A feature
// whose systems read settings::Settings as always there names it
// (eng::needs<Feature, settings::SettingsRecordPlugin>); the game's app gives
// it the record it starts with, a test app's default gives the default
// record (no stored texts, the typed fields as before their first read).
#include <utility>

#include "engine/core/app.hpp"
#include "game/settings/settings.hpp"

namespace settings {

struct SettingsRecordPlugin : eng::Plugin {
  Settings record;
  SettingsRecordPlugin() = default;
  explicit SettingsRecordPlugin(Settings start) : record(std::move(start)) {}
  void build(eng::App& app) override;
};

}  // namespace settings
