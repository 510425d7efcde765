#pragma once
// The campaign screenshot run (TARNWICK_CAMPAIGN_SHOTS, a folder): the local
// player aims at the nearest other pawn; while the mission is played a
// screenshot is taken every TARNWICK_CAMPAIGN_EVERY seconds (3 by default),
// once it ended "end.png", then the program ends, also when the mission ran
// longer than TARNWICK_CAMPAIGN_MAXTIME seconds (90 by default).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/campaign/campaign.hpp"

namespace harness::campaign {

void campaign_autorun(eng::World& world);

// The automatic run's state: the next screenshot time (engine seconds), the
// shots taken and whether the end's shot is taken.
struct AutorunRun {
  float next_shot = 0;
  std::uint32_t shot_count = 0;
  bool end_shot_taken = false;
};
struct AutorunFacts {
  bool started = false;
  float now = 0, start = 0, end_time = 0, every = 3;
  ::campaign::MissionState state = ::campaign::MissionState::Playing;
  bool next_level = false;  // the hand-over to the next mission is under way
  std::string level;
  std::function<float()> max_time = [] { return 90.0f; };  // read only when it is needed
};
struct AutorunAction {
  std::optional<std::string> shot;  // file name of a screenshot to save
  bool exit = false;
};
// One frame of the run after the aim: screenshots while the mission is
// played and after its end, and the exit when it is over or took too long.
AutorunAction autorun_step(AutorunRun& run, const AutorunFacts& facts);

// Adds the run's system, which acts only with its folder set.
struct CampaignAutorunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::campaign
