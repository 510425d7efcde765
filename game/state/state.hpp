#pragma once
// The app states and the match-start sets, installed by StatePlugin.
#include <atomic>
#include <cstdint>

#include "engine/core/app.hpp"
#include "game/state/game_state.hpp"
#include "game/state/process_wide.hpp"

namespace state {

// Resource: raised by the campaign while its own loading screen holds the
// generic one back; the generic screen neither draws nor counts frames.
struct CampaignLoadingScreen {
  bool held = false;
};
bool campaign_loading_screen_held(const eng::World& world);

// Frames of the loading screen drawn since Loading was entered (or since
// the campaign released it).
struct LoadingScreenFrames {
  std::uint32_t drawn = 0;
};

// Runs each frame in Loading: after the third frame drawn it requests
// InGame and restarts its count; while the campaign's flag is raised it
// draws nothing and the count restarts at 0.
void loading_screen_advance(eng::World& world);

struct StatePlugin : eng::Plugin {
  GameState initial = GameState::Frontend;
  StatePlugin() = default;
  explicit StatePlugin(GameState s) : initial(s) {}
  void build(eng::App& app) override;
};

}  // namespace state
