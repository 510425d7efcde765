#pragma once
// The bot player profile of --bot-profile, read once at start-up for the
// whole run.
#include "engine/core/app.hpp"

namespace bots::persona {

struct PersonaPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace bots::persona
